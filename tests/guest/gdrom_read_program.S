! Reads a file from its own disc through the boot ROM's GD-ROM system
! calls, as a program booted straight from a disc image does: boot it as
! 1ST_READ.BIN (at 0x8C010000) from an ISO9660 image whose root directory
! holds DATA.BIN.
!
! It takes the data track's FAD from GETTOC2, reads the primary volume
! descriptor (FAD + 16) and the root directory with PIOREAD, finds
! "DATA.BIN;1" there, and reads the file's sectors to 0x8C100000. Every
! request is checked with CheckCommand. Last, a read far past the end of
! the disc shows what a failed read answers.
!
! Results (longs at 0x8C018000):
!   0      first word of the host-order table of contents   (0x40000096)
!   1      CheckCommand of GETTOC2                          (2)
!   2      CheckCommand of the volume descriptor read       (2)
!   3      CheckCommand of the root directory read          (2)
!   4      size of DATA.BIN, 0 when it was not found
!   5      CheckCommand of the file read                    (2)
!   6      CheckCommand of the read past the disc's end     (-1)
!   7      R0 of BIOS_MISC_INIT                             (0)
!   8      R0 of SendCommand with an unknown command        (-1)
!   9      done marker                                       (0x600DF00D)
! The file's bytes are at 0x8C100000.

        .text
        .global _start
_start:
        mov.l   .Lstack, r15
        mov.l   .Lresults, r8
        mov.l   .Lfad_offset, r14

        mov     #-1, r6                 ! BIOS_MISC_INIT
        mov     #1, r7
        bsr     gd_syscall
        nop
        mov.l   r0, @(28,r8)

        mov     #0, r6                  ! init
        mov     #3, r7
        bsr     gd_syscall
        nop

        mov     #99, r4                 ! an unknown command
        mov     #0, r5
        mov     #0, r6
        mov     #0, r7
        bsr     gd_syscall
        nop
        mov.l   r0, @(32,r8)

        ! GETTOC2 {area 0, destination}
        mov.l   .Lparams, r5
        mov     #0, r0
        mov.l   r0, @r5
        mov.l   .Ltoc, r0
        mov.l   r0, @(4,r5)
        mov     #19, r4
        bsr     gd_request
        nop
        mov.l   r0, @(4,r8)
        mov.l   .Ltoc, r1
        mov.l   @r1, r9
        mov.l   r9, @r8
        mov.l   .Lfad_mask, r0
        and     r0, r9                  ! r9 = FAD of the data track

        ! the primary volume descriptor, logical block 16
        mov     r9, r4
        add     #16, r4
        mov     #1, r5
        mov.l   .Lsector, r6
        bsr     pio_read
        nop
        mov.l   r0, @(8,r8)

        ! its root directory record at 156: extent at +2, size at +10
        mov.l   .Lsector, r1
        mov.w   .Lroot_extent, r0
        bsr     load32
        add     r1, r0
        mov     r0, r4
        add     r14, r4                 ! FAD = logical block + 150
        mov     #1, r5
        mov.l   .Lsector, r6
        bsr     pio_read
        nop
        mov.l   r0, @(12,r8)

        ! scan the directory sector for "DATA.BIN;1"
        mov.l   .Lsector, r10           ! r10 = record
        mov.l   .Lsector_end, r11
        mov     #0, r12                 ! size found
.Lscan:
        cmp/hs  r11, r10
        bt      .Lscanned
        mov.b   @r10, r0
        extu.b  r0, r13                 ! record length
        tst     r13, r13
        bt      .Lscanned
        mov     #32, r0
        mov.b   @(r0,r10), r0
        cmp/eq  #10, r0
        bf      .Lnext
        mov     r10, r4
        add     #33, r4
        mova    .Lname, r0
        mov     r0, r5
        mov     #10, r6
        bsr     compare
        nop
        tst     r0, r0
        bf      .Lfound
.Lnext:
        bra     .Lscan
        add     r13, r10
.Lfound:
        mov     r10, r0
        bsr     load32
        add     #10, r0
        mov     r0, r12                 ! size
        mov     r10, r0
        bsr     load32
        add     #2, r0
        mov     r0, r4                  ! extent
        add     r14, r4
        mov.l   .Lsector_mask, r0
        mov     r12, r5
        add     r0, r5
        shlr8   r5
        shlr2   r5
        shlr    r5                      ! sectors = (size + 2047) / 2048
        mov.l   .Lfile_dest, r6
        bsr     pio_read
        nop
        mov.l   r0, @(20,r8)
.Lscanned:
        mov.l   r12, @(16,r8)

        ! a read far past the end of the disc
        mov.l   .Lfar_fad, r4
        mov     #1, r5
        mov.l   .Lsector, r6
        bsr     pio_read
        nop
        mov.l   r0, @(24,r8)

        mov.l   .Ldone, r0
        mov.l   r0, @(36,r8)
.Lend:
        bra     .Lend
        nop

! r4 = FAD, r5 = sectors, r6 = destination: PIOREAD, then its CheckCommand
! status in r0.
pio_read:
        sts.l   pr, @-r15
        mov.l   .Lparams, r1
        mov.l   r4, @r1
        mov.l   r5, @(4,r1)
        mov.l   r6, @(8,r1)
        mov     r1, r5
        bsr     gd_request
        mov     #16, r4
        lds.l   @r15+, pr
        rts
        nop

! r4 = command, r5 = parameter block: SendCommand, then CheckCommand of
! its id; the status in r0.
gd_request:
        sts.l   pr, @-r15
        mov     #0, r6
        bsr     gd_syscall
        mov     #0, r7
        mov     r0, r4
        mov     #0, r6
        bsr     gd_syscall
        mov     #1, r7
        lds.l   @r15+, pr
        rts
        nop

! The GD-ROM vector with r4-r7 as they are; the answer in r0.
gd_syscall:
        sts.l   pr, @-r15
        mov.l   .Lgdrom_vector, r0
        mov.l   @r0, r0                 ! the vector holds its own address
        jsr     @r0
        nop
        lds.l   @r15+, pr
        rts
        nop

! r0 = address of a little-endian long on a 2-byte boundary; the long in r0.
load32:
        mov     r0, r1
        mov.w   @r1+, r2
        mov.w   @r1, r0
        extu.w  r2, r2
        shll16  r0
        rts
        or      r2, r0

! r4, r5 = texts, r6 = length: r0 = 1 when they are equal, else 0.
compare:
        mov.b   @r4+, r1
        mov.b   @r5+, r2
        cmp/eq  r1, r2
        bf      .Lunequal
        dt      r6
        bf      compare
        rts
        mov     #1, r0
.Lunequal:
        rts
        mov     #0, r0

        .align 2
.Lstack:        .long 0x8C00F000
.Lresults:      .long 0x8C018000
.Lparams:       .long 0x8C018100
.Ltoc:          .long 0x8C018200
.Lsector:       .long 0x8C019000
.Lsector_end:   .long 0x8C019800
.Lfile_dest:    .long 0x8C100000
.Lfad_mask:     .long 0x00FFFFFF
.Lfad_offset:   .long 150
.Lsector_mask:  .long 2047
.Lfar_fad:      .long 0x00100000
.Lgdrom_vector: .long 0x8C0000BC
.Ldone:         .long 0x600DF00D
.Lname:         .ascii "DATA.BIN;1"
        .align 1
.Lroot_extent:  .word 156 + 2
