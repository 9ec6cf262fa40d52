; The search: iterative deepening over a principal-variation alpha-beta search
; with check extension, a transposition table, null-move pruning, late-move
; reductions and a captures-only quiescence search that passes over losing
; captures; moves ordered by the previous PV, the hash move, MVV-LVA captures
; and promotions, then killers. Repetitions of the path or of the game history
; score as draws. The search record (RAM_DEPTH to RAM_PV) and the node counter
; are published as the search goes.
.setcpu "65C02"
.include "engine_zp.inc"

MAX_DEPTH = 20                  ; iterations stop here (then wait for the stop)
LMR_DEPTH = 2                   ; late-move reductions from this depth on
LMR_MOVES = 4                   ; from this legal move on
NULL_DEPTH = 5                  ; null-move pruning from this depth on
STATIC_MARGIN = 120             ; static cut: what the opponent wins back a ply at most
FUTILE_MARGIN = 150             ; futility: what a quiet move gains at most
ASP_DEPTH = 4                   ; aspiration windows from this iteration on
ASP_HALF = 50                   ; half the width of the root's window
HIST_DEPTH = 2                  ; quiet moves ordered by history from this depth on
DELTA_MARGIN = 200              ; quiescence: a capture's gain beyond its piece
HINTS_STRETCH = 24              ; mark_hints looks at the mailbox every this many entries
MS_FULL_LIMIT  = MOVE_STACK - LEGAL_LIST_ENTRIES ; a full list starts below this entry
MS_QUIET_LIMIT = MOVE_STACK - 128 ; a list of captures (8 at most a piece) starts below this entry
LEAF_PLY  = MAX_PLY - 2         ; deeper nodes return the static evaluation

.segment "RODATA"
; The value of a captured piece by type (0: the pawn taken en passant).
victim_lo: .lobytes 100, 100, 320, 330, 500, 900, 0, 0
victim_hi: .hibytes 100, 100, 320, 330, 500, 900, 0, 0
; The history row of each piece type (1..6) and the bonus of a cut-off by depth.
hist_row_lo: .lobytes 0, HIST_TAB, HIST_TAB + 128, HIST_TAB + 256, HIST_TAB + 384, HIST_TAB + 512, HIST_TAB + 640
hist_row_hi: .hibytes 0, HIST_TAB, HIST_TAB + 128, HIST_TAB + 256, HIST_TAB + 384, HIST_TAB + 512, HIST_TAB + 640
hist_bonus:  .byte 1, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225

.segment "CODE"

; Thinks on the position until system_poll asks to stop.
; In: search_mode (0 think, 1 ponder). Out: best_from, best_to, best_promo,
;     carry clear when a move was found; the record RAM_DEPTH .. RAM_PV, RAM_NODES.
; Clobbers: A, X, Y, engine cells.
.proc search_run
    jsr board_sync
    lda search_mode     ; a ponder search leaves the last record in place
    bne :+
    stz RAM_PV_LENGTH
:   stz RAM_NODES
    stz RAM_NODES+1
    stz RAM_NODES+2
    stz RAM_NODES+3
    stz stopf
    stz stop_pend
    stz iter_done
    stz hash_skip
    stz PREV_LEN
    stz ASP_WIDE
    lda #1
    sta gpoll
    lda #OFF_BOARD
    sta best_from
    lda #1
    sta root_depth
    jsr root_check
    jsr hist_count
    ldy #0              ; the history starts empty (the list's RAM held others),
    bra @poll           ; the mailbox looked at on the way
@clear:
    lda #0
    sta HIST_TAB,y
    sta HIST_TAB + 256,y
    sta HIST_TAB + 512,y
    iny
    beq @iteration
    tya
    and #63
    bne @clear
@poll:
    phy
    jsr search_poll
    ply
    lda stopf
    beq @clear
    jmp @finish
@iteration:
    lda #1
    sta follow_pv
    stz cply
    stz sp_lo
    stz sp_hi
    lda root_depth
    sta n_depth
    lda #<(-INF)
    sta n_alo
    lda #>(-INF)
    sta n_ahi
    lda #<INF
    sta n_blo
    lda #>INF
    sta n_bhi
    jsr aspire
    jsr negamax
    lda stopf
    bne @finish
    lda n_legal
    beq @finish         ; no legal move: nothing to publish
    jsr outside_window
    bcc :+
    lda #1              ; the score left the window: again, whole window
    sta ASP_WIDE
    jmp @iteration
:   stz ASP_WIDE
    lda sc
    sta root_sc
    lda sc+1
    sta root_sc+1
    jsr publish
    jsr keep_pv
    lda #1
    sta iter_done
    lda stop_pend
    bne @finish
    inc root_depth
    lda root_depth
    cmp #MAX_DEPTH + 1
    bcc @iteration
    dec root_depth
@idle:                  ; every depth searched: wait for the stop
    jsr system_poll
    bcc @idle
@finish:
    stz cply
    stz gpoll
    stz hash_skip
    lda best_from
    cmp #OFF_BOARD      ; carry set: no move found
    rts
.endproc

; Asks the system whether to stop (search_poll: the call; poll_mailbox in
; engine_zp.inc: the same inline): a ponder search stops at once, a normal
; one only once depth 1 is complete (until then the stop is kept pending).
; Clobbers: A, X, Y.
.proc search_poll
    poll_mailbox
    rts
.endproc

; Acts on the system's stop: stopf at once, or stop_pend before depth 1 is
; complete in a normal search. Clobbers: A.
.proc search_stop
    lda search_mode
    bne @abort
    lda iter_done
    bne @abort
    lda #1
    sta stop_pend
    rts
@abort:
    lda #1
    sta stopf
    rts
.endproc

; Searches the node at cply: alpha-beta with the window and depth of its
; per-ply cells; depth 0 or less goes to the quiescence search.
; In: n_alo/n_ahi, n_blo/n_bhi, n_depth at cply. Out: sc, the score from the
; side to move's view (0 after a stop). Clobbers: A, X, Y, engine cells.
.proc negamax
    inc RAM_NODES           ; 6 cycles on 255 nodes out of 256
    bne :+
    inc RAM_NODES+1
    bne :+
    inc RAM_NODES+2
    bne :+
    inc RAM_NODES+3
