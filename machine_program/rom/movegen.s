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

; Adds the move gfrom -> X with kind A and score 0; Y moves to the next entry.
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

; Adds the capture gfrom -> X of the piece code in A, scored by MVV-LVA:
; 64 + 8 * victim - attacker (66..103).
.macro add_capture
    and #7
    asl a
    asl a
    asl a
    ora #64
    sec
    sbc gtype
    sta (ps),y
    lda gfrom
    sta (pf),y
    txa
    sta (pt),y
    lda #KIND_CAPTURE
    sta (pk),y
    iny
.endmacro

; Writes the pseudo-legal moves of the side to move into the current list.
; In: side, ep_sq, castle, gmode (0 all, 1 captures and queen promotions only),
;     gincheck (non-zero: no castling), gpoll (non-zero: call search_poll every
;     fourth piece), pf/pt/pk/ps pointing at the list. Out: Y = entry count.
; Clobbers: A, X, tmp, tmp2, generator cells, attack-test cells.
.proc gen_moves
    ldy #0
    lda side
    asl a               ; piece list of the side: 0 or 16
    sta gi
    clc
    adc #16
    sta gend
    lda #$10            ; pawn step of the side
    ldx side
    beq :+
    lda #$F0
:   sta gpush
    lda #$60            ; the rank before promotion: 7 for white, 2 for black
    ldx side
    beq :+
    lda #$10
:   sta gprank
g_piece:
    ldx gi
g_entry:                ; X = gi
    lda plist,x
    bmi g_captured
    sta gfrom
    tax
    lda BOARD,x
    and #7
    sta gtype
    cmp #1
    bne :+
    jmp gen_pawn        ; pawns come back to next_piece
:   cmp #2
    beq g_knight
    cmp #3
    beq g_bishop
    cmp #4
    beq g_rook
    cmp #5
    beq g_queen
    jsr gen_king
next_piece:
    ldx gi
g_captured:             ; X = gi
    inx
    stx gi
    cpx gend
    beq g_done
    txa
    and #3              ; in the search, every fourth piece: the mailbox
    bne g_entry
    lda gpoll
    beq g_entry
    phy
    jsr search_poll
    ply
    lda stopf
    beq g_piece          ; a stop leaves the list unfinished: the caller unwinds
g_done:
    rts
g_knight:
    jsr gen_knight
    bra next_piece
g_bishop:
    jsr gen_bishop
    bra next_piece
g_rook:
    jsr gen_rook
    bra next_piece
g_queen:
    jsr gen_bishop
    jsr gen_rook
    bra next_piece
.endproc

; One ray of a slider from gfrom: quiet moves up to the first piece, and the
; capture of that piece when it is the opponent's (20 cycles per empty square,
; 34 more per quiet move).
.macro ray_moves offset
    .local step, occupied, done
    ldx gfrom
step:
    txa
    clc
    adc #offset
    tax
    and #$88
    bne done
    lda BOARD,x
    bne occupied
    add_quiet
    bra step
occupied:
    eor side            ; own pieces come out below 8
    cmp #8
    bcc done
    add_capture
done:
.endmacro

; One ray of a slider from gfrom, its capture only (18 cycles per empty square).
.macro ray_captures offset
    .local step, done
    ldx gfrom
step:
    txa
    clc
    adc #offset
    tax
    and #$88
    bne done
    lda BOARD,x
    beq step
    eor side
    cmp #8
    bcc done
    add_capture
done:
.endmacro

; One jump of a knight or king from gfrom: the move or the capture.
.macro leap_moves offset
    .local occupied, done
    lda gfrom
    clc
    adc #offset
    tax
    and #$88
    bne done
    lda BOARD,x
    bne occupied
    add_quiet
    bra done
occupied:
    eor side
    cmp #8
    bcc done
    add_capture
done:
.endmacro

; One jump of a knight or king from gfrom, the capture only.
.macro leap_captures offset
    .local done
    lda gfrom
    clc
    adc #offset
    tax
    and #$88
    bne done
    lda BOARD,x
    beq done
    eor side
    cmp #8
    bcc done
    add_capture
done:
.endmacro

; Diagonal moves of the piece on gfrom (bishop, queen).
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X.
.proc gen_bishop
    lda gmode
    beq :+
    jmp captures
:
    ray_moves $0F
    ray_moves $11
    ray_moves $F1
    ray_moves $EF
    rts
captures:
    ray_captures $0F
    ray_captures $11
    ray_captures $F1
    ray_captures $EF
    rts
.endproc

