; Evaluation: material and placement for the middlegame and for the endgame,
; blended by the phase (npm). The middlegame sum (ev) and the endgame sum (one
; slot per ply) are kept up to date by do_move's calls of pst_add, pst_sub
; and pst_shift; eval_stm blends them from the side to move's view, returns
; early when that is far outside the window, and else adds the pawn structure
; (doubled, isolated and passed pawns), rooks on open files, the bishop pair
; and the kings' pawn shelter; the known draws score 0. The tables hold
; material plus placement for each piece code, 128 bytes per code in the 0x88
; layout: the low byte at the square, the high byte at square + 8. The same
; routines keep the position's 24-bit hash (hz) from two key tables laid out
; the same way.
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

; Middlegame placement values (centipawns), white's view, rows from rank 8
; to rank 1.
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

; Endgame values: material and placement.
EG_PAWN = 110
.define EG_PAWN_ROWS \
       0,   0,   0,   0,   0,   0,   0,   0, \
      70,  70,  70,  70,  70,  70,  70,  70, \
      40,  40,  40,  40,  40,  40,  40,  40, \
      20,  20,  20,  20,  20,  20,  20,  20, \
      10,  10,  10,  10,  10,  10,  10,  10, \
       5,   5,   5,   5,   5,   5,   5,   5, \
       0,   0,   0,   0,   0,   0,   0,   0, \
       0,   0,   0,   0,   0,   0,   0,   0

EG_KNIGHT = 300
.define EG_KNIGHT_ROWS \
     -50, -40, -30, -25, -25, -30, -40, -50, \
     -35, -20, -10,  -5,  -5, -10, -20, -35, \
     -25,  -5,   5,  10,  10,   5,  -5, -25, \
     -25,   0,  10,  15,  15,  10,   0, -25, \
     -25,   0,  10,  15,  15,  10,   0, -25, \
     -25,  -5,   5,  10,  10,   5,  -5, -25, \
     -35, -20, -10,  -5,  -5, -10, -20, -35, \
     -50, -40, -30, -25, -25, -30, -40, -50

EG_BISHOP = 330
.define EG_BISHOP_ROWS \
     -15, -10, -10, -10, -10, -10, -10, -15, \
     -10,  -5,   0,   0,   0,   0,  -5, -10, \
     -10,   0,   5,   5,   5,   5,   0, -10, \
     -10,   0,   5,  10,  10,   5,   0, -10, \
     -10,   0,   5,  10,  10,   5,   0, -10, \
     -10,   0,   5,   5,   5,   5,   0, -10, \
     -10,  -5,   0,   0,   0,   0,  -5, -10, \
     -15, -10, -10, -10, -10, -10, -10, -15

EG_ROOK = 520
.define EG_ROOK_ROWS \
       5,   5,   5,   5,   5,   5,   5,   5, \
      10,  10,  10,  10,  10,  10,  10,  10, \
       0,   0,   0,   0,   0,   0,   0,   0, \
       0,   0,   0,   0,   0,   0,   0,   0, \
       0,   0,   0,   0,   0,   0,   0,   0, \
       0,   0,   0,   0,   0,   0,   0,   0, \
       0,   0,   0,   0,   0,   0,   0,   0, \
       0,   0,   0,   0,   0,   0,   0,   0

EG_QUEEN = 920
.define EG_QUEEN_ROWS \
     -20, -10, -10,  -5,  -5, -10, -10, -20, \
     -10,   0,   5,   5,   5,   5,   0, -10, \
     -10,   5,  10,  10,  10,  10,   5, -10, \
      -5,   5,  10,  15,  15,  10,   5,  -5, \
      -5,   5,  10,  15,  15,  10,   5,  -5, \
     -10,   5,  10,  10,  10,  10,   5, -10, \
     -10,   0,   5,   5,   5,   5,   0, -10, \
     -20, -10, -10,  -5,  -5, -10, -10, -20