:   poll_mailbox
    lda stopf
    beq :+
    jmp ret_zero
:   ldx cply
    cpx #PV_PLIES
    bcs :+
    stz PV_LEN,x
:   cpx #0              ; the root itself may repeat: it is searched all the same
    beq :+
    lda hash_skip       ; below a capture of the quiescence search: no repetition
    bne :+              ; (nor a kept hash to find one with)
    lda hmc             ; four reversible plies at least: maybe a repetition
    cmp #4
    bcc :+
    jsr is_repetition
    bcc :+
    jmp ret_zero        ; a repeated position is a draw
:   ldx cply
    lda n_depth,x
    bmi @quiesce
    bne @full
    lda n_check,x       ; a check at the horizon is answered in full
    bne @full
@quiesce:
    jmp qsearch_body
@full:
    cpx #LEAF_PLY
    bcs @static
    lda sp_lo           ; no room for a whole list: a leaf
    cmp #<MS_FULL_LIMIT
    lda sp_hi
    sbc #>MS_FULL_LIMIT
    bcc @room
@static:
    jsr eval_stm
    sta sc
    stx sc+1
    rts
@room:
    lda n_check,x       ; set by the parent's move (gives_check)
    sta gincheck
    beq :+
    inc n_depth,x       ; check extension
:   lda n_alo,x         ; alpha on entry tells the bound kept in the table
    sta n_a0lo,x
    lda n_ahi,x
    sta n_a0hi,x
    lda #$FF
    sta n_bmi,x
    jsr tt_probe
    bcc :+
    rts                 ; the table's score cuts the node
:   ldx cply
    jsr shallow_prune
    bcc :+
    rts                 ; the static score is far above beta
:   jsr try_null
    bcc :+
    rts                 ; the null move fails high (or a stop)
:   ldx cply            ; the null move's search took the hash move's cells
    jsr tt_probe
    bcc :+
    rts
:   jsr open_list
    stz gmode
    jsr gen_moves       ; (looks at the mailbox every fourth piece)
    jsr close_list
    lda stopf
    beq :+
    jmp ret_zero
:   lda follow_pv
    beq :+
    jsr mark_pv_move
:   poll_mailbox        ; the end of a long generation and the PV mark
    jsr mark_hints
    poll_mailbox        ; the marks take long on a full list
    lda stopf
    beq :+
    jmp ret_zero
:   ldx cply
    stz n_idx,x
    stz n_legal,x
    lda #<(-INF)
    sta n_bestlo,x
    lda #>(-INF)
    sta n_besthi,x
    jsr pick_ready      ; the pointers still point at the new list
    bra @picked
@next:
    poll_mailbox        ; the long picks and makes of a full list: the mailbox
    lda stopf
    beq :+
    jmp ret_zero
:   jsr pick_move
@picked:
    bcc :+
    jmp @exhausted
:   stz hash_skip       ; the main search keeps the hash for repetitions
    jsr do_move
    jsr move_was_illegal
    bcc @legal
    jsr undo_move
    poll_mailbox        ; runs of illegal moves (in check) take long
    bra @next
@legal:
    jsr note_check
    ldx cply
    inc n_legal,x
    lda FUT_ON,x        ; a futile quiet move is not searched: it stands
    beq @searchable     ; for the static score plus the margin
    lda n_check+1,x
    bne @searchable     ; (a check is never futile)
    lda u_kind,x
    and #KIND_CAPTURE | KIND_PROMOTION
    bne @searchable
    jsr undo_move
    ldx cply
    bgt16 {FUT_LO,x}, {FUT_HI,x}, {n_bestlo,x}, {n_besthi,x}, :+
    jmp @next
:   lda FUT_LO,x
    sta n_bestlo,x
    lda FUT_HI,x
    sta n_besthi,x
    jmp @next
@searchable:
    lda n_legal,x
    cmp #1
    bne @scout
    jsr child_full      ; the first move gets the whole window
    bra @searched
@scout:
    lda n_depth,x       ; late quiet moves are tried one ply shallower first
    cmp #LMR_DEPTH
    bcc @plain
    lda n_legal,x
    cmp #LMR_MOVES
    bcc @plain
    lda n_check,x
    ora n_check+1,x
    bne @plain
    lda u_kind,x
    and #KIND_CAPTURE | KIND_PROMOTION | KIND_CASTLING
    bne @plain
    lda pmax            ; the ordering score of the move: hash move, killers
    cmp #59
    bcs @plain
    jsr child_reduced
    lda stopf
    bne @searched
    ldx cply
    bgt16 sc, sc+1, {n_alo,x}, {n_ahi,x}, @plain
    bra @searched       ; no better than alpha: as good as searched
@plain:
    jsr child_null      ; the others are tried with a null window first
    lda stopf
    bne @searched
    ldx cply            ; alpha < sc < beta: search it again, whole window
    bgt16 sc, sc+1, {n_alo,x}, {n_ahi,x}, :+
    bra @searched
:   bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, :+
    bra @searched
:   jsr child_full
@searched:
    jsr undo_move
    stz follow_pv
    poll_mailbox        ; a cut can unwind many plies: the mailbox on the way
    lda stopf
    beq :+
    jmp ret_zero
:   ldx cply
    bgt16 sc, sc+1, {n_bestlo,x}, {n_besthi,x}, :+
    jmp @next
:   lda sc
    sta n_bestlo,x
    lda sc+1
    sta n_besthi,x
    lda n_idx,x         ; the entry just searched (pick_move moved it there)
    dec a
    sta n_bmi,x
    bgt16 sc, sc+1, {n_alo,x}, {n_ahi,x}, :+
    jmp @next
:   lda sc
    sta n_alo,x
    lda sc+1
    sta n_ahi,x
    jsr update_pv
    ldx cply
    bne :+
    jsr root_best
    ldx cply
:   bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, :+
    jsr keep_killer     ; sc >= beta: cut
    ldx cply
    bra @return
