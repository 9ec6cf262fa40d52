; Move generation on the 0x88 board: pseudo-legal moves of the side to move
; into the current node's list (pointers pf/pt/pk/ps, entry Y), captures scored
; by MVV-LVA on the way, and the attack test used for legality, check and
; castling.
.setcpu "65C02"
.include "engine_zp.inc"

.segment "RODATA"
; Ray offsets: rook directions 0-3, bishop directions 4-7 (king uses all 8).
dir_tab:    .byte $01, $FF, $10, $F0, $0F, $11, $F1, $EF
knight_tab: .byte $21, $1F, $12, $0E, $F2, $EE, $E1, $DF

; Lines through two squares, indexed by (square - king + 119): align_step is
; the step from the king towards the square (0 when they share no line) and
; align_slider the slider type besides the queen that moves along that line.
align_step:
.repeat 240, I
    .scope
    df = (I .mod 16) - 7
    dr = (I / 16) - 7
    sf = (df > 0) - (df < 0)
    sr = (dr > 0) - (dr < 0)
    .if (I .mod 16) = 15 .or (df = 0 .and dr = 0)
        .byte 0
    .elseif dr = 0 .or df = 0 .or dr = df .or dr = -df
        .byte <(sr * 16 + sf)
    .else
        .byte 0
    .endif
    .endscope
.endrepeat
knight_delta:           ; non-zero where (square - king + 119) is a knight's jump
.repeat 240, I
    .scope
    df = (I .mod 16) - 7
    dr = (I / 16) - 7
    .if (I .mod 16) <> 15 .and (dr * dr + df * df = 5)
        .byte 1
    .else
        .byte 0
    .endif
    .endscope
.endrepeat
align_slider:
.repeat 240, I
    .scope
    df = (I .mod 16) - 7
    dr = (I / 16) - 7
    .if (I .mod 16) = 15 .or (df = 0 .and dr = 0)
        .byte 0
    .elseif dr = 0 .or df = 0
        .byte 4
    .elseif dr = df .or dr = -df
        .byte 3
    .else
        .byte 0
    .endif
    .endscope
.endrepeat

.segment "CODE"

; Adds the move gfrom -> X with score 0 and kind 0; Y moves to the next entry.
.macro add_quiet
    lda gfrom
    sta (pf),y
    txa
    sta (pt),y
    lda #0
    sta (pk),y
    sta (ps),y
    iny
.endmacro

; Adds the capture gfrom -> X of the piece code in A by a piece of type t,
; scored by MVV-LVA: 64 + 8 * victim - attacker (66..103).
.macro add_capture t
    and #7
    asl a
    asl a
    asl a
    ora #64             ; carry clear: the shifts took no bit out
    adc #<(-(t))
    sta (ps),y
    lda gfrom
    sta (pf),y
    txa
    sta (pt),y
    lda #KIND_CAPTURE
    sta (pk),y
    iny
.endmacro

; Branches to own when the piece code in A (not 0) belongs to the side c
; that generates (0 white, 8 black).
.macro own_piece c, own
    cmp #8
  .if c = 0
    bcc own
  .else
    bcs own
  .endif
.endmacro

; The loop over the side's piece list in gen_moves: each piece goes through
; table by its code (PCODE) to its generator, which comes back to next_name;
; the mailbox every step pieces.
.macro piece_loop table, step, entry, next_name, captured, done
    ldx gi
    txa                 ; the first stretch of the list, then the mailbox
    clc
    adc #step
    sta gstop
entry:                  ; X = gi
    lda plist,x
    bmi captured
    sta gfrom
    lda PCODE,x
    tax
    jmp (table,x)
next_name:
    ldx gi
captured:               ; X = gi
    inx
    stx gi
    cpx gstop
    bne entry
    cpx gend
    beq done
    txa                 ; the next stretch
    clc
    adc #step
    sta gstop
    lda gpoll           ; in the search: the mailbox
    beq entry
    phy
    poll_mailbox
    ply
    ldx gi
    lda stopf
    beq entry           ; a stop leaves the list unfinished: the caller unwinds
.endmacro

