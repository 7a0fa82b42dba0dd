! The floating-point unit under qemu-sh4 and sh4run (see sh4_diff.inc):
! in-range operands in both rounding modes, both precisions, the SZ pair
! moves and both register banks.
!
! How qemu 7.2's user mode shapes these cases:
! - Its signal context holds the first register bank only (it neither saves
!   nor restores XF), so a case starts and ends with FPSCR.FR = 0, writes
!   any register of the second bank before reading it, and leaves in XF the
!   values the case gives as its initial xf (which is what qemu reports).
! - It takes the rounding mode from LDS only, not from the context: every
!   case loads FPSCR in its body (SET_FPSCR).
! - It runs FIPR and FTRV only with PR = 1 (the SH-4 runs them with PR = 0)
!   and then writes other registers than the result, and it has no FSCA
!   and no FSRRA: the interpreter's own tests cover these four.
!
! Where the interpreter keeps its own rule, the case says so with EXPECT:
! - FPSCR's flag and cause bits are data: no instruction sets them, where
!   qemu records inexact, overflow and the like (SET_FPSCR expects the
!   loaded value back). DN is data too: results below the normal range stay
!   denormal, where qemu flushes them to zero while DN is set (the tables
!   run with DN clear; one case sets it).
! - A register pair (SZ = 1) keeps FRn at the lower address; qemu moves it
!   as one little-endian 64-bit value, FRn+1 at the lower address. Pairs
!   are stored only after a load from memory, so memory agrees either way,
!   and the loaded registers are EXPECTed.
! - FDIV by zero in single precision leaves FRn unchanged (the hardware
!   gives an infinity).
! - FTRC keeps the low 32 bits of a 64-bit truncation, and gives 0 for a
!   NaN and from 2^63 up (the hardware saturates).
! Recompiled code keeps rules of its own there (EXPECT_RECOMPILED): FTRC
! gives 0x80000000 for a NaN or a value beyond 32 bits, FDIV by zero in
! single precision gives the infinity, and FMAC rounds its product first.
! - A NaN that an operation makes is the host's 0xFFC00000 (the SH-4's is
!   0x7FBFFFFF).

    .include "sh4_diff.inc"

    .equ    NEAREST, 0x00000000         ! RM = 0
    .equ    TRUNCATE, 0x00000001        ! RM = 1
    .equ    DN, 0x00040000
    .equ    PR, 0x00080000
    .equ    SZ, 0x00100000
    .equ    HOST_NAN, 0xFFC00000

! Each case gives its FPSCR as fpscr and r14, and its body starts with
! SET_FPSCR: the load from r14, and FPSCR must stay as loaded.
    .macro SET_FPSCR value
        lds     r14, fpscr
        EXPECT  F_FPSCR, \value
    .endm

! "op fr2,fr1" over single-precision operands: values that round
! differently by RM, the ends of the normal range, both zeros.
    .macro SINGLES op, modes=NEAREST TRUNCATE
    .irp a, 0x3F800000, 0x40400000, 0xC0200000, 0x3DCCCCCD, 0x4B800001, 0x33C00000, 0x7F7FFFFF, 0x00800000, 0x80000000
    .irp b, 0x3F800000, 0x40400000, 0xC0200000, 0x3DCCCCCD, 0x4B800001, 0x33C00000, 0x7F7FFFFF, 0x00800000
    .irp fpscr, \modes
    CASE \op, fpscr=\fpscr, r14=\fpscr, fr1=\a, fr2=\b
        SET_FPSCR \fpscr
        \op     fr2, fr1
    ENDCASE
    .endr
    .endr
    .endr
    .endm

! "op dr4,dr2" over double-precision operands (64-bit patterns).
    .macro DOUBLES op, modes=NEAREST TRUNCATE
    .irp a, 0x3FF0000000000000, 0x4008000000000000, 0xC004000000000000, 0x3FB999999999999A, 0x4340000000000001, 0x0010000000000001, 0x7FEFFFFFFFFFFFFF, 0x8000000000000000
    .irp b, 0x3FF0000000000000, 0x4008000000000000, 0xC004000000000000, 0x3FB999999999999A, 0x4340000000000001, 0x0010000000000001, 0x3FD5555555555555
    .irp fpscr, \modes
    CASE \op, fpscr=\fpscr|PR, r14=\fpscr|PR, fr2=(\a>>32)&0xFFFFFFFF, fr3=\a&0xFFFFFFFF, fr4=(\b>>32)&0xFFFFFFFF, fr5=\b&0xFFFFFFFF
        SET_FPSCR \fpscr|PR
        \op     dr4, dr2
    ENDCASE
    .endr
    .endr
    .endr
    .endm

