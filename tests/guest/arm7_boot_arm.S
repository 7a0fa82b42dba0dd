@ The ARM7 program arm7_boot_program.S loads into sound RAM: it sums 1 to
@ 100 in a loop, squares the sum with UMULL and stores a signature, the sum
@ and the square at 0x1000, then waits for ever. The reset stack lies
@ outside sound RAM, so nothing here uses it.
    .text
    .arm
    .global _start
_start:
    mov     r4, #0
    mov     r5, #100
1:  add     r4, r4, r5
    subs    r5, r5, #1
    bne     1b
    umull   r6, r7, r4, r4
    ldr     r2, =0x1000
    ldr     r3, =0xA7B0A7B0
    stmia   r2, {r3, r4, r6, r7}
2:  b       2b
    .ltorg
    .balign 4
