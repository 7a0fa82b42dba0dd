! The program the start-up tests boot: from a raw binary, from a raw binary
! behind a 0xDEADDEAD header, as an ISO image's 1ST_READ.BIN, and after
! IP.BIN (boot_ip_bin.S). It leaves a signature that shows it ran and where
! it was loaded, then sleeps.
!
! Results (longs at 0x8C0F0000):
!   0  0x5160B007 from its own literal pool
!   1  the word at its link address 0x8C010000, read by absolute address
!      (its own first instructions only when it was loaded there)
!   2  1 + 2 + ... + 1000 from a loop                     (500500)
!   3  not written: IP.BIN's mark
!   4  done marker, written last                          (0x600DF00D)

        .text
        .global _start
_start:
        mov.l   .Lresults, r1
        mov.l   .Lsignature, r0
        mov.l   r0, @r1
        mov.l   .Lself, r2
        mov.l   @r2, r0
        mov.l   r0, @(4,r1)
        mov     #0, r3
        mov.w   .Lcount, r4
.Lsum:
        add     r4, r3
        dt      r4
        bf      .Lsum
        mov.l   r3, @(8,r1)
        mov.l   .Ldone, r0
        mov.l   r0, @(16,r1)
.Lend:
        sleep
        bra     .Lend
        nop

        .align 2
.Lresults:      .long 0x8C0F0000
.Lsignature:    .long 0x5160B007
.Lself:         .long _start
.Ldone:         .long 0x600DF00D
.Lcount:        .word 1000