; Writes the pseudo-legal moves of the side to move into the current list.
; In: side, ep_sq, RAM_CASTLING, gmode (0 all, 1 captures and queen promotions only),
;     gincheck (non-zero: no castling), gpoll (non-zero: look at the mailbox
;     every fourth piece, every eighth for captures), pf/pt/pk/ps pointing at
;     the list. Out: Y = entry count.
; Clobbers: A, X, tmp, tmp2, generator cells, attack-test cells.
; Each piece goes through all_table or cap_table by its code to a generator
; of its own type and colour, which comes back to next_all or next_cap.
.proc gen_moves
    ldy #0
    lda side
    asl a               ; piece list of the side: 0 or 16
    sta gi
    clc
    adc #16
    sta gend
    lda gmode
    beq all_moves
    piece_loop cap_table, 8, cap_entry, next_cap, cap_captured, cap_done
cap_done:               ; the captures en passant come last
    lda stopf           ; (a stop leaves the list unfinished)
    bne :+
    bit ep_sq
    bmi :+
    jmp cap_en_passant
:   rts
all_moves:
    lda #$10            ; pawn step of the side (gen_pawn)
    ldx side
    beq :+
    lda #$F0
:   sta gpush
    piece_loop all_table, 4, all_entry, next_all, all_captured, all_done
all_done:
    rts
.endproc

; One ray of a slider of type t and colour c from gfrom: quiet moves up to
; the first piece, and the capture of that piece when it is the opponent's
; (16 cycles per empty square, 34 more per quiet move).
.macro ray_moves offset, c, t
    .local step, occupied, done
    ldx gfrom
step:
    txa
    clc
    adc #<(offset)
    tax
    and #$88
    bne done
    lda RAM_BOARD,x
    bne occupied
    add_quiet
    bra step
occupied:
    own_piece c, done
    add_capture t
done:
.endmacro

; One ray of a slider from gfrom, its capture only (18 cycles per empty square).
.macro ray_captures offset, c, t
    .local step, done
    ldx gfrom
step:
    txa
    clc
    adc #<(offset)
    tax
    and #$88
    bne done
    lda RAM_BOARD,x
    beq step
    own_piece c, done
    add_capture t
done:
.endmacro

; One jump of a knight or king from gfrom: the move or the capture.
.macro leap_moves offset, c, t
    .local occupied, done
    lda gfrom
    clc
    adc #<(offset)
    tax
    and #$88
    bne done
    lda RAM_BOARD,x
    bne occupied
    add_quiet
    bra done
occupied:
    own_piece c, done
    add_capture t
done:
.endmacro

; One jump of a knight or king from gfrom, the capture only.
.macro leap_captures offset, c, t
    .local done
    lda gfrom
    clc
    adc #<(offset)
    tax
    and #$88
    bne done
    lda RAM_BOARD,x
    beq done
    own_piece c, done
    add_capture t
done:
.endmacro

; One jump of a knight from gfrom (in X, kept), the target known to lie on
; the board: the move or the capture.
.macro leap_moves_inner offset, c, t
    .local occupied, done
    lda a:RAM_BOARD+(offset),x
    bne occupied
    txa
    clc
    adc #<(offset)
    tax
    add_quiet
    ldx gfrom
    bra done
occupied:
    own_piece c, done
    pha
    txa
    clc
    adc #<(offset)
    tax
    pla
    add_capture t
    ldx gfrom
done:
.endmacro

; One jump of a knight from gfrom (in X, kept), the capture only; the target
; inside the board's range (an off-board twin reads as empty).
.macro leap_captures_inner offset, c, t
    .local done
    lda a:RAM_BOARD+(offset),x
    beq done
    own_piece c, done
    pha
    txa
    clc
    adc #<(offset)
    tax
    pla
    add_capture t
    ldx gfrom
done:
.endmacro

; The eight rays or jumps of a piece with the macro m (rook directions first).
.macro rook_rays m, c, t
    m $01, c, t
    m $FF, c, t
    m $10, c, t
    m $F0, c, t
.endmacro
.macro bishop_rays m, c, t
    m $0F, c, t
    m $11, c, t
    m $F1, c, t
    m $EF, c, t
.endmacro
.macro knight_jumps m, c, t
    m $21, c, t
    m $1F, c, t
    m $12, c, t
    m $0E, c, t
    m -$0E, c, t
    m -$12, c, t
    m -$1F, c, t
    m -$21, c, t
.endmacro

