! The same kernels as a Linux user-mode program for qemu-sh4:
!
!   qemu-sh4 sh4bench_qemu.elf K [zero]
!
! runs kernel K (one digit) for its rounds, or for none when a second
! argument is given (the start-up cost), and exits with status 0. The
! vertex transform (kernel 3) is assembled but not run: qemu 7.2 has no
! FSRRA and traps FTRV and FIPR in single precision.

        .equ    ROUNDS, 4000
        .equ    NR_EXIT, 1

        .text
        .global _start
_start:
        mov.l   @r15, r4                ! argc
        mov.l   @(8,r15), r1            ! argv[1]
        mov.b   @r1, r0
        add     #-48, r0                ! '0'
        mov.l   .Lrounds, r14
        mov     #2, r1
        cmp/gt  r1, r4
        bf      1f
        mov     #0, r14
1:      mov.l   .Lfpscr, r1
        lds     r1, fpscr               ! single precision, round to nearest
        shll2   r0
        mov.l   .Lkernels, r1
        mov.l   @(r0,r1), r1
        jsr     @r1
        nop
        mov     #0, r4
        mov     #NR_EXIT, r3
        trapa   #0x11
        .balign 4
.Lrounds:       .long ROUNDS
.Lfpscr:        .long 0x00040000
.Lkernels:      .long bench_kernels

        .include "sh4bench_kernels.inc"

        .bss
        .balign 4
bench_source:   .space 16384
bench_dest:     .space 16384
bench_fdata:    .space 1024
        .balign 16
bench_vdata:    .space 4096
bench_vout:     .space 4096
bench_matrix:   .space 64
