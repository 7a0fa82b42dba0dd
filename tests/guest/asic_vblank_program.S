! Waits for three V-blank-in interrupts of the system ASIC with SLEEP. It
! routes only V-blank-in (ISTNRM bit 3) to level 6 through IML6NRM; the
! handler notes what it sees and acknowledges by writing the status back.
!
! Results (longs at 0x8C018000):
!   0      interrupts taken                                  (3)
!   1..3   INTEVT seen by each handler run                   (0x320)
!   4..6   SPG_STATUS seen by each run (its line field is 20)
!   7..9   ISTNRM seen by each run (bit 3 set)
!   10     ISTNRM after the last acknowledgement, bit 3      (0)
!   11     done marker                                       (0x600DF00D)

        .include "guest_irq.inc"

        IRQ_START
        mov.l   .Listnrm, r9
        mov     #-1, r0
        mov.l   r0, @r9                 ! clear everything pending
        mov     #8, r0
        mov.l   r0, @(0x30,r9)          ! IML6NRM: V-blank-in only
        mov     #0, r10                 ! interrupts taken
        mov.l   .Lsr_open, r0
        ldc     r0, sr                  ! interrupt mask 0

.Lwait:
        sleep
        mov     #3, r0
        cmp/hs  r0, r10
        bf      .Lwait

        mov.l   .Lsr_masked, r0
        ldc     r0, sr
        mov.l   r10, @r8
        mov.l   @r9, r0
        and     #8, r0
        mov.l   r0, @(40,r8)
        mov.l   .Ldone, r0
        mov.l   r0, @(44,r8)
.Lend:
        sleep
        bra     .Lend
        nop

        IRQ_POOL
.Listnrm:       .long 0xA05F6900
.Ldone:         .long 0x600DF00D

        IRQ_VECTORS
irq_handler:
        mov.l   .Lintevt, r1
        mov.l   @r1, r2
        mov.l   .Lspg_status, r1
        mov.l   @r1, r4
        mov.l   @r9, r3
        mov.l   r3, @r9                 ! write 1 to clear what was seen
        mov     r10, r0
        shll2   r0
        add     r8, r0                  ! r0 = results + 4 x count
        mov.l   r2, @(4,r0)
        mov.l   r4, @(16,r0)
        mov.l   r3, @(28,r0)
        add     #1, r10
        rte
        nop

        .align 2
.Lintevt:       .long 0xFF000028
.Lspg_status:   .long 0xA05F810C