:   jmp @next
@exhausted:
    ldx cply
    lda n_legal,x
    bne @return
    lda n_check,x
    beq @stalemate
    txa                 ; mated: -(MATE - ply)
    sec
    sbc #<MATE
    sta sc
    lda #0
    sbc #>MATE
    sta sc+1
    bra @restore
@stalemate:
    stz sc
    stz sc+1
    bra @restore
@return:
    lda n_bestlo,x
    sta sc
    lda n_besthi,x
    sta sc+1
    jsr tt_store
    ldx cply
@restore:
    lda n_splo,x
    sta sp_lo
    lda n_sphi,x
    sta sp_hi
    rts
.endproc

; The quiescence search of the node at cply (reached from negamax, the node
; already counted): stand pat, then captures and queen promotions.
; In/Out: as negamax. Clobbers: A, X, Y, engine cells.
.proc qsearch_body
    jsr eval_stm        ; the stand pat
    sta sc
    stx sc+1
    ldx cply
    cpx #LEAF_PLY
    bcc :+
    rts
:   bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, :+
    rts                 ; stand pat >= beta
:   lda sc              ; what a capture must bring at least to matter
    clc
    adc #<DELTA_MARGIN
    sta q_marglo,x
    lda sc+1
    adc #>DELTA_MARGIN
    sta q_marghi,x
    lda sc
    sta n_bestlo,x
    lda sc+1
    sta n_besthi,x
    bgt16 sc, sc+1, {n_alo,x}, {n_ahi,x}, :+
    bra :++
:   lda sc
    sta n_alo,x
    lda sc+1
    sta n_ahi,x
:   lda q_marglo,x      ; not even the queen would bring it to alpha: stand pat
    clc
    adc #<900
    sta t16
    lda q_marghi,x
    adc #>900
    sta t16+1
    bgt16 t16, t16+1, {n_alo,x}, {n_ahi,x}, :+
    rts
:   lda sp_lo           ; no room for a list of captures: the stand pat
    cmp #<MS_QUIET_LIMIT
    lda sp_hi
    sbc #>MS_QUIET_LIMIT
    bcc :+
    rts
:   jsr open_list
    lda #1
    sta gmode
    jsr gen_moves       ; (looks at the mailbox at the middle of the list)
    jsr close_list
    poll_mailbox        ; and once more at its end
    lda stopf
    beq :+
    jmp ret_zero
:   ldx cply
    lda n_count,x
    bne :+
    jmp @return         ; no capture: the stand pat stands
:   stz n_idx,x
    lda #1              ; captures cannot repeat a position: no hash below
    sta hash_skip
    lda n_count,x       ; every capture scores: the whole list is the front
    sta n_nz,x
    jsr pick_ready      ; the pointers still point at the new list
    bra @picked
@next:
    jsr pick_move
@picked:
    bcs @to_return
    jsr futile_capture
    bcc :+
@to_return:             ; (futile: the rest take lesser pieces, futile as well)
    jmp @return
:   jsr losing_capture
    bcc :+
    poll_mailbox        ; a run of passed-over captures takes long
    bra @next
:   ldx cply            ; the first move made here: is this side in check?
    lda n_check,x
    bpl :+
    jsr parent_check
:   jsr do_move
    jsr move_was_illegal
    bcc @legal
    jsr undo_move
    poll_mailbox        ; runs of illegal moves (in check) take long
    bra @next
@legal:
    ldx cply            ; the child finds out about check when it needs to
    lda #$FF            ; (a quiescence node only asks for its legality tests)
    sta n_check+1,x
    jsr child_full
    jsr undo_move
    poll_mailbox        ; a cut can unwind many plies: the mailbox on the way
    lda stopf
    beq :+
    jmp ret_zero
:   ldx cply
    bgt16 sc, sc+1, {n_bestlo,x}, {n_besthi,x}, :+
    bra @next
:   lda sc
    sta n_bestlo,x
    lda sc+1
    sta n_besthi,x
    bgt16 sc, sc+1, {n_alo,x}, {n_ahi,x}, :+
    jmp @next
:   lda sc
    sta n_alo,x
    lda sc+1
    sta n_ahi,x
    bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, :+
    bra @return         ; sc >= beta: cut
:   jmp @next
@return:
    ldx cply
    lda n_bestlo,x
    sta sc
    lda n_besthi,x
    sta sc+1
    lda n_splo,x
    sta sp_lo
    lda n_sphi,x
    sta sp_hi
    rts
.endproc

; Notes whether the side to move at cply is in check, from the move that led
; here (the check left unknown, $FF, by a quiescence parent).
; In: cply, the parent's move in the undo arrays at cply - 1.
; Out: n_check at cply. Clobbers: A, X, attack-test cells; m_from, m_to and
; m_kind are kept.
.proc parent_check
    lda m_from
    pha
    lda m_to
    pha
    lda m_kind
    pha
    ldx cply
    lda u_from-1,x
    sta m_from
    lda u_to-1,x
    sta m_to
    lda u_kind-1,x
    sta m_kind
    jsr gives_check
    ldx cply
    lda #0
    rol a
    sta n_check,x
    pla
    sta m_kind
    pla
    sta m_to
    pla
    sta m_from
    rts
.endproc

; Notes whether the move just made gives check, for the child node.
; Out: n_check at cply + 1. Clobbers: A, X, attack-test cells.
.proc note_check
    jsr gives_check
    ldx cply
    lda #0
    rol a
    sta n_check+1,x
    rts
.endproc

; Notes whether the side to move is in check at the root.
; Out: n_check at ply 0. Clobbers: A, X, attack-test cells.
.proc root_check
    jsr in_check
    lda #0
    rol a
    sta n_check
    rts
.endproc

; Tells whether the node's position stood before with the same side to move
; since the last irreversible move: earlier on the search path (u_h at plies
; 4, 6 ... back) or before the root in the game history.
; In: hz, hmc (4 or more), cply. Out: carry set when it is a repetition.
; Clobbers: A, X, tmp.
.proc is_repetition
    lda #4
    sta tmp
