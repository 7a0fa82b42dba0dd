! A guest's Maple sequence: it builds a block of card data, then starts two
! transfers through SB_MDSTAR and SB_MDST and waits for each on the Maple
! DMA end bit of ISTNRM (bit 12), which it acknowledges.
!
! Transfer 1: device information from port 0's controller, port 0's card
! and port 1's controller; the conditions of both controllers; a block
! write of 512 bytes to block 5 of the card.
! Transfer 2: a block read of block 5; the card's media information.
!
! Replies land at 0x8C020000 + 0x100 x frame (0x000 .. 0x500 for transfer 1,
! 0x600 and 0x900 for transfer 2). Block data: word k = 0x01020304 +
! k x 0x04040404.
!
! Results (longs at 0x8C018000):
!   0      ISTNRM bit 12 after the first acknowledgement    (0)
!   1      ISTNRM bit 12 after the second acknowledgement   (0)
!   2      done marker                                       (0x600DF00D)

        .text
        .global _start
_start:
        mov.l   .Lblock_data, r1
        mov.l   .Lseed, r2
        mov.l   .Lstep, r3
        mov     #64, r4
        shll    r4                      ! 128 words
.Lfill:
        mov.l   r2, @r1
        add     #4, r1
        dt      r4
        bf/s    .Lfill
        add     r3, r2

        mov.l   .Lresults, r8
        mov.l   .Llist1, r4
        bsr     maple_dma
        nop
        mov.l   r0, @r8
        mov.l   .Llist2, r4
        bsr     maple_dma
        nop
        mov.l   r0, @(4,r8)
        mov.l   .Ldone, r0
        mov.l   r0, @(8,r8)
.Lend:
        bra     .Lend
        nop

! r4 = list address. Starts the transfer, waits for its end bit and clears
! it; returns what is left of the bit in r0.
maple_dma:
        mov.l   .Lmdstar, r1
        mov.l   r4, @r1
        mov     #1, r0
        mov.l   r0, @(0x14,r1)          ! SB_MDST
        mov.l   .Listnrm, r2
        mov.l   .Lmaple_bit, r3
.Lwait:
        mov.l   @r2, r0
        tst     r3, r0
        bt      .Lwait
        mov.l   r3, @r2                 ! write 1 to clear
        mov.l   @r2, r0
        rts
        and     r3, r0

        .align 2
.Lblock_data:   .long block_data
.Lseed:         .long 0x01020304
.Lstep:         .long 0x04040404
.Lresults:      .long 0x8C018000
.Llist1:        .long list1
.Llist2:        .long list2
.Ldone:         .long 0x600DF00D
.Lmdstar:       .long 0xA05F6C04
.Listnrm:       .long 0xA05F6900
.Lmaple_bit:    .long 0x00001000

! --- frame lists: header, reply address, command word, data -------------
        .align 5
list1:
        .long 0x00000000, 0x8C020000, 0x00002001                 ! port 0 controller: device request
        .long 0x00000000, 0x8C020100, 0x00000101                 ! port 0 card: device request
        .long 0x00010000, 0x8C020200, 0x00406001                 ! port 1 controller: device request
        .long 0x00000001, 0x8C020300, 0x01002009, 0x01000000     ! port 0: get condition
        .long 0x00010001, 0x8C020400, 0x01406009, 0x01000000     ! port 1: get condition
        .long 0x80000082, 0x8C020500, 0x8200010C, 0x02000000, 0x05000000  ! block write, block 5
block_data:
        .skip   512

        .align 5
list2:
        .long 0x00000002, 0x8C020600, 0x0200010B, 0x02000000, 0x05000000  ! block read, block 5
        .long 0x80000002, 0x8C020900, 0x0200010A, 0x02000000, 0x00000000  ! media information
