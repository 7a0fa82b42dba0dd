! Integer instructions under qemu-sh4 and sh4run (see sh4_diff.inc).
! Operand tables: every two-register form meets every pair of EDGE values,
! the shifts every count that matters, the immediates the values around the
! sign bit; memory forms use the scratch area.

    .include "sh4_diff.inc"

! Rn = \a (r1), Rm = \b (r2): "op r2,r1" for every pair of edge values.
    .macro PAIRS op, sr=SR_T
    .irp a, 0, 1, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x5A5AA5A5
    .irp b, 0, 1, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x5A5AA5A5
    CASE \op, r1=\a, r2=\b, sr=\sr
        \op     r2, r1
    ENDCASE
    .endr
    .endr
    .endm

! The forms that read T run with T = 0 and T = 1.
    .macro PAIRS_T op
    PAIRS \op, 0
    PAIRS \op, SR_T
    .endm

! "op r1" for every edge value, with T = 0 and T = 1.
    .macro SINGLE op
    .irp a, 0, 1, 2, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 0x5A5AA5A5
    .irp t, 0, SR_T
    CASE \op, r1=\a, sr=\t
        \op     r1
    ENDCASE
    .endr
    .endr
    .endm

! "op #imm,r0" for the immediates around the sign bit.
    .macro IMM_R0 op
    .irp a, 0, 1, 0x7F, 0x80, 0xFFFFFF80, 0xFFFFFFFF, 0x5A5AA5A5
    .irp i, 0, 1, 0x7F, 0x80, 0xFF
    CASE \op, r0=\a, sr=SR_T
        \op     #\i, r0
    ENDCASE
    .endr
    .endr
    .endm

! Shift counts: 0, 1, 16, 31, 32 and their negatives (right shifts).
    .macro SHIFTS op
    .irp a, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x5A5AA5A5
    .irp b, 0, 1, 16, 31, 32, 33, 0xFFFFFFFF, 0xFFFFFFF0, 0xFFFFFFE1, 0xFFFFFFE0, 0x80000000
    CASE \op, r1=\a, r2=\b
        \op     r2, r1
    ENDCASE
    .endr
    .endr
    .endm

! --- arithmetic -----------------------------------------------------------
    PAIRS   add
    PAIRS_T addc
    PAIRS   sub
    PAIRS_T subc
! qemu 7.2 writes ADDV's sum to Rm and gets SUBV's T wrong: the sum, Rm and
! T are the instruction set's (its T rules are checked against qemu's
! through ADDV, which gets T right).
    .irp a, 0, 1, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x5A5AA5A5
    .irp b, 0, 1, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x5A5AA5A5
    CASE addv, r1=\a, r2=\b
        addv    r2, r1
        EXPECT  F_R0 + 1, (\a) + (\b)
        EXPECT  F_R0 + 2, \b
    ENDCASE
    CASE subv, r1=\a, r2=\b
        subv    r2, r1
        EXPECT  F_T, ((((\a) ^ (\b)) & ((\a) ^ (((\a) - (\b)) & 0xFFFFFFFF))) >> 31) & 1
    ENDCASE
    .endr
    .endr
    PAIRS   neg
    PAIRS_T negc
    PAIRS   cmp/eq
    PAIRS   cmp/hs
    PAIRS   cmp/ge
    PAIRS   cmp/hi
    PAIRS   cmp/gt
    PAIRS   cmp/str
    SINGLE  cmp/pz
    SINGLE  cmp/pl
    SINGLE  dt
    .irp i, 0, 1, 0x7F, 0x80, 0xFF
    CASE add_imm, r1=0x7FFFFFF0
        add     #\i, r1
    ENDCASE
    .endr
    IMM_R0  cmp/eq

! Same register on both sides: the source is read before the result lands.
    .irp op, addc, subc, negc, addv, xtrct, swap.w, cmp/str
    CASE \op, r1=0x80000001, sr=SR_T
        \op     r1, r1
    ENDCASE
    .endr

