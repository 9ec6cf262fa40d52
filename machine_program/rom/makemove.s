; Doing and undoing moves inside the engine (the search's reversible moves;
; play_move in board.s makes one for good): board, piece list, castling
; rights, en-passant square and evaluation, with what a move changes kept in
; the per-ply undo arrays of the current ply.
.setcpu "65C02"
.include "engine_zp.inc"

.segment "RODATA"
; Castling rights kept when a move leaves or reaches a square: a king or rook
; on its home square loses its rights (a1 Q, e1 K and Q, h1 K; a8 q, e8 k q, h8 k).
castle_mask:
    .byte $FD, $FF, $FF, $FF, $FC, $FF, $FF, $FE
    .res 104, $FF
    .byte $F7, $FF, $FF, $FF, $F3, $FF, $FF, $FB
    .res 8, $FF
.assert * - castle_mask = 128, error, "castle_mask covers the 0x88 board"

.segment "CODE"

; Makes a pseudo-legal move and flips the side.
; In: m_from, m_to, m_kind, cply. Out: board, plist, PCODE, PIDX, RAM_CASTLING, ep_sq, ev,
;     hz, hmc, side; undo arrays at cply. Clobbers: A, X, Y, m_piece, tmp, tmp2.
.proc do_move
    ldx cply
    lda m_from
    sta u_from,x
    lda m_to
    sta u_to,x
    lda m_kind
    ldy hash_skip       ; a quiescence move keeps no hash: marked in bit 7
    beq :+
    ora #$80
:   sta u_kind,x
    lda RAM_CASTLING
    sta u_castle,x
    lda ep_sq
    sta u_ep,x
    lda ev
    sta u_evlo,x
    lda ev+1
    sta u_evhi,x
    lda hash_skip
    bne :+
    lda hz
    sta u_h0,x
    lda hz+1
    sta u_h1,x
    lda hz+2
    sta u_h2,x
    lda hmc
    sta u_hmc,x
:   lda npm
    sta u_npm,x
    lda pawns
    sta u_pawns,x
    ldy m_from
    lda RAM_BOARD,y
    sta m_piece
    ldy m_to
    lda m_kind
    and #KIND_EN_PASSANT
    bne @en_passant
    lda RAM_BOARD,y         ; (the moving piece covers the square taken)
    sta u_cap,x
    beq @moved
@take:                  ; A the piece taken, Y its square
    pha
    lda PIDX,y
    sta u_capidx,x
    tax
    lda #OFF_BOARD
    sta plist,x
    pla
    pha
    and #7              ; the material counts
    tax
    cpx #1
    bne :+
    dec pawns
:   lda npm
    sec
    sbc phase_val,x
    sta npm
    pla
    jsr pst_sub
    bra @moved
@en_passant:
    tya                 ; the pawn taken en passant stands one rank back:
    eor #$10            ; rank 6 -> 5 for white, rank 3 -> 4 for black
    tay
    lda RAM_BOARD,y
    sta u_cap,x
    lda #0
    sta RAM_BOARD,y
    lda u_cap,x
    bra @take
@moved:
    ldy m_from          ; the piece-list entry follows the piece
    ldx PIDX,y
    lda m_to
    sta plist,x
    ldy m_to
    txa
    sta PIDX,y
    ldy m_from
    lda #0
    sta RAM_BOARD,y
    lda m_kind
    and #KIND_PROMOTION | KIND_CASTLING
    bne :+
    jmp @plain          ; neither promotion nor castling: the quick way
:   and #KIND_PROMOTION
    beq @same
    lda m_piece
    ldy m_from
    jsr pst_sub
    lda m_kind
    lsr a
    lsr a
    lsr a
    lsr a
    and #7
    ora side
    ldy m_to
    sta RAM_BOARD,y
    pha
    asl a               ; the piece list knows the new piece
    ldx PIDX,y
    sta PCODE,x
    pla
    jsr pst_add
    bra @placed
@same:
    lda m_piece
    ldy m_to
    sta RAM_BOARD,y
    jsr pst_shift
@placed:
    lda m_kind
    bit #KIND_PROMOTION
    beq @castling
    dec pawns
    lsr a
    lsr a
    lsr a
    lsr a
    and #7
    tay
    lda npm
    clc
    adc phase_val,y
    sta npm
@castling:
    lda m_kind
    and #KIND_CASTLING
    beq @rights
    jsr castle_rook_make
    bra @rights
@plain:                 ; the piece moves, perhaps taking one
    lda m_piece
    ldy m_to
    sta RAM_BOARD,y
    jsr pst_shift
@rights:
    ldy m_from
    lda RAM_CASTLING
    and castle_mask,y
    ldy m_to
    and castle_mask,y
    sta RAM_CASTLING
    ldx #OFF_BOARD      ; a double pawn step leaves the square it crossed
    lda m_piece
    and #7
    cmp #1
    bne @ep
    lda m_to
    sec
    sbc m_from
    cmp #$20
    beq @double
    cmp #$E0
    bne @ep
