; The sixteen keys: the NMI part reads both banks through the key lines and
; the bank latch and debounces them (a key counts once, on its press, and is
; free again only after two scans up); the main part takes the presses out of
; the mailbox, and turns coordinate keys into pieces, files and ranks.
.setcpu "65C02"
.include "io.inc"
.include "system_zp.inc"
.include "system.inc"

.segment "CODE"

; Scans both key banks and puts each new press into the mailbox.
; In: - (called by the NMI handler)
; Out: key_prev, key_latch, key_events
; Clobbers: A, Y, nmi_tmp
; Cycles: 2 * 163 + 4.
.proc keys_scan
        ldy #0                  ; bank 0: keys 0-7
        lda #$00
@bank:  sta KEY_BANK            ; 4
        .repeat 8, LINE
        lda KEY_LINES + 7 - LINE ; 4: bit 7 = 0 while the key is down
        asl a                   ; 2: C = 1 while up
        rol nmi_tmp             ; 5: line 7 ends in bit 7
        .endrepeat
        lda nmi_tmp             ; 3
        eor #$FF                ; 2
        sta nmi_tmp             ; 3: raw, 1 = down
        lda key_latch,y         ; 4
        eor #$FF                ; 2
        and nmi_tmp             ; 3: down now and not counted yet: new presses
        ora key_events,y        ; 4
        sta key_events,y        ; 5
        lda key_prev,y          ; 4
        ora nmi_tmp             ; 3: down in one of the last two scans
        sta nmi_tmp + 1         ; 3
        lda key_latch,y         ; 4
        ora nmi_tmp             ; 3
        and nmi_tmp + 1         ; 3: up twice in a row frees the key
        sta key_latch,y         ; 5
        lda nmi_tmp             ; 3
        sta key_prev,y          ; 5
        iny                     ; 2
        cpy #2                  ; 2
        beq @end                ; 2/3
        lda #$80                ; bank 1: keys 8-15
        bra @bank
@end:   rts
.endproc

; Takes the lowest-numbered pressed key out of the mailbox. TRB clears only
; the bit taken, so a press the NMI adds meanwhile stays.
; In: -
; Out: carry set and A = key number (0..15) when one was waiting, else carry clear
; Clobbers: A, X
.proc key_take
        lda key_events
        beq @high
        jsr lowest_bit
        lda bit_mask,x
        trb key_events
        txa
        sec
        rts
@high:  lda key_events + 1
        beq @none
        jsr lowest_bit
        lda bit_mask,x
        trb key_events + 1
        txa
        ora #8
        sec
        rts
@none:  clc
        rts
.endproc

; Tells whether a pressed key waits in the mailbox, without taking it.
; In: -
; Out: Z clear (A non-zero) when a key waits
; Clobbers: A
.proc key_pending
        lda key_events
        ora key_events + 1
        rts
.endproc

; Finds the lowest set bit of a non-zero byte.
; In: A non-zero
; Out: X = bit index 0..7
; Clobbers: A, X
.proc lowest_bit
        ldx #0
@next:  lsr a
        bcs @done
        inx
        bra @next
@done:  rts
.endproc

; Gives the piece type of a coordinate key.
; In: A = key 8..15
; Out: A = 1 pawn .. 6 king, 0 when the key names no piece (g/7, h/8)
; Clobbers: A, X
.proc key_piece
        and #7
        tax
        lda piece_of_key,x
        rts
.endproc

; Gives the file or rank of a coordinate key.
; In: A = key 8..15
; Out: A = 0..7 (a..h, or rank 1..8)
; Clobbers: A, X
.proc key_coordinate
        and #7
        tax
        lda coordinate_of_key,x
        rts
.endproc

; The index i (1..8) of the coordinate key k: the key of file i, rank i and
; piece type i (pawn 1 .. king 6) in the machine's interface; 0 for other keys.
.define COORDINATE_INDEX(k) ((k) = KEY_COORDINATE_1) + ((k) = KEY_COORDINATE_2) * 2 + ((k) = KEY_COORDINATE_3) * 3 + ((k) = KEY_COORDINATE_4) * 4 + ((k) = KEY_COORDINATE_5) * 5 + ((k) = KEY_COORDINATE_6) * 6 + ((k) = KEY_COORDINATE_7) * 7 + ((k) = KEY_COORDINATE_8) * 8

; The tables below are indexed by key & 7: every key of bank 1 is a coordinate
; key, and the piece types are the coordinate indexes 1..6.
.repeat 8, line
key_index .set COORDINATE_INDEX(KEY_FIRST_COORDINATE + line)
.assert key_index <> 0, error, "the coordinate keys must be keys 8..15, each once"
.endrepeat
.assert MACHINE_PAWN = 1 && MACHINE_KING = 6, error, "piece types must be the coordinate indexes 1..6"

.segment "RODATA"

; bit_mask[i] = 1 << i (files on a sensor row, keys on a key line).
bit_mask:
        .byte $01, $02, $04, $08, $10, $20, $40, $80
; By key - 8: the piece type of the key, 0 for the keys of file g and h.
piece_of_key:
        .repeat 8, line
key_index .set COORDINATE_INDEX(KEY_FIRST_COORDINATE + line)
        .byte key_index * (key_index <= MACHINE_KING)
        .endrepeat
; By key - 8: the file or rank 0..7 of the key (.lobyte: a key without an index
; is reported by the .assert above, at the end of the assembly).
coordinate_of_key:
        .repeat 8, line
key_index .set COORDINATE_INDEX(KEY_FIRST_COORDINATE + line)
        .byte .lobyte(key_index - 1)
        .endrepeat
