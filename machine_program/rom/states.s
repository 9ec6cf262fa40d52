; The main loop and the states: waiting (0), thinking (1, inside search_run),
; showing the machine's move (2), MEM edit (3), POS set-up (4, keys in
; setup.s) and the promotion question (5). Every step takes at most one key
; and one settled occupancy, keys first.
.setcpu "65C02"
.include "system_zp.inc"
.include "system_ram.inc"
.include "system.inc"
.include "engine.inc"

.segment "CODE"

; Runs the step of the current state, forever.
; In: the start complete
; Out: never returns
; Clobbers: everything
.proc main_loop
@loop:  lda RAM_STATE
        cmp #MACHINE_STATE_SHOWING_MOVE
        beq @showing
        cmp #MACHINE_STATE_EDIT
        beq @edit
        cmp #MACHINE_STATE_SETUP
        beq @setup
        cmp #MACHINE_STATE_PROMOTION
        beq @promotion
        jsr waiting_step
        bra @loop
@showing:
        jsr showing_step
        bra @loop
@edit:  jsr edit_step
        bra @loop
@setup: jsr key_take
        bcc @loop
        jsr pos_key
        bra @loop
@promotion:
        jsr promotion_step
        bra @loop
.endproc

; State 0: starts the ponder search once its hold-off has passed; ENT thinks,
; MEM and POS enter their modes; a legal move on the sensors is made and
; answered. A key or a move ends any pondering first.
; In: RAM_STATE = 0
; Out: the next state
; Clobbers: everything
.proc waiting_step
        lda ponder_phase
        cmp #PONDER_HOLD
        bne @keys
        jsr ponder_due
        bcc @keys
        jmp ponder_run
@keys:  jsr key_take
        bcc @sensors
        pha
        jsr ponder_cancel
        pla
        cmp #KEY_ENT
        bne @mem
        jmp think_start
@mem:   cmp #KEY_MEM
        bne @pos
        jmp mem_enter
@pos:   cmp #KEY_POS
        bne @end
        jmp pos_enter
@sensors:
        jsr sensor_take
        bcc @end
        lda #0
        jsr match_moves
        lda match_count
        cmp #1
        bne @end
        jsr ponder_cancel
        jsr sensors_accept
        jmp play_pending
@end:   rts
.endproc

; State 2: waits for exactly the shown move on the sensors, makes it, and
; goes back to 0, pondering on the expected reply when there is one.
; In: RAM_STATE = 2, RAM_SHOWN_MOVE
; Out: the next state
; Clobbers: everything
.proc showing_step
        jsr key_take            ; keys mean nothing here
        jsr sensor_take
        bcc @end
        lda #1
        jsr match_moves
        lda match_count
        cmp #1
        bne @end
        jsr sensors_accept
        jsr apply_pending
        jsr ponder_prepare      ; the pondering flag comes before state 0
        lda #MACHINE_STATE_WAITING
        sta RAM_STATE
@end:   rts
.endproc

; State 3: makes every legal move recognised on the sensors for the side to
; move, without thinking; leave mode returns to 0 (and ends a set-up's right
; to capture en passant).
; In: RAM_STATE = 3
; Out: the next state
; Clobbers: everything
.proc edit_step
        jsr key_take
        bcc @sensors
        cmp #KEY_LEAVE_MODE
        bne @end
        lda #MACHINE_STATE_WAITING
        sta RAM_STATE
        lda setup_ep            ; left without a move: the set-up's right lapses
        beq @end
        stz setup_ep
        jmp refresh_legal
@sensors:
        jsr sensor_take
        bcc @end
        lda #0
        jsr match_moves
        lda match_count
        cmp #1
        bne @end
        jsr sensors_accept
        lda pend_kind
        and #KIND_PROMOTION
        beq @move
        lda #MACHINE_STATE_EDIT
        jmp ask_promotion
@move:  jmp apply_pending
@end:   rts
.endproc

; Makes the opponent's pending move and starts thinking; a promotion first
; asks for its piece (state 5), and thinking follows that answer.
; In: pend_from, pend_to, pend_promo, pend_kind
; Clobbers: A, X, Y
.proc play_pending
        lda pend_kind
        and #KIND_PROMOTION
        beq @move
        lda #MACHINE_STATE_WAITING
        jmp ask_promotion
@move:  jsr apply_pending
        jmp think_start
.endproc

; Asks for the piece of the pending promotion (state 5).
; In: A = the state to continue as (MACHINE_STATE_WAITING: think after it, MACHINE_STATE_EDIT)
; Out: promo_return, RAM_STATE = 5
; Clobbers: A
.proc ask_promotion
        sta promo_return
        lda #MACHINE_STATE_PROMOTION
        sta RAM_STATE
        rts
.endproc

; State 5: a piece key (queen, rook, bishop, knight) finishes the move; then
; MEM edit goes on, or the machine answers.
; In: RAM_STATE = 5, pend_from, pend_to
; Out: the next state
; Clobbers: everything
.proc promotion_step
        jsr key_take
        bcc @end
        cmp #KEY_FIRST_COORDINATE
        bcc @end
        jsr key_piece
        cmp #2                  ; knight .. queen only
        bcc @end
        cmp #6
        bcs @end
        sta pend_promo
        jsr apply_pending
        lda promo_return
        cmp #MACHINE_STATE_EDIT
        bne @think
        sta RAM_STATE
        rts
