! A hostile guest: starts sort DMA (1 to SB_SDST) in a loop for ever, as
! fast as it can. The machine tells of it once and runs on.

        .text
        .global _start
_start:
        mov.l   .Lsdst, r1
        mov     #1, r0
.Lloop:
        bra     .Lloop
        mov.l   r0, @r1

        .align 2
.Lsdst:         .long 0xA05F6820
