! A guest's tile-accelerator frame: an opaque list through the store queues
! (QACR0 and QACR1 naming the tile accelerator, PREF to send), a
! translucent list by channel-2 DMA, then STARTRENDER. TA_ALLOC_CTRL
! enables exactly those two lists.
!
! Results (longs at 0x8C018000):
!   0, 1   TA_NEXT_OPB, TA_ITP_CURRENT after TA_LIST_INIT   (0x00100000, 0x00200000)
!   2      ISTNRM after the opaque list                     (bit 7)
!   3, 4   TA_NEXT_OPB, TA_ITP_CURRENT then                 (- 8 x 1, + 32 x 3)
!   5      ISTNRM after the DMA                             (bits 9 and 19)
!   6, 7   TA_NEXT_OPB, TA_ITP_CURRENT then                 (- 8 x 2, + 32 x 7)
!   8      ISTNRM before STARTRENDER                        (0: bit 2 clear)
!   9      ISTNRM after STARTRENDER                         (bit 2)
!   10     done marker                                      (0x600DF00D)

        .text
        .global _start
_start:
        mov.l   .Lresults, r8
        mov.l   .Lpvr, r9               ! 0xA05F8000
        mov.l   .Listnrm, r10
        mov     #-1, r0
        mov.l   r0, @r10                ! clear every pending status bit

        mov.l   .Lol_base, r0
        mov.l   .Lol_base_value, r1
        mov.l   r1, @r0
        mov.l   .Lisp_base, r0
        mov.l   .Lisp_base_value, r1
        mov.l   r1, @r0
        mov.l   .Lalloc_ctrl, r0
        mov.l   .Lalloc_value, r1
        mov.l   r1, @r0
        mov.l   .Llist_init, r0
        mov.l   .Linit_bit, r1
        mov.l   r1, @r0
        bsr     read_ta_pointers
        mov     #0, r4

        ! --- opaque list through the store queues -----------------------
        mov.l   .Lqacr0, r0
        mov     #0x10, r1               ! area 4: 0x10000000, the TA FIFO
        mov.l   r1, @r0
        mov.l   r1, @(4,r0)             ! QACR1
        mov.l   .Lopaque_list, r4
        mov     #5, r5                  ! header, three vertices, end of list
        mov.l   .Lstore_queue, r6
.Lsend_block:
        mov     r6, r7
        mov     #8, r3
.Lcopy_long:
        mov.l   @r4+, r0
        mov.l   r0, @r7
        dt      r3
        bf/s    .Lcopy_long
        add     #4, r7
        pref    @r6
        mov     #0x20, r0
        dt      r5
        bf/s    .Lsend_block
        xor     r0, r6                  ! alternate the two queues

        mov.l   @r10, r0
        mov.l   r0, @(8,r8)
        mov     #0x7F, r1
        add     #1, r1                  ! 0x80: bit 7
        mov.l   r1, @r10                ! acknowledge it
        bsr     read_ta_pointers
        mov     #12, r4

        ! --- translucent list by channel-2 DMA --------------------------
        mov.l   .Ldmac, r0              ! 0xFFA00000
        mov.l   .Ltrans_list, r1
        mov.l   r1, @(0x20,r0)          ! SAR2
        mov     #6, r1                  ! six 32-byte units
        mov.l   r1, @(0x28,r0)          ! DMATCR2
        mov.l   .Lchcr2, r1
        mov.l   r1, @(0x2C,r0)          ! CHCR2: source increments, 32-byte units, on
        mov.l   .Ldmaor, r1
        mov.l   .Ldmaor_reg, r2
        mov.l   r1, @r2
        mov.l   .Lc2dstat, r0
        mov.l   .Lta_input, r1
        mov.l   r1, @r0                 ! SB_C2DSTAT: the TA input
        mov     #6, r1
        shll2   r1
        shll2   r1
        shll    r1                      ! 192 bytes
        mov.l   r1, @(4,r0)             ! SB_C2DLEN
        mov     #1, r1
        mov.l   r1, @(8,r0)             ! SB_C2DST