! --- arithmetic and compares --------------------------------------------------
    SINGLES fadd
    SINGLES fsub
    SINGLES fmul
    SINGLES fdiv
    SINGLES fcmp/eq, NEAREST
    SINGLES fcmp/gt, NEAREST
    DOUBLES fadd
    DOUBLES fsub
    DOUBLES fmul
    DOUBLES fdiv
    DOUBLES fcmp/eq, NEAREST
    DOUBLES fcmp/gt, NEAREST

! Compares with zeros of both signs, infinities and a NaN.
    .irp a, 0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000
    .irp b, 0x00000000, 0x80000000, 0x7F800000, 0xFF800000, 0x7FC00000
    CASE fcmp, fpscr=NEAREST, r14=NEAREST, fr1=\a, fr2=\b, sr=SR_T
        SET_FPSCR NEAREST
        fcmp/eq fr2, fr1
        movt    r1
        fcmp/gt fr2, fr1
    ENDCASE
    .endr
    .endr

! Square roots, single and double.
    .irp a, 0x3F800000, 0x40000000, 0x40400000, 0x3DCCCCCD, 0x7F7FFFFF, 0x00800000, 0x80000000
    .irp fpscr, NEAREST, TRUNCATE
    CASE fsqrt, fpscr=\fpscr, r14=\fpscr, fr3=\a
        SET_FPSCR \fpscr
        fsqrt   fr3
    ENDCASE
    .endr
    .endr
    .irp a, 0x4000000000000000, 0x4008000000000000, 0x3FB999999999999A, 0x7FEFFFFFFFFFFFFF, 0x0010000000000001
    .irp fpscr, NEAREST, TRUNCATE
    CASE fsqrt_double, fpscr=\fpscr|PR, r14=\fpscr|PR, fr6=(\a>>32)&0xFFFFFFFF, fr7=\a&0xFFFFFFFF
        SET_FPSCR \fpscr|PR
        fsqrt   dr6
    ENDCASE
    .endr
    .endr

! FMAC: FR0 x FRm + FRn, single precision.
    .irp m, 0x3F800001, 0x33800000, 0xC0200000, 0x3DCCCCCD
    .irp n, 0x3F800001, 0xBF800000, 0x4B800001, 0x00800000
    .irp fpscr, NEAREST, TRUNCATE
    CASE fmac, fpscr=\fpscr, r14=\fpscr, fr0=0x40400000, fr5=\m, fr6=\n
        SET_FPSCR \fpscr
        fmac    fr0, fr5, fr6
! Recompiled code rounds the product before the addition, where the
! interpreter and qemu round once: two of these differ.
        .if (\m == 0x3F800001) && (\n == 0x3F800001) && (\fpscr == TRUNCATE)
        EXPECT_RECOMPILED F_FR0 + 6, 0x40800000
        .endif
        .if (\m == 0x3DCCCCCD) && (\n == 0x3F800001) && (\fpscr == NEAREST)
        EXPECT_RECOMPILED F_FR0 + 6, 0x3FA66668
        .endif
    ENDCASE
    .endr
    .endr
    .endr

! --- conversions -------------------------------------------------------------
    .irp i, 0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x01000001, 0x075BCD15, 0xF8A432EB
    .irp fpscr, NEAREST, TRUNCATE
    CASE float, fpscr=\fpscr, r14=\fpscr, fpul=\i
        SET_FPSCR \fpscr
        float   fpul, fr3
    ENDCASE
    CASE float_double, fpscr=\fpscr|PR, r14=\fpscr|PR, fpul=\i
        SET_FPSCR \fpscr|PR
        float   fpul, dr8
    ENDCASE
    .endr
    .endr
! FTRC toward zero inside the 32-bit range.
    .irp a, 0x3FC00000, 0xBFC00000, 0x403F5C29, 0xBF000000, 0xCF000000, 0x4EFFFFFF, 0x80000000
    CASE ftrc, fpscr=NEAREST, r14=NEAREST, fr3=\a
        SET_FPSCR NEAREST
        ftrc    fr3, fpul
    ENDCASE
    .endr
    .irp a, 0x3FF8000000000000, 0xC1DFFFFFFFC00000, 0x41DFFFFFFFC00000, 0x41DFFFFFFFFFFFFF, 0xBFEFFFFFFFFFFFFF
    CASE ftrc_double, fpscr=NEAREST|PR, r14=NEAREST|PR, fr6=(\a>>32)&0xFFFFFFFF, fr7=\a&0xFFFFFFFF
        SET_FPSCR NEAREST|PR
        ftrc    dr6, fpul
    ENDCASE
    .endr