@double:
    lda m_from
    clc
    adc m_to
    lsr a
    tax
@ep:
    stx ep_sq
    lda hash_skip
    bne @flip
    ldx cply            ; pawn moves, captures and lost castling rights
    lda m_piece         ; start the halfmove count again
    and #7
    cmp #1
    beq @irreversible
    lda u_cap,x
    bne @irreversible
    lda RAM_CASTLING
    cmp u_castle,x
    bne @irreversible
    inc hmc
    bne @side
    dec hmc             ; stays at 255
    bra @side
@irreversible:
    stz hmc
@side:
    lda hz
    eor #SIDE_KEY0
    sta hz
    lda hz+1
    eor #SIDE_KEY1
    sta hz+1
    lda hz+2
    eor #SIDE_KEY2
    sta hz+2
@flip:
    lda side
    eor #8
    sta side
    rts
.endproc

; Finds the rook of a castling: X its square before, Y after (from m_to).
; Clobbers: A.
.proc castle_rook_squares
    lda m_to
    and #7
    cmp #6
    bne @long
    ldx m_to            ; short: h-file rook to the f-file
    inx
    ldy m_to
    dey
    rts
@long:
    lda m_to            ; long: a-file rook to the d-file
    sec
    sbc #2
    tax
    ldy m_to
    iny
    rts
.endproc

; Moves the castling rook on the board, in the piece list and in ev.
; Clobbers: A, X, Y, tmp, tmp2.
.proc castle_rook_make
    jsr castle_rook_squares
    stx tmp
    sty tmp2
    lda RAM_BOARD,x
    sta RAM_BOARD,y
    stz RAM_BOARD,x
    lda PIDX,x
    sta PIDX,y
    tax
    lda tmp2
    sta plist,x
    ldy tmp2
    lda RAM_BOARD,y
    pha
    ldy tmp
    jsr pst_sub
    pla
    ldy tmp2
    jmp pst_add
.endproc

; Puts the castling rook back (ev is restored by undo_move).
; Clobbers: A, X, Y, tmp.
.proc castle_rook_undo
    jsr castle_rook_squares
    stx tmp
    lda RAM_BOARD,y
    sta RAM_BOARD,x
    lda #0
    sta RAM_BOARD,y
    lda PIDX,y
    sta PIDX,x
    tax
    lda tmp
    sta plist,x
    rts
.endproc

; Takes back the move made at cply and flips the side back.
; In: cply, undo arrays. Out: the position before the move.
; Clobbers: A, X, Y, m_from, m_to, m_kind, tmp, tmp2.
.proc undo_move
    lda side
    eor #8
    sta side
    ldx cply
    lda u_from,x
    sta m_from
    lda u_to,x
    sta m_to
    lda u_kind,x
    sta m_kind
    and #KIND_CASTLING | KIND_PROMOTION | KIND_EN_PASSANT
    bne @special
    ldy m_to            ; a plain move or capture, the quick way
    lda RAM_BOARD,y
    ldy m_from
    sta RAM_BOARD,y         ; the piece goes back
    ldy m_to
    ldx PIDX,y
    lda m_from
    sta plist,x
    txa
    ldy m_from
    sta PIDX,y
    ldx cply
    ldy m_to
    lda u_cap,x
    sta RAM_BOARD,y         ; the piece taken comes back, or the square empties
    beq @state
    lda u_capidx,x
    sta PIDX,y
    tax
    tya
    sta plist,x
    ldx cply
    bra @state
@special:
    and #KIND_CASTLING
    beq @piece
    jsr castle_rook_undo
@piece:
    ldy m_to
    lda m_kind
    bit #KIND_PROMOTION
    beq @same
    lda side            ; a promoted piece turns back into the pawn
    ora #1
    asl a
    ldx PIDX,y
    sta PCODE,x
    lsr a
    bra @put
@same:
    lda RAM_BOARD,y
@put:
    ldy m_from
    sta RAM_BOARD,y
    ldy m_to
    lda #0
    sta RAM_BOARD,y
    ldx PIDX,y
    lda m_from
    sta plist,x
    txa
    ldy m_from
    sta PIDX,y
    ldx cply
    lda u_cap,x
    beq @state
    ldy m_to
    pha
    lda m_kind
    and #KIND_EN_PASSANT
    beq @square
    tya
    eor #$10
    tay
@square:
    pla
    sta RAM_BOARD,y
    lda u_capidx,x
    sta PIDX,y
    tax
    tya
    sta plist,x
    ldx cply
@state:
    lda u_npm,x
    sta npm
    lda u_pawns,x
    sta pawns
    lda u_castle,x
    sta RAM_CASTLING
    lda u_ep,x
    sta ep_sq
    lda u_evlo,x
    sta ev
    lda u_evhi,x
    sta ev+1
    lda u_kind,x
    bmi @done           ; made without the hash: nothing to restore
    lda u_h0,x
    sta hz
    lda u_h1,x
    sta hz+1
    lda u_h2,x
    sta hz+2
    lda u_hmc,x
    sta hmc
@done:
    rts
.endproc
