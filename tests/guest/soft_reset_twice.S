! A guest that asks for a soft reset (0x7611 to SB_SFRES) on its first boot
! and returns to the boot ROM on its second. It counts its boots in RAM above
! its image, which a boot does not clear, and notes the state each boot
! found. Before the reset it spoils a word of its own image and a boot-ROM
! call vector, which a boot lays afresh.
!
! Results (longs at 0x8C0E0000):
!   0          boots so far
!   8n to 8n+4 boot n (1, 2): SR, R15, PR, its mark word (0x5EED0001 as
!              built), the vector at 0x8C0000B8

        .text
        .global _start
_start:
        stc     sr, r8
        mov     r15, r9
        sts     pr, r10
        mov.l   .Lresults, r1
        mov.l   @r1, r0
        add     #1, r0
        mov.l   r0, @r1
        mov     r0, r2
        shll2   r2
        shll2   r2
        shll    r2
        add     r1, r2                  ! r2 = the slot of this boot
        mov.l   r8, @r2
        mov.l   r9, @(4,r2)
        mov.l   r10, @(8,r2)
        mova    .Lmark, r0
        mov     r0, r5                  ! r5 = where the mark is
        mov.l   @r5, r3
        mov.l   r3, @(12,r2)
        mov.l   .Lvector, r4
        mov.l   @r4, r3
        mov.l   r3, @(16,r2)
        mov.l   @r1, r0
        cmp/eq  #1, r0
        bf      .Lsecond
        mov     #0, r3
        mov.l   r3, @r5                 ! the mark spoiled
        mov.l   r3, @r4                 ! the vector spoiled
        mov.l   .Lsfres, r1
        mov.w   .Lkey, r0
        mov.l   r0, @r1
.Lwait:
        bra     .Lwait
        nop
.Lsecond:
        rts
        nop

        .align 2
.Lresults:      .long 0x8C0E0000
.Lvector:       .long 0x8C0000B8
.Lsfres:        .long 0xA05F6890
.Lmark:         .long 0x5EED0001
.Lkey:          .word 0x7611
