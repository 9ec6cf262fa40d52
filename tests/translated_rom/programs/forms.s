; Self-checking program of instruction forms that need care in translation:
; EOR/LDA (zp,X) and (zp),Y with the pointer wrapping at 0xFF, ROR A, JMP to
; RAM and to the always interpreted top at 0xFFD0 through a pointer half in the
; I/O window, read-modify-writes on ROM, module and I/O addresses, stores to
; the ROM, absolute indexed addresses wrapping from 0xFFFF into the zero page,
; JMP (abs,X) reading its high byte across a page, BIT and TSB/TRB flags.
; The test holds key 8. Results: $AA at $0202 when every check passed, else
; $EE and the failing check's number at $0203.
.setcpu "65C02"

DONE     = $0202
FAILED   = $0203
RAM_JUMP = $0300
TARGET   = $0434                ; pointed at through 0xFF/0x00

.macro check number
        beq :+
        lda #number
        jmp fail
:
.endmacro

.segment "CODE"
.proc reset
        ldx #$FF
        txs
        cld
        stz DONE
        stz FAILED
        ; 1: EOR (zp,X)
        lda #<SOURCE_5A
        sta $F0
        lda #>SOURCE_5A
        sta $F1
        ldx #2
        lda #$FF
        eor ($EE,x)
        cmp #$A5
        check 1
        ; 2: ROR A with the carry in
        lda #$01
        sec
        ror a
        php
        cmp #$80
        check 2
        pla
        and #$01
        cmp #$01
        check 2
        ; 3: LDA (zp,X) whose pointer wraps from 0xFF to 0x00
        lda #$77
        sta TARGET
        lda #$66
        sta TARGET+1
        lda #<TARGET
        sta $FF
        lda #>TARGET
        sta $00
        ldx #1
        lda ($FE,x)
        cmp #$77
        check 3
        ; 4: LDA (zp),Y with the pointer at 0xFF
        ldy #1
        lda ($FF),y
        cmp #$66
        check 4
        ; 5: JMP into RAM and back
        lda #$4C                ; JMP back5
        sta RAM_JUMP
        lda #<back5
        sta RAM_JUMP+1
        lda #>back5
        sta RAM_JUMP+2
        jmp RAM_JUMP
.endproc

; Reached only through computed jumps: exported, so that their labels become
; entry roots of the translation.
.export back5, back6, back11

.proc back5
        ; 6: JMP ($1FFF): low byte from RAM, high byte from the display window (0xFF)
        lda #$D0
        sta $1FFF
        jmp ($1FFF)             ; to top_code at 0xFFD0
.endproc

.proc back6
        ; 7: ROR of a ROM byte: flags only, the byte stays
        sec
        ror rom_56
        php
        pla
        and #$83
        cmp #$80                ; N from the carry in, Z clear, C = old bit 0
        check 7
        lda rom_56
        cmp #$56
        check 7
        ; 8: INC of a module byte (0xFF without module): Z set, nothing written
        inc $4000
        php
        pla
        and #$02
        cmp #$02
        check 8
        lda $4000
        cmp #$FF
        check 8
        ; 9: stores to the ROM change nothing; indexed wrap into the zero page
        lda #$12
        sta rom_56
        ldx #$20
        sta $FFF0,x             ; 0x0010
        lda rom_56
        cmp #$56
        check 9
        lda $10
        cmp #$12
        check 9
        lda #$34
        sta $10
        lda $FFF0,x
        cmp #$34
        check 9
        ; 10: ASL of the control latch: reads 0xFF, writes 0xFE, so bit 7 is set
        ;     and the key lines show keys 8-15; key 8 is held
        asl $3407
        lda $2C00
        cmp #$7F
        check 10
        inc $3407               ; 0xFF + 1 = 0: back to keys 0-7
        lda $2C00
        cmp #$FF
        check 10
        ; 11: JMP (abs,X) with abs + X at the end of a page
        ldx #page_end - page_table
        jmp (page_table,x)
.endproc

.proc back11
        ; 12: BIT # changes Z only; BIT abs sets N and V from the operand
        lda #$C0
        pha
        lda #$0F
        plp                     ; N and V set
        bit #$F0                ; Z set, N and V kept
        php
        pla
        and #$C2
        cmp #$C2
        check 12
        lda #$3F
        bit rom_c0              ; N, V from 0xC0; Z from 0x3F & 0xC0
        php
        pla
        and #$C2
        cmp #$C2
        check 12
        ; 13: TSB and TRB set Z from A AND memory
        lda #$F0
        sta $20
        lda #$0F
        tsb $20
        php
        lda $20
        cmp #$FF
        check 13
        pla
        and #$02
        cmp #$02
        check 13
        lda #$0F
        sta $20
        trb $20
        php
        lda $20
        check 13                ; 0x00 stored: Z from the load
        pla
        and #$02
        check 13                ; Z clear: A AND old memory was 0x0F
        lda #$AA
        sta DONE
@idle:  bra @idle
.endproc

; Records the number of the failed check and stops. In: A = the check.
.proc fail
        sta FAILED
        lda #$EE
        sta DONE
@idle:  bra @idle
.endproc

.proc nmi
        rti
.endproc

.segment "RODATA"
SOURCE_5A: .byte $5A
rom_56:    .byte $56
rom_c0:    .byte $C0
        .res $100 - 6           ; the table's second word straddles a page end
page_table:
        .word back11
page_end:
        .byte <back11
        .assert <page_end = $FF, error, "page_end must be the last byte of a page"
        .byte >back11

.segment "TOPCODE"
top_code:
        .assert top_code = $FFD0, error, "top_code must be at 0xFFD0"
        jmp back6

.segment "VECTORS"
        .word nmi, reset, nmi
