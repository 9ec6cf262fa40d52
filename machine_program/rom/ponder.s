; Thinking on the opponent's time: after the machine's move the search runs on
; the position after the reply it expects, once the finished search's record
; has stood for the hold-off. system_poll, called by the search, stops it on
; ENT, turns it into the real search when the expected reply comes (ponder
; hit), and stops it on any other move or any key, which then act.
.setcpu "65C02"
.include "system_zp.inc"
.include "system_ram.inc"
.include "system.inc"
.include "engine.inc"

.segment "CODE"

; Decides, after the machine's move was made, whether to ponder: the finished
; search's PV must start with that move and go on with a legal reply that is
; not a promotion. Sets the pondering flag and starts the hold-off.
; In: the wait list of the position after the machine's move, RAM_PV, RAM_SHOWN_MOVE
; Out: ponder_phase, ponder_from, ponder_to, ponder_start, RAM_PONDERING
; Clobbers: A, X
.proc ponder_prepare
        jsr ponder_cancel
        lda RAM_PV_LENGTH
        cmp #2
        bcc @end
        cmp #9
        bcs @end
        lda RAM_PV
        cmp RAM_SHOWN_MOVE
        bne @end
        lda RAM_PV + 1
        cmp RAM_SHOWN_MOVE + 1
        bne @end
        ldx #0
@find:  cpx wait_count
        bcs @end
        lda wait_from,x
        cmp RAM_PV + 2
        bne @next
        lda wait_to,x
        cmp RAM_PV + 3
        beq @found
@next:  inx
        bra @find
@found: lda wait_kind,x
        and #KIND_PROMOTION
        bne @end
        lda RAM_PV + 2
        sta ponder_from
        lda RAM_PV + 3
        sta ponder_to
        lda nmi_tick
        sta ponder_start
        lda #PONDER_HOLD
        sta ponder_phase
        lda #1
        sta RAM_PONDERING
@end:   rts
.endproc

; Ends any pondering (before the search or after it returned).
; In: -
; Out: RAM_PONDERING = 0, ponder_phase = PONDER_NONE
; Clobbers: A
.proc ponder_cancel
        stz RAM_PONDERING
        lda #PONDER_NONE
        sta ponder_phase
        rts
.endproc

; Tells whether the hold-off after the machine's move has passed.
; In: ponder_start
; Out: carry set when PONDER_HOLD_SCANS NMIs have come since
; Clobbers: A
.proc ponder_due
        lda nmi_tick
        sec
        sbc ponder_start
        cmp #PONDER_HOLD_SCANS
        rts
.endproc

; Runs the ponder search on the position after the expected reply until
; system_poll ends it, then acts on what ended it: the real search's move is
; shown (hit), the other move is made and answered (miss), or the position
; goes back to the waiting one (a key, which then acts, or the search ending
; by itself).
; In: ponder_from, ponder_to, the wait list of the waiting position
; Out: the next state
; Clobbers: everything
.proc ponder_run
        lda #PONDER_SEARCH
        sta ponder_phase
        lda #OUTCOME_NONE
        sta ponder_outcome
        stz poll_stop
        jsr board_save
        lda ponder_from
        sta mv_from
        lda ponder_to
        sta mv_to
        stz mv_promo
        jsr play_move
        lda #1
        sta search_mode
        jsr search_run
        php
        lda ponder_outcome
        cmp #OUTCOME_HIT
        bne @back
        plp
        jmp show_result
@back:  plp
        jsr board_restore
        jsr ponder_cancel
        lda ponder_outcome
        cmp #OUTCOME_MISS
        bne @end
        jmp play_pending
@end:   rts
.endproc

; Looks at the keys and sensors for the running search. Thinking: ENT stops
; it (and keeps stopping it), other keys are dropped. Pondering: a waiting
; key stops it; a move on the sensors is the expected reply (the search goes
; on as the real one: search_mode 0, state 1, flag 0) or another move, which
; stops it.
; In: search_mode
; Out: carry set when the search must end now; search_mode 0 on a ponder hit
; Clobbers: A (X and Y are kept)
; Cycles: 20 when nothing is new.
.proc system_poll
        lda search_mode
        bne @ponder
        lda poll_stop
        bne @stop
        lda key_events
        ora key_events + 1
        bne @key
        clc
        rts
@key:   phx
        jsr key_take
        plx
        cmp #KEY_ENT
        bne @go
        sta poll_stop
@stop:  sec
        rts
@go:    clc
        rts
@ponder:
        lda ponder_outcome      ; once stopped, stays stopped
        cmp #OUTCOME_MISS
        bcs @stop
        lda key_events
        ora key_events + 1
        beq @sensors
        lda #OUTCOME_KEY        ; the key stays in the mailbox and acts afterwards
        sta ponder_outcome
        sec
        rts
@sensors:
        lda scan_seq
        cmp done_seq
        bne @look
        clc
        rts
@look:  phx
        phy
        jsr sensor_take
        bcc @keep
        lda #0
        jsr match_moves
        lda match_count
        cmp #1
        bne @keep
        jsr sensors_accept
        lda pend_kind
        and #KIND_PROMOTION
        bne @miss
        lda pend_from
        cmp ponder_from
        bne @miss
        lda pend_to
        cmp ponder_to
        bne @miss
        stz search_mode         ; ponder hit: the search goes on as the real one
        lda #MACHINE_STATE_THINKING
        sta RAM_STATE
        stz RAM_PONDERING
        lda #PONDER_NONE
        sta ponder_phase
        lda #OUTCOME_HIT
        sta ponder_outcome
        lda #1
        sta legal_stale
        jsr book_advance
@keep:  ply
        plx
        clc
        rts
@miss:  lda #OUTCOME_MISS
        sta ponder_outcome
        ply
        plx
        sec
        rts
.endproc
