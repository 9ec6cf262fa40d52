; Evaluation: material and piece-square tables, kept up to date by make_move in
; ev (white's view), read from the side to move's view by eval_stm, which adds
; the pawn shelter of the kings in the middlegame, centralised kings and passed
; pawns in the endgame, and scores the known draws 0. The tables
; hold material plus placement for each piece code, 128 bytes per code in the
; 0x88 layout: the low byte at the square, the high byte at square + 8. The
; same routines keep the position's 24-bit hash (hz) from two key tables laid
; out the same way.
.setcpu "65C02"
.include "engine_zp.inc"
.linecont +

.macro pst_white m, v00, v01, v02, v03, v04, v05, v06, v07, v10, v11, v12, v13, v14, v15, v16, v17, v20, v21, v22, v23, v24, v25, v26, v27, v30, v31, v32, v33, v34, v35, v36, v37, v40, v41, v42, v43, v44, v45, v46, v47, v50, v51, v52, v53, v54, v55, v56, v57, v60, v61, v62, v63, v64, v65, v66, v67, v70, v71, v72, v73, v74, v75, v76, v77
    .lobytes (m+v70), (m+v71), (m+v72), (m+v73), (m+v74), (m+v75), (m+v76), (m+v77)
    .hibytes (m+v70), (m+v71), (m+v72), (m+v73), (m+v74), (m+v75), (m+v76), (m+v77)
    .lobytes (m+v60), (m+v61), (m+v62), (m+v63), (m+v64), (m+v65), (m+v66), (m+v67)
    .hibytes (m+v60), (m+v61), (m+v62), (m+v63), (m+v64), (m+v65), (m+v66), (m+v67)
    .lobytes (m+v50), (m+v51), (m+v52), (m+v53), (m+v54), (m+v55), (m+v56), (m+v57)
    .hibytes (m+v50), (m+v51), (m+v52), (m+v53), (m+v54), (m+v55), (m+v56), (m+v57)
    .lobytes (m+v40), (m+v41), (m+v42), (m+v43), (m+v44), (m+v45), (m+v46), (m+v47)
    .hibytes (m+v40), (m+v41), (m+v42), (m+v43), (m+v44), (m+v45), (m+v46), (m+v47)
    .lobytes (m+v30), (m+v31), (m+v32), (m+v33), (m+v34), (m+v35), (m+v36), (m+v37)
    .hibytes (m+v30), (m+v31), (m+v32), (m+v33), (m+v34), (m+v35), (m+v36), (m+v37)
    .lobytes (m+v20), (m+v21), (m+v22), (m+v23), (m+v24), (m+v25), (m+v26), (m+v27)
    .hibytes (m+v20), (m+v21), (m+v22), (m+v23), (m+v24), (m+v25), (m+v26), (m+v27)
    .lobytes (m+v10), (m+v11), (m+v12), (m+v13), (m+v14), (m+v15), (m+v16), (m+v17)
    .hibytes (m+v10), (m+v11), (m+v12), (m+v13), (m+v14), (m+v15), (m+v16), (m+v17)
    .lobytes (m+v00), (m+v01), (m+v02), (m+v03), (m+v04), (m+v05), (m+v06), (m+v07)
    .hibytes (m+v00), (m+v01), (m+v02), (m+v03), (m+v04), (m+v05), (m+v06), (m+v07)
.endmacro

.macro pst_black m, v00, v01, v02, v03, v04, v05, v06, v07, v10, v11, v12, v13, v14, v15, v16, v17, v20, v21, v22, v23, v24, v25, v26, v27, v30, v31, v32, v33, v34, v35, v36, v37, v40, v41, v42, v43, v44, v45, v46, v47, v50, v51, v52, v53, v54, v55, v56, v57, v60, v61, v62, v63, v64, v65, v66, v67, v70, v71, v72, v73, v74, v75, v76, v77
    .lobytes -(m+v00), -(m+v01), -(m+v02), -(m+v03), -(m+v04), -(m+v05), -(m+v06), -(m+v07)
    .hibytes -(m+v00), -(m+v01), -(m+v02), -(m+v03), -(m+v04), -(m+v05), -(m+v06), -(m+v07)
    .lobytes -(m+v10), -(m+v11), -(m+v12), -(m+v13), -(m+v14), -(m+v15), -(m+v16), -(m+v17)
    .hibytes -(m+v10), -(m+v11), -(m+v12), -(m+v13), -(m+v14), -(m+v15), -(m+v16), -(m+v17)
    .lobytes -(m+v20), -(m+v21), -(m+v22), -(m+v23), -(m+v24), -(m+v25), -(m+v26), -(m+v27)
    .hibytes -(m+v20), -(m+v21), -(m+v22), -(m+v23), -(m+v24), -(m+v25), -(m+v26), -(m+v27)
    .lobytes -(m+v30), -(m+v31), -(m+v32), -(m+v33), -(m+v34), -(m+v35), -(m+v36), -(m+v37)
    .hibytes -(m+v30), -(m+v31), -(m+v32), -(m+v33), -(m+v34), -(m+v35), -(m+v36), -(m+v37)
    .lobytes -(m+v40), -(m+v41), -(m+v42), -(m+v43), -(m+v44), -(m+v45), -(m+v46), -(m+v47)
    .hibytes -(m+v40), -(m+v41), -(m+v42), -(m+v43), -(m+v44), -(m+v45), -(m+v46), -(m+v47)
    .lobytes -(m+v50), -(m+v51), -(m+v52), -(m+v53), -(m+v54), -(m+v55), -(m+v56), -(m+v57)
    .hibytes -(m+v50), -(m+v51), -(m+v52), -(m+v53), -(m+v54), -(m+v55), -(m+v56), -(m+v57)
    .lobytes -(m+v60), -(m+v61), -(m+v62), -(m+v63), -(m+v64), -(m+v65), -(m+v66), -(m+v67)
    .hibytes -(m+v60), -(m+v61), -(m+v62), -(m+v63), -(m+v64), -(m+v65), -(m+v66), -(m+v67)
    .lobytes -(m+v70), -(m+v71), -(m+v72), -(m+v73), -(m+v74), -(m+v75), -(m+v76), -(m+v77)
    .hibytes -(m+v70), -(m+v71), -(m+v72), -(m+v73), -(m+v74), -(m+v75), -(m+v76), -(m+v77)
.endmacro

; Placement values (centipawns), white's view, rows from rank 8 to rank 1.
; pawn
PST_PAWN = 100
.define PST_PAWN_ROWS \
       0,   0,   0,   0,   0,   0,   0,   0, \
      50,  50,  50,  50,  50,  50,  50,  50, \
      10,  10,  20,  30,  30,  20,  10,  10, \
       5,   5,  10,  25,  25,  10,   5,   5, \
       0,   0,   0,  20,  20,   0,   0,   0, \
       5,  -5, -10,   0,   0, -10,  -5,   5, \
       5,  10,  10, -20, -20,  10,  10,   5, \
       0,   0,   0,   0,   0,   0,   0,   0

; knight
PST_KNIGHT = 320
.define PST_KNIGHT_ROWS \
     -50, -40, -30, -30, -30, -30, -40, -50, \
     -40, -20,   0,   0,   0,   0, -20, -40, \
     -30,   0,  10,  15,  15,  10,   0, -30, \
     -30,   5,  15,  20,  20,  15,   5, -30, \
     -30,   0,  15,  20,  20,  15,   0, -30, \
     -30,   5,  10,  15,  15,  10,   5, -30, \
     -40, -20,   0,   5,   5,   0, -20, -40, \
     -50, -40, -30, -30, -30, -30, -40, -50

; bishop
PST_BISHOP = 330
.define PST_BISHOP_ROWS \
     -20, -10, -10, -10, -10, -10, -10, -20, \
     -10,   0,   0,   0,   0,   0,   0, -10, \
     -10,   0,   5,  10,  10,   5,   0, -10, \
     -10,   5,   5,  10,  10,   5,   5, -10, \
     -10,   0,  10,  10,  10,  10,   0, -10, \
     -10,  10,  10,  10,  10,  10,  10, -10, \
     -10,   5,   0,   0,   0,   0,   5, -10, \
     -20, -10, -10, -10, -10, -10, -10, -20

; rook
PST_ROOK = 500
.define PST_ROOK_ROWS \
       0,   0,   0,   0,   0,   0,   0,   0, \
       5,  10,  10,  10,  10,  10,  10,   5, \
      -5,   0,   0,   0,   0,   0,   0,  -5, \
      -5,   0,   0,   0,   0,   0,   0,  -5, \
      -5,   0,   0,   0,   0,   0,   0,  -5, \
      -5,   0,   0,   0,   0,   0,   0,  -5, \
      -5,   0,   0,   0,   0,   0,   0,  -5, \
       0,   0,   0,   5,   5,   0,   0,   0

; queen
PST_QUEEN = 900
.define PST_QUEEN_ROWS \
     -20, -10, -10,  -5,  -5, -10, -10, -20, \
     -10,   0,   0,   0,   0,   0,   0, -10, \
     -10,   0,   5,   5,   5,   5,   0, -10, \
      -5,   0,   5,   5,   5,   5,   0,  -5, \
       0,   0,   5,   5,   5,   5,   0,  -5, \
     -10,   5,   5,   5,   5,   5,   0, -10, \
     -10,   0,   5,   0,   0,   0,   0, -10, \
     -20, -10, -10,  -5,  -5, -10, -10, -20

; king
PST_KING = 0
.define PST_KING_ROWS \
     -30, -40, -40, -50, -50, -40, -40, -30, \
     -30, -40, -40, -50, -50, -40, -40, -30, \
     -30, -40, -40, -50, -50, -40, -40, -30, \
     -30, -40, -40, -50, -50, -40, -40, -30, \
     -20, -30, -30, -40, -40, -30, -30, -20, \
     -10, -20, -20, -20, -20, -20, -20, -10, \
      20,  20,   0,   0,   0,   0,  20,  20, \
      20,  30,  10,   0,   0,  10,  30,  20
.segment "RODATA"

; The endgame: npm of both sides together at most this (say a rook and a
; minor piece each).
ENDGAME_NPM = 6

; The shelter of a king: only on the wings (files a-c, f-h), by file.
shelter_wing: .byte 1, 1, 1, 0, 0, 1, 1, 1
SHELTER_NEAR = 12
SHELTER_FAR  = 6

; The endgame bonus of a passed pawn by its rank, from its own side (ranks 2-7).
passed_bonus: .byte 0, 10, 15, 25, 45, 75, 120, 0

; Pieces besides pawns and kings in phase units, by type (npm).
phase_val: .byte 0, 0, 1, 1, 2, 4, 0, 0

; The king's value in the endgame by square (0x88 layout, both colours):
; 36 in the centre down to -24 in the corners.
king_centre:
.repeat 128, I
    .scope
    f = I .mod 16
    r = I / 16
    df = (f < 4) * (3 - f) + (f >= 4) * (f - 4)
    dr = (r < 4) * (3 - r) + (r >= 4) * (r - 4)
    .if f > 7
        .byte 0
    .else
        .byte <(36 - 10 * (df + dr))
    .endif
    .endscope
.endrepeat

; 16 slots of 128 bytes, one per piece code 0..15 (codes 0, 7, 8 and 15 hold
; zeros). A black piece's table is white's mirrored rank for rank and negated.
.align 256
pst:
    .res 128, 0
    pst_white PST_PAWN, PST_PAWN_ROWS
    pst_white PST_KNIGHT, PST_KNIGHT_ROWS
    pst_white PST_BISHOP, PST_BISHOP_ROWS
    pst_white PST_ROOK, PST_ROOK_ROWS
    pst_white PST_QUEEN, PST_QUEEN_ROWS
    pst_white PST_KING, PST_KING_ROWS
    .res 128, 0
    .res 128, 0
    pst_black PST_PAWN, PST_PAWN_ROWS
    pst_black PST_KNIGHT, PST_KNIGHT_ROWS
    pst_black PST_BISHOP, PST_BISHOP_ROWS
    pst_black PST_ROOK, PST_ROOK_ROWS
    pst_black PST_QUEEN, PST_QUEEN_ROWS
    pst_black PST_KING, PST_KING_ROWS
    .res 128, 0
.assert * - pst = 2048, error, "placement tables must be 16 slots of 128 bytes"

; Hash keys: random bytes (a fixed xorshift stream), one table of the first
; and second key bytes (at square and square + 8) and one of the third (at
; the square), laid out like pst.
zob:
key_seed .set $2545F491
.repeat 4096
key_seed .set key_seed ^ ((key_seed << 13) & $FFFFFFFF)
key_seed .set key_seed ^ ((key_seed >> 17) & $7FFF)
key_seed .set key_seed ^ ((key_seed << 5) & $FFFFFFFF)
key_seed .set key_seed & $FFFFFFFF
    .byte <key_seed
.endrepeat
.assert zob - pst = $800, error, "key tables must follow the placement tables"

.segment "CODE"

; Points pstp at the table of a piece code.
; In: A piece code 0..15. Out: pstp. Clobbers: A, carry clear.
.macro pst_point
    stz pstp
    lsr a               ; A = code / 2, carry = odd code
    ror pstp            ; odd codes use the second half of the page; carry = 0
    adc #>pst
    sta pstp+1
.endmacro

; Adds the value of a piece on a square to ev and its keys to hz.
; In: A piece code, Y square. Out: ev, hz. Clobbers: A, Y, pstp.
.proc pst_add
    pst_point
    lda (pstp),y
    adc ev
    sta ev
    tya
    ora #8              ; the high byte sits in the square's off-board twin
    tay
    lda (pstp),y
    adc ev+1            ; carry of the low byte (TYA/ORA/TAY leave it)
    sta ev+1
    lda hash_skip
    beq hash_piece
    rts
.endproc

; Subtracts the value of a piece on a square from ev and its keys from hz.
; In: A piece code, Y square. Out: ev, hz. Clobbers: A, Y, pstp.
.proc pst_sub
    pst_point
    lda ev
    sec
    sbc (pstp),y
    sta ev
    tya
    ora #8
    tay
    lda ev+1
    sbc (pstp),y
    sta ev+1
    lda hash_skip
    beq hash_piece
    rts
.endproc

; Moves a piece's value and keys from m_from to m_to (one table look-up).
; In: A piece code, m_from, m_to. Out: ev, hz. Clobbers: A, Y, pstp.
.proc pst_shift
    pst_point
    ldy m_from
    lda ev
    sec
    sbc (pstp),y
    sta ev
    tya
    ora #8
    tay
    lda ev+1
    sbc (pstp),y
    sta ev+1
    ldy m_to
    lda ev
    clc
    adc (pstp),y
    sta ev
    tya
    ora #8
    tay
    lda ev+1
    adc (pstp),y
    sta ev+1
    lda hash_skip
    bne @done
    lda pstp+1          ; hash_piece moves pstp on: keep it for the second call
    pha
    jsr hash_piece
    pla
    sta pstp+1
    lda m_from
    ora #8
    tay
    jmp hash_piece
@done:
    rts
.endproc

; Adds or takes away (the same thing) a piece's keys in the hash, 38 cycles.
; In: pstp at the piece's placement table, Y square + 8. Out: hz.
; Clobbers: A, Y (the square), pstp.
.proc hash_piece
    lda pstp+1
    clc
    adc #>(zob - pst)
    sta pstp+1
    lda (pstp),y
    eor hz+1
    sta hz+1
    tya
    and #$F7
    tay
    lda (pstp),y
    eor hz
    sta hz
    lda pstp+1
    clc
    adc #>(zob - pst)
    sta pstp+1
    lda (pstp),y
    eor hz+2
    sta hz+2
    rts
.endproc

; Returns the evaluation from the side to move's view: ev, 0 when neither
; side can mate (bare kings, or one minor piece alone), and in the endgame
; the kings valued for their centre instead of their shelter.
; In: ev, side, npm, pawns, plist. Out: A low byte, X high byte.
; Clobbers: Y, t16.
.proc eval_stm
    lda pawns
    bne :+
    lda npm
    cmp #2
    bcs :+
    lda #0              ; a known draw
    tax
    rts
:   lda ev
    sta t16
    lda ev+1
    sta t16+1
    lda npm
    cmp #ENDGAME_NPM + 1
    bcc @endgame
    jsr pawn_shelter
    bra @view
@endgame:
    ldy plist           ; white king: its shelter value out, its centre value in
    bmi @black_king
    lda t16
    sec
    sbc pst + 6 * 128,y
    sta t16
    lda t16+1
    sbc pst + 6 * 128 + 8,y
    sta t16+1
    lda king_centre,y
    jsr add_signed
@black_king:
    ldy plist+16
    bmi @view
    lda t16
    sec
    sbc pst + 14 * 128,y
    sta t16
    lda t16+1
    sbc pst + 14 * 128 + 8,y
    sta t16+1
    lda king_centre,y
    eor #$FF            ; minus the value: its complement plus one
    clc
    adc #1
    jsr add_signed
    jsr passed_pawns
@view:
    lda side
    bne @black
    lda t16
    ldx t16+1
    rts
@black:
    sec
    lda #0
    sbc t16
    pha
    lda #0
    sbc t16+1
    tax
    pla
    rts
.endproc

; Adds the endgame bonus of every passed pawn (no opposing pawn ahead of it
; on its file or the next ones) by its rank to t16, white's view.
; Called inside the search only (it looks at the mailbox on the way).
; In: plist, BOARD. Out: t16. Clobbers: A, X, Y, tmp, tmp2, asave.
.proc passed_pawns
    ldx #1
@piece:
    ldy plist,x
    bmi @next
    lda BOARD,y
    cmp #1
    beq @white
    cmp #9
    beq @black
@next:
    inx
    cpx #32
    bcs @done
    txa                 ; every eighth entry: the mailbox (a long scan)
    and #7
    bne @piece
    phx
    jsr search_poll
    plx
    bra @piece
@done:
    rts
@white:                 ; black pawns ahead on the three files?
    lda #$10
    sta tmp
    lda #9
    sta tmp2
    jsr pawn_is_passed
    bcs @next
    lda plist,x
    lsr a
    lsr a
    lsr a
    lsr a
    tay
    lda passed_bonus,y
    jsr add_signed
    bra @next
@black:
    lda #$F0
    sta tmp
    lda #1
    sta tmp2
    jsr pawn_is_passed
    bcs @next
    lda plist,x
    lsr a
    lsr a
    lsr a
    lsr a
    eor #7              ; the rank seen from black's side
    tay
    lda passed_bonus,y
    eor #$FF
    clc
    adc #1
    jsr add_signed
    bra @next
.endproc

; Tells whether the pawn on plist entry X has an opposing pawn ahead of it on
; its file or the next ones.
; In: X entry, tmp the step ahead ($10 or $F0), tmp2 the opposing pawn's code.
; Out: carry set when one stands there (not passed). Clobbers: A, Y, asave.
.proc pawn_is_passed
    lda plist,x
@rank:
    clc
    adc tmp
    sta asave           ; the square ahead on the pawn's file
    and #$88
    bne @passed
    ldy asave
    lda BOARD,y
    cmp tmp2
    beq @blocked
    lda BOARD-1,y       ; the file towards a (off the board on the a-file: the
    cmp tmp2            ; previous rank's h-file twin, never a pawn)
    beq @blocked
    lda BOARD+1,y       ; the file towards h (on the h-file: an off-board twin)
    cmp tmp2
    beq @blocked
    lda asave
    bra @rank
@passed:
    clc
    rts
@blocked:
    sec
    rts
.endproc

; Adds the middlegame value of the pawns sheltering a king on its wing (files
; a-c and f-h of its home rank): 12 for each pawn of its own on the three
; squares in front of it, 6 on the three next ones, to t16, white's view.
; In: plist, BOARD. Out: t16. Clobbers: A, Y, tmp.
.proc pawn_shelter
    stz tmp             ; white's shelter
    ldy plist
    bmi @black
    cpy #$08            ; on rank 1
    bcs @black
    lda shelter_wing,y
    beq @black
    jsr @row
    jsr @row_far
@black:
    lda tmp
    jsr add_signed
    stz tmp
    ldy plist+16
    bmi @done
    cpy #$70
    bcc @done
    tya
    and #7
    tay
    lda shelter_wing,y
    beq @done
    ldy plist+16
    lda BOARD-$11,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda BOARD-$10,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda BOARD-$0F,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda BOARD-$21,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda BOARD-$20,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda BOARD-$1F,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda tmp
    eor #$FF
    clc
    adc #1
    jmp add_signed
@done:
    rts
@row:                   ; white's pawns in front of the king (Y)
    lda BOARD+$0F,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda BOARD+$10,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda BOARD+$11,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   rts
@row_far:
    lda BOARD+$1F,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda BOARD+$20,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda BOARD+$21,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   rts
.endproc

; Adds a signed byte to t16.
; In: A. Out: t16. Clobbers: A.
.proc add_signed
    clc
    bit #$80
    bne @negative
    adc t16
    sta t16
    bcc :+
    inc t16+1
:   rts
@negative:
    adc t16
    sta t16
    bcs :+
    dec t16+1
:   rts
.endproc
