! A guest whose first boot leaves work behind its soft reset (0x7611 to
! SB_SFRES): a channel-2 transfer of 8 MB to texture memory started before
! the write, and right after it, in the same straight run of code, the same
! transfer again, 2 MB over G2 to sound RAM and 16 Maple block reads of the
! card; and timer 0 counting, its underflow interrupt enabled at level 15.
! None of it may reach the second boot: no start bit still set, no end
! interrupt, and the SH-4's DMA controller, timer unit and interrupt
! priorities as a reset leaves them. The second boot notes what it finds,
! watches five V-blanks (longer than any of the transfers takes) and returns
! to the boot ROM, which ends the run.
!
! Results (longs at 0x8C0E0000, above the image, which a boot does not clear):
!   0   boots so far
!   4   boot 2 at entry: SB_ADST      8   SB_MDST       12  SB_C2DST
!   16  CHCR2                         20  DMATCR2       24  DMAOR
!   28  ISTNRM's G2, Maple and channel-2 end bits
!   32  those end bits seen while it watches
!   36  start bits seen set while it watches: 1 SB_ADST, 2 SB_MDST, 4 SB_C2DST
!   40  TSTR      44  TCR0      48  IPRA      52  TCNT0

        .text
        .global _start
_start:
        mov.l   .Lresults, r8
        mov.l   @r8, r0
        add     #1, r0
        mov.l   r0, @r8
        cmp/eq  #1, r0
        bt      .Lfirst
        bra     .Lsecond
        nop

! --- boot 1 -------------------------------------------------------------------
.Lfirst:
        ! The Maple list: 16 block reads of the card's block 0, replies above.
        mov.l   .Lsource, r1
        mov     #16, r2
.Lframe:
        mov     #2, r0                  ! port 0, two data words
        mov     #1, r3
        cmp/eq  r3, r2
        bf      .Lnotlast
        mov.l   .Lend_flag, r3
        or      r3, r0
.Lnotlast:
        mov.l   r0, @r1
        mov.l   .Lreply, r0
        mov.l   r0, @(4,r1)
        mov.l   .Lblock_read, r0
        mov.l   r0, @(8,r1)
        mov.l   .Lstorage, r0
        mov.l   r0, @(12,r1)
        mov     #0, r0
        mov.l   r0, @(16,r1)
        dt      r2
        bf/s    .Lframe
        add     #20, r1

        ! Timer 0 counting down from 0x1000, its underflow interrupt on.
        mov.l   .Ltmu, r1
        mov.l   .Lperiod, r0
        mov.l   r0, @(8,r1)             ! TCOR0
        mov.l   r0, @(12,r1)            ! TCNT0
        mov     #0x20, r0
        mov.w   r0, @(16,r1)            ! TCR0: UNIE
        mov     #1, r0
        mov.b   r0, @(4,r1)             ! TSTR: channel 0
        mov.l   .Lipra, r1
        mov.w   .Lipra_value, r0
        mov.w   r0, @r1                 ! IPRA: timer 0 at level 15

        ! Channel 2 set up and started.
        mov.l   .Lsar2, r1
        mov.l   .Lsource, r0
        mov.l   r0, @r1                 ! SAR2
        mov.l   .Lunits, r0
        mov.l   r0, @(8,r1)             ! DMATCR2
        mov.l   .Lchcr, r0
        mov.l   r0, @(12,r1)            ! CHCR2
        mov.l   .Ldmaor_value, r0
        mov.l   .Ldmaor, r2
        mov.l   r0, @r2
        mov.l   .Lc2dstat, r4
        mov.l   .Ltexture, r0
        mov.l   r0, @r4                 ! SB_C2DSTAT
        mov.l   .Llength, r0
        mov.l   r0, @(4,r4)             ! SB_C2DLEN
        mov     #1, r7
        mov.l   r7, @(8,r4)             ! SB_C2DST

        ! The reset, and what follows it at once.
        mov.l   .Lsfres, r1
        mov.w   .Lkey, r0
        mov.l   .Ladstag, r5
        mov.l   .Lsound, r2
        mov.l   .Lsource, r3
        mov.l   .Lg2length, r6
        mov.l   .Lmdstar, r9
        mov.l   r0, @r1                 ! SB_SFRES
        mov.l   r2, @r5                 ! SB_ADSTAG
        mov.l   r3, @(4,r5)             ! SB_ADSTAR
        mov.l   r6, @(8,r5)             ! SB_ADLEN
        mov.l   r7, @(20,r5)            ! SB_ADEN
        mov.l   r7, @(24,r5)            ! SB_ADST
        mov.l   r3, @r9                 ! SB_MDSTAR
        mov.l   r7, @(20,r9)            ! SB_MDST
        mov.l   .Llength, r0
        mov.l   r0, @(4,r4)             ! SB_C2DLEN
        mov.l   r7, @(8,r4)             ! SB_C2DST