! Out of range: the low half of the 64-bit truncation, not saturation.
    CASE ftrc_2^31, fpscr=NEAREST, r14=NEAREST, fr3=0x4F000000
        SET_FPSCR NEAREST
        ftrc    fr3, fpul
        EXPECT  F_FPUL, 0x80000000
    ENDCASE
    CASE ftrc_2^32+5, fpscr=NEAREST|PR, r14=NEAREST|PR, fr6=0x41F00000, fr7=0x00500000
        SET_FPSCR NEAREST|PR
        ftrc    dr6, fpul
        EXPECT  F_FPUL, 5
    ENDCASE
    CASE ftrc_1e30, fpscr=NEAREST, r14=NEAREST, fr3=0x7149F2CA
        SET_FPSCR NEAREST
        ftrc    fr3, fpul
        EXPECT  F_FPUL, 0
        EXPECT_RECOMPILED F_FPUL, 0x80000000
    ENDCASE
    CASE ftrc_nan, fpscr=NEAREST, r14=NEAREST, fr3=0x7FC00000
        SET_FPSCR NEAREST
        ftrc    fr3, fpul
        EXPECT  F_FPUL, 0
        EXPECT_RECOMPILED F_FPUL, 0x80000000
    ENDCASE
! FCNVDS rounds by RM; FCNVSD is exact (both with PR = 1).
    .irp a, 0x3FF0000010400000, 0xBFF0000010400000, 0x3FB999999999999A, 0x47EFFFFFF0000000, 0x7FEFFFFFFFFFFFFF, 0x3810000000000000
    .irp fpscr, NEAREST, TRUNCATE
    CASE fcnvds, fpscr=\fpscr|PR, r14=\fpscr|PR, fr2=(\a>>32)&0xFFFFFFFF, fr3=\a&0xFFFFFFFF
        SET_FPSCR \fpscr|PR
        fcnvds  dr2, fpul
    ENDCASE
    .endr
    .endr
    .irp i, 0x3F800000, 0xBDCCCCCD, 0x7F7FFFFF, 0x00800000, 0x7F800000, 0x80000000
    CASE fcnvsd, fpscr=NEAREST|PR, r14=NEAREST|PR, fpul=\i
        SET_FPSCR NEAREST|PR
        fcnvsd  fpul, dr10
    ENDCASE
    .endr

! --- sign operations and register moves ------------------------------------
    CASE fabs_fneg, fpscr=NEAREST, r14=NEAREST, fr1=0xBF800000, fr2=0x3F800000, fr3=0x7FC00001
        SET_FPSCR NEAREST
        fabs    fr1
        fneg    fr2
        fneg    fr3
    ENDCASE
! With PR = 1 they touch only the high word of the pair.
    CASE fabs_fneg_double, fpscr=NEAREST|PR, r14=NEAREST|PR, fr2=0xBFF00000, fr3=0x80000001, fr4=0x3FF00000, fr5=0x80000001
        SET_FPSCR NEAREST|PR
        fabs    dr2
        fneg    dr4
    ENDCASE
    CASE constants_and_fpul, fpscr=NEAREST, r14=NEAREST, fr1=0x12345678, fr2=0x40490FDB
        SET_FPSCR NEAREST
        fldi0   fr3
        fldi1   fr4
        flds    fr2, fpul
        fsts    fpul, fr5
        fmov    fr1, fr6
    ENDCASE

! --- memory moves, single and pairs (SZ = 1) ---------------------------------
! The scratch area's starting word at an offset (see SCRATCH_FILL).
    .macro SCRATCH_WORD_AT name, offset
    .set    \name, (((\offset)*37+11)&0xFF)|(((\offset+1)*37+11)&0xFF)<<8|(((\offset+2)*37+11)&0xFF)<<16|(((\offset+3)*37+11)&0xFF)<<24
    .endm
    SCRATCH_WORD_AT SCRATCH_WORD_20, 0x20
    SCRATCH_WORD_AT SCRATCH_WORD_24, 0x24