@next:
    lda hmc
    cmp tmp
    bcc @no             ; no further back than the halfmove count
    lda cply
    sec
    sbc tmp
    bcc @history
    tax
    lda u_h0,x
    cmp hz
    bne @step
    lda u_h1,x
    cmp hz+1
    bne @step
    lda u_h2,x
    cmp hz+2
    beq @yes
@step:
    lda tmp
    clc
    adc #2
    sta tmp
    bcc @next
@no:
    clc
    rts
@history:               ; ply - k < 0: entry n - 1 + (ply - k) of the history
    clc
    adc hist_n
    tax
    dex
    lda HIST0,x
    cmp hz
    bne @step
    lda HIST1,x
    cmp hz+1
    bne @step
    lda HIST2,x
    cmp hz+2
    bne @step
@yes:
    sec
    rts
.endproc

; Sets sc to 0 (the value returned while the search unwinds after a stop).
; Out: sc. Clobbers: nothing else.
.proc ret_zero
    stz sc
    stz sc+1
    rts
.endproc

; Starts the node's list at the stack top: keeps the base, sets the pointers.
; Clobbers: A, X.
.proc open_list
    ldx cply
    lda sp_lo
    sta n_splo,x
    lda sp_hi
    sta n_sphi,x
    jmp set_list_ptrs
.endproc

; Ends the generation: stores the count Y and moves the stack top past it.
; Clobbers: A, X.
.proc close_list
    ldx cply
    tya
    sta n_count,x
    clc
    adc sp_lo
    sta sp_lo
    bcc :+
    inc sp_hi
:   rts
.endproc

; Points pf/pt/pk/ps at the list of the node at X.
; In: X ply. Out: pown. Clobbers: A.
.proc node_ptrs
    stx pown
    lda n_splo,x
    sta pf
    sta pt
    sta pk
    sta ps
    lda n_sphi,x
    clc
    adc #>MS_FROM
    sta pf+1
    adc #>MOVE_STACK
    sta pt+1
    adc #>MOVE_STACK
    sta pk+1
    adc #>MOVE_STACK
    sta ps+1
    rts
.endproc

; Takes the best-scored move left in the node's list (selection: it swaps
; into the next slot). Out: carry set when none is left, else m_from, m_to,
; m_kind. Clobbers: A, X (cply), Y, pcnt, pbest, pmax, tmp, tmp2.
.proc pick_move
    ldx cply
    cpx pown            ; the pointers stay while no node below opened a list
    beq :+
    jsr node_ptrs
:
    ; falls into pick_ready
.endproc
.assert * = pick_ready, error, "pick_move falls through into pick_ready"

; Takes the best-scored move left, the pointers already at the node's list:
; the best of the scored front (entries before n_nz), then the quiet moves
; in list order.
; In: X cply. Out, Clobbers: as pick_move.
.proc pick_ready
    ldy n_idx,x
    tya
    cmp n_count,x
    bcs @none
    sty pbest
    cmp n_nz,x
    bcs @plain
    lda n_nz,x
    sta pcnt
    lda (ps),y
    sta pmax
    cmp #255
    beq @found          ; the PV move: nothing can beat it
@scan:                  ; 19 cycles per entry (25 on a new best)
    iny
    cpy pcnt
    bcs @found
    lda (ps),y
    cmp pmax
    bcc @scan
    beq @scan
    sta pmax
    sty pbest
    bra @scan
@plain:                 ; a quiet move: score 0, in list order
    stz pmax
    bra @next_slot
@found:
    ldy n_idx,x
    cpy pbest
    bne @swap
@next_slot:
    lda (pf),y          ; the best is the next entry already
    sta m_from
    lda (pt),y
    sta m_to
    lda (pk),y
    sta m_kind
    bra @take
@swap:                  ; the entry in the next slot and the picked one swap
    lda (pf),y
    sta tmp
    lda (pt),y
    sta tmp2
    lda (pk),y
    pha
    lda (ps),y
    ldy pbest
    sta (ps),y
    lda (pk),y
    sta m_kind
    pla
    sta (pk),y
    lda (pt),y
    sta m_to
    lda tmp2
    sta (pt),y
    lda (pf),y
    sta m_from
    lda tmp
    sta (pf),y
    ldy n_idx,x         ; the picked move in the next slot (the node's best
    lda m_from          ; move is found there by its index)
    sta (pf),y
    lda m_to
    sta (pt),y
    lda m_kind
    sta (pk),y
@take:
    inc n_idx,x
    clc
@none:
    rts
.endproc

; Searches the move just made with the window (-beta, -alpha), one ply less.
; Out: sc from this node's view. Clobbers: A, X, Y, engine cells.
.proc child_full
    ldx cply
    stz n_null+1,x
    lda n_depth,x
    dec a
    sta n_depth+1,x
    sec
    lda #0
    sbc n_blo,x
    sta n_alo+1,x
    lda #0
    sbc n_bhi,x
    sta n_ahi+1,x
    sec
    lda #0
    sbc n_alo,x
    sta n_blo+1,x
    lda #0
    sbc n_ahi,x
    sta n_bhi+1,x
    jmp descend
.endproc

; Searches the move just made with the null window (-alpha - 1, -alpha).
; Out: sc from this node's view. Clobbers: A, X, Y, engine cells.
.proc child_null
    ldx cply
    lda n_depth,x
    dec a
window:
    sta n_depth+1,x
    stz n_null+1,x
    lda n_alo,x         ; -alpha - 1 is the bitwise complement of alpha
    eor #$FF
    sta n_alo+1,x
    lda n_ahi,x
    eor #$FF
    sta n_ahi+1,x
    sec
    lda #0
    sbc n_alo,x
    sta n_blo+1,x
    lda #0
    sbc n_ahi,x
    sta n_bhi+1,x
    ; falls into descend
.endproc
.assert * = descend, error, "child_null falls through into descend"

; Searches the child node one ply down and negates its score.
; Out: sc. Clobbers: A, X, Y, engine cells.
.proc descend
    inc cply
    jsr negamax
    dec cply
    sec
    lda #0
    sbc sc
    sta sc
    lda #0
    sbc sc+1
    sta sc+1
    rts