; Generators of one piece on gfrom (In/Out: as gen_moves, Y the next entry;
; clobber A, X): every move (all_) or the captures only (cap_), of white (_w)
; or black (_b) knights, bishops, rooks, queens and kings. Each comes back to
; gen_moves::next_all or gen_moves::next_cap.
.macro piece_generator name, c, kind, mode
.proc name
  .if kind = 2
    ldx gfrom           ; a knight whose jumps all stay inside the board's
    .if mode = 0        ; range takes them without the 0x88 test: files c-f
      txa               ; of ranks 3-6 for its every move,
      sec
      sbc #$22
      and #$CC
      beq :+
      jmp checked
:
      knight_jumps leap_moves_inner, c, 2
    .else
      cpx #$21          ; b3 to h6 for its captures (off-board twins read
      bcc :+            ; as empty)
      cpx #$60
      bcc :++
:     jmp checked
:
      knight_jumps leap_captures_inner, c, 2
    .endif
    jmp done
checked:
    .if mode = 0
      knight_jumps leap_moves, c, 2
    .else
      knight_jumps leap_captures, c, 2
    .endif
done:
  .elseif kind = 3
    .if mode = 0
      bishop_rays ray_moves, c, 3
    .else
      bishop_rays ray_captures, c, 3
    .endif
  .elseif kind = 4
    .if mode = 0
      rook_rays ray_moves, c, 4
    .else
      rook_rays ray_captures, c, 4
    .endif
  .elseif kind = 5
    .if mode = 0
      bishop_rays ray_moves, c, 5
      rook_rays ray_moves, c, 5
    .else
      bishop_rays ray_captures, c, 5
      rook_rays ray_captures, c, 5
    .endif
  .else
    .if mode = 0
      rook_rays leap_moves, c, 6
      bishop_rays leap_moves, c, 6
      jsr gen_castling
    .else
      rook_rays leap_captures, c, 6
      bishop_rays leap_captures, c, 6
    .endif
  .endif
  .if mode = 0
    jmp gen_moves::next_all
  .else
    jmp gen_moves::next_cap
  .endif
.endproc
.endmacro

piece_generator all_knight_w, 0, 2, 0
piece_generator all_bishop_w, 0, 3, 0
piece_generator all_rook_w, 0, 4, 0
piece_generator all_queen_w, 0, 5, 0
piece_generator all_king_w, 0, 6, 0
piece_generator all_knight_b, 8, 2, 0
piece_generator all_bishop_b, 8, 3, 0
piece_generator all_rook_b, 8, 4, 0
piece_generator all_queen_b, 8, 5, 0
piece_generator all_king_b, 8, 6, 0
piece_generator cap_knight_w, 0, 2, 1
piece_generator cap_bishop_w, 0, 3, 1
piece_generator cap_rook_w, 0, 4, 1
piece_generator cap_queen_w, 0, 5, 1
piece_generator cap_king_w, 0, 6, 1
piece_generator cap_knight_b, 8, 2, 1
piece_generator cap_bishop_b, 8, 3, 1
piece_generator cap_rook_b, 8, 4, 1
piece_generator cap_queen_b, 8, 5, 1
piece_generator cap_king_b, 8, 6, 1

; Castling moves of the king on gfrom (rights in RAM_CASTLING). The king must not
; be in check (gincheck) and the square it crosses must not be attacked; the
; square it lands on is tested with every move's legality after do_move.
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X, tmp, tmp2,
; attack-test cells.
.proc gen_castling
    lda gincheck
    beq :+
    rts
:   lda RAM_CASTLING
    ldx side
    beq :+
    lsr a               ; black rights in bits 0-1
    lsr a
:   and #3
    bne :+
    rts
:   sta tmp2
    lda side
    eor #8
    sta acol
    lda #$00            ; the home rank: $00 white, $70 black
    ldx side
    beq :+
    lda #$70
:   sta tmp
    ora #4
    cmp gfrom           ; the rook is there while the right stands
    beq :+
    rts
:   lda tmp2
    and #1
    beq @long
    ldx tmp
    lda RAM_BOARD+5,x
    ora RAM_BOARD+6,x
    bne @long
    lda tmp
    ora #5
    jsr sq_attacked
    bcs @long
    lda tmp
    ora #6
    tax
    add_quiet
    dey
    lda #KIND_CASTLING
    sta (pk),y
    lda #2
    sta (ps),y
    iny
