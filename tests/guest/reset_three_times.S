! A guest that asks for a soft reset (0x7611 to SB_SFRES) on each of its
! first three boots and leaves the old boot at once in a way that would end
! a run: boot 1 returns to the boot ROM, boot 2 jumps to a halfword with no
! instruction, boot 3 spins. The reset must win over each stop, so a run
! boots it four times; boot 4 and later return to the boot ROM, which ends
! the run. Before each write it spoils R15, which a reset gives back.
!
! Results (longs at 0x8C0E0000, above the image, which a boot does not clear):
!   0          boots so far
!   8n, 8n+4   boot n (1, 2, ...): SR and R15 as it found them

        .text
        .global _start
_start:
        stc     sr, r8
        mov     r15, r9
        mov.l   .Lresults, r1
        mov.l   @r1, r0
        add     #1, r0
        mov.l   r0, @r1
        mov     r0, r2
        shll2   r2
        shll    r2
        add     r1, r2                  ! r2 = the slot of this boot
        mov.l   r8, @r2
        mov.l   r9, @(4,r2)
        mov.l   .Lsfres, r3
        mov.w   .Lkey, r4
        mov.l   .Lnothing, r5
        mov     #3, r6
        cmp/gt  r6, r0
        bt      .Lend
        mov     #0, r15                 ! spoiled
        cmp/eq  #1, r0
        bt      .Lreturn
        cmp/eq  #2, r0
        bt      .Lastray
        mov.l   r4, @r3                 ! boot 3: the write, then a spin
.Lspin:
        bra     .Lspin
        nop
.Lastray:
        mov.l   r4, @r3                 ! boot 2: the write, then no instruction
        jmp     @r5
        nop
.Lreturn:
        mov.l   r4, @r3                 ! boot 1: the write, then the boot ROM
.Lend:
        rts
        nop

        .align 2
.Lresults:      .long 0x8C0E0000
.Lsfres:        .long 0xA05F6890
.Lnothing:      .long 0x8C0F0000        ! zeros: no instruction form
.Lkey:          .word 0x7611