.endproc

; Searches the move just made with the null window (-alpha - 1, -alpha), two
; plies less (a late quiet move).
; Out: sc from this node's view. Clobbers: A, X, Y, engine cells.
.proc child_reduced
    ldx cply
    lda n_depth,x
    dec a
    dec a
    jmp child_null::window
.endproc

; Gives the move of the previous PV at this ply the top ordering score, or
; ends the PV following when the list does not hold it.
; In: cply, pointers at the node's list. Clobbers: A, X, Y.
.proc mark_pv_move
    ldx cply
    cpx PREV_LEN
    bcs @off
    lda n_count,x
    sta pcnt
    ldy #0
@scan:
    cpy pcnt
    bcs @off
    lda (pf),y
    cmp PREV_FROM,x
    bne @next
    lda (pt),y
    cmp PREV_TO,x
    bne @next
    lda (pk),y
    cmp PREV_KIND,x
    bne @next
    lda #255
    sta (ps),y
    rts
@next:
    iny
    bra @scan
@off:
    stz follow_pv
    rts
.endproc

; Makes the move of this ply followed by the child's line the PV of the ply
; (first PV_PLIES plies only, 8 moves at most).
; In: X cply, undo arrays, PV lines. Clobbers: A, Y, tmp, tmp2.
.proc update_pv
    cpx #PV_PLIES
    bcs @done
    txa
    asl a
    asl a
    asl a
    tay
    lda u_from,x
    sta PV_FROM,y
    lda u_to,x
    sta PV_TO,y
    lda u_kind,x
    sta PV_KIND,y
    lda #1
    cpx #PV_PLIES - 1
    bcs @store
    lda PV_LEN+1,x
    beq @one
    cmp #8
    bcc :+
    lda #7
:   sta tmp2
    inc a
    sta tmp
@copy:                  ; line p + 1 starts 8 entries after line p
    lda PV_FROM+8,y
    sta PV_FROM+1,y
    lda PV_TO+8,y
    sta PV_TO+1,y
    lda PV_KIND+8,y
    sta PV_KIND+1,y
    iny
    dec tmp2
    bne @copy
    lda tmp
    bra @store
@one:
    lda #1
@store:
    sta PV_LEN,x
@done:
    rts
.endproc

; Takes the root move just found best: result cells, score, record.
; Clobbers: A, X, Y.
.proc root_best
    lda u_from
    sta best_from
    lda u_to
    sta best_to
    lda u_kind
    jsr promo_of
    sta best_promo
    lda sc
    sta root_sc
    lda sc+1
    sta root_sc+1
    ; falls into publish
.endproc
.assert * = publish, error, "root_best falls through into publish"

; Writes the search record for the relay: the PV length 0 first, then depth,
; score and the pairs, then the new length, so a half-written record never
; reads as valid. Clobbers: A, X, Y.
.proc publish
    stz RAM_PV_LENGTH
    lda root_depth
    sta RAM_DEPTH
    lda root_sc
    sta RAM_SCORE
    lda root_sc+1
    sta RAM_SCORE+1
    ldx #0
    ldy #0
@pair:
    cpx PV_LEN
    bcs @length
    lda PV_FROM,x
    sta RAM_PV,y
    iny
    lda PV_TO,x
    sta RAM_PV,y
    iny
    inx
    bra @pair
@length:
    lda PV_LEN
    sta RAM_PV_LENGTH
    rts
.endproc

; Keeps the root PV of the completed iteration for the next one's ordering.
; Clobbers: A, X.
.proc keep_pv
    ldx #7
@copy:
    lda PV_FROM,x
    sta PREV_FROM,x
    lda PV_TO,x
    sta PREV_TO,x
    lda PV_KIND,x
    sta PREV_KIND,x
    dex
    bpl @copy
    lda PV_LEN
    sta PREV_LEN
    rts
.endproc

; Counts the leaf nodes of the legal move tree to a depth (a check of the
; move generator and of do_move/undo_move).
; In: A depth, 1 or more. Out: perft_count (uint32). Clobbers: A, X, Y,
; engine cells.
.proc perft
    sta perft_dep
    jsr board_sync
    stz perft_count
    stz perft_count+1
    stz perft_count+2
    stz perft_count+3
    stz cply
    stz sp_lo
    stz sp_hi
    lda perft_dep
    sta n_depth
    stz gpoll
    jsr root_check
    ; falls into perft_node
.endproc
.assert * = perft_node, error, "perft falls through into perft_node"

; Counts the leaves below the node at cply to depth n_depth.
; In: n_depth and n_check at cply. Out: perft_count. Clobbers: A, X, Y, engine cells.
.proc perft_node
    ldx cply
    lda n_check,x
    sta gincheck
    jsr open_list
    stz gmode
    jsr gen_moves
    jsr close_list
    ldx cply
    stz n_idx,x
@next:
    ldx cply
    jsr node_ptrs
    ldy n_idx,x
    tya
    cmp n_count,x
    bcs @done
    inc n_idx,x
    jsr load_entry
    jsr do_move
    jsr move_was_illegal
    bcs @undo
    ldx cply
    lda n_depth,x
    cmp #1
    bne @deeper
    inc perft_count
    bne @undo
    inc perft_count+1
    bne @undo
    inc perft_count+2
    bne @undo
    inc perft_count+3
    bra @undo
@deeper:
    jsr note_check
    ldx cply
    lda n_depth,x
    dec a
    sta n_depth+1,x
    inc cply
    jsr perft_node
    dec cply
@undo:
    jsr undo_move
    bra @next
@done:
    lda n_splo,x
    sta sp_lo
    lda n_sphi,x
    sta sp_hi
    rts
.endproc

; Empties the transposition table and the killer moves (once, at reset: the
; table keeps what it learnt from one search to the next).
; Clobbers: A, X.
.proc tt_clear
    ldx #TT_SIZE - 1
@slot:
    stz TT_DF,x
    dex
    bpl @slot
    ldx #MAX_PLY - 1
