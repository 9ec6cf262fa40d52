; Run-loop test image: after two 2-cycle instructions a loop of 100 NOPs and a
; JMP (203 cycles a round). From the boot's 8 cycles, 12 + 40 * 203 + 30 * 2 =
; 0x2000: the count meets the first NMI exactly at an instruction boundary. The
; NMI handler counts NMIs in $10/$11.
.setcpu "65C02"

NMI_COUNT = $10                 ; 16-bit count of NMI entries

.segment "CODE"
.proc reset
        ldx #$FF                ; 2 cycles
        txs                     ; 2 cycles
sled:
.repeat 100
        nop                     ; 2 cycles each
.endrep
        jmp sled
.endproc

.proc nmi
        inc NMI_COUNT
        bne @done
        inc NMI_COUNT+1
@done:  rti
.endproc

.proc brk_handler
        rti
.endproc

.segment "VECTORS"
        .word nmi, reset, brk_handler
