; Benchmark workload: a mixed 65C02 loop of loads, stores, indexed and indirect
; modes, compares and branches, JSR/RTS, stack pushes and decimal ADC/SBC, with
; an NMI handler, run for a fixed number of cycles by bench_machine_speed.
.setcpu "65C02"

src_ptr  = $20                  ; pointers for the indirect modes
dst_ptr  = $22
vec_ptr  = $24                  ; (zp,X) pointer pair
bcd_up   = $30                  ; decimal counters
bcd_down = $31
rounds   = $32                  ; 16-bit
checksum = $34
nmi_ticks = $36

SRC = $0400
DST = $0500
AUX = $0600

.segment "CODE"
.proc reset
        ldx #$FF
        txs
        cld
        ldx #0
@fill:  txa
        eor #$A5
        sta SRC,x
        inx
        bne @fill
        lda #<SRC
        sta src_ptr
        sta vec_ptr
        lda #>SRC
        sta src_ptr+1
        sta vec_ptr+1
        lda #<DST
        sta dst_ptr
        lda #>DST
        sta dst_ptr+1
        stz bcd_up
        lda #$99
        sta bcd_down
        stz rounds
        stz rounds+1
main:   ldx #0
@copy:  lda SRC,x               ; abs,X
        clc
        adc #3
        sta DST,x
        cmp #$80
        bcc @low
        eor #$FF
@low:   sta AUX,x
        inx
        bne @copy
        ldy #0
@ind:   lda (src_ptr),y         ; (zp),Y
        and #$7F
        sta (dst_ptr),y
        iny
        cpy #64
        bne @ind
        jsr mix
        jsr decimal_step
        inc rounds
        bne main
        inc rounds+1
        bra main
.endproc

; Folds 32 bytes into checksum through zero-page, (zp,X) and (zp) accesses.
.proc mix
        ldy #31
@loop:  ldx #0
        lda (vec_ptr,x)         ; (zp,X)
        eor checksum
        sta checksum
        lda (src_ptr)           ; (zp)
        pha
        tya
        clc
        adc checksum
        sta checksum
        pla
        lsr a
        rol checksum+1
        inc vec_ptr
        dey
        bpl @loop
        rts
.endproc

; Counts one decimal counter up and one down with ADC and SBC in decimal mode.
.proc decimal_step
        sed
        ldx #8
@loop:  lda bcd_up
        clc
        adc #$01
        sta bcd_up
        lda bcd_down
        sec
        sbc #$01
        sta bcd_down
        dex
        bne @loop
        cld
        rts
.endproc

.proc nmi
        inc nmi_ticks
        rti
.endproc

.segment "VECTORS"
        .word nmi, reset, nmi
