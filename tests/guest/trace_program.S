! Stepped with the instruction trace on: a literal load, a counted loop with
! a delayed branch back, then a spin. R1 ends at 0, R2 at 3, R3 at 0x12345678.

        .text
        .global _start
_start:
        mov     #3, r1
        mov     #0, r2
        mov.l   .Lvalue, r3
.Lloop:
        add     #1, r2
        dt      r1
        bf/s    .Lloop
        nop
.Lspin:
        bra     .Lspin
        nop

        .align 2
.Lvalue:
        .long   0x12345678
