! An IP.BIN of our own for the start-up tests: 32 KB loaded at 0x8C008000
! and entered at 0x8C008300. It marks that it ran and jumps to the program
! at 0x8C010000 (boot_signature.S).
!
! Results (longs at 0x8C0F0000):
!   3  0x1B1B0300, IP.BIN's mark

        .text
        .skip   0x300
        .global _start
_start:
        mov.l   .Lresults, r1
        mov.l   .Lmark, r0
        mov.l   r0, @(12,r1)
        mov.l   .Lprogram, r0
        jmp     @r0
        nop

        .align 2
.Lresults:      .long 0x8C0F0000
.Lmark:         .long 0x1B1B0300
.Lprogram:      .long 0x8C010000

        .org    0x8000
