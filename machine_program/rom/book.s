; The opening book in the module: a tree of lists of (from, to, weight, size)
; nodes from the start position. The program follows the game's moves in it
; and, while the game is in the book, picks a reply by weight with the NMI
; tick as the random source. No module, another tag or format: no book.
.setcpu "65C02"
.include "io.inc"
.include "system_zp.inc"
.include "system_ram.inc"
.include "system.inc"
.include "engine.inc"

BOOK_FORMAT   = 1
BOOK_ROOT     = MODULE + 5
NODE_BYTES    = 5       ; from, to, weight, size low, size high
LIST_END      = $FF

.segment "CODE"

; Points the book at its root list when the module holds a book of our format.
; In: the module
; Out: book_list (0 without a book)
; Clobbers: A, X
.proc book_reset
        stz book_list
        stz book_list + 1
        ldx #3
@tag:   lda MODULE,x
        cmp book_tag,x
        bne @end
        dex
        bpl @tag
        lda MODULE + 4
        cmp #BOOK_FORMAT
        bne @end
        lda #<BOOK_ROOT
        sta book_list
        lda #>BOOK_ROOT
        sta book_list + 1
@end:   rts
.endproc

; Follows a move made on the board in the book: its node's replies become the
; current list; a move the list does not hold leaves the book for good.
; In: pend_from, pend_to, book_list
; Out: book_list
; Clobbers: A, Y, sys_ptr, sys_tmp2, sys_tmp3
.proc book_advance
        lda book_list + 1
        beq @end
        sta sys_ptr + 1
        lda book_list
        sta sys_ptr
@node:  jsr node_valid
        bcc @out
        ldy #0
        lda (sys_ptr),y
        cmp pend_from
        bne @next
        iny
        lda (sys_ptr),y
        cmp pend_to
        bne @next
        lda sys_ptr             ; the replies start after the node's bytes
        clc
        adc #NODE_BYTES
        sta book_list
        lda sys_ptr + 1
        adc #0
        sta book_list + 1
        rts
@next:  jsr node_next
        bcs @node
@out:   stz book_list
        stz book_list + 1
@end:   rts
.endproc

; Picks a book move for the current position, each node with probability
; weight / sum of weights, and checks it against the legal moves.
; In: book_list, the wait list, nmi_tick
; Out: carry set with pend_from, pend_to when the book has a legal move
; Clobbers: A, X, Y, sys_ptr, sys_ptr2, sys_num, sys_num2, sys_tmp, sys_tmp2, sys_tmp3
.proc book_pick
        lda book_list + 1
        bne @sums
        clc
        rts
@sums:
        jsr list_start
        stz sys_num
        stz sys_num + 1
@sum:   jsr node_valid
        bcc @summed
        ldy #2
        lda (sys_ptr),y
        clc
        adc sys_num
        sta sys_num
        bcc @add
        inc sys_num + 1
@add:   jsr node_next
        bcs @sum
        bra @none               ; a broken list: no book move
@summed:
        lda sys_num
        ora sys_num + 1
        beq @none
        jsr random_below        ; sys_num2 = 0 .. sum - 1
        jsr list_start
@pick:  jsr node_valid
        bcc @none
        ldy #2
        lda (sys_ptr),y
        sta sys_tmp
        lda sys_num2 + 1
        bne @skip
        lda sys_num2
        cmp sys_tmp
        bcc @this
@skip:  lda sys_num2            ; r -= weight
        sec
        sbc sys_tmp
        sta sys_num2
        lda sys_num2 + 1
        sbc #0
        sta sys_num2 + 1
        jsr node_next
        bcs @pick
        bra @none
@this:  ldy #0
        lda (sys_ptr),y
        sta pend_from
        iny
        lda (sys_ptr),y
        sta pend_to
        ldx #0
@legal: cpx wait_count
        bcs @none
        lda wait_from,x
        cmp pend_from
        bne @other
        lda wait_to,x
        cmp pend_to
        bne @other
        lda wait_kind,x
        and #KIND_PROMOTION
        bne @none
        sec
        rts
@other: inx
        bra @legal
@none:  clc
        rts
.endproc

; Points sys_ptr at the first node of the current list.
; In: book_list
; Out: sys_ptr
; Clobbers: A
.proc list_start
        lda book_list
        sta sys_ptr
        lda book_list + 1
        sta sys_ptr + 1
        rts
.endproc

; Tells whether sys_ptr points at a node inside the module (not the list end).
; In: sys_ptr
; Out: carry set for a node
; Clobbers: A, Y
.proc node_valid
        lda sys_ptr + 1
        cmp #>MODULE_END
        bcs @no
        cmp #>(MODULE_END - $100)
        bne @inside
        lda sys_ptr
        cmp #<(MODULE_END - NODE_BYTES + 1)
        bcs @no
@inside:
        ldy #0
        lda (sys_ptr),y
        cmp #LIST_END
        beq @no
        sec
        rts
@no:    clc
        rts
.endproc

; Moves sys_ptr to the next sibling of its node.
; In: sys_ptr at a valid node
; Out: carry set when the sibling lies in the address space; clear for a broken size
; Clobbers: A, Y, sys_tmp2, sys_tmp3
.proc node_next
        ldy #3
        lda (sys_ptr),y
        sta sys_tmp2            ; size low
        iny
        lda (sys_ptr),y
        sta sys_tmp3            ; size high
        bne @add
        lda sys_tmp2
        cmp #NODE_BYTES + 1     ; a node with its list end takes 6 bytes at least
        bcc @bad
@add:   lda sys_ptr
        clc
        adc sys_tmp2
        sta sys_ptr
        lda sys_ptr + 1
        adc sys_tmp3
        sta sys_ptr + 1
        bcs @bad                ; ran past the top of the address space
        sec
        rts
@bad:   clc
        rts
.endproc

; Draws a number below sys_num from the NMI tick (its remainder by sys_num).
; In: sys_num (1..32767), nmi_tick
; Out: sys_num2 = tick mod sys_num
; Clobbers: A, X, Y, sys_ptr2
.proc random_below
        lda nmi_tick
        sta sys_num2
        lda nmi_tick + 1
        sta sys_num2 + 1
        stz sys_ptr2
        stz sys_ptr2 + 1
        ldx #16
@bit:   asl sys_num2
        rol sys_num2 + 1
        rol sys_ptr2
        rol sys_ptr2 + 1
        lda sys_ptr2
        sec
        sbc sys_num
        tay
        lda sys_ptr2 + 1
        sbc sys_num + 1
        bcc @keep
        sta sys_ptr2 + 1
        sty sys_ptr2
@keep:  dex
        bne @bit
        lda sys_ptr2
        sta sys_num2
        lda sys_ptr2 + 1
        sta sys_num2 + 1
        rts
.endproc

.segment "RODATA"

book_tag:
        .byte "KT77"
