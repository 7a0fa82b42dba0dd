! The guest work of sh4bench: a fixed number of rounds, each an integer loop
! (a linear congruential generator folded into a checksum), a 4 KB memory
! copy and a floating-point kernel (a sum of squares over 256 floats). At the
! end the results go to 0x8C018000, 0x600DF00D to 0x8C017FFC, and the CPU
! sleeps.

        .text
        .global _start
_start:
        mov.l   .Lsr, r0
        ldc     r0, sr                  ! privileged, bank 0, interrupts masked
        mov.l   .Lfpscr, r0
        lds     r0, fpscr               ! single precision, round to nearest
        mov.l   .Lrounds, r14
        mov.l   .Lseed, r1
        mov.l   .Lmultiplier, r2
        mov.l   .Lincrement, r3
        mov     #0, r7                  ! checksum

        ! floats 1.0, 1.5, 2.0 ... at fdata
        mov.l   .Lfdata, r5
        mov.l   .Lfcount, r4
        fldi1   fr2
        fldi1   fr3
        fldi1   fr4
        fadd    fr4, fr4
        fdiv    fr4, fr3                ! 0.5
.Lfill:
        fmov.s  fr2, @r5
        add     #4, r5
        dt      r4
        bf/s    .Lfill
        fadd    fr3, fr2

.Lround:
        ! --- integer loop ---
        mov.l   .Listeps, r4
.Linteger:
        mul.l   r2, r1
        sts     macl, r1
        add     r3, r1
        mov     r1, r0
        shlr8   r0
        xor     r0, r7
        dt      r4
        bf      .Linteger

        ! --- memory copy ---
        mov.l   .Lsource, r5
        mov.l   .Ldest, r6
        mov.l   .Lwords, r4
.Lcopy:
        mov.l   @r5+, r0
        add     r7, r0
        mov.l   r0, @r6
        dt      r4
        bf/s    .Lcopy
        add     #4, r6

        ! --- floating-point kernel ---
        mov.l   .Lfdata, r5
        mov.l   .Lfcount, r4
        fldi0   fr0
.Lfloat:
        fmov.s  @r5+, fr1
        fmul    fr1, fr1
        dt      r4
        bf/s    .Lfloat
        fadd    fr1, fr0

        dt      r14
        bf      .Lround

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

        .align 2
.Lsr:           .long 0x400000F0
.Lfpscr:        .long 0x00040000
.Lrounds:       .long 4000
.Lseed:         .long 12345
.Lmultiplier:   .long 1103515245
.Lincrement:    .long 12345
.Listeps:       .long 4096
.Lsource:       .long 0x8C100000
.Ldest:         .long 0x8C200000
.Lwords:        .long 1024
.Lfdata:        .long 0x8C300000
.Lfcount:       .long 256
.Lresults:      .long 0x8C018000
.Lphase:        .long 0x8C017FFC
.Ldone:         .long 0x600DF00D
