@ arm7bench's guest work: a loop like a sound driver's inner loop (voice
@ parameters loaded and stored as a block, arithmetic, a compare, a branch)
@ in ARM state from 0 and in Thumb state from the address in the word at 4
@ (bit 0 set). R11 (ARM) and R7 (Thumb) count the iterations; each has a
@ fixed number of instructions.
    .text
    .arm
    .global _start
_start:
    b       arm_entry
    .word   thumb_entry + 1
arm_entry:
    ldr     r0, =voices
    mov     r11, #0
arm_loop:                               @ 10 instructions
    ldmia   r0, {r1-r4}
    add     r1, r1, r2
    eor     r3, r3, r1, lsl #3
    subs    r4, r4, #1
    stmia   r0, {r1-r4}
    mov     r5, r1, lsr #8
    cmp     r5, #0x100
    addhi   r6, r6, #1
    add     r11, r11, #1
    b       arm_loop
    .ltorg

    .thumb
    .balign 4
thumb_entry:
    ldr     r0, =voices
    mov     r7, #0
thumb_loop:                             @ 11 instructions
    push    {r1-r4}
    ldr     r1, [r0]
    add     r1, r1, r2
    lsl     r3, r1, #3
    eor     r3, r1
    pop     {r1-r4}
    str     r3, [r0, #4]
    cmp     r3, r3
    bne     thumb_entry
    add     r7, #1
    b       thumb_loop
    .ltorg

    .data
    .balign 4
voices:
    .word   0x1000, 0x33, 0x5A5A, 0x7FFFFFFF
