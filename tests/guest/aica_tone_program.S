! Plays a 441 Hz tone on AICA voice 0 and counts the AICA's timer-A
! interrupts. It copies a 100-sample PCM16 sine period into sound RAM at
! 0xA0800000 with 32-bit stores (byte stores there are unmapped), programs
! voice 0 (SA 0, LSA 0, LEA 100, loop, PCM16, OCT 0, FNS 0, TL 0, DIPAN 0)
! and keys it on. Timer A interrupts the SH-4 through MCIEB bit 6; ISTEXT bit
! 1 is routed to level 6 through IML6EXT. Each interrupt is counted and
! acknowledged through MCIRE; the program then sleeps for ever.
!
! Results (longs at 0x8C018000):
!   0      interrupts taken                                  (above 0)
!   1      INTEVT seen by the last one                       (0x320)
!   2      set-up done marker                                (0x600DF00D)

        .include "guest_irq.inc"

        IRQ_START
        mov.l   .Laica, r9
        mov     #0, r10                 ! interrupts taken
        mov.l   r10, @r8

        ! The sine period, two samples a store.
        mova    sine, r0
        mov     r0, r1
        mov.l   .Lsound_ram, r2
        mov     #50, r3
.Lcopy:
        mov.l   @r1+, r0
        mov.l   r0, @r2
        dt      r3
        bf/s    .Lcopy
        add     #4, r2

        ! Voice 0.
        mov     #0, r0
        mov.l   r0, @(0x04,r9)          ! SA bits 0-15
        mov.l   r0, @(0x08,r9)          ! LSA
        mov     #100, r1
        mov.l   r1, @(0x0C,r9)          ! LEA
        mov.l   r0, @(0x18,r9)          ! OCT 0, FNS 0
        mov.l   r0, @(0x24,r9)          ! DIPAN 0: centred
        mov.l   r0, @(0x28,r9)          ! TL 0: full volume

        ! Timer A towards the SH-4, at level 6.
        mov.l   .Lmcieb, r1
        mov     #0x40, r0
        mov.l   r0, @r1
        mov.l   .Liml6ext, r1
        mov     #2, r0
        mov.l   r0, @r1

        mov.l   .Lkey_on, r0
        mov.l   r0, @r9                 ! KYONB, LPCTL, PCM16, SA bits 16-21 0

        mov.l   .Ldone, r0
        mov.l   r0, @(8,r8)
        mov.l   .Lsr_open, r0
        ldc     r0, sr                  ! interrupt mask 0
.Lsleep:
        sleep
        bra     .Lsleep
        nop

        IRQ_POOL
.Laica:         .long 0xA0700000
.Lsound_ram:    .long 0xA0800000
.Lmcieb:        .long 0xA07028B4
.Liml6ext:      .long 0xA05F6934
.Lkey_on:       .long 0x00004200
.Ldone:         .long 0x600DF00D

        .align 2
sine:
        .short  0, 2057, 4107, 6140, 8149, 10126, 12062, 13952, 15786, 17557
        .short  19260, 20886, 22431, 23886, 25247, 26509, 27666, 28714, 29648, 30466
        .short  31163, 31738, 32187, 32509, 32702, 32767, 32702, 32509, 32187, 31738
        .short  31163, 30466, 29648, 28714, 27666, 26509, 25247, 23886, 22431, 20886
        .short  19260, 17557, 15786, 13952, 12062, 10126, 8149, 6140, 4107, 2057
        .short  0, -2057, -4107, -6140, -8149, -10126, -12062, -13952, -15786, -17557
        .short  -19260, -20886, -22431, -23886, -25247, -26509, -27666, -28714, -29648, -30466
        .short  -31163, -31738, -32187, -32509, -32702, -32767, -32702, -32509, -32187, -31738
        .short  -31163, -30466, -29648, -28714, -27666, -26509, -25247, -23886, -22431, -20886
        .short  -19260, -17557, -15786, -13952, -12062, -10126, -8149, -6140, -4107, -2057

        IRQ_VECTORS
irq_handler:
        mov.l   .Lintevt, r1
        mov.l   @r1, r2
        mov.l   .Lmcire, r1
        mov     #0x40, r0
        mov.l   r0, @r1                 ! acknowledge timer A
        add     #1, r10
        mov.l   r10, @r8
        mov.l   r2, @(4,r8)
        rte
        nop

        .align 2
.Lintevt:       .long 0xFF000028
.Lmcire:        .long 0xA07028BC