@long:
    lda tmp2
    and #2
    beq @done
    ldx tmp
    lda RAM_BOARD+1,x
    ora RAM_BOARD+2,x
    ora RAM_BOARD+3,x
    bne @done
    lda tmp
    ora #3
    jsr sq_attacked
    bcs @done
    lda tmp
    ora #2
    tax
    add_quiet
    dey
    lda #KIND_CASTLING
    sta (pk),y
    lda #1
    sta (ps),y
    iny
@done:
    rts
.endproc

; Pawn moves of the pawn on gfrom: pushes, double pushes, captures, en passant
; and promotions (all four pieces; the captures-only pawns are cap_pawn_w/_b).
; Reached through gen_table and goes back to its next piece.
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X, gdir, tmp, tmp2, gdv.
.proc gen_pawn
    lda gfrom
    clc
    adc gpush
    tax
    and #$88
    bne @captures       ; a pawn on its last rank: its captures fall off the board too
    lda RAM_BOARD,x
    bne @captures
    txa
    and #$70
    beq @promo_push     ; rank 1 (black promotes)
    cmp #$70
    beq @promo_push     ; rank 8 (white promotes)
    add_quiet
    ; double push from the home rank: rank 2 for white, rank 7 for black
    lda gfrom
    and #$70
    ldx side
    bne @black_home
    cmp #$10
    bne @captures
    bra @double
@black_home:
    cmp #$60
    bne @captures
@double:
    lda gfrom
    clc
    adc gpush
    clc
    adc gpush
    tax
    lda RAM_BOARD,x
    bne @captures
    add_quiet
    bra @captures
@promo_push:
    lda #0
    jsr add_promotions
@captures:              ; empty or own diagonals are passed over without a call
    lda gfrom
    clc
    adc gpush
    sta gdir            ; the square ahead (add_promotions keeps gdir)
    dec a               ; towards file a
    tax
    and #$88
    bne @right
    lda RAM_BOARD,x
    bne :+
    cpx ep_sq
    bne @right
    bra :++
:   eor side            ; a piece of its own: no call
    cmp #8
    bcc @right
:   txa
    jsr pawn_capture
@right:
    lda gdir
    inc a               ; towards file h
    tax
    and #$88
    bne @done
    lda RAM_BOARD,x
    bne :+
    cpx ep_sq
    bne @done
    bra :++
:   eor side
    cmp #8
    bcc @done
:   txa
    jsr pawn_capture
@done:
    jmp gen_moves::next_all
.endproc

; One diagonal of a captures-only pawn of colour c from gfrom (X): the
; capture of an opponent's piece on gfrom + offset, promoting when promo is
; non-zero. The off-board twins of the squares read as empty (board_clear
; empties them and nothing writes there), so the diagonal needs no 0x88 test
; while the square stays inside the board's rank range (every rank but the
; last but one of a black pawn). No capture en passant (cap_en_passant).
.macro pawn_takes offset, c, promo
    .local done
    lda a:RAM_BOARD+(offset),x
    beq done
    own_piece c, done
    pha
    txa
    clc
    adc #<offset
    tax
  .if promo
    pla
    lda #KIND_CAPTURE
    jsr add_promotions
  .else
    pla
    add_capture 1
  .endif
    ldx gfrom
done:
.endmacro

; One diagonal of a black pawn on rank 2 (captures only): the square lies
; below the board's rank range at file a, so the 0x88 test comes first; every
; capture promotes. Leaves X at gfrom.
.macro pawn_takes_checked offset
    .local done
    lda gfrom
    clc
    adc #<offset
    tax
    and #$88
    bne done
    lda RAM_BOARD,x
    beq done
    own_piece 8, done
    lda #KIND_CAPTURE
    jsr add_promotions
done:
    ldx gfrom
.endmacro

; Captures-only moves of a white pawn on gfrom: the push that promotes (to the
; queen), then the captures towards file a and file h. (A pawn on the last
; rank has none.)
.proc cap_pawn_w
    ldx gfrom
    cpx #$60
    bcs seventh
    pawn_takes $0F, 0, 0
    pawn_takes $11, 0, 0
done:
    jmp gen_moves::next_cap