@think: jmp think_start
@end:   rts
.endproc

; Answers the side to move: a book move shown at once, or a search until ENT
; and its best move shown. Without a legal move the machine stays in state 0.
; In: the wait list of the board's position
; Out: RAM_STATE 2 (or 0 without a legal move)
; Clobbers: everything
.proc think_start
        lda wait_count
        bne @book
        lda #MACHINE_STATE_WAITING
        sta RAM_STATE
        rts
@book:  jsr book_pick
        bcc @search
        stz RAM_PV_LENGTH       ; the record: length 0 first, the length last
        stz RAM_DEPTH
        stz RAM_SCORE
        stz RAM_SCORE + 1
        lda pend_from
        sta RAM_PV
        sta RAM_SHOWN_MOVE
        lda pend_to
        sta RAM_PV + 1
        sta RAM_SHOWN_MOVE + 1
        stz RAM_SHOWN_MOVE + 2
        stz RAM_NODES
        stz RAM_NODES + 1
        stz RAM_NODES + 2
        stz RAM_NODES + 3
        lda #1
        sta RAM_PV_LENGTH
        lda #MACHINE_STATE_SHOWING_MOVE
        sta RAM_STATE
        rts
@search:
        lda #MACHINE_STATE_THINKING
        sta RAM_STATE
        stz poll_stop
        stz search_mode
        jsr search_run
        jmp show_result
.endproc

; Shows the move search_run found (state 2), then brings the wait list up to
; date when a ponder hit left it behind the board.
; In: carry and best_from/best_to/best_promo as search_run returned them
; Out: RAM_SHOWN_MOVE and RAM_STATE 2; state 0 when there was no move
; Clobbers: everything
.proc show_result
        bcs @none
        lda best_from
        sta RAM_SHOWN_MOVE
        lda best_to
        sta RAM_SHOWN_MOVE + 1
        lda best_promo
        sta RAM_SHOWN_MOVE + 2
        lda #MACHINE_STATE_SHOWING_MOVE
        sta RAM_STATE
        bra @list
@none:  lda #MACHINE_STATE_WAITING
        sta RAM_STATE
@list:  lda legal_stale
        beq @end
        jsr refresh_legal
@end:   rts
.endproc

; Makes the pending move on the board for good, follows it in the book and
; lists the legal moves of the new position. It is the first move since a
; set-up, so the set-up's capture en passant lapses; when the move is one, the
; engine takes it onto its en-passant square.
; In: pend_from, pend_to, pend_promo, pend_kind
; Out: the board, RAM_SIDE flipped, book_list, the wait list, setup_ep = 0
; Clobbers: everything
.proc apply_pending
        stz setup_ep
        lda pend_kind
        and #KIND_EN_PASSANT
        beq @move
        lda pend_to
        sta ENGINE_EP
@move:  lda pend_from
        sta mv_from
        lda pend_to
        sta mv_to
        lda pend_promo
        sta mv_promo
        jsr play_move
        jsr book_advance
        jmp refresh_legal
.endproc

; Lists the legal moves of the board's position into the wait list, one
; entry per promotion (its queen). While a set-up's right holds, the captures
; en passant it allows follow them.
; In: the engine's board, setup_ep
; Out: wait_count, wait_from, wait_to, wait_kind; legal_stale = 0
; Clobbers: everything
.proc refresh_legal
        jsr gen_legal
        ldx #0
        stz sys_tmp2            ; every kind
        jsr wait_append
        stz legal_stale
        lda setup_ep
        beq @end
        jmp setup_captures
@end:   rts
.endproc

; Appends gen_legal's moves that have the kind bits asked for to the wait
; list, one entry per promotion (its queen).
; In: X = the first free wait-list entry, sys_tmp2 = the kind bits an entry
;     must have (0: every move), legal_list
; Out: wait_count and the entries; X = wait_count
; Clobbers: A, X, Y, sys_ptr, sys_tmp
.proc wait_append
        lda #<legal_list
        sta sys_ptr
        lda #>legal_list
        sta sys_ptr + 1
        lda legal_count
        sta sys_tmp
        beq @done
@entry: ldy #3
        lda (sys_ptr),y         ; kind
        and sys_tmp2
        cmp sys_tmp2
        bne @skip
        dey
        lda (sys_ptr),y         ; promotion piece
        beq @keep
        cmp #5
        bne @skip
@keep:  ldy #0
        lda (sys_ptr),y
        sta wait_from,x
        iny
        lda (sys_ptr),y
        sta wait_to,x
        ldy #3
        lda (sys_ptr),y
        sta wait_kind,x
        inx
@skip:  lda sys_ptr
        clc
        adc #4
        sta sys_ptr
        bcc @more
        inc sys_ptr + 1
@more:  dec sys_tmp
        bne @entry
@done:  stx wait_count
        rts
.endproc