EG_KING = 0
.define EG_KING_ROWS \
     -50, -35, -25, -20, -20, -25, -35, -50, \
     -35, -15,  -5,   0,   0,  -5, -15, -35, \
     -25,  -5,  15,  20,  20,  15,  -5, -25, \
     -20,   0,  20,  30,  30,  20,   0, -20, \
     -20,   0,  20,  30,  30,  20,   0, -20, \
     -25,  -5,  15,  20,  20,  15,  -5, -25, \
     -35, -15,  -5,   0,   0,  -5, -15, -35, \
     -50, -35, -25, -20, -20, -25, -35, -50

; The other terms (centipawns).
BISHOP_PAIR = 30
DOUBLED     = 15                ; each pawn behind another of its side
ISOLATED    = 12                ; each file of isolated pawns
ROOK_OPEN   = 25                ; a rook on a file without pawns
ROOK_HALF   = 12                ; without pawns of its own side
SHELTER_NEAR = 12               ; a pawn in front of the castled king
SHELTER_FAR  = 6                ; one square further

; The endgame in the sense of the exact passed-pawn test: npm of both sides
; together at most this (say a rook and a minor piece each).
ENDGAME_NPM = 6

.segment "RODATA"

; The shelter of a king: only on the wings (files a-c, f-h), by file.
shelter_wing: .byte 1, 1, 1, 0, 0, 1, 1, 1

; How far outside the window the blended score may be before the other terms
; are left out, by the endgame's share (the passed pawns weigh more there).
lazy_margin: .byte 100, 100, 110, 120, 140, 160, 180, 200, 220

; Pieces besides pawns and kings in phase units, by type (npm).
phase_val: .byte 0, 0, 1, 1, 2, 4, 0, 0


; The passed pawn's bonus by the endgame's share (rows of 8) and its rank
; from its own side: middlegame 5..60, endgame 10..120.
.macro pass_row k
    .byte 0, (5 * (8 - k) + 10 * k + 4) / 8, (10 * (8 - k) + 15 * k + 4) / 8
    .byte (15 * (8 - k) + 25 * k + 4) / 8, (25 * (8 - k) + 45 * k + 4) / 8
    .byte (40 * (8 - k) + 75 * k + 4) / 8, (60 * (8 - k) + 120 * k + 4) / 8, 0
.endmacro
pass_tab:
.repeat 9, K
    pass_row K
.endrepeat

; Penalties and bonuses by count (saturating so that a side's sum stays a
; signed byte).
iso_pen:   .byte 0, ISOLATED, 2 * ISOLATED, 3 * ISOLATED, 4 * ISOLATED, 4 * ISOLATED, 4 * ISOLATED, 4 * ISOLATED, 4 * ISOLATED
dbl_pen:   .byte 0, DOUBLED, 2 * DOUBLED, 3 * DOUBLED, 4 * DOUBLED, 4 * DOUBLED, 4 * DOUBLED, 4 * DOUBLED
rook_open: .byte 0, ROOK_OPEN, 2 * ROOK_OPEN, 2 * ROOK_OPEN, 2 * ROOK_OPEN, 2 * ROOK_OPEN, 2 * ROOK_OPEN, 2 * ROOK_OPEN, 2 * ROOK_OPEN
rook_half: .byte 0, ROOK_HALF, 2 * ROOK_HALF, 2 * ROOK_HALF, 2 * ROOK_HALF, 2 * ROOK_HALF, 2 * ROOK_HALF, 2 * ROOK_HALF, 2 * ROOK_HALF

; A value 0..255 times 2/8 and 4/8, rounded (1/8 lies in the endgame tables).
blend2:
.repeat 256, I
    .byte (I * 2 + 4) / 8
.endrepeat
blend4:
.repeat 256, I
    .byte (I * 4 + 4) / 8
.endrepeat

; The bit of a square's file (0x88 square).
.macro filebit_table
filebit:
.repeat 128, I
    .byte 1 << (I .mod 8)
.endrepeat
.endmacro