.Lwait_dma:
        mov.l   @r10, r0
        mov.l   .Ldma_bit, r1
        tst     r1, r0
        bt      .Lwait_dma
        mov.l   r0, @(20,r8)
        bsr     read_ta_pointers
        mov     #24, r4

        ! --- the render --------------------------------------------------
        mov.l   @r10, r0
        and     #4, r0
        mov.l   r0, @(32,r8)
        mov     #1, r0
        mov.l   r0, @(0x14,r9)          ! STARTRENDER
        mov.l   @r10, r0
        mov.l   r0, @(36,r8)
        mov.l   .Ldone, r0
        mov.l   r0, @(40,r8)
.Lend:
        bra     .Lend
        nop

! r4 = result offset: stores TA_NEXT_OPB and TA_ITP_CURRENT there.
read_ta_pointers:
        mov.l   .Lnext_opb, r0
        mov.l   @r0, r1
        mov.l   @(4,r0), r2             ! TA_ITP_CURRENT
        mov     r8, r3
        add     r4, r3
        mov.l   r1, @r3
        rts
        mov.l   r2, @(4,r3)

        .align 2
.Lresults:      .long 0x8C018000
.Lpvr:          .long 0xA05F8000
.Listnrm:       .long 0xA05F6900
.Lol_base:      .long 0xA05F8124
.Lol_base_value: .long 0x00100000
.Lisp_base:     .long 0xA05F8128
.Lisp_base_value: .long 0x00200000
.Lalloc_ctrl:   .long 0xA05F8140
.Lalloc_value:  .long 0x00000101      ! opaque and translucent lists
.Llist_init:    .long 0xA05F8144
.Linit_bit:     .long 0x80000000
.Lnext_opb:     .long 0xA05F8134
.Lqacr0:        .long 0xFF000038
.Lstore_queue:  .long 0xE0000000
.Lopaque_list:  .long opaque_list
.Ldmac:         .long 0xFFA00000
.Ltrans_list:   .long trans_list
.Lchcr2:        .long 0x00001241
.Ldmaor:        .long 0x00008201
.Ldmaor_reg:    .long 0xFFA00040
.Lc2dstat:      .long 0xA05F6800
.Lta_input:     .long 0x10000000
.Ldma_bit:      .long 0x00080000      ! bit 19: channel-2 DMA end
.Ldone:         .long 0x600DF00D

! --- the lists: 32-byte parameters ---------------------------------------
        .align 5
opaque_list:
        .long 0x80000000, 0x00000000, 0x20800440, 0x00000000, 0, 0, 0, 0   ! header: opaque, packed
        .long 0xE0000000, 0x41200000, 0x41200000, 0x3F000000, 0, 0, 0xFFFF0000, 0  ! (10, 10, 0.5)
        .long 0xE0000000, 0x42C80000, 0x41200000, 0x3F000000, 0, 0, 0xFF00FF00, 0  ! (100, 10, 0.5)
        .long 0xF0000000, 0x41200000, 0x42C80000, 0x3F000000, 0, 0, 0xFF0000FF, 0  ! (10, 100), strip end
        .long 0x00000000, 0, 0, 0, 0, 0, 0, 0                                     ! end of list

        .align 5
trans_list:
        .long 0x82000000, 0x00000000, 0x94800440, 0x00000000, 0, 0, 0, 0   ! header: translucent, packed
        .long 0xE0000000, 0x41200000, 0x41200000, 0x3F400000, 0, 0, 0x80FFFFFF, 0
        .long 0xE0000000, 0x42C80000, 0x41200000, 0x3F400000, 0, 0, 0x80FFFFFF, 0
        .long 0xE0000000, 0x41200000, 0x42C80000, 0x3F400000, 0, 0, 0x80FFFFFF, 0
        .long 0xF0000000, 0x42C80000, 0x42C80000, 0x3F400000, 0, 0, 0x80FFFFFF, 0
        .long 0x00000000, 0, 0, 0, 0, 0, 0, 0
