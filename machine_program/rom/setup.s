; The two modes of the keys: POS set-up (state 4) builds a position from key
; sequences, colour piece file rank ENT for a piece and colour ENT for the side
; to move; leave mode derives the castling rights, grants the set-up's right to
; capture en passant and takes the sensors as they stand. MEM edit (state 3)
; is entered here; its moves are in states.s.
.setcpu "65C02"
.include "system_zp.inc"
.include "system_ram.inc"
.include "system.inc"
.include "engine.inc"

WHITE_PAWN = MACHINE_PAWN
BLACK_PAWN = MACHINE_PAWN + SIDE_BLACK
WHITE_KING = MACHINE_KING
WHITE_ROOK = MACHINE_ROOK
BLACK_KING = MACHINE_KING + SIDE_BLACK
BLACK_ROOK = MACHINE_ROOK + SIDE_BLACK
CASTLE_K = 1
CASTLE_Q = 2
CASTLE_BK = 4
CASTLE_BQ = 8

.segment "CODE"

; Enters POS set-up: the board is emptied and the game forgotten (no book).
; In: -
; Out: RAM_STATE = 4
; Clobbers: everything
.proc pos_enter
        jsr board_clear
        stz setup_ep
        stz book_list
        stz book_list + 1
        stz wait_count
        lda #POS_IDLE
        sta pos_step
        lda #MACHINE_STATE_SETUP
        sta RAM_STATE
        rts
.endproc

; Enters MEM edit.
; In: -
; Out: RAM_STATE = 3
; Clobbers: A
.proc mem_enter
        lda #MACHINE_STATE_EDIT
        sta RAM_STATE
        rts
.endproc

; Takes one key of the POS set-up. A colour key starts an entry; what does
; not fit the entry drops it until the next colour key.
; In: A = key
; Out: pos_* and the board; state 0 after leave mode
; Clobbers: everything
.proc pos_key
        cmp #KEY_LEAVE_MODE
        bne @colour
        jmp pos_leave
@colour:
        cmp #KEY_WHITE
        beq @white
        cmp #KEY_BLACK
        beq @black
        cmp #KEY_ENT
        beq @ent
        cmp #KEY_FIRST_COORDINATE
        bcc @drop
        ldx pos_step
        cpx #POS_COLOUR
        beq @piece
        cpx #POS_PIECE
        beq @file
        cpx #POS_FILE
        beq @rank
@drop:  lda #POS_IDLE
        sta pos_step
        rts
@white: lda #0
        bra @start
@black: lda #8
@start: sta pos_colour
        lda #POS_COLOUR
        sta pos_step
        rts
@piece: jsr key_piece
        beq @drop
        sta pos_piece
        lda #POS_PIECE
        sta pos_step
        rts
@file:  jsr key_coordinate
        sta pos_file
        lda #POS_FILE
        sta pos_step
        rts
@rank:  jsr key_coordinate
        asl a
        asl a
        asl a
        asl a
        ora pos_file
        sta pos_square
        lda #POS_RANK
        sta pos_step
        rts
@ent:   lda pos_step
        cmp #POS_COLOUR
        beq @side
        cmp #POS_RANK
        bne @drop
        lda pos_piece
        ora pos_colour
        ldx pos_square
        jsr board_put
        bra @drop
@side:  lda pos_colour
        sta RAM_SIDE
        bra @drop
.endproc

; Leaves POS set-up: castling rights from the kings and rooks on their home
; squares, the legal moves (none unless each side has one king) with the
; set-up's captures en passant, the sensors as they stand as the reference,
; state 0.
; In: the board built
; Out: RAM_CASTLING, setup_ep, the wait list, the reference, RAM_STATE = 0
; Clobbers: everything
.proc pos_leave
        stz sys_tmp
        lda RAM_BOARD + $04  ; e1
        cmp #WHITE_KING
        bne @black
        lda RAM_BOARD + $07  ; h1
        cmp #WHITE_ROOK
        bne @white_long
        lda #CASTLE_K
        tsb sys_tmp
@white_long:
        lda RAM_BOARD + $00  ; a1
        cmp #WHITE_ROOK
        bne @black
        lda #CASTLE_Q
        tsb sys_tmp
@black: lda RAM_BOARD + $74  ; e8
        cmp #BLACK_KING
        bne @rights
        lda RAM_BOARD + $77  ; h8
        cmp #BLACK_ROOK
        bne @black_long
        lda #CASTLE_BK
        tsb sys_tmp
@black_long:
        lda RAM_BOARD + $70  ; a8
        cmp #BLACK_ROOK
        bne @rights
        lda #CASTLE_BQ
        tsb sys_tmp
@rights:
        lda sys_tmp
        sta RAM_CASTLING
        jsr kings_present
        bcc @no_moves
        lda #1                  ; the set-up's right, until the first move
        sta setup_ep
        jsr refresh_legal
        bra @sensors
@no_moves:
        stz wait_count
        stz legal_stale
@sensors:
        jsr sensors_reference
        lda #MACHINE_STATE_WAITING
        sta RAM_STATE
        rts
.endproc

; Appends to the wait list the captures en passant that a set-up position
; allows, since the machine cannot know the pawn that moved last: onto every
; empty square behind an enemy pawn standing where a double step ends (the
; square that pawn would have crossed). gen_legal runs with each such
; square as the engine's en-passant square and keeps the legal captures; the
; engine's square is left empty, so its search never takes one.
; In: the wait list (X = wait_count), the board, RAM_SIDE
; Out: wait_count and the entries, ENGINE_EP = none
; Clobbers: everything
.proc setup_captures
        lda #KIND_EN_PASSANT
        sta sys_tmp2
        lda #7
        sta sys_tmp3            ; file
@file:  lda RAM_SIDE
        bne @black
        lda #$50                ; white takes on the sixth rank
        ora sys_tmp3
        tax
        lda RAM_BOARD - $10,x
        cmp #BLACK_PAWN
        bne @next
        bra @empty
@black: lda #$20                ; black takes on the third rank
        ora sys_tmp3
        tax
        lda RAM_BOARD + $10,x
        cmp #WHITE_PAWN
        bne @next
@empty: lda RAM_BOARD,x      ; the square it crossed, where the capture lands
        bne @next
        stx ENGINE_EP
        jsr gen_legal
        ldx wait_count
        jsr wait_append
@next:  dec sys_tmp3
        bpl @file
        lda #ENGINE_NO_EP
        sta ENGINE_EP
        rts
.endproc

; Tells whether each side has exactly one king on the board.
; In: the board
; Out: carry set when it does
; Clobbers: A, X, sys_tmp2, sys_tmp3
.proc kings_present
        stz sys_tmp2            ; white kings
        stz sys_tmp3            ; black kings
        ldx #0
@square:
        txa
        and #$88
        bne @next
        lda RAM_BOARD,x
        cmp #WHITE_KING
        bne @other
        inc sys_tmp2
        bra @next
@other: cmp #BLACK_KING
        bne @next
        inc sys_tmp3
@next:  inx
        cpx #$78
        bne @square
        lda sys_tmp2
        cmp #1
        bne @no
        lda sys_tmp3
        cmp #1
        bne @no
        sec
        rts
@no:    clc
        rts
.endproc
