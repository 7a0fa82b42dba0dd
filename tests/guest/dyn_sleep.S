! SLEEP woken by the timer: timer 0 underflows every 16,000 cycles or so and
! interrupts at level 8; the program sleeps until its handler has run five
! times, then masks everything and stops the timer. Nothing it keeps depends
! on when the interrupts came.
!
! Results (longs at 0x8C018000):
!   0  interrupts taken                 (5)
!   1  INTEVT the handler saw           (0x400)
!   2  TCR0 after the last acknowledgement, UNF bit (0)
! The long at 0x8C017FFC is 0x600DF00D at the end.

        .include "guest_irq.inc"

        IRQ_START
        mov.l   .Ltmu, r9               ! TSTR at 0, TCOR0 at 4, TCNT0 at 8, TCR0 at 12
        mov     #0, r10                 ! interrupts taken

        mov.l   .Lperiod, r0
        mov.l   r0, @(4,r9)             ! TCOR0
        mov.l   r0, @(8,r9)             ! TCNT0
        mov     #0x20, r0
        mov.w   r0, @(12,r9)            ! TCR0: underflow interrupt, clock / 16
        mov.l   .Lipra, r1
        mov.w   .Lipra_tmu0, r0
        mov.w   r0, @r1                 ! timer 0 at level 8
        mov     #1, r0
        mov.b   r0, @r9                 ! start timer 0
        mov.l   .Lsr_open, r0
        ldc     r0, sr                  ! interrupt mask 0

.Lwait:
        sleep
        mov     #5, r0
        cmp/hs  r0, r10
        bf      .Lwait

        mov.l   .Lsr_masked, r0
        ldc     r0, sr
        mov     #0, r0
        mov.b   r0, @r9                 ! stop the timer
        mov.l   r10, @r8
        mov.w   @(12,r9), r0
        mov.w   .Lunf, r1
        and     r1, r0
        mov.l   r0, @(8,r8)
        mov.l   .Ldone, r0
        mov.l   .Lphase, r1
        mov.l   r0, @r1
.Lend:
        sleep
        bra     .Lend
        nop

        IRQ_POOL
.Lphase:        .long 0x8C017FFC
.Ltmu:          .long 0xFFD80004
.Lipra:         .long 0xFFD00004
.Lperiod:       .long 1000
.Ldone:         .long 0x600DF00D
.Lipra_tmu0:    .word 0x8000
.Lunf:          .word 0x0100

        IRQ_VECTORS
irq_handler:
        mov.l   .Lintevt, r1
        mov.l   @r1, r2
        mov.l   r2, @(4,r8)
        mov.w   @(12,r9), r0            ! TCR0
        mov.w   .Lclear_unf, r1
        and     r1, r0
        mov.w   r0, @(12,r9)            ! acknowledge the underflow
        add     #1, r10
        rte
        nop

        .align 2
.Lintevt:       .long 0xFF000028
.Lclear_unf:    .word 0xFEFF