! --- extension, swaps, moves between registers ---------------------------------
    PAIRS   exts.b
    PAIRS   exts.w
    PAIRS   extu.b
    PAIRS   extu.w
    PAIRS   swap.b
    PAIRS   swap.w
    PAIRS   xtrct
    PAIRS   mov
    .irp i, 0, 1, 0x7F, 0x80, 0xFF
    CASE mov_imm
        mov     #\i, r1
    ENDCASE
    .endr
    CASE movt
        movt    r1
        sett
        movt    r2
    ENDCASE

! --- multiplies ------------------------------------------------------------------
    PAIRS   dmuls.l
    PAIRS   dmulu.l
    PAIRS   mul.l
    PAIRS   muls.w
    PAIRS   mulu.w

! --- logic ------------------------------------------------------------------------
    PAIRS   and
    PAIRS   or
    PAIRS   xor
    PAIRS   not
    PAIRS   tst
    IMM_R0  and
    IMM_R0  or
    IMM_R0  xor
    IMM_R0  tst

! --- rotates and shifts -------------------------------------------------------------
    .irp op, rotcl, rotcr, shal, shar, shll, shlr, shll2, shlr2, shll8, shlr8, shll16, shlr16
    SINGLE  \op
    .endr
! qemu 7.2 clears T on ROTL and ROTR; T takes the bit rotated out.
    .irp a, 0, 1, 2, 0x7FFF, 0x8000, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF, 0x5A5AA5A5
    CASE rotl, r1=\a, sr=SR_T
        rotl    r1
        EXPECT  F_T, ((\a) >> 31) & 1
    ENDCASE
    CASE rotr, r1=\a
        rotr    r1
        EXPECT  F_T, (\a) & 1
    ENDCASE
    .endr
    SHIFTS  shad
    SHIFTS  shld

! --- division steps ----------------------------------------------------------------------
! DIV0S for every sign combination, then one DIV1 step from each Q/M state.
    .irp q, 0, 0x80000000
    .irp m, 0, 0x80000000
    .irp a, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    .irp b, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    CASE div1_step, r1=\a, r2=\b, r3=\m, r4=\q
        div0s   r3, r4
        div1    r2, r1
    ENDCASE
    .endr
    .endr
    .endr
    .endr

! Unsigned r1:r0 / r2 (r1 < r2): DIV0U, 32 x (ROTCL r0; DIV1 r2,r1), ROTCL r0.
    .macro UDIV high, low, divisor
    CASE udiv64, r0=\low, r1=\high, r2=\divisor
        div0u
        .rept   32
        rotcl   r0
        div1    r2, r1
        .endr
        rotcl   r0
    ENDCASE
    .endm
    UDIV    0, 100, 7
    UDIV    0, 0xFFFFFFFF, 1
    UDIV    1, 0xFFFFFFFF, 2
    UDIV    0x7FFFFFFF, 0, 0x80000000
    UDIV    0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF
    UDIV    0x01234567, 0x89ABCDEF, 0x12345679

! Signed r2 / r0: sign-extend into r1:r2 in one's complement, DIV0S, 32
! steps, then ROTCL/ADDC back to two's complement.
    .macro SDIV dividend, divisor
    CASE sdiv32, r2=\dividend, r0=\divisor
        mov     r2, r3
        rotcl   r3
        subc    r1, r1
        xor     r3, r3
        subc    r3, r2
        div0s   r0, r1
        .rept   32
        rotcl   r2
        div1    r0, r1
        .endr
        rotcl   r2
        addc    r3, r2
    ENDCASE
    .endm
    SDIV    7, 2
    SDIV    -7, 2
    SDIV    7, -2
    SDIV    -7, -2
    SDIV    -6, 2
    SDIV    100, -7
    SDIV    0x7FFFFFFF, 3
    SDIV    0x80000000, 1
    SDIV    0x80000000, 0x7FFFFFFF

    .macro MACL_S1 a, b, mach, macl, emach, emacl
    MACL    \a, \b, \mach, \macl, SR_S
        EXPECT  F_MACH, \emach
        EXPECT  F_MACL, \emacl
    ENDCASE
    .endm
    .macro MACW_S1 a, b, mach, macl, emacl
    MACW    \a, \b, \mach, \macl, SR_S
        EXPECT  F_MACH, \mach
        EXPECT  F_MACL, \emacl
    ENDCASE
    .endm

