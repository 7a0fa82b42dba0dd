! Loads our ARM7 sound driver (sound_driver_arm.S) into sound RAM as games
! do, through G2 DMA channel 0 (32-byte aligned, a multiple of 32 bytes),
! with the ARM7 held in reset; then releases it (0xA0702C00: 1, then 0) and
! keeps copying the driver's signature and FIQ count into main RAM.
!
! Results (longs at 0x8C0F0000): the driver's signature (0x5D21FE01), its
! FIQ count (above 0), 0x600DF00D once the DMA has ended.

        .text
        .global _start
_start:
        mov.l   .Larm_reset, r4
        mov     #1, r0
        mov.l   r0, @r4                 ! hold the ARM7 in reset

        mov.l   .Lsb_adstag, r1
        mov.l   .Lsound_ram, r0
        mov.l   r0, @(0x00,r1)          ! SB_ADSTAG: sound RAM 0
        mov.l   .Ldriver, r0
        mov.l   r0, @(0x04,r1)          ! SB_ADSTAR: the driver in main RAM
        mov.l   .Ldriver_length, r0
        mov.l   r0, @(0x08,r1)          ! SB_ADLEN
        mov     #1, r0
        mov.l   r0, @(0x14,r1)          ! SB_ADEN
        mov.l   r0, @(0x18,r1)          ! SB_ADST: start
.Ldma:
        mov.l   @(0x18,r1), r0
        tst     r0, r0
        bf      .Ldma

        mov     #0, r0
        mov.l   r0, @r4                 ! release the ARM7

        mov.l   .Lcounters, r5
        mov.l   .Lresults, r6
        mov.l   .Ldone, r7
.Lcopy:
        mov.l   @r5, r0
        mov.l   r0, @r6
        mov.l   @(4,r5), r0
        mov.l   r0, @(4,r6)
        bra     .Lcopy
        mov.l   r7, @(8,r6)

        .align 2
.Larm_reset:    .long 0xA0702C00
.Lsb_adstag:    .long 0xA05F7800
.Lsound_ram:    .long 0x00800000
.Ldriver:       .long driver
.Ldriver_length: .long driver_end - driver
.Lcounters:     .long 0xA081F000
.Lresults:      .long 0x8C0F0000
.Ldone:         .long 0x600DF00D

        .align 5
driver:
        .incbin "sound_driver_arm.bin"
        .align 5
driver_end:
