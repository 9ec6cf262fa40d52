; The position as the system sees it: setting it up, saving it, the legal
; moves of the side to move and playing a move for good. The engine rebuilds
; its piece list and evaluation from the board at RAM_BOARD at every entry, so
; the board, RAM_SIDE and RAM_CASTLING are the whole position (with ep_sq).
.setcpu "65C02"
.include "engine_zp.inc"

.assert <MS_FROM = 0 && <MOVE_STACK = 0, error, "move arrays must be page aligned"

.segment "RODATA"
start_rank1: .byte 4, 2, 3, 5, 6, 3, 2, 4
start_rank8: .byte 12, 10, 11, 13, 14, 11, 10, 12

.segment "CODE"

; Clears the engine's state and sets up the start position.
; Clobbers: A, X, Y and the engine's cells.
.proc engine_init
    stz RAM_PV_LENGTH
    stz RAM_NODES
    stz RAM_NODES+1
    stz RAM_NODES+2
    stz RAM_NODES+3
    stz search_mode
    stz cply
    stz sp_lo
    stz sp_hi
    stz stopf
    stz hash_skip
    jsr tt_clear
    jmp board_set_start
.endproc

; Sets up the start position, white to move, castling 15, no en passant.
; Clobbers: A, X, Y.
.proc board_set_start
    jsr board_clear
    ldx #7
@rank:
    lda start_rank1,x
    sta RAM_BOARD,x
    lda #1
    sta RAM_BOARD+$10,x
    lda #9
    sta RAM_BOARD+$60,x
    lda start_rank8,x
    sta RAM_BOARD+$70,x
    dex
    bpl @rank
    lda #15
    sta RAM_CASTLING
    jsr board_sync
    jmp hist_reset
.endproc

; Empties the board: white to move, castling 0, no en passant.
; Clobbers: A, X, Y.
.proc board_clear
    ldx #127
@clear:
    stz RAM_BOARD,x
    dex
    bpl @clear
    stz RAM_SIDE
    stz RAM_CASTLING
    lda #OFF_BOARD
    sta ep_sq
    jsr board_sync
    jmp hist_reset
.endproc

; Puts a piece on a square (an off-board square is ignored).
; In: A piece code, X 0x88 square. Clobbers: A, X, Y.
.proc board_put
    pha
    txa
    and #$88
    bne @off
    pla
    sta RAM_BOARD,x
    jsr board_sync
    jmp hist_reset
@off:
    pla
    rts
.endproc

; Rebuilds side, piece list, PCODE, PIDX, ev and hz from the board and RAM_SIDE.
; A code that is no piece, or a 17th piece of one colour, is taken off the board.
; Clobbers: A, X, Y, tmp, tmp2, asave.
.proc board_sync
    lda RAM_SIDE
    and #8
    sta side
    ldx #31
    lda #OFF_BOARD
@clear:
    sta plist,x
    dex
    bpl @clear
    stz ev
    stz ev+1
    stz npm
    stz pawns
    stz hz
    stz hz+1
    stz hz+2
    lda #1              ; next free entries: white 1-15, black 17-31
    sta tmp
    lda #17
    sta tmp2
    ldy #0
@square:
    lda RAM_BOARD,y
    beq @next
    and #7
    beq @drop
    cmp #7
    beq @drop
    cmp #6
    bne @other
    lda RAM_BOARD,y         ; a king takes entry 0 or 16 while it is free
    and #8
    asl a
    tax
    lda plist,x
    bmi @slot
@other:
    lda RAM_BOARD,y
    and #8
    bne @black
    ldx tmp
    cpx #16
    bcs @drop
    inc tmp
    bra @slot
@black:
    ldx tmp2
    cpx #32
    bcs @drop
    inc tmp2
@slot:
    tya
    sta plist,x
    txa
    sta PIDX,y
    lda RAM_BOARD,y
    asl a
    sta PCODE,x
    sty asave
    lda RAM_BOARD,y
    jsr pst_add
    ldy asave
    lda RAM_BOARD,y         ; the material counts
    and #7
    tax
    lda npm
    clc
    adc phase_val,x
    sta npm
    cpx #1
    bne @next
    inc pawns
@next:
    iny
    tya
    and #$08            ; skip the off-board half of each rank
    beq :+
    tya
    clc
    adc #8
    tay
:   cpy #$80
    bcc @square
    lda side
    beq :+
    lda hz
    eor #SIDE_KEY0
    sta hz
    lda hz+1
    eor #SIDE_KEY1
    sta hz+1
    lda hz+2
    eor #SIDE_KEY2
    sta hz+2
:   rts
@drop:
    lda #0
    sta RAM_BOARD,y
    bra @next
.endproc

; Points pf/pt/pk/ps at move-stack entry sp, the list of the node at cply.
; In: sp_lo, sp_hi, cply. Out: pown. Clobbers: A.
.proc set_list_ptrs
    lda cply
    sta pown
    lda sp_lo
    sta pf
    sta pt
    sta pk
    sta ps
    lda sp_hi
    clc
    adc #>MS_FROM
    sta pf+1
    adc #>MOVE_STACK
    sta pt+1
    adc #>MOVE_STACK
    sta pk+1
    adc #>MOVE_STACK
    sta ps+1
    rts
.endproc

