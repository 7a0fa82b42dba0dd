! A guest that saves without pause: it writes memory-card blocks for ever,
! one Maple transfer each, and after every write stores its count in the
! flash too.
!
! Write n (n = 0, 1, 2, ...) goes to block n AND 255; its word k is n + k.
! Longs at 0x8C018000: 0 writes started (stored before the transfer
! starts), 4 writes finished (stored after its end bit was acknowledged).
! The flash's long at 0x1FF00 holds the count of finished writes, stored
! between the two.

        .text
        .global _start
_start:
        mov     #0, r9                  ! writes finished
        mov.l   .Lresults, r8
        mov.l   .Lflash_count, r10
.Lnext:
        mov.l   .Lblock_data, r1
        mov     r9, r2
        mov     #64, r4
        shll    r4                      ! 128 words
.Lfill:
        mov.l   r2, @r1
        add     #4, r1
        dt      r4
        bf/s    .Lfill
        add     #1, r2

        mov     r9, r0                  ! location: the block number in its top byte
        extu.b  r0, r0
        shll16  r0
        shll8   r0
        mov.l   .Llocation, r1
        mov.l   r0, @r1

        mov     r9, r0
        add     #1, r0
        mov.l   r0, @r8                 ! started

        mov.l   .Lmdstar, r1
        mov.l   .Llist, r4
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

        add     #1, r9
        mov.l   r9, @r10                ! the flash's count
        bra     .Lnext
        mov.l   r9, @(4,r8)             ! finished

        .align 2
.Lresults:      .long 0x8C018000
.Lflash_count:  .long 0xA021FF00
.Lblock_data:   .long block_data
.Llocation:     .long location
.Llist:         .long list
.Lmdstar:       .long 0xA05F6C04
.Listnrm:       .long 0xA05F6900
.Lmaple_bit:    .long 0x00001000

! One frame: port 0's card, block write of 128 words; replies at 0x8C020000.
        .align 5
list:
        .long 0x80000082, 0x8C020000, 0x8200010C, 0x02000000
location:
        .long 0
block_data:
        .skip   512