; Set bits of a byte.
.macro popcount_table
popcount:
.repeat 256, I
    .byte (I & 1) + ((I >> 1) & 1) + ((I >> 2) & 1) + ((I >> 3) & 1) + ((I >> 4) & 1) + ((I >> 5) & 1) + ((I >> 6) & 1) + ((I >> 7) & 1)
.endrepeat
.endmacro

; A value 0..255 times 1/8, rounded.
.macro blend1_table
blend1:
.repeat 256, I
    .byte (I + 4) / 8
.endrepeat
.endmacro

; The endgame's share in eighths by npm: 0 at 24 (all pieces on), 8 at 0;
; 128 bytes in all.
.macro eg_weight_table
eg_weight:
.repeat 25, I
    .byte ((24 - I) * 8 + 12) / 24
.endrepeat
    .res 128 - 25, 0
.endmacro

; 16 slots of 128 bytes, one per piece code 0..15. Codes 7, 8 and 15 never
; stand on the board: their slots hold other tables of the evaluation (code 0
; holds zeros). A black piece's table is white's mirrored rank for rank and
; negated.
.align 256
pst:
    .res 128, 0
    pst_white PST_PAWN, PST_PAWN_ROWS
    pst_white PST_KNIGHT, PST_KNIGHT_ROWS
    pst_white PST_BISHOP, PST_BISHOP_ROWS
    pst_white PST_ROOK, PST_ROOK_ROWS
    pst_white PST_QUEEN, PST_QUEEN_ROWS
    pst_white PST_KING, PST_KING_ROWS
    popcount_table      ; codes 7 and 8
    pst_black PST_PAWN, PST_PAWN_ROWS
    pst_black PST_KNIGHT, PST_KNIGHT_ROWS
    pst_black PST_BISHOP, PST_BISHOP_ROWS
    pst_black PST_ROOK, PST_ROOK_ROWS
    pst_black PST_QUEEN, PST_QUEEN_ROWS
    pst_black PST_KING, PST_KING_ROWS
    filebit_table       ; code 15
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

; The endgame's tables, laid out like pst.
pst_eg:
    .res 128, 0
    pst_white EG_PAWN, EG_PAWN_ROWS
    pst_white EG_KNIGHT, EG_KNIGHT_ROWS
    pst_white EG_BISHOP, EG_BISHOP_ROWS
    pst_white EG_ROOK, EG_ROOK_ROWS
    pst_white EG_QUEEN, EG_QUEEN_ROWS
    pst_white EG_KING, EG_KING_ROWS
    blend1_table        ; codes 7 and 8
    pst_black EG_PAWN, EG_PAWN_ROWS
    pst_black EG_KNIGHT, EG_KNIGHT_ROWS
    pst_black EG_BISHOP, EG_BISHOP_ROWS
    pst_black EG_ROOK, EG_ROOK_ROWS
    pst_black EG_QUEEN, EG_QUEEN_ROWS
    pst_black EG_KING, EG_KING_ROWS
    eg_weight_table     ; code 15
.assert pst_eg - pst = $1800, error, "endgame tables must follow the key tables"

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

; Branches to target unless ev still holds what do_move kept at the ply
; (then the change under way is the move's first one).
; In: X cply. Clobbers: A.
.macro eg_unless_first target
    lda ev
    cmp u_evlo,x
    bne target
    lda ev+1
    cmp u_evhi,x
    bne target
.endmacro

; The endgame sum of a position lives in the slot of its ply: a move made at
; cply writes slot cply + 1, from the slot of the position it starts from
; (cply, or cply - 1 after a null move, which changes no table), so that
; unmaking a move needs nothing. The move's first table change (pst_sub or
; pst_shift; pst_add never comes first) writes the whole move's endgame change
; at once, from the undo record do_move has written by then (m_piece,
; the captured square, m_kind, u_cap, and ev in u_evlo/u_evhi); it is told by ev still
; holding what do_move kept (a later change that left ev as it was would
; only write the same slot again). The root's slot (0) is summed from the
; board once per root position, known by its hash and ev.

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