! --- multiply-accumulate --------------------------------------------------------------
! The elements are stored first, so each case picks its own.
    .macro MACL a, b, mach, macl, sr=0
    CASE mac.l, r1=scratch, r2=scratch+16, r3=\a, r4=\b, mach=\mach, macl=\macl, sr=\sr
        mov.l   r3, @r1
        mov.l   r4, @r2
        mac.l   @r2+, @r1+
    .endm
    .macro MACW a, b, mach, macl, sr=0
    CASE mac.w, r1=scratch, r2=scratch+16, r3=\a, r4=\b, mach=\mach, macl=\macl, sr=\sr
        mov.w   r3, @r1
        mov.w   r4, @r2
        mac.w   @r2+, @r1+
    .endm
! With S = 0 qemu is the reference.
    MACL    0xFFFFFFFF, 3, 0, 10
    ENDCASE
    MACL    0x40000000, 0x40000000, 0x7FFFFFFF, 0
    ENDCASE
    MACL    0x80000000, 0x80000000, 0xC0000000, 0
    ENDCASE
    MACL    0x7FFFFFFF, 0x80000000, 0x00000001, 0x00000005
    ENDCASE
    MACW    0xFFFF, 2, 0, 1
    ENDCASE
    MACW    1, 1, 5, 0xFFFFFFFF
    ENDCASE
    MACW    0x8000, 0x8000, 0xFFFFFFFF, 0x7FFFFFFF
    ENDCASE
! With S = 1 qemu 7.2 does not saturate MAC.L (it only cuts MACH to 16
! bits) and mistakes MAC.W overflows; the values below are the saturating
! rules: MAC.L keeps the 64-bit sum within 48 signed bits.
    .irp row, "0xFFFFFFFF, 3, 0, 10, 0, 7", "0x40000000, 0x40000000, 0x1000, 0, 0x7FFF, 0xFFFFFFFF", "0x8000, 0x10000, 0x7FFF, 0, 0x7FFF, 0x80000000", "0x8000, 0x10000, 0x7FFF, 0x80000000, 0x7FFF, 0xFFFFFFFF", "1, 1, 0x7FFF, 0xFFFFFFFF, 0x7FFF, 0xFFFFFFFF", "0xFFFFFFFF, 1, 0xFFFF8000, 0, 0xFFFF8000, 0", "0, 0, 0xFFFF8000, 0, 0xFFFF8000, 0", "0x7FFFFFFF, 0x7FFFFFFF, 0, 0, 0x7FFF, 0xFFFFFFFF", "0x80000000, 0x80000000, 0x3FFF, 0, 0x7FFF, 0xFFFFFFFF", "0x80000000, 0x7FFFFFFF, 0xFFFFC000, 0, 0xFFFF8000, 0"
    MACL_S1 \row
    .endr
! MAC.W with S = 1 saturates MACL to 32 signed bits and, on purpose, leaves
! MACH as it was (qemu writes 1 into MACH on an overflow; the interpreter
! keeps MACH out of 32-bit saturation altogether).
    .irp row, "0xFFFF, 2, 0, 1, 0xFFFFFFFF", "1, 1, 5, 0xFFFFFFFF, 0", "0x7FFF, 0x7FFF, 0, 0x7FFFFFFF, 0x7FFFFFFF", "0x8000, 0x8000, 0, 0x40000000, 0x7FFFFFFF", "0xFFFF, 2, 0x12345678, 5, 3", "1, 2, 0, 0x7FFFFFFE, 0x7FFFFFFF", "0xFFFF, 1, 0x12345678, 0x80000000, 0x80000000"
    MACW_S1 \row
    .endr
! With m = n the two elements are consecutive; qemu 7.2 reads one twice.
    CASE mac.l_same_register, r1=scratch, r3=3, r4=5
        mov.l   r3, @r1
        mov.l   r4, @(4,r1)
        mac.l   @r1+, @r1+
        EXPECT  F_MACL, 15
    ENDCASE
    CASE mac.w_same_register, r0=7, r1=scratch, r3=-3
        mov.w   r3, @r1
        mov.w   r0, @(2,r1)
        mac.w   @r1+, @r1+
        EXPECT  F_MACH, 0xFFFFFFFF
        EXPECT  F_MACL, -21
    ENDCASE

