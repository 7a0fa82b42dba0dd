! The guest work of sh4bench on our engines: one kernel of
! sh4bench_kernels.inc, chosen by the word at 0x8C017FF0 with the round
! count at 0x8C017FF4. At the end the results go to 0x8C018000 (r7) and
! 0x8C018004 (fr0), 0x600DF00D to 0x8C017FFC, and the CPU sleeps.

        .equ    bench_source, 0x8C100000
        .equ    bench_dest, 0x8C200000
        .equ    bench_fdata, 0x8C300000
        .equ    bench_vdata, 0x8C310000
        .equ    bench_vout, 0x8C320000
        .equ    bench_matrix, 0x8C330000

        .text
        .global _start
_start:
        mov.l   .Lsr, r0
        ldc     r0, sr                  ! privileged, bank 0, interrupts masked
        mov.l   .Lfpscr, r0
        lds     r0, fpscr               ! single precision, round to nearest
        mov.l   .Lparams, r8
        mov.l   @r8, r0                 ! kernel
        mov.l   @(4,r8), r14            ! rounds
        shll2   r0
        mov.l   .Lkernels, r1
        mov.l   @(r0,r1), r1
        jsr     @r1
        nop
        mov.l   .Lresults, r8
        mov.l   r7, @r8
        add     #4, r8
        fmov.s  fr0, @r8
        mov.l   .Ldone, r0
        mov.l   .Lphase, r1
        mov.l   r0, @r1
.Lend:
        sleep
        bra     .Lend
        nop

        .balign 4
.Lsr:           .long 0x400000F0
.Lfpscr:        .long 0x00040000
.Lparams:       .long 0x8C017FF0
.Lkernels:      .long bench_kernels
.Lresults:      .long 0x8C018000
.Lphase:        .long 0x8C017FFC
.Ldone:         .long 0x600DF00D

        .include "sh4bench_kernels.inc"