; Subtracts the value of a piece on a square from ev and its keys from hz;
; the move's first change also writes its endgame slot.
; In: A piece code, Y square. Out: ev, hz, the slot at cply + 1.
; Clobbers: A, Y, pstp, pep, e_acc.
.proc pst_sub
    pst_point
    phx
    ldx cply
    eg_unless_first @middle
    phy
    jsr eg_move
    ply
@middle:
    plx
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

; Moves a piece's value and keys from m_from to m_to (one table look-up); the
; move's first change also writes its endgame slot.
; In: A piece code, m_from, m_to. Out: ev, hz, the slot at cply + 1.
; Clobbers: A, Y, pstp, pep, e_acc.
.proc pst_shift
    pst_point
    phx
    ldx cply
    eg_unless_first @middle
    jsr eg_move
@middle:
    plx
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

; Loads Y with the square of the piece the move takes: m_to, or for en
; passant the square behind it (rank 5 for white's capture, 4 for black's).
; Clobbers: A.
.macro load_capsq
    .assert KIND_EN_PASSANT * 8 = $10, error, "en-passant flag moved"
    lda m_kind
    and #KIND_EN_PASSANT
    asl a
    asl a
    asl a
    eor m_to
    tay
.endmacro

; Points pep at the endgame table of a piece code.
; In: A code. Out: pep. Clobbers: A, carry clear.
.macro eg_point
    stz pep
    lsr a
    ror pep             ; carry = 0
    adc #>pst_eg
    sta pep+1
.endmacro

; Adds (op adc, carry clear) or subtracts (op sbc, carry set) the endgame
; value at pep on square Y to e_acc. Clobbers: A; Y comes back.
.macro eg_acc op
    lda e_acc
    op (pep),y
    sta e_acc
    tya
    ora #8
    tay
    lda e_acc+1
    op (pep),y
    sta e_acc+1
    tya
    and #$F7
    tay
.endmacro

; eg_acc where Y is not needed again (it is left at the square + 8).
.macro eg_acc_last op
    lda e_acc
    op (pep),y
    sta e_acc
    tya
    ora #8
    tay
    lda e_acc+1
    op (pep),y
    sta e_acc+1
.endmacro

; Writes the endgame slot of the move under way (cply + 1): the slot it is
; made from plus what the move changes (the piece from m_from to m_to, a
; promotion, the captured piece on the captured square, the castling rook).
; In: X cply, m_piece, m_from, m_to, m_kind, the captured square, u_cap at cply.
; Out: the slot. Clobbers: A, Y, pep, e_acc.
.proc eg_move
    txa
    bne @inside
    jsr eg_root         ; the root's slot first
    ldx #0
    txa
    bra @base
@inside:
    sec
    sbc n_null,x        ; 1 after a null move: the slot below
@base:
    tay
    lda eg_lo,y
    sta e_acc
    lda eg_hi,y
    sta e_acc+1
    lda m_piece         ; the piece leaves m_from
    eg_point
    ldy m_from
    sec
    eg_acc_last sbc
    lda m_kind          ; and arrives on m_to, promoted or not
    bit #KIND_PROMOTION
    bne @promoted
@arrive:
    ldy m_to
    clc
    eg_acc_last adc
    lda u_cap,x         ; the captured piece
    beq :+
    eg_point
    load_capsq
    sec
    eg_acc_last sbc
:   lda m_kind
    and #KIND_CASTLING
    beq @store
    jsr eg_rook_squares
    lda m_piece         ; the rook of the king's colour
    and #8
    ora #4
    eg_point
    ldy e_v             ; from
    sec
    eg_acc_last sbc
    ldy e_v+1           ; to
    clc
    eg_acc_last adc
    bra @store
@promoted:
    lsr a
    lsr a
    lsr a
    lsr a
    and #7
    sta pep
    lda m_piece
    and #8
    ora pep
    eg_point
    jmp @arrive
@store:
    lda e_acc
    sta eg_lo+1,x
    lda e_acc+1
    sta eg_hi+1,x
    rts
