! Entry of the freestanding C guest programs: a stack at the top of RAM,
! .bss cleared, then main; a main that returns spins.
        .section .text.start, "ax"
        .global _start
_start:
        mov.l   .Lstack, r15
        mov.l   .Lbss_start, r0
        mov.l   .Lbss_end, r1
        mov     #0, r2
.Lclear:
        cmp/hs  r1, r0
        bt      .Lcleared
        mov.l   r2, @r0
        bra     .Lclear
        add     #4, r0
.Lcleared:
        mov.l   .Lmain, r0
        jsr     @r0
        nop
.Lspin:
        bra     .Lspin
        nop
        .align 2
.Lstack:        .long 0x8CFFFF00
.Lbss_start:    .long __bss_start
.Lbss_end:      .long __bss_end
.Lmain:         .long main
