; The sensory board: the NMI part scans the eight rows into the occupancy,
; counts how long it has stayed the same and keeps the last square on which a
; piece was placed; the main part takes a settled occupancy (never while a key
; is down or waiting: keys come first) and finds the legal moves it shows.
.setcpu "65C02"
.include "io.inc"
.include "system_zp.inc"
.include "system_ram.inc"
.include "system.inc"
.include "engine.inc"

.segment "CODE"

; Scans the eight sensor rows; a change restarts the settling count and a
; placing notes its row and bits.
; In: - (called by the NMI handler)
; Out: scan, scan_settle, scan_seq, placed_row, placed_bits
; Clobbers: A, X, nmi_tmp
; Cycles: 8 * 18 + 30 when nothing changes.
.proc sensors_scan
        lda track_reset         ; the main code accepted a move: forget the placing
        beq @rows
        stz placed_bits
        stz track_reset
@rows:  stz nmi_tmp + 1         ; rows changed in this scan
        .repeat 8, ROW
        lda #<~(1 << ROW)       ; 2
        sta ROW_SELECT          ; 4
        lda SENSOR_ROWS         ; 4: active low
        eor #$FF                ; 2: 1 = piece
        cmp scan + ROW          ; 3
        beq :+                  ; 3
        ldx #ROW
        jsr row_changed
:
        .endrepeat
        lda #ROW_NONE
        sta ROW_SELECT
        lda nmi_tmp + 1
        bne @changed
        lda scan_settle         ; count up, stop at 255
        inc a
        beq @end
        sta scan_settle
@end:   rts
@changed:
        stz scan_settle
        inc scan_seq
        rts
.endproc

; Takes a row that changed into the scan and notes a placing on it.
; In: A = the row's occupancy now, X = row
; Out: scan, placed_row, placed_bits; nmi_tmp + 1 counted up
; Clobbers: A, nmi_tmp
.proc row_changed
        sta nmi_tmp
        eor scan,x              ; bits that changed
        and nmi_tmp             ; of them, the ones now occupied: placed
        beq @store
        sta placed_bits
        stx placed_row
@store: lda nmi_tmp
        sta scan,x
        inc nmi_tmp + 1
        rts
.endproc

; Takes the occupancy when it is new, settled, and no key is down or waiting.
; In: -
; Out: carry set with occ and last_placed filled; carry clear when there is nothing to take
; Clobbers: A, X, sys_tmp, sys_tmp2, sys_tmp3
.proc sensor_take
        lda key_latch
        ora key_latch + 1
        ora key_events
        ora key_events + 1
        bne @no
        lda scan_seq
        cmp done_seq
        beq @no
        lda scan_settle
        cmp #SETTLE_SCANS
        bcc @no
        ldx #7
@copy:  lda scan,x
        sta occ,x
        dex
        bpl @copy
        lda placed_row
        sta sys_tmp
        lda placed_bits
        sta sys_tmp2
        lda scan_seq
        sta sys_tmp3
        lda scan_settle         ; a change during the copy started the count again
        cmp #SETTLE_SCANS
        bcc @no
        lda sys_tmp3
        sta done_seq
        lda sys_tmp2
        beq @none
        jsr lowest_bit          ; X = file
        stx sys_tmp2
        lda sys_tmp             ; rank * 16 + file
        asl a
        asl a
        asl a
        asl a
        ora sys_tmp2
        sta last_placed
        sec
        rts
@none:  lda #NO_SQUARE
        sta last_placed
        sec
        rts
@no:    clc
        rts
.endproc

; Makes the current scan the reference: nothing lifted or placed since.
; In: -
; Out: ref, occ, done_seq, last_placed; the NMI forgets the placing
; Clobbers: A, X
.proc sensors_reference
        lda scan_seq
        sta done_seq
        ldx #7
@copy:  lda scan,x
        sta ref,x
        sta occ,x
        dex
        bpl @copy
        lda #NO_SQUARE
        sta last_placed
        lda #1
        sta track_reset
        rts
.endproc

; Makes the taken occupancy the reference after a move was accepted.
; In: occ
; Out: ref, last_placed; the NMI forgets the placing
; Clobbers: A, X
.proc sensors_accept
        ldx #7
@copy:  lda occ,x
        sta ref,x
        dex
        bpl @copy
        lda #NO_SQUARE
        sta last_placed
        lda #1
        sta track_reset
        rts
.endproc