.endproc

; The squares of the castling rook (from m_to): e_v before, e_v+1 after.
; Clobbers: A.
.proc eg_rook_squares
    lda m_to
    and #7
    cmp #6
    bne @long
    lda m_to            ; short: h-file to f-file
    inc a
    sta e_v
    dec a
    dec a
    sta e_v+1
    rts
@long:
    lda m_to            ; long: a-file to d-file
    sec
    sbc #2
    sta e_v
    lda m_to
    inc a
    sta e_v+1
    rts
.endproc

; Makes slot 0 the root's (the position do_move at ply 0 starts from) unless
; it is already: the board summed, then each square the move under way
; changes put back as it was before the move (by the undo record, whatever
; do_move has done to the board by now).
; In: the undo record at ply 0, m_piece, m_from, m_to, m_kind, the captured square.
; Out: slot 0. Clobbers: A, Y, pep, e_acc, e_v.
.proc eg_root
    lda u_h0            ; the root's hash and ev, kept by do_move
    cmp eg_tag
    bne @sum
    lda u_h1
    cmp eg_tag+1
    bne @sum
    lda u_h2
    cmp eg_tag+2
    bne @sum
    lda u_evlo
    cmp eg_tag+3
    bne @sum
    lda u_evhi
    cmp eg_tag+4
    bne @sum
    rts
@sum:
    lda u_h0
    sta eg_tag
    lda u_h1
    sta eg_tag+1
    lda u_h2
    sta eg_tag+2
    lda u_evlo
    sta eg_tag+3
    lda u_evhi
    sta eg_tag+4
    jsr eg_board
    ldy m_from          ; m_from held the moving piece
    jsr eg_unsquare
    lda m_piece
    eg_point
    clc
    eg_acc adc
    ldy m_to            ; m_to was empty (or held the captured piece)
    jsr eg_unsquare
    load_capsq
    cpy m_to
    beq :+
    jsr eg_unsquare     ; en passant: the pawn's square
:   lda u_cap
    beq :+
    eg_point
    load_capsq
    clc
    eg_acc adc
:   lda m_kind
    and #KIND_CASTLING
    beq @store
    jsr eg_rook_squares
    ldy e_v
    jsr eg_unsquare
    ldy e_v+1
    jsr eg_unsquare
    lda m_piece
    and #8
    ora #4
    eg_point
    ldy e_v
    clc
    eg_acc adc
@store:
    lda e_acc
    sta eg_lo
    lda e_acc+1
    sta eg_hi
    rts
.endproc

; Takes the piece on the board at square Y out of e_acc.
; Clobbers: A, pep; Y comes back.
.proc eg_unsquare
    lda RAM_BOARD,y
    eg_point
    sec
    eg_acc sbc
    rts
.endproc

; Sums the endgame tables over the board as it stands (looking at the
; mailbox half-way inside the search).
; Out: e_acc. Clobbers: A, Y, pep.
.proc eg_board
    stz e_acc
    stz e_acc+1
    ldy #$77
@square:
    lda RAM_BOARD,y
    beq @next
    eg_point
    clc
    eg_acc adc
@next:
    dey
    bmi @done
    cpy #$3F            ; half-way (an off-board square)
    bne :+
    lda gpoll
    beq :+
    phx
    phy
    jsr search_poll
    ply
    plx
:   tya
    and #8
    beq @square
    tya                 ; off the board: the rank's h-file
    and #$F7
    tay
    bra @square
@done:
    rts
.endproc


; Returns the evaluation from the side to move's view: the middlegame and
; endgame sums blended by the phase, then (unless that is further than
; lazy_margin outside the window at cply) the pawn structure, the rooks on
; open files, the bishop pair and the kings' shelter; 0 when neither side can
; mate (bare kings, or one minor piece alone). Outside the search (cply 0)
; there is no window and the endgame sum comes from the board.
; In: ev, the endgame slots, side, npm, pawns, plist, RAM_BOARD, cply and the
; window at cply. Out: A low byte, X high byte.
; Clobbers: Y, t16, tmp, tmp2, asave, the eval cells.
.proc eval_stm
    lda pawns
    bne :+
    lda npm
    cmp #2
    bcs :+
    lda #0              ; a known draw
    tax
    rts
