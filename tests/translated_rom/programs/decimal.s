; Self-checking decimal-mode sweep: for every pair of decimal numbers 0-99 and
; both carries, decimal ADC and SBC are compared with results worked out in
; binary and converted to BCD. NMIs arrive during the sweep; their handler
; clears D on entry and RTI restores it. Results: error count at $0200 (16-bit),
; $AA at $0202 when done, the first failing inputs at $0203-$0206, NMIs at $0210.
.setcpu "65C02"

ai      = $00                   ; binary operands and carry in
bi      = $01
ci      = $02
ad      = $03                   ; their BCD forms
bd      = $04
expect  = $05                   ; expected BCD result and flags (N, Z, C)
expflag = $06
result  = $07
resflag = $08
tmp     = $09

ERRORS    = $0200
DONE      = $0202
FIRST_BAD = $0203               ; ai, bi, ci, 0 for ADC or 1 for SBC
NMI_COUNT = $0210

.segment "CODE"
.proc reset
        ldx #$FF
        txs
        cld
        stz ERRORS
        stz ERRORS+1
        stz DONE
        stz NMI_COUNT
        stz NMI_COUNT+1
        stz ai
@loop_a:
        stz bi
@loop_b:
        stz ci
@loop_c:
        lda ai
        jsr to_bcd
        sta ad
        lda bi
        jsr to_bcd
        sta bd
        ; ADC: binary sum 0..199, carry out when 100 or more
        lda ci
        lsr a                   ; C = ci
        lda ai
        adc bi
        ldx #0
        cmp #100
        bcc @adc_small
        sbc #100                ; C is set by the compare
        ldx #1
@adc_small:
        jsr set_expected
        lda ci
        lsr a
        sed
        lda ad
        adc bd
        sta result
        php
        pla
        and #$83
        sta resflag
        cld
        lda #0
        jsr check
        ; SBC: binary difference, 100 added back on a borrow
        lda ci
        lsr a
        lda ai
        sbc bi
        ldx #1
        bcs @sbc_positive
        clc
        adc #100
        ldx #0
@sbc_positive:
        jsr set_expected
        lda ci
        lsr a
        sed
        lda ad
        sbc bd
        sta result
        php
        pla
        and #$83
        sta resflag
        cld
        lda #1
        jsr check
        ; next carry, operand, accumulator
        inc ci
        lda ci
        cmp #2
        bne @loop_c
        inc bi
        lda bi
        cmp #100
        bne @loop_b
        inc ai
        lda ai
        cmp #100
        bne @loop_a
        lda #$AA
        sta DONE
@idle:  bra @idle
.endproc

; Converts a binary number 0-99 to BCD. In: A. Out: A. Clobbers: X, tmp. D clear.
.proc to_bcd
        ldx #0
@tens:  cmp #10
        bcc @ones
        sbc #10
        inx
        bra @tens
@ones:  sta tmp
        txa
        asl a
        asl a
        asl a
        asl a
        ora tmp
        rts
.endproc

; Sets expect and expflag from a binary result 0-99 in A and the carry in X.
.proc set_expected
        stx expflag
        jsr to_bcd
        sta expect
        and #$80
        ora expflag
        sta expflag
        lda expect
        bne @done
        lda expflag
        ora #$02
        sta expflag
@done:  rts
.endproc

; Compares result and resflag with the expected values; counts a mismatch.
; In: A = 0 for ADC, 1 for SBC.
.proc check
        tay
        lda result
        cmp expect
        bne @bad
        lda resflag
        cmp expflag
        bne @bad
        rts
@bad:   lda ERRORS
        ora ERRORS+1
        bne @count
        lda ai
        sta FIRST_BAD
        lda bi
        sta FIRST_BAD+1
        lda ci
        sta FIRST_BAD+2
        sty FIRST_BAD+3
@count: inc ERRORS
        bne @done
        inc ERRORS+1
@done:  rts
.endproc

.proc nmi
        inc NMI_COUNT
        bne @done
        inc NMI_COUNT+1
@done:  rti
.endproc

.segment "VECTORS"
        .word nmi, reset, nmi