seventh:
    cpx #$70
    bcs done
    lda RAM_BOARD+$10,x
    bne takes
    txa
    clc
    adc #$10
    tax
    lda #0
    jsr add_promotions
    ldx gfrom
takes:
    pawn_takes $0F, 0, 1
    pawn_takes $11, 0, 1
    jmp gen_moves::next_cap
.endproc

; Captures-only moves of a black pawn on gfrom, as cap_pawn_w.
.proc cap_pawn_b
    ldx gfrom
    cpx #$20
    bcc second
    pawn_takes -$11, 8, 0
    pawn_takes -$0F, 8, 0
done:
    jmp gen_moves::next_cap
second:
    cpx #$10
    bcc done
    lda RAM_BOARD-$10,x
    bne takes
    txa
    sec
    sbc #$10
    tax
    lda #0
    jsr add_promotions
    ldx gfrom
takes:
    pawn_takes_checked -$11
    pawn_takes_checked -$0F
    jmp gen_moves::next_cap
.endproc

; Adds the captures en passant onto ep_sq (captures-only lists; the lists of
; every move take them with each pawn): the side's pawns beside the pawn that
; has just made its double step, the one on the lower file first.
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X.
.proc cap_en_passant
    ldx ep_sq
    lda side
    bne @black
    lda RAM_BOARD-$11,x     ; (off-board twins read as empty)
    cmp #1
    bne :+
    txa
    sec
    sbc #$11
    jsr @add
:   lda RAM_BOARD-$0F,x
    cmp #1
    bne @done
    txa
    sec
    sbc #$0F
    bra @add
@black:
    lda RAM_BOARD+$0F,x
    cmp #9
    bne :+
    txa
    clc
    adc #$0F
    jsr @add
:   lda RAM_BOARD+$11,x
    cmp #9
    bne @done
    txa
    clc
    adc #$11
@add:                   ; A the capturing pawn's square, X ep_sq
    sta gfrom
    lda #1              ; a pawn takes a pawn
    add_capture 1
    dey
    lda #KIND_CAPTURE | KIND_EN_PASSANT
    sta (pk),y
    iny
@done:
    rts
.endproc

; Adds a pawn capture from gfrom to square A if it takes a piece or the
; en-passant pawn. Clobbers: A, X.
.proc pawn_capture
    tax
    and #$88
    bne @done
    lda RAM_BOARD,x
    beq @ep
    eor side
    cmp #8
    bcc @done
    txa
    and #$70
    beq @promo
    cmp #$70
    beq @promo
    lda RAM_BOARD,x
    add_capture 1
@done:
    rts
@promo:
    lda #KIND_CAPTURE
    jmp add_promotions
@ep:
    cpx ep_sq
    bne @done
    lda #1              ; a pawn takes a pawn
    add_capture 1
    dey
    lda #KIND_CAPTURE | KIND_EN_PASSANT
    sta (pk),y
    iny
    rts
.endproc

; Adds the promotions gfrom -> X: the queen first, then (gmode 0) rook, bishop
; and knight. In: A capture flag (0 or KIND_CAPTURE), X target.
; Clobbers: A, tmp, tmp2, gdv; X is kept.
.proc add_promotions
    ora #KIND_PROMOTION
    sta tmp
    stx tmp2
    lda #5
@loop:
    sta gdv
    asl a
    asl a
    asl a
    asl a
    ora tmp
    sta (pk),y
    lda gfrom
    sta (pf),y
    lda tmp2
    sta (pt),y
    lda #3              ; under-promotions after the captures
    ldx gdv
    cpx #5
    bne :+
    lda #120            ; the queen before every capture
:   sta (ps),y
    iny
    lda gmode
    bne @done           ; captures only: the queen alone
    lda gdv
    dec a
    cmp #1
    bne @loop
@done:
    ldx tmp2
    rts
.endproc

; One knight's jump from asq in sq_attacked: to attacked when apiece stands there.
.macro knight_attack offset
    .local next
    lda asq
    clc
    adc #offset
    tax
    and #$88
    bne next
    lda RAM_BOARD,x
    cmp apiece
    bne next
    jmp attacked
next:
.endmacro

; One knight's jump from asq (in X) in sq_attacked, the square known to lie
; inside the board's range: to attacked when apiece stands there.
.macro knight_look offset
    .local next
    lda a:RAM_BOARD+(offset),x
    cmp apiece
    bne next
    jmp attacked
