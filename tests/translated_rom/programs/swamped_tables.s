; Translator limit image: 2,000 JMP (abs,X) through one 128-word table whose
; words all point at an undefined opcode, which never gets a block. Each jump
; queues the same 128 addresses again, 256,000 in all, more than the work list
; of the entry set holds: the translation must stop with a message rather than
; drop roots. Each jump is reached as the fall-through of a BCC whose target is
; the next pair, so the closure from the reset finds them all.
.setcpu "65C02"

.segment "CODE"
.proc reset
.repeat 2000
        bcc :+
        jmp (table,x)
:
.endrep
        rts
.endproc

.segment "RODATA"
table:
.repeat 128
        .word never
.endrep
never:  .byte $03               ; NOP1: never translated

.segment "VECTORS"
        .word reset, reset, reset
