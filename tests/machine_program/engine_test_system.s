; A stand-in for the system half in the engine's test image: reset, an empty
; NMI handler, the trap that routine calls from the host return to, and a
; system_poll driven by two test cells.
.setcpu "65C02"
.include "engine.inc"

TEST_STOP = $0221   ; non-zero: system_poll answers "stop now"
TEST_HIT  = $0222   ; non-zero: the next system_poll turns a ponder search into a normal one

.export test_reset, test_nmi, test_trap, test_idle

.segment "CODE"

; Starts the test image: stack, decimal mode off, engine state, then idles.
.proc test_reset
    ldx #$FF
    txs
    cld
    jsr engine_init
    ; falls into test_idle
.endproc

; Where the machine waits between host calls.
.proc test_idle
    bra test_idle
.endproc

; Where a routine called by the host returns to (the host pushes test_trap - 1).
.proc test_trap
    bra test_trap
.endproc

; Ignores the NMI.
.proc test_nmi
    rti
.endproc

; Answers the search: carry set when TEST_STOP is non-zero; a set TEST_HIT
; clears search_mode once (a ponder hit).
.proc system_poll
    lda TEST_HIT
    beq @stop
    stz search_mode
    stz TEST_HIT
@stop:
    lda TEST_STOP
    cmp #1
    rts
.endproc

.segment "VECTORS"
    .word test_nmi, test_reset, test_nmi