; Finds the legal moves of the wait list whose occupancy after the move is
; the taken occupancy, and whose destination is the last placed square unless
; they castle. A promotion is one entry (its queen); in shown mode only the
; shown move is tried.
; In: A = 0 every legal move, 1 the shown move only (RAM_SHOWN_MOVE)
; Out: match_count 0, 1 or 2 (two or more); when 1: pend_from, pend_to,
;      pend_kind, and pend_promo (0, or the shown piece in shown mode)
; Clobbers: A, X, Y, sys_tmp, sys_tmp2, sys_tmp3
.proc match_moves
        sta sys_tmp3
        stz match_count
        stz changed_count
        ldx #7
@pop:   lda occ,x
        eor ref,x
        tay
        lda popcount,y
        clc
        adc changed_count
        sta changed_count
        dex
        bpl @pop
        lda changed_count       ; a move changes 1 to 4 squares
        beq @end
        cmp #5
        bcs @end
        stz match_i
@loop:  ldx match_i
        cpx wait_count
        bcs @end
        lda sys_tmp3
        beq @test
        lda wait_from,x
        cmp RAM_SHOWN_MOVE
        bne @next
        lda wait_to,x
        cmp RAM_SHOWN_MOVE + 1
        bne @next
@test:  jsr move_fits
        bcc @next
        lda match_i
        sta match_index
        inc match_count
        lda match_count
        cmp #2
        bcs @end
@next:  inc match_i
        bra @loop
@end:   lda match_count
        cmp #1
        bne @done
        ldx match_index
        lda wait_from,x
        sta pend_from
        lda wait_to,x
        sta pend_to
        lda wait_kind,x
        sta pend_kind
        stz pend_promo
        lda sys_tmp3
        beq @done
        lda RAM_SHOWN_MOVE + 2
        sta pend_promo
@done:  rts
.endproc

; Tests one move of the wait list against the taken occupancy.
; In: X = wait-list index
; Out: carry set when the move fits
; Clobbers: A, X, Y, sys_tmp, sys_tmp2
.proc move_fits
        lda wait_from,x
        sta mf_from
        lda wait_to,x
        sta mf_to
        lda wait_kind,x
        sta mf_kind
        stz match_k
        lda mf_from             ; the origin empties
        clc
        jsr square_check
        bcs @no
        lda mf_to               ; the destination holds a piece
        sec
        jsr square_check
        bcs @no
        lda mf_kind
        and #KIND_EN_PASSANT
        beq @castle
        lda mf_to               ; the pawn taken stands behind the destination
        cmp #$50
        bcc @black
        sbc #$10                ; white took on the sixth rank (carry set)
        bra @taken
@black: adc #$10                ; black took on the third rank (carry clear)
@taken: clc
        jsr square_check
        bcs @no
@castle:
        lda mf_kind
        and #KIND_CASTLING
        beq @plain
        lda mf_to
        and #7
        cmp #6
        bne @long
        lda mf_to               ; king side: rook h -> f
        inc a
        clc
        jsr square_check
        bcs @no
        lda mf_to
        dec a
        sec
        jsr square_check
        bcs @no
        bra @count
@long:  lda mf_to               ; queen side: rook a -> d
        dec a
        dec a
        clc
        jsr square_check
        bcs @no
        lda mf_to
        inc a
        sec
        jsr square_check
        bcs @no
        bra @count
@plain: lda mf_to               ; placed last on its destination
        cmp last_placed
        bne @no
@count: lda match_k             ; every changed square belongs to the move
        cmp changed_count
        bne @no
        sec
        rts
@no:    clc
        rts
.endproc

; Checks one square of a move against the taken occupancy and counts it when
; it differs from the reference.
; In: A = 0x88 square, carry = the occupancy the move leaves there (set: a piece)
; Out: carry set when the taken occupancy disagrees; match_k counted up
; Clobbers: A, X, Y, sys_tmp, sys_tmp2
.proc square_check
        tay
        lda #0
        rol a
        sta sys_tmp             ; wanted: 0 or 1
        tya
        and #7
        tax
        lda bit_mask,x
        sta sys_tmp2            ; the file's bit
        tya
        lsr a
        lsr a
        lsr a
        lsr a
        tax                     ; the rank's row
        lda occ,x
        eor ref,x
        and sys_tmp2
        beq @same
        inc match_k
@same:  lda occ,x
        and sys_tmp2
        beq @have
        lda #1
@have:  cmp sys_tmp
        bne @bad
        clc
        rts
@bad:   sec
        rts
.endproc

.segment "RODATA"

; Row select value for row i: bit i low.
row_select_of:
        .byte $FE, $FD, $FB, $F7, $EF, $DF, $BF, $7F
; popcount[v] = number of set bits of v.
popcount:
        .repeat 256, I
        .byte (I & 1) + (I >> 1 & 1) + (I >> 2 & 1) + (I >> 3 & 1) + (I >> 4 & 1) + (I >> 5 & 1) + (I >> 6 & 1) + (I >> 7 & 1)
        .endrepeat