.Lspin:
        bra     .Lspin
        nop

! --- boot 2 -------------------------------------------------------------------
.Lsecond:
        mov.l   .Ladstag, r5
        mov.l   .Lmdstar, r9
        mov.l   .Lc2dstat, r4
        mov.l   .Lsar2, r1
        mov.l   .Listnrm, r10
        mov.l   .Lend_bits, r11
        mov.l   @(24,r5), r0
        mov.l   r0, @(4,r8)             ! SB_ADST
        mov.l   @(20,r9), r0
        mov.l   r0, @(8,r8)             ! SB_MDST
        mov.l   @(8,r4), r0
        mov.l   r0, @(12,r8)            ! SB_C2DST
        mov.l   @(12,r1), r0
        mov.l   r0, @(16,r8)            ! CHCR2
        mov.l   @(8,r1), r0
        mov.l   r0, @(20,r8)            ! DMATCR2
        mov.l   .Ldmaor, r2
        mov.l   @r2, r0
        mov.l   r0, @(24,r8)            ! DMAOR
        mov.l   @r10, r0
        and     r11, r0
        mov.l   r0, @(28,r8)            ! end bits at entry
        mov.l   .Ltmu, r1
        mov.b   @(4,r1), r0
        mov.l   r0, @(40,r8)            ! TSTR
        mov.w   @(16,r1), r0
        mov.l   r0, @(44,r8)            ! TCR0
        mov.l   @(12,r1), r0
        mov.l   r0, @(52,r8)            ! TCNT0
        mov.l   .Lipra, r1
        mov.w   @r1, r0
        mov.l   r0, @(48,r8)            ! IPRA

        mov     #0, r12                 ! end bits seen
        mov     #0, r13                 ! start bits seen
        mov     #5, r14                 ! V-blanks to watch
        mov     #8, r3                  ! ISTNRM bit 3: V-blank in
        mov.l   r3, @r10
.Lwatch:
        mov.l   @r10, r0
        and     r11, r0
        or      r0, r12
        mov.l   @(24,r5), r0
        and     #1, r0
        or      r0, r13
        mov.l   @(20,r9), r0
        and     #1, r0
        add     r0, r0
        or      r0, r13
        mov.l   @(8,r4), r0
        and     #1, r0
        shll2   r0
        or      r0, r13
        mov.l   @r10, r0
        tst     r3, r0
        bt      .Lwatch
        mov.l   r3, @r10                ! one V-blank more
        dt      r14
        bf      .Lwatch
        mov.l   r12, @(32,r8)
        mov.l   r13, @(36,r8)
        rts
        nop

        .align 2
.Lresults:      .long 0x8C0E0000
.Lsource:       .long 0x8C100000        ! the Maple list, and the data the transfers move
.Lreply:        .long 0x8C0E8000
.Lend_flag:     .long 0x80000000
.Lblock_read:   .long 0x0200010B        ! block read, to the card, from the host
.Lstorage:      .long 0x02000000        ! the storage function
.Lsar2:         .long 0xFFA00020        ! SAR2; DMATCR2 at +8, CHCR2 at +12
.Lunits:        .long 0x00040000        ! 8 MB in 32-byte units
.Lchcr:         .long 0x00001241        ! incrementing source, 32-byte units, enabled
.Ldmaor:        .long 0xFFA00040
.Ldmaor_value:  .long 0x00008201
.Lc2dstat:      .long 0xA05F6800        ! SB_C2DSTAT; SB_C2DLEN at +4, SB_C2DST at +8
.Ltexture:      .long 0x11000000        ! the direct texture path
.Llength:       .long 0x00800000
.Lsfres:        .long 0xA05F6890
.Ladstag:       .long 0xA05F7800        ! G2 channel 0; SB_ADEN at +20, SB_ADST at +24
.Lsound:        .long 0x00800000
.Lg2length:     .long 0x00200000
.Lmdstar:       .long 0xA05F6C04        ! SB_MDSTAR; SB_MDST at +20
.Listnrm:       .long 0xA05F6900
.Lend_bits:     .long 0x00089000        ! bits 12 Maple, 15 G2, 19 channel 2
.Ltmu:          .long 0xFFD80000        ! TOCR; TSTR at +4, TCOR0 +8, TCNT0 +12, TCR0 +16
.Lperiod:       .long 0x00001000
.Lipra:         .long 0xFFD00004
.Lkey:          .word 0x7611
.Lipra_value:   .word 0xF000