:   ldx cply
    bne @slot
    jsr eg_board
    bra @blend
@slot:
    txa
    sec
    sbc n_null,x        ; a null move changed nothing: the slot below
    tay
    lda eg_lo,y
    sta e_acc
    lda eg_hi,y
    sta e_acc+1
@blend:
    lda ev
    sta t16
    lda ev+1
    sta t16+1
    ldy npm
    cpy #24
    bcc :+
    ldy #24             ; 24 and more: every piece on
:   lda eg_weight,y
    sta e_k
    beq @lazy           ; every piece on: the middlegame alone
    lda e_acc           ; plus the endgame's difference times its share
    sec
    sbc ev
    sta e_v
    lda e_acc+1
    sbc ev+1
    sta e_v+1
    lda e_k
    jsr add_scaled
@lazy:
    jsr view_score
    ldx cply
    beq @full
    ldy e_k             ; the margin grows with the passed pawns' weight
    lda e_s             ; too low to reach alpha with the rest?
    clc
    adc lazy_margin,y
    sta e_v
    lda e_s+1
    adc #0
    sta e_v+1
    bgt16 e_v, e_v+1, {n_alo,x}, {n_ahi,x}, :+
    bra @early
:   lda e_s             ; or too high to fall below beta?
    sec
    sbc lazy_margin,y
    sta e_v
    lda e_s+1
    sbc #0
    sta e_v+1
    bgt16 {n_blo,x}, {n_bhi,x}, e_v, e_v+1, @full
@early:
    lda e_s
    ldx e_s+1
    rts
@full:
    jsr pawn_terms
    lda e_k             ; the shelter counts for the middlegame's share
    cmp #8
    bcs @done
    jsr pawn_shelter
    lda #8
    sec
    sbc e_k
    jsr add_scaled
@done:
    jsr view_score
    lda e_s
    ldx e_s+1
    rts
.endproc

; Turns t16 (white's view) into the side to move's view.
; In: t16, side. Out: e_s. Clobbers: A.
.proc view_score
    lda side
    bne @black
    lda t16
    sta e_s
    lda t16+1
    sta e_s+1
    rts
@black:
    sec
    lda #0
    sbc t16
    sta e_s
    lda #0
    sbc t16+1
    sta e_s+1
    rts
.endproc

; Returns Y times pep eighths (pep 1..7), the eighths of its bits added.
; Out: A. Clobbers: pep.
.proc scaled
    lda #0
    lsr pep
    bcc :+
    lda blend1,y
:   lsr pep
    bcc :+
    clc
    adc blend2,y
:   lsr pep
    bcc :+
    clc
    adc blend4,y
:   rts
.endproc

; Adds e_v * k / 8 to t16 (for k below 8 the size of e_v counts up to 255).
; In: A k 0..8, e_v (int16). Out: t16. Clobbers: A, Y, pep.
.proc add_scaled
    tay
    beq @done
    cpy #8
    beq @whole
    sta pep
    lda e_v+1
    bmi @negative
    bne @big
    ldy e_v
    bra @up
@big:
    ldy #255
@up:
    jsr scaled
    clc
    adc t16
    sta t16
    bcc @done
    inc t16+1
@done:
    rts
@negative:
    lda #0
    sec
    sbc e_v
    tay
    lda #0
    sbc e_v+1
    beq @down
    ldy #255
@down:
    jsr scaled
    sta pep
    lda t16
    sec
    sbc pep
    sta t16
    bcs :+
    dec t16+1
:   rts
@whole:
    lda e_v
    clc
    adc t16
    sta t16
    lda e_v+1
    adc t16+1
    sta t16+1
    rts
.endproc

; Looks at plist entry i of a side for pawn_terms: a pawn's file (and whether
; one of its side stands there already), a rook's file, a bishop.
.macro scan_entry i, pawn, rook, bishop, pf, rf, dbl, nb
    .local other, next
    ldy plist+i
    bmi next
    lda RAM_BOARD,y
    cmp #pawn
    bne other
    lda filebit,y
    bit pf
    beq :+
    inc dbl             ; another pawn of the side on the file
