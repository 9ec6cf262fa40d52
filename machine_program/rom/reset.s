; The start of the program and its vectors: the RAM clear, the boot contract
; the relay checks (signature, version, level, state 0, white to move, the
; start position), the book, the sensors' reference, then the main loop.
.setcpu "65C02"
.include "system_zp.inc"
.include "system_ram.inc"
.include "system.inc"
.include "engine.inc"

RAM_PAGES = $20         ; $0000-$1FFF

.segment "CODE"

; Starts the program from nothing. The NMI stays shut until the RAM is clear
; and the position set; then two scans give the sensors' reference.
; In: - (reset vector)
; Out: never returns (main loop)
; Clobbers: everything
; Cycles: the RAM clear takes 256 * 165 = 42,240 (8.6 ms).
.proc reset_entry
        sei
        cld
        stz nmi_gate            ; shut before anything else
        ldx #$FF
        txs
        lda #0
        tay
@clear:
        .repeat ::RAM_PAGES, PAGE
        sta a:PAGE * $100,y     ; 5
        .endrepeat
        iny                     ; 2
        bne @clear              ; 3
        jsr engine_init
        jsr board_set_start
        ldx #.strlen(MACHINE_SIGNATURE) - 1
@sign:  lda signature,x
        sta RAM_SIGNATURE,x
        dex
        bpl @sign
        lda #PROGRAM_VERSION
        sta RAM_ROM_VERSION
        lda #ANALYSIS_LEVEL
        sta RAM_LEVEL
        stz RAM_PONDERING
        stz RAM_PV_LENGTH
        lda #MACHINE_STATE_WAITING
        sta RAM_STATE
        lda #NO_SQUARE
        sta last_placed
        jsr book_reset
        jsr refresh_legal
        lda #NMI_GATE_OPEN
        sta nmi_gate
        lda nmi_tick            ; two whole scans of the sensors
        clc
        adc #2
@scan:  cmp nmi_tick
        bne @scan
        jsr sensors_reference
        jmp main_loop
.endproc

; Starts the program afresh when a BRK is executed (no code of ours has one).
; In: - (BRK vector)
; Out: never returns
; Clobbers: everything
.proc brk_entry
        jmp reset_entry
.endproc

.segment "RODATA"

signature:
        .byte MACHINE_SIGNATURE

.segment "VECTORS"

vectors:
        .addr nmi_entry         ; $FFFA
        .addr reset_entry       ; $FFFC
        .addr brk_entry         ; $FFFE
.assert vectors = $FFFA, lderror, "the vectors are not at $FFFA"
