; Translator limit image: a routine at the first ROM address that no vector,
; branch or call reaches, so that only the entry list makes it native; the
; reset idles in a loop. The entry list of the test names the reset 65,536
; times before it names the routine.
.setcpu "65C02"

.segment "CODE"
.proc lone                      ; at $8000
        lda #$01
        rts
.endproc

.proc reset
idle:   bra idle
.endproc

.segment "VECTORS"
        .word reset, reset, reset