; Writes the pseudo-legal moves of the position into the list at entry 0.
; Out: pcnt entry count, pointers set. Clobbers: A, X, Y, generator cells.
.proc gen_root_list
    jsr board_sync
    stz cply
    stz sp_lo
    stz sp_hi
    jsr set_list_ptrs
    stz gmode
    stz gpoll
    jsr in_check
    lda #0
    rol a
    sta gincheck
    jsr gen_moves
    sty pcnt
    rts
.endproc

; Loads entry Y of the current list into m_from, m_to, m_kind.
; Clobbers: A.
.proc load_entry
    lda (pf),y
    sta m_from
    lda (pt),y
    sta m_to
    lda (pk),y
    sta m_kind
    rts
.endproc

; Lists the legal moves of the side to move.
; Out: legal_count, legal_list (from, to, promo, kind per entry).
; Clobbers: A, X, Y, engine cells (the move stack included).
.proc gen_legal
    jsr gen_root_list
    stz legal_count
    lda #<legal_list
    sta lptr
    lda #>legal_list
    sta lptr+1
    stz pbest
@loop:
    ldy pbest
    cpy pcnt
    bcs @done
    jsr load_entry
    jsr do_move
    jsr moved_king_attacked
    php
    jsr undo_move
    plp
    bcs @skip
    ldy #0
    lda m_from
    sta (lptr),y
    iny
    lda m_to
    sta (lptr),y
    iny
    lda m_kind
    jsr promo_of
    sta (lptr),y
    iny
    lda m_kind
    and #$0F
    sta (lptr),y
    lda lptr
    clc
    adc #4
    sta lptr
    bcc :+
    inc lptr+1
:   inc legal_count
@skip:
    inc pbest
    bra @loop
@done:
    rts
.endproc

; Returns the promotion piece of a kind byte (0 when it is no promotion).
; In: A kind. Out: A piece 0 or 2..5. Clobbers: nothing else.
.proc promo_of
    bit #KIND_PROMOTION
    beq @none
    lsr a
    lsr a
    lsr a
    lsr a
    and #7
    rts
@none:
    lda #0
    rts
.endproc

; Makes a legal move for good: board, side (RAM_SIDE), castling, en passant,
; game history.
; In: mv_from, mv_to, mv_promo. Out: carry clear when made, set when the move
; is not legal (nothing changes). Clobbers: A, X, Y, engine cells.
.proc play_move
    jsr gen_root_list
    jsr hist_count
    ldy #0
@find:
    cpy pcnt
    bcs @refuse
    lda (pf),y
    cmp mv_from
    bne @next
    lda (pt),y
    cmp mv_to
    bne @next
    lda (pk),y
    jsr promo_of
    cmp mv_promo
    beq @found
@next:
    iny
    bra @find
@found:
    jsr load_entry
    jsr do_move
    jsr moved_king_attacked
    bcc @made
    jsr undo_move
@refuse:
    sec
    rts
@made:
    lda side
    sta RAM_SIDE
    jsr hist_push
    clc
    rts
.endproc

; Starts the game history with the present position alone.
; Clobbers: A.
.proc hist_reset
    stz hist_base
    stz hist_n
    ; falls into hist_push
.endproc
.assert * = hist_push, error, "hist_reset falls through into hist_push"

; Appends the present position to the game history; after an irreversible
; move (hmc 0) it is the first one that later positions can repeat. A full
; history moves its repeatable part to the front (or drops its oldest entry).
; In: hz, hmc. Clobbers: A, X, Y.
.proc hist_push
    lda hmc
    bne :+
    lda hist_n
    sta hist_base
:   lda hist_n
    cmp #HIST_SIZE
    bcc @store
    lda hist_base
    bne :+
    inc hist_base       ; nothing to move: the oldest entry goes
:   ldx hist_base
    ldy #0
@move:
    lda HIST0,x
    sta HIST0,y
    lda HIST1,x
    sta HIST1,y
    lda HIST2,x
    sta HIST2,y
    iny
    inx
    cpx #HIST_SIZE
    bcc @move
    sty hist_n
    stz hist_base
@store:
    ldx hist_n
    lda hz
    sta HIST0,x
    lda hz+1
    sta HIST1,x
    lda hz+2
    sta HIST2,x
    inc hist_n
    rts
.endproc

; Sets the halfmove count from the history: the plies since its last
; irreversible move. Clobbers: A.
.proc hist_count
    lda hist_n
    clc
    sbc hist_base       ; n - 1 - base
    sta hmc
    rts
.endproc

; Keeps a copy of the position (board, side, castling, en passant, the
; length of the game history).
; Clobbers: A, X.
.proc board_save
    ldx #127
@copy:
    lda RAM_BOARD,x
    sta SAVE_BOARD,x
    dex
    bpl @copy
    lda RAM_SIDE
    sta SAVE_SIDE
    lda RAM_CASTLING
    sta SAVE_CASTLE
    lda ep_sq
    sta SAVE_EP
    lda hist_n
    sta SAVE_HIST_N
    lda hist_base
    sta SAVE_HIST_BASE
    rts
.endproc

; Brings back the position kept by board_save.
; Clobbers: A, X, Y.
.proc board_restore
    ldx #127
@copy:
    lda SAVE_BOARD,x
    sta RAM_BOARD,x
    dex
    bpl @copy
    lda SAVE_SIDE
    sta RAM_SIDE
    lda SAVE_CASTLE
    sta RAM_CASTLING
    lda SAVE_EP
    sta ep_sq
    lda SAVE_HIST_N
    sta hist_n
    lda SAVE_HIST_BASE
    sta hist_base
    jmp board_sync
.endproc
