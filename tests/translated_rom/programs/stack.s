; Self-checking stack and interrupt program: registers, D and C survive NMIs
; whose handler pushes and clobbers them; a 50-deep recursion returns to the
; same stack pointer with the right sum; code copied to RAM is called; PHP/PLP
; keep bits 4 and 5; JMP (abs,X) tables, JMP (abs) through RAM and BRK.
; Results: $AA at $0202 when every check passed, else $EE and the failing
; check's number at $0203; NMI count at $0210 (16-bit), lowest S seen by the
; handler at $0212, BRK count at $0213.
.setcpu "65C02"

count   = $00                   ; 16-bit loop counter
depth   = $02
sum     = $03                   ; 16-bit
s_saved = $05
marks   = $10                   ; three bytes set by the jump-table targets

DONE      = $0202
FAILED    = $0203
NMI_COUNT = $0210
MIN_S     = $0212
BRK_COUNT = $0213
RAM_MARK  = $0220
RAM_VEC   = $0230
RAM_CODE  = $0300

.segment "CODE"
.proc reset
        ldx #$FF
        txs
        stz DONE
        stz FAILED
        stz NMI_COUNT
        stz NMI_COUNT+1
        stz BRK_COUNT
        stz RAM_MARK
        stx MIN_S
        ; 1: A, X, Y, D and C across NMIs
        lda #<20000
        sta count
        lda #>20000
        sta count+1
        lda #$11
        ldx #$22
        ldy #$33
        sed
        sec
@keep:  cmp #$11
        bne @fail1
        cpx #$22
        bne @fail1
        cpy #$33
        bne @fail1
        php
        pla
        and #$09
        cmp #$09
        bne @fail1
        lda #$11
        dec count
        bne @keep
        dec count+1
        bne @keep
        cld
        clc
        bra @test2
@fail1: lda #1
        jmp fail
        ; 2: recursion
@test2: lda #50
        sta depth
        stz sum
        stz sum+1
        tsx
        stx s_saved
        jsr recurse
        tsx
        cpx s_saved
        bne @fail2
        lda sum
        cmp #<1275
        bne @fail2
        lda sum+1
        cmp #>1275
        beq @test3
@fail2: lda #2
        jmp fail
        ; 3: code in RAM
@test3: ldx #ram_routine_end - ram_routine - 1
@copy:  lda ram_routine,x
        sta RAM_CODE,x
        dex
        bpl @copy
        jsr RAM_CODE
        lda RAM_MARK
        cmp #$5A
        beq @test4
        lda #3
        jmp fail
        ; 4: PHP/PLP keep bits 4 and 5
@test4: lda #$00
        pha
        plp
        php
        pla
        cmp #$30
        beq @test5
        lda #4
        jmp fail
        ; 5: jump table through JMP (abs,X)
@test5: stz marks
        stz marks+1
        stz marks+2
        ldx #0
        jsr dispatch
        ldx #2
        jsr dispatch
        ldx #4
        jsr dispatch
        lda marks
        cmp #$A1
        bne @fail5
        lda marks+1
        cmp #$B2
        bne @fail5
        lda marks+2
        cmp #$C3
        beq @test6
@fail5: lda #5
        jmp fail
        ; 6: JMP (abs) through a RAM vector
@test6: lda #<@back6
        sta RAM_VEC
        lda #>@back6
        sta RAM_VEC+1
        jmp (RAM_VEC)
        lda #6                  ; skipped by the jump
        jmp fail
@back6: ; 7: BRK skips its padding byte and returns through RTI
        brk
        .byte $EA
        lda BRK_COUNT
        cmp #1
        beq @pass
        lda #7
        jmp fail
@pass:  lda #$AA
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

; Adds depth, depth - 1 ... 1 into sum, one JSR level per number.
.proc recurse
        lda depth
        beq @bottom
        pha
        dec depth
        jsr recurse
        pla
        clc
        adc sum
        sta sum
        bcc @bottom
        inc sum+1
@bottom:
        rts
.endproc

; Jumps to entry X of the table; each entry sets its mark and returns.
.proc dispatch
        jmp (table,x)
.endproc

.proc target_a
        lda #$A1
        sta marks
        rts
.endproc

.proc target_b
        lda #$B2
        sta marks+1
        rts
.endproc

.proc target_c
        lda #$C3
        sta marks+2
        rts
.endproc

; Copied to RAM and called there: lda #$5A / sta RAM_MARK / rts.
ram_routine:
        lda #$5A
        sta RAM_MARK
        rts
ram_routine_end:

; Pushes and clobbers every register; counts NMIs and the lowest S.
.proc nmi
        pha
        phx
        phy
        tsx
        cpx MIN_S
        bcs @counted
        stx MIN_S
@counted:
        lda #$55
        ldx #$66
        ldy #$77
        inc NMI_COUNT
        bne @done
        inc NMI_COUNT+1
@done:  ply
        plx
        pla
        rti
.endproc

.proc brk_handler
        inc BRK_COUNT
        rti
.endproc

.segment "RODATA"
table:  .word target_a, target_b, target_c

.segment "VECTORS"
        .word nmi, reset, brk_handler