@ply:
    stz k1_from,x
    stz k1_to,x
    stz k2_from,x
    stz k2_to,x
    dex
    bpl @ply
    rts
.endproc

; Looks the node up in the transposition table: takes its move as the hash
; move, and its score when deep enough and its bound settles a null-window
; node (the root and the principal variation are always searched).
; In: X cply, hz, window and depth at cply. Out: tt_from/tt_to/tt_kind
; ($80 in tt_from when none); carry set with sc when the node is settled.
; Clobbers: A, Y.
.proc tt_probe
    lda #OFF_BOARD
    sta tt_from
    lda hz
    and #TT_MASK
    tay
    lda TT_DF,y
    beq @miss
    lda TT_K1,y
    cmp hz+1
    bne @miss
    lda TT_K2,y
    cmp hz+2
    bne @miss
    lda TT_FROM,y
    sta tt_from
    lda TT_TO,y
    sta tt_to
    lda TT_KIND,y
    sta tt_kind
    cpx #0
    beq @miss
    lda TT_DF,y
    and #$3F
    cmp n_depth,x
    bcc @miss           ; searched less deep than asked
    sec                 ; a null window only: beta = alpha + 1
    lda n_alo,x
    adc #0
    eor n_blo,x
    bne @miss
    lda n_ahi,x
    adc #0
    eor n_bhi,x
    bne @miss
    lda TT_SLO,y
    sta sc
    lda TT_SHI,y
    sta sc+1
    lda TT_DF,y
    and #$C0
    cmp #TT_EXACT
    beq @hit
    cmp #TT_LOWER
    bne @upper
    bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, @miss
    bra @hit            ; sc >= beta
@upper:
    bgt16 sc, sc+1, {n_alo,x}, {n_ahi,x}, @miss
@hit:                   ; sc <= alpha
    sec
    rts
@miss:
    clc
    rts
.endproc

; Keeps the node's result in its table slot (always replacing): the best
; move, the score and its bound; a mate score is kept with depth 0, so it
; orders moves but never settles a node (its distance belongs to the path).
; In: X cply, sc, n_bmi, window on entry and depth at cply, hz.
; Clobbers: A, Y, tmp, tmp2, pointers.
.proc tt_store
    ldy #TT_LOWER
    bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, :+
    bra @bound          ; sc >= beta
:   ldy #TT_EXACT
    bgt16 sc, sc+1, {n_a0lo,x}, {n_a0hi,x}, @bound
    ldy #TT_UPPER
@bound:
    sty tmp
    lda sc+1            ; |sc| of 28,928 or more: no depth
    sec
    sbc #$71
    cmp #$1F
    bcc :+
    lda n_depth,x
    and #$3F
    ora tmp
    sta tmp
:   lda #OFF_BOARD
    sta tt_from
    ldy n_bmi,x
    cpy #$FF
    beq @store
    jsr node_ptrs
    lda (pf),y
    sta tt_from
    lda (pt),y
    sta tt_to
    lda (pk),y
    sta tt_kind
@store:
    lda hz
    and #TT_MASK
    tay
    lda hz+1
    sta TT_K1,y
    lda hz+2
    sta TT_K2,y
    lda sc
    sta TT_SLO,y
    lda sc+1
    sta TT_SHI,y
    lda tt_from
    sta TT_FROM,y
    lda tt_to
    sta TT_TO,y
    lda tt_kind
    sta TT_KIND,y
    lda tmp
    sta TT_DF,y
    rts
.endproc

; Gives the hash move its ordering score (254, below the PV move) and the
; quiet killer moves of this ply theirs (60 and 59, below every capture), and
; gathers every entry with a score at the front of the list (quiet moves,
; kind and score 0, go behind): n_nz, the end of that front, lets the picks
; scan it alone and take the quiet moves in list order after it.
; In: cply, pointers at the node's list, tt_from/tt_to/tt_kind, the PV move
; already marked (255, kept). Out: n_nz at cply.
; Clobbers: A, X, Y, pcnt, kf1, kt1, kf2, kt2, pnz, tmp, tmp2, t16.
.proc mark_hints
    ldx cply
    lda k1_from,x
    sta kf1
    lda k1_to,x
    sta kt1
    lda k2_from,x
    sta kf2
    lda k2_to,x
    sta kt2
    stz pnz
    stz hist_on         ; quiet moves by their history at deep nodes only
    lda n_depth,x
    cmp #HIST_DEPTH
    bcc :+
    dec hist_on
:   lda n_count,x
    cmp #HINTS_STRETCH + 1
    bcc :+
    lda #HINTS_STRETCH  ; a long list: the mailbox after its first stretch
:   sta pcnt
    ldy #0
@loop:                  ; 37 cycles for a quiet entry that is none of them
    cpy pcnt
    bcs @stretch
    lda (pt),y
    cmp tt_to
    beq @hash
@killers:
    cmp kt1
    beq @first
@second:
    cmp kt2
    beq @other
@next:
    lda (ps),y
    bne @front
    bit hist_on
    bpl :+
    jmp @history
:   iny
    bra @loop
@stretch:
    ldx cply
    lda n_count,x
    cmp pcnt
    beq @done
    lda pcnt            ; the next stretch
    clc
    adc #HINTS_STRETCH
    cmp n_count,x
    bcc :+
    lda n_count,x
:   sta pcnt
    phy
    poll_mailbox
    ply
    bra @loop
@done:
    lda pnz
    sta n_nz,x
    rts
@hash:
    lda (pf),y
    cmp tt_from
    bne :+
    lda (pk),y
    cmp tt_kind
    bne :+
    lda (ps),y
    cmp #255            ; the PV move stays first
    beq @next
    lda #254
    sta (ps),y
    bra @next
:   lda (pt),y
    bra @killers
@first:
    lda (ps),y
    bne @next           ; captures, promotions and castlings keep theirs
    lda (pf),y
    cmp kf1
    bne :+
    lda #60
    sta (ps),y
    bra @next
:   lda (pt),y
    bra @second
@other:
    lda (ps),y
    bne @next
    lda (pf),y
    cmp kf2
    bne @next
    lda #59
    sta (ps),y
    bra @next
