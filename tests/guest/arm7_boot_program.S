! Starts the sound chip's ARM7 as games do: copies the ARM program
! (arm7_boot_arm.S) to sound RAM at 0xA0800000 with 32-bit stores, writes 1
! then 0 to the ARM7 reset register 0xA0702C00, waits for the ARM7's results
! at sound RAM 0x1000 and copies them into main RAM.
!
! Results (longs at 0x8C0F0000): the ARM7's four words (signature
! 0xA7B0A7B0, the sum 5050, its square's low and high words), then
! 0x600DF00D once copied (whether or not the ARM7 answered).

        .text
        .global _start
_start:
        mova    arm_code, r0
        mov.l   .Lsound_ram, r1
        mov.l   .Larm_words, r2
.Lcopy:
        mov.l   @r0+, r3
        mov.l   r3, @r1
        dt      r2
        bf/s    .Lcopy
        add     #4, r1

        mov.l   .Larm_reset, r4
        mov     #1, r0
        mov.l   r0, @r4                 ! hold the ARM7 in reset
        mov     #0, r0
        mov.l   r0, @r4                 ! and release it

        mov.l   .Lanswer, r5
        mov.l   .Lsignature, r6
        mov.l   .Lspins, r7
.Lwait:
        mov.l   @r5, r0
        cmp/eq  r0, r6
        bt      .Lcopy_out
        dt      r7
        bf      .Lwait

.Lcopy_out:
        mov.l   .Lresults, r8
        mov     #4, r2
.Lout:
        mov.l   @r5+, r0
        mov.l   r0, @r8
        dt      r2
        bf/s    .Lout
        add     #4, r8
        mov.l   .Ldone, r0
        mov.l   r0, @r8
.Lsleep:
        sleep
        bra     .Lsleep
        nop

        .align 2
.Lsound_ram:    .long 0xA0800000
.Larm_words:    .long (arm_end - arm_code) / 4
.Larm_reset:    .long 0xA0702C00
.Lanswer:       .long 0xA0801000
.Lsignature:    .long 0xA7B0A7B0
.Lspins:        .long 4000000
.Lresults:      .long 0x8C0F0000
.Ldone:         .long 0x600DF00D

        .align 2
arm_code:
        .incbin "arm7_boot_arm.bin"
        .align 2
arm_end:
