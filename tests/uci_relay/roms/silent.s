; Test ROM "silent": boots like the machine's program, then never reacts to a key
; or a move: it stays in state 0, so it never thinks and never shows a move.
.setcpu "65C02"
.include "boot_common.inc"

.segment "CODE"
.proc reset
        start_machine idle
.endproc

.proc idle
@idle:  bra @idle
.endproc

.segment "VECTORS"
        .word nmi_handler, reset, nmi_handler