@front:                 ; a scored entry: it swaps with the first quiet one
    cpy pnz             ; (entries pnz to Y - 1 are all quiet)
    beq @kept
    sty tmp
    pha                 ; its score
    lda (pk),y
    tax                 ; its kind
    lda #0
    sta (pk),y
    sta (ps),y
    lda (pf),y
    sta t16
    lda (pt),y
    sta t16+1
    ldy pnz
    lda (pf),y
    sta tmp2            ; the quiet move's from and to
    lda (pt),y
    pha
    lda t16
    sta (pf),y
    lda t16+1
    sta (pt),y
    txa
    sta (pk),y
    ldy tmp
    pla
    sta (pt),y
    lda tmp2
    sta (pf),y
    ldy pnz
    pla
    sta (ps),y
    ldy tmp
@kept:
    inc pnz
    iny
    jmp @loop
@history:               ; a quiet move at a deep node: a quarter of its
    lda (pf),y          ; history, 58 at most (below the killers)
    tax
    lda RAM_BOARD,x
    and #7
    tax
    lda hist_row_lo,x
    sta t16
    lda hist_row_hi,x
    sta t16+1
    phy
    lda (pt),y
    ora side
    tay
    lda (t16),y
    ply
    lsr a
    lsr a
    bne :+
    iny                 ; no history: it stays quiet
    jmp @loop
:   cmp #59
    bcc :+
    lda #58
:   sta (ps),y
    jmp @front
.endproc

; Keeps the quiet move that just cut off as the first killer of the ply (the
; first one moves to second place).
; In: X cply, the move in the undo arrays. Clobbers: A.
.proc keep_killer
    lda u_kind,x
    and #KIND_CAPTURE | KIND_PROMOTION
    bne @done
    jsr add_history
    lda u_from,x
    cmp k1_from,x
    bne @new
    lda u_to,x
    cmp k1_to,x
    beq @done
@new:
    lda k1_from,x
    sta k2_from,x
    lda k1_to,x
    sta k2_to,x
    lda u_from,x
    sta k1_from,x
    lda u_to,x
    sta k1_to,x
@done:
    rts
.endproc

; Looks at the static score of a shallow null-window node (depth 1 or 2, not
; the root, not in check, beta no mate score): a margin a ply above beta, it
; cuts the node; at depth 1, the futility margin below alpha, it marks the
; node's quiet moves futile.
; In: X cply. Out: carry set with sc when the node is cut; FUT_ON, FUT_LO/HI.
; Clobbers: A, X, Y, t16.
.proc shallow_prune
    stz FUT_ON,x
    cpx #0
    beq @out
    lda n_check,x
    bne @out
    lda n_depth,x
    cmp #3
    bcs @out
    lda n_bhi,x         ; beta a mate score: no
    sec
    sbc #$71
    cmp #$1F
    bcc @out
    sec                 ; a null window only
    lda n_alo,x
    adc #0
    eor n_blo,x
    bne @out
    lda n_ahi,x
    adc #0
    eor n_bhi,x
    beq :+
@out:
    clc
    rts
:   jsr eval_stm
    sta t16
    stx t16+1
    ldx cply
    ldy n_depth,x       ; the static score less the margin of the depth
    sec
    lda t16
    sbc static_lo,y
    sta sc
    lda t16+1
    sbc static_hi,y
    sta sc+1
    bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, :+
    sec                 ; still at or above beta: cut
    rts
:   cpy #1
    bne @no
    clc                 ; depth 1: can a quiet move reach alpha at all?
    lda t16
    adc #<FUTILE_MARGIN
    sta FUT_LO,x
    lda t16+1
    adc #>FUTILE_MARGIN
    sta FUT_HI,x
    bgt16 {FUT_LO,x}, {FUT_HI,x}, {n_alo,x}, {n_ahi,x}, @no
    lda #1
    sta FUT_ON,x
@no:
    clc
    rts
.endproc

.segment "RODATA"
static_lo: .lobytes 0, STATIC_MARGIN, 2 * STATIC_MARGIN
static_hi: .hibytes 0, STATIC_MARGIN, 2 * STATIC_MARGIN
.segment "CODE"

; Narrows the root's window around the last iteration's score from
; ASP_DEPTH on (not after a failed window, not around a mate score), and
; keeps the window asked for.
; In: root_depth, root_sc, ASP_WIDE, the whole window at ply 0.
; Out: n_alo..n_bhi at ply 0, ASP_ALO, ASP_BLO. Clobbers: A.
.proc aspire
    lda root_depth
    cmp #ASP_DEPTH
    bcc @keep
    lda ASP_WIDE
    bne @keep
    lda root_sc+1       ; a mate score: the whole window
    sec
    sbc #$71
    cmp #$1F
    bcc @keep
    sec
    lda root_sc
    sbc #<ASP_HALF
    sta n_alo
    lda root_sc+1
    sbc #>ASP_HALF
    sta n_ahi
    clc
    lda root_sc
    adc #<ASP_HALF
    sta n_blo
    lda root_sc+1
    adc #>ASP_HALF
    sta n_bhi
@keep:
    lda n_alo
    sta ASP_ALO
    lda n_ahi
    sta ASP_ALO+1
    lda n_blo
    sta ASP_BLO
    lda n_bhi
    sta ASP_BLO+1
    rts
.endproc

; Tells whether the root's score fell outside a narrowed window (at or
; below its alpha, at or above its beta).
; In: sc, ASP_ALO, ASP_BLO. Out: carry set when it did. Clobbers: A.
.proc outside_window
    lda ASP_ALO+1       ; the whole window: never
    cmp #>(-INF)
    bne :+
    lda ASP_ALO
    cmp #<(-INF)
    beq @inside
:   bgt16 sc, sc+1, ASP_ALO, ASP_ALO+1, :+
    bra @outside        ; sc <= alpha
:   bgt16 ASP_BLO, ASP_BLO+1, sc, sc+1, @inside
@outside:
    sec
    rts
@inside:
    clc
    rts
.endproc

