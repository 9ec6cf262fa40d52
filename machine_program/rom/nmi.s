; The NMI handler: 600 times a machine second it counts the tick, scans both
; key banks and the eight sensor rows. It does nothing until the start has
; opened the gate, so an NMI that comes during the RAM clear is harmless.
.setcpu "65C02"
.include "system_zp.inc"
.include "system.inc"

.segment "CODE"

; Counts the tick and scans the keys and the sensors once the gate is open.
; In: - (NMI)
; Out: nmi_tick, the key mailbox and the scan cells updated
; Clobbers: nothing (A, X, Y and the flags are restored)
; Cycles: 17 with the gate shut; 574 with it open and nothing changing
; (NMI entry included: 7 % of the machine time).
.proc nmi_entry
        pha                     ; 3
        lda nmi_gate            ; 3
        cmp #NMI_GATE_OPEN      ; 2
        bne @done               ; 2/3
        phx
        phy
        cld
        inc nmi_tick
        bne @scan
        inc nmi_tick + 1
@scan:  jsr keys_scan
        jsr sensors_scan
        ply
        plx
@done:  pla                     ; 4
        rti                     ; 6
.endproc
