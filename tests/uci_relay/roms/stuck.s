; Test ROM "stuck": boots like the machine's program and starts thinking (state 1)
; on ENT, but never leaves state 1: a second ENT is never answered with a move.
.setcpu "65C02"
.include "boot_common.inc"

.segment "CODE"
.proc reset
        start_machine idle
.endproc

.proc idle
@wait:  lda KEY_ENT_LINE
        bmi @wait
        lda #MACHINE_STATE_THINKING
        sta RAM_STATE
@think: bra @think
.endproc

.segment "VECTORS"
        .word nmi_handler, reset, nmi_handler