! DRn loaded from the scratch area's starting bytes at an offset: FRn holds
! the word at the lower address.
    .macro EXPECT_PAIR n, offset
    SCRATCH_WORD_AT expect_pair_high, \offset
    SCRATCH_WORD_AT expect_pair_low, \offset+4
    EXPECT  F_FR0 + \n, expect_pair_high
    EXPECT  F_FR0 + \n + 1, expect_pair_low
    .endm

    CASE fmov_single, fpscr=NEAREST, r14=NEAREST, r0=8, r1=scratch+0x10, r2=scratch+0x80, fr1=0x11111111, fr2=0x22222222
        SET_FPSCR NEAREST
        fmov.s  @r1, fr3
        fmov.s  @r1+, fr4
        fmov.s  @(r0,r1), fr5
        fmov.s  fr1, @r2
        fmov.s  fr2, @-r2
        fmov.s  fr3, @(r0,r2)
    ENDCASE
    CASE fmov_pairs, fpscr=NEAREST|SZ, r14=NEAREST|SZ, r0=16, r1=scratch+0x10, r2=scratch+0x80
        SET_FPSCR NEAREST|SZ
        fmov    @r1, dr4
        fmov    @r1+, dr6
        fmov    @(r0,r1), dr8
        fmov    dr4, @r2
        fmov    dr6, @-r2
        fmov    dr8, @(r0,r2)
        EXPECT_PAIR 4, 0x10
        EXPECT_PAIR 6, 0x10
        EXPECT_PAIR 8, 0x28
    ENDCASE
! The second bank through XD: written from memory and from DR, read back.
    CASE fmov_xd, fpscr=NEAREST|SZ, r14=NEAREST|SZ, r1=scratch+0x20, r2=scratch+0xA0, fr2=0x3F800000, fr3=0x40000000, xf4=0x3F800000, xf5=0x40000000, xf6=SCRATCH_WORD_20, xf7=SCRATCH_WORD_24
        SET_FPSCR NEAREST|SZ
        fmov    @r1+, xd6
        fmov    dr2, xd4
        fmov    xd4, dr8
        fmov    xd6, dr10
        fmov    xd6, @-r2
        fmov    xd4, xd12
        fmov    xd12, dr12
        fldi0   fr0
        fmov    dr0, xd12
        EXPECT_PAIR 10, 0x20
    ENDCASE
! FRCHG makes the second bank the one in use, then returns.
    CASE frchg, fpscr=NEAREST, r14=NEAREST, fr0=0x3F800000, fr1=0x40400000, xf0=0x40800000, xf1=0x3F800000
        SET_FPSCR NEAREST
        frchg
        fldi1   fr0
        fldi1   fr1
        fadd    fr1, fr0
        fadd    fr1, fr0
        fadd    fr1, fr0
        flds    fr0, fpul
        frchg
        fsts    fpul, fr2
    ENDCASE
    CASE fschg, fpscr=NEAREST, r14=NEAREST, fr2=0x12345678, fr3=0x9ABCDEF0
        SET_FPSCR NEAREST
        fschg
        fmov    dr2, dr4
        fschg
        fmov    fr2, fr6
    ENDCASE

! --- where the interpreter keeps its own rule --------------------------------
    .irp zero, 0x00000000, 0x80000000
    CASE fdiv_by_zero, fpscr=NEAREST, r14=NEAREST, fr1=0x40400000, fr2=\zero
        SET_FPSCR NEAREST
        fdiv    fr2, fr1
        EXPECT  F_FR0 + 1, 0x40400000
        EXPECT_RECOMPILED F_FR0 + 1, 0x7F800000 | \zero
    ENDCASE
    .endr
    CASE fdiv_by_zero_double, fpscr=NEAREST|PR, r14=NEAREST|PR, fr2=0x40080000, fr4=0x80000000
        SET_FPSCR NEAREST|PR
        fdiv    dr4, dr2
    ENDCASE
    CASE denormal_with_dn, fpscr=NEAREST|DN, r14=NEAREST|DN, fr1=0x00800000, fr2=0x3DCCCCCD
        SET_FPSCR NEAREST|DN
        fmul    fr2, fr1
        EXPECT  F_FR0 + 1, 0x000CCCCD
    ENDCASE
    CASE nan_result, fpscr=NEAREST, r14=NEAREST, fr1=0x7F800000, fr2=0x7F800000, fr3=0xBF800000
        SET_FPSCR NEAREST
        fsub    fr2, fr1
        fsqrt   fr3
        EXPECT  F_FR0 + 1, HOST_NAN
        EXPECT  F_FR0 + 3, HOST_NAN
    ENDCASE

    DIFF_END