:   ora pf
    sta pf
    bra next
other:
    cmp #rook
    bne :+
    lda filebit,y
    ora rf
    sta rf
    bra next
:   cmp #bishop
    bne next
    inc nb
next:
.endmacro

; Adds the pawn structure (doubled and isolated pawns, passed pawns), the
; rooks on open and half-open files and the bishop pair to t16, white's view.
; In: plist, RAM_BOARD, npm, e_k. Out: t16. Clobbers: A, X, Y, tmp, tmp2, asave,
; the eval cells.
.proc pawn_terms
    stz e_wpf
    stz e_bpf
    stz e_wrf
    stz e_brf
    stz e_wb
    stz e_bb
    stz e_wdbl
    stz e_bdbl
.repeat 15, I
    scan_entry I + 1, 1, 4, 3, e_wpf, e_wrf, e_wdbl, e_wb
.endrepeat
.repeat 15, I
    scan_entry I + 17, 9, 12, 11, e_bpf, e_brf, e_bdbl, e_bb
.endrepeat
    lda e_wpf           ; the files next to each side's pawns
    asl a
    sta tmp
    lda e_wpf
    lsr a
    ora tmp
    sta tmp
    lda e_bpf
    asl a
    sta tmp2
    lda e_bpf
    lsr a
    ora tmp2
    sta tmp2
    ora e_bpf           ; files where a pawn meets no opposing pawn ahead or
    eor #$FF            ; beside on its file or the next ones at all
    and e_wpf
    sta e_wfree
    lda tmp
    ora e_wpf
    eor #$FF
    and e_bpf
    sta e_bfree
    lda e_wpf           ; files without pawns
    ora e_bpf
    eor #$FF
    sta asave
    ; white: rooks on open and half-open files and the bishop pair, less the
    ; isolated pawns (files without a pawn of theirs next to them) and the
    ; doubled ones
    and e_wrf
    tay
    ldx popcount,y
    lda rook_open,x
    sta e_v
    lda e_wpf
    eor #$FF
    and e_bpf
    and e_wrf
    tay
    ldx popcount,y
    lda rook_half,x
    clc
    adc e_v
    ldy e_wb
    cpy #2
    bcc :+
    adc #BISHOP_PAIR    ; (carry clear)
:   sta e_v
    lda tmp
    eor #$FF
    and e_wpf
    tay
    ldx popcount,y
    ldy e_wdbl
    lda iso_pen,x
    clc
    adc dbl_pen,y
    eor #$FF            ; bonus - penalty = bonus + ~penalty + 1
    sec
    adc e_v
    jsr add_signed
    ; black, taken away
    lda asave
    and e_brf
    tay
    ldx popcount,y
    lda rook_open,x
    sta e_v
    lda e_bpf
    eor #$FF
    and e_wpf
    and e_brf
    tay
    ldx popcount,y
    lda rook_half,x
    clc
    adc e_v
    ldy e_bb
    cpy #2
    bcc :+
    adc #BISHOP_PAIR
:   sta e_v
    lda tmp2
    eor #$FF
    and e_bpf
    tay
    ldx popcount,y
    ldy e_bdbl
    lda iso_pen,x
    clc
    adc dbl_pen,y
    sec                 ; penalty - bonus
    sbc e_v
    jsr add_signed
    lda npm             ; passed pawns: the exact test in the endgame only
    cmp #ENDGAME_NPM + 1
    lda #0
    rol a               ; 1 outside the endgame
    sta e_endg
    bne :+
    jmp passed_pawns