; Counts the quiet move that just cut off in the history of its piece type
; and target square, by the square of the depth; a full count halves them all.
; In: X cply, the move in the undo arrays (unmade). Clobbers: A, Y, t16, tmp.
.proc add_history
    ldy u_from,x
    lda RAM_BOARD,y
    and #7
    tay
    lda hist_row_lo,y
    sta t16
    lda hist_row_hi,y
    sta t16+1
    lda n_depth,x
    cmp #16
    bcc :+
    lda #15
:   tay
    lda hist_bonus,y
    sta tmp
    lda u_to,x
    ora side
    tay
    lda (t16),y
    clc
    adc tmp
    bcc @keep
    phx
    ldx #0
@halve:
    lsr HIST_TAB,x
    lsr HIST_TAB + 256,x
    lsr HIST_TAB + 512,x
    inx
    bne @halve
    plx
    lda (t16),y
    clc
    adc tmp
    bcc @keep
    lda #255
@keep:
    sta (t16),y
    rts
.endproc

; Tries the null move: when the side to move, not in check, with a piece
; besides pawns, stands at or above beta even after passing, the node fails
; high without a search of its own (null-window nodes of depth 3 or more,
; not following the PV, not after a null move, beta not a mate score).
; In: X cply. Out: carry set with sc when the node is cut (sc 0 after a stop).
; Clobbers: A, X, Y, engine cells.
.proc try_null
    cpx #0
    beq @no
    lda follow_pv
    bne @no
    lda n_null,x
    bne @no
    lda n_check,x
    bne @no
    lda n_depth,x
    cmp #NULL_DEPTH
    bcc @no
    lda n_bhi,x         ; beta a mate score: no
    sec
    sbc #$71
    cmp #$1F
    bcc @no
    sec                 ; a null window only
    lda n_alo,x
    adc #0
    eor n_blo,x
    bne @no
    lda n_ahi,x
    adc #0
    eor n_bhi,x
    bne @no
    jsr eval_stm        ; the static score must reach beta
    sta t16
    stx t16+1
    ldx cply
    bgt16 {n_blo,x}, {n_bhi,x}, t16, t16+1, @no
    lda side            ; a piece besides the pawns and the king
    asl a
    tay
    iny
    lda #15
    sta tmp
@piece:
    ldx plist,y
    bmi :+
    lda RAM_BOARD,x
    and #7
    cmp #2
    bcs @go
:   iny
    dec tmp
    bne @piece
@no:
    clc
    rts
@go:
    ldx cply
    lda ep_sq           ; pass: the en-passant square goes, the side flips
    sta u_ep,x
    lda hz
    sta u_h0,x
    lda hz+1
    sta u_h1,x
    lda hz+2
    sta u_h2,x
    lda hmc
    sta u_hmc,x
    lda #OFF_BOARD
    sta ep_sq
    stz hmc             ; nothing before the pass can repeat
    lda hz
    eor #SIDE_KEY0
    sta hz
    lda hz+1
    eor #SIDE_KEY1
    sta hz+1
    lda hz+2
    eor #SIDE_KEY2
    sta hz+2
    lda side
    eor #8
    sta side
    lda n_depth,x       ; three plies less, window (-beta, -beta + 1)
    sec
    sbc #3
    sta n_depth+1,x
    lda #1
    sta n_null+1,x
    stz n_check+1,x
    sec
    lda #0
    sbc n_blo,x
    sta n_alo+1,x
    lda #0
    sbc n_bhi,x
    sta n_ahi+1,x
    sec
    lda #0
    sbc n_alo,x
    sta n_blo+1,x
    lda #0
    sbc n_ahi,x
    sta n_bhi+1,x
    jsr descend
    ldx cply            ; take the pass back
    lda side
    eor #8
    sta side
    lda u_ep,x
    sta ep_sq
    lda u_h0,x
    sta hz
    lda u_h1,x
    sta hz+1
    lda u_h2,x
    sta hz+2
    lda u_hmc,x
    sta hmc
    lda stopf
    beq :+
    jsr ret_zero
    sec
    rts
:   bgt16 {n_blo,x}, {n_bhi,x}, sc, sc+1, @fail
    lda sc+1            ; a mate found after a pass proves nothing: beta
    sec
    sbc #$71
    cmp #$1F
    bcs :+
    lda n_blo,x
    sta sc
    lda n_bhi,x
    sta sc+1
:   sec
    rts
@fail:
    clc
    rts
.endproc

; Tells whether the capture picked in the quiescence search cannot raise
; alpha even when the captured piece comes for free (promotions always can).
; In: m_to, m_kind, q_marg and alpha at cply. Out: carry set to pass it over.
; Clobbers: A, X, Y, t16.
.proc futile_capture
    lda m_kind
    and #KIND_PROMOTION
    bne @keep
    ldy m_to
    lda RAM_BOARD,y         ; 0 only en passant: a pawn
    and #7
    tay
    ldx cply
    lda q_marglo,x
    clc
    adc victim_lo,y
    sta t16
    lda q_marghi,x
    adc victim_hi,y
    sta t16+1
    bgt16 t16, t16+1, {n_alo,x}, {n_ahi,x}, @keep
    sec
    rts
@keep:
    clc
    rts
.endproc

; Tells whether the capture picked in the quiescence search gives up
; material: a piece takes a lesser one (a bishop taking a knight excepted) on
; a square the opponent defends.
; In: m_from, m_to, m_kind, side. Out: carry set to pass it over.
; Clobbers: A, X, tmp, attack-test cells.
.proc losing_capture
    lda m_kind
    and #KIND_PROMOTION | KIND_EN_PASSANT
    bne @keep
    ldx m_to
    lda RAM_BOARD,x
    and #7
    sta tmp
    ldx m_from
    lda RAM_BOARD,x
    and #7
    cmp tmp
    bcc @keep
    beq @keep
    cmp #3
    bne @test
    lda tmp
    cmp #2
    beq @keep
@test:
    lda side
    eor #8
    sta acol
    lda m_to
    jmp sq_attacked
@keep:
    clc
    rts
.endproc