! --- byte logic on memory ------------------------------------------------------------
    .irp i, 0x00, 0x0F, 0x80, 0xFF
    CASE byte_logic, r0=0x21, gbr=scratch
        and.b   #\i, @(r0,gbr)
        add     #1, r0
        or.b    #\i, @(r0,gbr)
        add     #1, r0
        xor.b   #\i, @(r0,gbr)
        add     #1, r0
        tst.b   #\i, @(r0,gbr)
    ENDCASE
    .endr
    CASE tas.b, r1=scratch, r2=0
        mov.b   r2, @r1
        tas.b   @r1
        movt    r3
        tas.b   @r1
    ENDCASE

! --- data transfer --------------------------------------------------------------------
! Loads at offsets whose bytes have either sign.
    .irp off, 0, 4, 8, 12, 0x80, 0x3FC
    CASE loads, r2=scratch+\off
        mov.b   @r2, r3
        mov.w   @r2, r4
        mov.l   @r2, r5
    ENDCASE
    .endr
    CASE post_increment, r2=scratch+8
        mov.b   @r2+, r3
        mov.b   @r2+, r4
        mov.w   @r2+, r5
        mov.l   @r2+, r6
    ENDCASE
    CASE post_increment_same_register, r2=scratch+8, r3=scratch+16, r4=scratch+20
        mov.l   @r2+, r2
        mov.w   @r3+, r3
        mov.b   @r4+, r4
    ENDCASE
    CASE stores, r1=0x89ABCDEF, r2=scratch+0x40
        mov.b   r1, @r2
        add     #4, r2
        mov.w   r1, @r2
        add     #4, r2
        mov.l   r1, @r2
    ENDCASE
    CASE pre_decrement, r1=0x89ABCDEF, r2=scratch+0x50
        mov.l   r1, @-r2
        mov.w   r1, @-r2
        mov.b   r1, @-r2
        mov.b   r1, @-r2
    ENDCASE
    CASE pre_decrement_same_register, r2=scratch+0x60, r3=scratch+0x70, r4=scratch+0x80
        mov.l   r2, @-r2
        mov.w   r3, @-r3
        mov.b   r4, @-r4
    ENDCASE
    CASE displacement, r0=0x5555AAAA, r1=0x12345678, r2=scratch+0x100
        mov.b   r0, @(15,r2)
        mov.w   r0, @(30,r2)
        mov.l   r1, @(60,r2)
        mov.b   @(15,r2), r0
        mov.w   @(30,r2), r0
        mov.l   @(60,r2), r3
        mov.b   @(7,r2), r0
        mov.l   @(4,r2), r4
    ENDCASE
    CASE r0_indexed, r0=0x44, r1=0xFEDCBA98, r2=scratch+0x200
        mov.b   r1, @(r0,r2)
        mov.w   r1, @(r0,r2)
        mov.l   r1, @(r0,r2)
        mov.b   @(r0,r2), r3
        mov.w   @(r0,r2), r4
        mov.l   @(r0,r2), r5
        add     #-0x30, r0
        mov.l   @(r0,r2), r6
    ENDCASE
    CASE gbr_relative, r0=0xA5A5C3C3, gbr=scratch
        mov.b   r0, @(255,gbr)
        mov.w   r0, @(510,gbr)
        mov.l   r0, @(1020,gbr)
        mov.l   @(4,gbr), r0
        mov     r0, r1
        mov.w   @(6,gbr), r0
        mov     r0, r2
        mov.b   @(255,gbr), r0
    ENDCASE
    CASE movca.l, r0=0x13579BDF, r2=scratch+0x300
        movca.l r0, @r2
    ENDCASE
! PC-relative loads and MOVA from both halves of a longword: the literals
! sit inside the body, and a branch steps over them.
    CASE pc_relative, steps=6
        mov.l   1f, r1
        mov.w   2f, r2
        mova    1f, r0
        mov.w   3f, r3
        bra     4f
        nop
        .balign 4
1:      .long   0x89ABCDEF
2:      .word   0x8001
3:      .word   0x7FFE
4:
    ENDCASE
    CASE pc_relative_odd, steps=5
        nop
        mov.l   1f, r1
        mova    1f, r0
        bra     4f
        nop
        .balign 4
1:      .long   0x76543210
4:
    ENDCASE

    DIFF_END