; Rank and file moves of the piece on gfrom (rook, queen).
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X.
.proc gen_rook
    lda gmode
    beq :+
    jmp captures
:
    ray_moves $01
    ray_moves $FF
    ray_moves $10
    ray_moves $F0
    rts
captures:
    ray_captures $01
    ray_captures $FF
    ray_captures $10
    ray_captures $F0
    rts
.endproc

; Knight moves of the piece on gfrom.
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X.
.proc gen_knight
    lda gmode
    beq :+
    jmp captures
:
    leap_moves $21
    leap_moves $1F
    leap_moves $12
    leap_moves $0E
    leap_moves $F2
    leap_moves $EE
    leap_moves $E1
    leap_moves $DF
    rts
captures:
    leap_captures $21
    leap_captures $1F
    leap_captures $12
    leap_captures $0E
    leap_captures $F2
    leap_captures $EE
    leap_captures $E1
    leap_captures $DF
    rts
.endproc

; King moves of the piece on gfrom, castling included when gmode is 0.
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X, tmp, tmp2,
; attack-test cells.
.proc gen_king
    lda gmode
    beq :+
    jmp captures
:
    leap_moves $01
    leap_moves $FF
    leap_moves $10
    leap_moves $F0
    leap_moves $0F
    leap_moves $11
    leap_moves $F1
    leap_moves $EF
    jmp gen_castling
captures:
    leap_captures $01
    leap_captures $FF
    leap_captures $10
    leap_captures $F0
    leap_captures $0F
    leap_captures $11
    leap_captures $F1
    leap_captures $EF
    rts
.endproc

; Castling moves of the king on gfrom (rights in castle). The king must not
; be in check (gincheck) and the square it crosses must not be attacked; the
; square it lands on is tested with every move's legality after make_move.
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X, tmp, tmp2,
; attack-test cells.
.proc gen_castling
    lda gincheck
    beq :+
    rts
:   lda castle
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
    lda BOARD+5,x
    ora BOARD+6,x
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
    lda BOARD+1,x
    ora BOARD+2,x
    ora BOARD+3,x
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
; and promotions (all four pieces when gmode is 0, the queen only when 1).
; Reached by JMP from gen_moves and goes back to its next piece.
; In/Out: as gen_moves (Y the next entry). Clobbers: A, X, gdir, tmp, tmp2, gdv.
.proc gen_pawn
    lda gmode           ; captures only: the push matters on the last step alone
    beq @push
    lda gfrom
    and #$70
    cmp gprank
    bne @captures
@push:
    lda gfrom
    clc
    adc gpush
    tax
    and #$88
    bne @captures       ; a pawn on its last rank: its captures fall off the board too
    lda BOARD,x
    bne @captures
    txa
    and #$70
    beq @promo_push     ; rank 1 (black promotes)
    cmp #$70
    beq @promo_push     ; rank 8 (white promotes)
    lda gmode
    bne @captures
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
    lda BOARD,x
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
    lda BOARD,x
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
    lda BOARD,x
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
    jmp gen_moves::next_piece
.endproc

; Adds a pawn capture from gfrom to square A if it takes a piece or the
; en-passant pawn. Clobbers: A, X.
.proc pawn_capture
    tax
    and #$88
    bne @done
    lda BOARD,x
    beq @ep
    eor side
    cmp #8
    bcc @done
    txa
    and #$70
    beq @promo
    cmp #$70
    beq @promo
    lda BOARD,x
    add_capture
@done:
    rts
@promo:
    lda #KIND_CAPTURE
    jmp add_promotions
@ep:
    cpx ep_sq
    bne @done
    lda #1              ; a pawn takes a pawn
    add_capture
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
    lda BOARD,x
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
    lda BOARD,x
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
    lda BOARD,x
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
    lda BOARD,x
    cmp #1
    beq attacked
:   lda asq
    sec
    sbc #17
    tax
    and #$88
    bne knights
    lda BOARD,x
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
    lda BOARD,x
    cmp #9
    beq attacked
:   lda asq
    clc
    adc #17
    tax
    and #$88
    bne knights
    lda BOARD,x
    cmp #9
    beq attacked
    bra knights
attacked:
    sec
    rts
knights:               ; unrolled: 22 cycles a jump
    lda acol
    ora #2
    sta apiece
    knight_attack $21
    knight_attack $1F
    knight_attack $12
    knight_attack $0E
    knight_attack $F2
    knight_attack $EE
    knight_attack $E1
    knight_attack $DF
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
    lda BOARD,x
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
    lda BOARD,x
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
    lda BOARD,x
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
    lda BOARD,x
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
