! A small SH-4 program for the interpreter's slice loop: it loops calling a
! subroutine, computes in single and double precision, takes a TRAPA whose
! handler returns with RTE, and leaves its results in a table, then sleeps.
!
! Results (longs at 0x8C018000):
!   0  sum of the squares of 1..10, through a bsr / rts subroutine  (385)
!   1  385 / 2 in single precision, as bits                        (192.5f)
!   2  385 * 385 in double precision, truncated by ftrc            (148225)
!   3  high word of that double, stored as a pair (SZ = 1)
!   4  low word of that double
!   5  SPC seen by the trap handler
!   6  the address after the trapa, as the assembler computed it
!   7  TRA-like argument the handler saw in r0 of bank 1            (0xA5)
!   8  r6 after the return: bumped by the rte's delay slot         (1)
!   9  r7 after the return: bank 0 kept its value                  (0x77)
!  10  number of traps taken                                        (1)
!  11  done marker                                                  (0x600DF00D)

        .text
        .global _start
_start:
        mov.l   .Lsr_bank0, r0
        ldc     r0, sr                  ! privileged, bank 0, interrupts masked
        mov.l   .Lvectors, r0
        ldc     r0, vbr
        mov.l   .Lresults, r8           ! r8-r15 are not banked

        ! --- loop and subroutine ---
        mov     #10, r4
        mov     #0, r9
.Lloop:
        bsr     square_add
        mov     r4, r5                  ! delay slot: the argument
        dt      r4
        bf      .Lloop
        mov.l   r9, @r8

        ! --- single precision ---
        mov.l   .Lfpscr_single, r0
        lds     r0, fpscr
        lds     r9, fpul
        float   fpul, fr0               ! 385.0
        fldi1   fr1
        fadd    fr1, fr1                ! 2.0
        fdiv    fr1, fr0                ! 192.5
        mov     r8, r1
        add     #4, r1
        fmov.s  fr0, @r1

        ! --- double precision, pair store ---
        mov.l   .Lfpscr_double, r0
        lds     r0, fpscr
        float   fpul, dr2               ! 385.0
        fmul    dr2, dr2                ! 148225.0
        ftrc    dr2, fpul
        sts     fpul, r0
        mov.l   r0, @(8,r8)
        fschg                           ! SZ = 1: fmov moves pairs
        mov     r8, r1
        add     #12, r1
        fmov    dr2, @r1
        fschg

        ! --- trap and return ---
        mov     #0, r6
        mov     #0x77, r7
        trapa   #0x21
.Lafter_trap:
        mov.l   .Lafter_trap_address, r0
        mov.l   r0, @(24,r8)
        mov.l   r6, @(32,r8)
        mov.l   r7, @(36,r8)
        mov.l   .Ldone, r0
        mov.l   r0, @(44,r8)
        sleep
        bra     .
        nop

square_add:                             ! r9 += r5 * r5
        mul.l   r5, r5
        sts     macl, r0
        rts
        add     r0, r9                  ! delay slot

        .align 2
.Lsr_bank0:             .long 0x400000F0
.Lvectors:              .long vectors
.Lresults:              .long 0x8C018000
.Lfpscr_single:         .long 0x00040000    ! RM = 0, PR = 0
.Lfpscr_double:         .long 0x00080000    ! RM = 0, PR = 1
.Lafter_trap_address:   .long .Lafter_trap
.Ldone:                 .long 0x600DF00D

! --- vectors: TRAPA enters at VBR + 0x100, in register bank 1 ---
        .align 8
vectors:
        .skip   0x100
trap_handler:
        mov     #0xA5, r0               ! bank 1: main's r0 is untouched
        extu.b  r0, r0
        mov.l   r0, @(28,r8)
        mov     #0x11, r7               ! bank 1's r7, not main's
        stc     spc, r1
        mov.l   r1, @(20,r8)
        mov.l   @(40,r8), r2
        add     #1, r2
        mov.l   r2, @(40,r8)
        rte
        add     #1, r6                  ! delay slot, under the restored bank 0