next:
.endmacro

; One ray from asq in sq_attacked: to attacked when the king apiece stands next to
; it, or the first piece along it is a queen or the slider of type slider, of
; colour acol (20 cycles per empty square).
.macro ray_attack offset, slider
    .local step, piece, hit, next
    lda asq
    clc
    adc #offset
    tax
    and #$88
    bne next
    lda RAM_BOARD,x
    beq step
    cmp apiece
    beq hit
    bra piece
step:
    txa
    clc
    adc #offset
    tax
    and #$88
    bne next
    lda RAM_BOARD,x
    beq step
piece:
    eor acol            ; an attacker's type comes out below 8
    cmp #5
    beq hit             ; queen
    cmp #slider
    bne next
hit:
    jmp attacked
next:
.endmacro

; Tells whether a square is attacked by the pieces of colour acol.
; In: A square, acol (0 or 8). Out: carry set when attacked.
; Clobbers: A, X, asq, apiece; Y is kept.
.proc sq_attacked
    sta asq
    ; pawns: a white pawn attacks from 15 and 17 below, a black one from above
    lda acol
    bne @black_pawns
    lda asq
    sec
    sbc #15
    tax
    and #$88
    bne :+
    lda RAM_BOARD,x
    cmp #1
    beq attacked
:   lda asq
    sec
    sbc #17
    tax
    and #$88
    bne knights
    lda RAM_BOARD,x
    cmp #1
    beq attacked
    bra knights
@black_pawns:
    lda asq
    clc
    adc #15
    tax
    and #$88
    bne :+
    lda RAM_BOARD,x
    cmp #9
    beq attacked
:   lda asq
    clc
    adc #17
    tax
    and #$88
    bne knights
    lda RAM_BOARD,x
    cmp #9
    beq attacked
    bra knights
attacked:
    sec
    rts
knights:               ; unrolled: 22 cycles a jump with the 0x88 test,
    lda acol            ; 9 without
    ora #2
    sta apiece
    ldx asq
    cpx #$60            ; up to rank 6 the upward jumps stay inside the
    bcs k_up_checked     ; board's range (off-board twins read as empty)
    knight_look $21
    knight_look $1F
    knight_look $12
    knight_look $0E
    bra k_down
k_up_checked:
    knight_attack $21
    knight_attack $1F
    knight_attack $12
    knight_attack $0E
    ldx asq
k_down:
    cpx #$21            ; from b3 on the downward jumps do
    bcc k_down_checked
    knight_look -$0E
    knight_look -$12
    knight_look -$1F
    knight_look -$21
    bra k_rays
k_down_checked:
    knight_attack $F2
    knight_attack $EE
    knight_attack $E1
    knight_attack $DF
k_rays:
    ; kings next to it, then the first piece along each ray
    lda acol
    ora #6
    sta apiece
    ray_attack $01, 4
    ray_attack $FF, 4
    ray_attack $10, 4
    ray_attack $F0, 4
    ray_attack $0F, 3
    ray_attack $11, 3
    ray_attack $F1, 3
    ray_attack $EF, 3
    clc
    rts
.endproc

; Tells whether the side to move is in check (no king: never in check).
; Out: carry set when in check. Clobbers: A, X, attack-test cells.
.proc in_check
    lda side
    eor #8
    sta acol
    lda side
    asl a
    tax
    lda plist,x
    bmi @no
    jmp sq_attacked
@no:
    clc
    rts
.endproc

; Tells whether the move just made left the mover's king attacked, the quick
; way: a side not in check (n_check at cply) that moves a piece other than its
; king, not en passant, can only expose its king along the line from the king
; through the square the piece left. Everything else takes the full test.
; In: m_from, m_piece, m_kind, n_check at cply, side (the opponent now).
; Out: carry set when the move was illegal. Clobbers: A, X, attack-test cells.
.proc move_was_illegal
    ldx cply
    lda n_check,x
    bne moved_king_attacked
    lda m_kind
    and #KIND_EN_PASSANT
    bne moved_king_attacked
    lda m_piece
    and #7
    cmp #6
    beq moved_king_attacked
    lda side            ; the mover's king: entry 0 or 16
    eor #8
    asl a
    tax
    lda plist,x
    bmi @legal
    sta asq
    lda m_from
    clc
    adc #119
    sec
    sbc asq
    tax
    lda align_step,x
    beq @legal          ; the piece left no line through the king
    sta adv
    lda align_slider,x
    sta apiece
    ldx asq