:   lda e_wfree
    ora e_bfree
    beq :+
    jmp passed_pawns
:   rts
.endproc

; Adds the bonus of every passed pawn (no opposing pawn ahead of it on its
; file or the next ones) by its rank and the endgame's share to t16, white's
; view: pawns on the files pawn_terms found free, and in the endgame the
; others by a look at the board.
; Called inside the search only (it looks at the mailbox on the way).
; In: plist, RAM_BOARD, e_wfree, e_bfree, e_endg, e_k. Out: t16.
; Clobbers: A, X, Y, tmp, tmp2, asave.
.proc passed_pawns
    lda e_k
    asl a
    asl a
    asl a
    sta e_k8
    ldx #1
@white:
    ldy plist,x
    bmi @wnext
    lda RAM_BOARD,y
    cmp #1
    bne @wnext
    lda filebit,y
    and e_wfree
    bne @wpassed
    lda e_endg
    bne @wnext
    lda #$10            ; black pawns ahead on the three files?
    sta tmp
    lda #9
    sta tmp2
    jsr pawn_is_passed
    bcs @wnext
@wpassed:
    lda plist,x
    lsr a
    lsr a
    lsr a
    lsr a
    ora e_k8
    tay
    lda pass_tab,y
    jsr add_signed
@wnext:
    inx
    cpx #16
    bne @white
    phx                 ; a long scan: the mailbox on the way
    jsr search_poll
    plx
    ldx #17
@black:
    ldy plist,x
    bmi @bnext
    lda RAM_BOARD,y
    cmp #9
    bne @bnext
    lda filebit,y
    and e_bfree
    bne @bpassed
    lda e_endg
    bne @bnext
    lda #$F0
    sta tmp
    lda #1
    sta tmp2
    jsr pawn_is_passed
    bcs @bnext
@bpassed:
    lda plist,x
    lsr a
    lsr a
    lsr a
    lsr a
    eor #7              ; the rank seen from black's side
    ora e_k8
    tay
    lda pass_tab,y
    eor #$FF
    inc a
    jsr add_signed
@bnext:
    inx
    cpx #32
    bne @black
    rts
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
    lda RAM_BOARD,y
    cmp tmp2
    beq @blocked
    lda RAM_BOARD-1,y       ; the file towards a (off the board on the a-file: the
    cmp tmp2            ; previous rank's h-file twin, never a pawn)
    beq @blocked
    lda RAM_BOARD+1,y       ; the file towards h (on the h-file: an off-board twin)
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

; Counts the pawns sheltering a king on its wing (files a-c and f-h of its
; home rank): SHELTER_NEAR for each pawn of its own on the three squares in
; front of it, SHELTER_FAR on the three next ones; white's minus black's.
; In: plist, RAM_BOARD. Out: e_v (int16). Clobbers: A, Y, tmp.
.proc pawn_shelter
    stz e_v
    stz e_v+1
    stz tmp             ; white's shelter
    ldy plist
    bmi @black
    cpy #$08            ; on rank 1
    bcs @black
    lda shelter_wing,y
    beq @black
    jsr @row
    jsr @row_far
    lda tmp
    sta e_v
@black:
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
    lda RAM_BOARD-$11,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda RAM_BOARD-$10,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda RAM_BOARD-$0F,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda RAM_BOARD-$21,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda RAM_BOARD-$20,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda RAM_BOARD-$1F,y
    cmp #9
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda e_v
    sec
    sbc tmp
    sta e_v
    lda #0
    sbc #0
    sta e_v+1
@done:
    rts
@row:                   ; white's pawns in front of the king (Y)
    lda RAM_BOARD+$0F,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda RAM_BOARD+$10,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   lda RAM_BOARD+$11,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_NEAR
    sta tmp
:   rts
@row_far:
    lda RAM_BOARD+$1F,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda RAM_BOARD+$20,y
    cmp #1
    bne :+
    lda tmp
    clc
    adc #SHELTER_FAR
    sta tmp
:   lda RAM_BOARD+$21,y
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