@step:                  ; the first piece from the king along that line
    txa
    clc
    adc adv
    tax
    and #$88
    bne @legal
    lda RAM_BOARD,x
    beq @step
    eor side            ; the opponent's pieces come out below 8
    cmp #5
    beq @illegal
    cmp apiece
    beq @illegal
@legal:
    clc
    rts
@illegal:
    sec
    rts
.endproc

; Tells whether the side that just moved left its king attacked.
; Out: carry set when the move was illegal. Clobbers: A, X, attack-test cells.
.proc moved_king_attacked
    lda side
    sta acol
    eor #8
    asl a
    tax
    lda plist,x
    bmi @no
    jmp sq_attacked
@no:
    clc
    rts
.endproc

; Tells whether the move just made gives check: directly from its target
; square, or by uncovering a slider on the line from the king through the
; square it left. Castling, en passant and promotions take the full test.
; In: m_from, m_to, m_kind, side (the side now to move, perhaps in check).
; Out: carry set when that side is in check. Clobbers: A, X, attack-test cells.
.proc gives_check
    lda m_kind
    and #KIND_EN_PASSANT | KIND_CASTLING | KIND_PROMOTION
    beq :+
    jmp in_check
:   lda side            ; the king of the side to move
    asl a
    tax
    lda plist,x
    bpl :+
    clc
    rts
:   sta asq
    ldx m_to
    lda RAM_BOARD,x
    and #7
    sta apiece
    lda m_to
    clc
    adc #119
    sec
    sbc asq
    tax                 ; X = target - king + 119
    lda apiece
    cmp #1
    beq @pawn
    cmp #2
    beq @knight
    cmp #6
    beq @discovered
    lda align_step,x
    beq @discovered
    sta adv
    lda apiece
    cmp #5
    beq @slide
    cmp align_slider,x
    bne @discovered
@slide:
    ldx asq             ; the first piece from the king must be the mover
@ray:
    txa
    clc
    adc adv
    tax
    lda RAM_BOARD,x
    beq @ray
    cpx m_to
    beq @yes
    bra @discovered
@knight:
    lda knight_delta,x
    bne @yes
    bra @discovered
@pawn:                  ; a white pawn takes 15 or 17 up: target - king = -15, -17
    lda side
    bne @white_pawn
    cpx #119 + 15
    beq @yes
    cpx #119 + 17
    beq @yes
    bra @discovered
@white_pawn:
    cpx #119 - 15
    beq @yes
    cpx #119 - 17
    beq @yes
@discovered:
    lda m_from
    clc
    adc #119
    sec
    sbc asq
    tax
    lda align_step,x
    beq @no
    sta adv
    lda align_slider,x
    ora #8              ; the mover's pieces come out at 8 + type below
    sta apiece
    ldx asq
@line:
    txa
    clc
    adc adv
    tax
    and #$88
    bne @no
    lda RAM_BOARD,x
    beq @line
    eor side
    cmp #8 + 5
    beq @yes
    cmp apiece
    beq @yes
@no:
    clc
    rts
@yes:
    sec
    rts
.endproc

.segment "RODATA"
; The generator of each piece code (0-15, black from 8; by PCODE, twice the
; code): every move, and the captures only.
all_table:
    .addr gen_moves::next_all, gen_pawn, all_knight_w, all_bishop_w
    .addr all_rook_w, all_queen_w, all_king_w, gen_moves::next_all
    .addr gen_moves::next_all, gen_pawn, all_knight_b, all_bishop_b
    .addr all_rook_b, all_queen_b, all_king_b, gen_moves::next_all
cap_table:
    .addr gen_moves::next_cap, cap_pawn_w, cap_knight_w, cap_bishop_w
    .addr cap_rook_w, cap_queen_w, cap_king_w, gen_moves::next_cap
    .addr gen_moves::next_cap, cap_pawn_b, cap_knight_b, cap_bishop_b
    .addr cap_rook_b, cap_queen_b, cap_king_b, gen_moves::next_cap
gen_table_end:          ; (each table stops at the next label)
