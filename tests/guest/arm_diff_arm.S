@ ARM-state instruction sequences run under qemu-arm and arm7run side by
@ side (see arm_diff.inc). Left out on purpose, as the interpreter departs
@ from the ARM7TDMI there (its own tests check them): R15 read with a
@ register-specified shift or stored by STR/STM, unaligned loads, and
@ STM/LDM with the base in the list and writeback.
    .include "arm_diff.inc"

    .equ    BASE, scratch + 128

@ 15 conditions by 16 flag sets (condition 0xF, undefined in qemu's ARMv4,
@ is checked by hand).
    .irp    cond, eq, ne, cs, cc, mi, pl, vs, vc, hi, ls, ge, lt, gt, le, al
    .irp    f, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
    CASE    cond_\cond\()_\f, r0=0, flags=\f
        mov\cond r0, #1
    ENDCASE
    .endr
    .endr

@ Flag-setting arithmetic over the overflow and carry edges, carry in and out.
    .irp    op, adds, adcs, subs, sbcs, rsbs, rscs
    .irp    a, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678
    .irp    b, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xEDCBA988
    .irp    f, 0, 2
    CASE    \op\()_\a\()_\b\()_\f, r1=\a, r2=\b, flags=\f
        \op     r0, r1, r2
    ENDCASE
    .endr
    .endr
    .endr
    .endr
    .irp    op, cmp, cmn, tst, teq
    .irp    a, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    .irp    b, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    CASE    \op\()_\a\()_\b, r1=\a, r2=\b, flags=FLAG_C
        \op     r1, r2
    ENDCASE
    .endr
    .endr
    .endr
@ Without S nothing but the result changes.
    .irp    op, add, adc, sub, sbc, rsb, rsc, and, eor, orr, bic
    CASE    \op\()_no_flags, r1=0x80000000, r2=0x80000001, flags=FLAG_C | FLAG_Z
        \op     r0, r1, r2
    ENDCASE
    .endr

@ Shifts by register: 0, 1, 31, 32, 33, 255 and 256 (only the low byte counts).
    .irp    type, lsl, lsr, asr, ror
    .irp    n, 0, 1, 31, 32, 33, 255, 256
    .irp    v, 0x80000001, 0x40000002
    .irp    f, 0, 2
    CASE    movs_\type\()_r\n\()_\v\()_\f, r1=\v, r2=\n, flags=\f
        movs    r0, r1, \type r2
    ENDCASE
    .endr
    .endr
    .endr
    .endr
@ Shifts by an immediate, RRX included; a shifted operand in arithmetic.
    .irp    shift, "lsl #0", "lsl #1", "lsl #31", "lsr #1", "lsr #31", "lsr #32", "asr #1", "asr #31", "asr #32", "ror #1", "ror #31", "rrx"
    .irp    v, 0x80000001, 0x40000002
    .irp    f, 0, 2
    CASE    "movs \shift \v \f", r1=\v, flags=\f
        movs    r0, r1, \shift
    ENDCASE
    CASE    "adds \shift \v \f", r1=\v, r2=0x7FFFFFFF, flags=\f
        adds    r0, r2, r1, \shift
    ENDCASE
    .endr
    .endr
    .endr

@ Rotated immediates and the carry they give the logical operations.
    .irp    op, ands, orrs, eors, bics
    .irp    imm, 0xFF, 0xFF000000, 0x80000000, 0x3FC, 0xF000000F
    .irp    v, 0, 0x80000000, 0xFFFFFFFF
    .irp    f, 0, 2
    CASE    \op\()_\imm\()_\v\()_\f, r1=\v, flags=\f
        \op     r0, r1, #\imm
    ENDCASE
    .endr
    .endr
    .endr
    .endr
    .irp    op, movs, mvns
    .irp    imm, 0, 0xFF, 0xFF000000, 0x80000000, 0xF000000F
    .irp    f, 0, 2, 15
    CASE    \op\()_\imm\()_\f, flags=\f
        \op     r0, #\imm
    ENDCASE
    .endr
    .endr
    .endr
    .irp    op, tst, teq, cmp, cmn
    .irp    imm, 0xFF, 0x80000000, 0xF000000F
    .irp    v, 0, 0x80000000, 0xFFFFFFFF
    CASE    \op\()_imm_\imm\()_\v, r1=\v, flags=FLAG_C
        \op     r1, #\imm
    ENDCASE
    .endr
    .endr
    .endr

@ R15 as an operand of an immediate shift or a rotated immediate: the
@ address + 8.
    CASE    pc_operand, r1=4
        add     r0, pc, r1, lsl #2
        sub     r2, pc, #4
        mov     r3, pc
    ENDCASE

@ Every multiply, with and without S; C and V are kept.
    .irp    a, 0, 1, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x12345678, 0xFFFFFF80
    .irp    b, 0, 2, 0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x9ABCDEF0, 0xFFFFFF80
    CASE    mul_\a\()_\b, r1=\a, r2=\b, r3=0x11111111, r4=0x22222222, flags=FLAG_C | FLAG_V
        mul     r0, r1, r2
        muls    r5, r1, r2
        mla     r6, r1, r2, r3
        mlas    r7, r2, r1, r4
    ENDCASE
    CASE    mull_\a\()_\b, r1=\a, r2=\b, r3=0x11111111, r4=0x22222222, flags=FLAG_C | FLAG_V
        umull   r5, r6, r1, r2
        smull   r7, r8, r1, r2
        mov     r9, r3
        mov     r10, r4
        umlal   r9, r10, r1, r2
        mov     r11, r3
        mov     r12, r4
        smlal   r11, r12, r1, r2
    ENDCASE
    CASE    mulls_\a\()_\b, r1=\a, r2=\b, r3=0xFFFFFFFF, r4=0x7FFFFFFF, flags=FLAG_C | FLAG_V
        umulls  r5, r6, r1, r2
        mrs     r0, cpsr
        smulls  r7, r8, r1, r2
        mrs     r9, cpsr
        umlals  r3, r4, r1, r2
        mrs     r10, cpsr
        smlals  r3, r4, r2, r1
    ENDCASE
    .endr
    .endr

@ Aligned single transfers in every indexing mode.
    .irp    op, ldr, str, ldrb, strb
    CASE    \op\()_offset_up, r0=0xA1B2C3D4, r1=BASE
        \op     r0, [r1, #4]
    ENDCASE
    CASE    \op\()_offset_down, r0=0xA1B2C3D4, r1=BASE
        \op     r0, [r1, #-8]
    ENDCASE
    CASE    \op\()_pre_writeback, r0=0xA1B2C3D4, r1=BASE
        \op     r0, [r1, #-4]!
    ENDCASE
    CASE    \op\()_post, r0=0xA1B2C3D4, r1=BASE
        \op     r0, [r1], #12
    ENDCASE
    CASE    \op\()_register, r0=0xA1B2C3D4, r1=BASE, r2=16
        \op     r0, [r1, r2]
        \op     r3, [r1, -r2]
    ENDCASE
    CASE    \op\()_register_shifted_writeback, r0=0xA1B2C3D4, r1=BASE, r2=2
        \op     r0, [r1, r2, lsl #3]!
        \op     r3, [r1, -r2, lsl #2]!
    ENDCASE
    CASE    \op\()_post_register, r0=0xA1B2C3D4, r1=BASE, r2=0xFFFFFFF0
        \op     r0, [r1], r2, asr #2
        \op     r3, [r1], -r2
    ENDCASE
    CASE    \op\()_post_rrx, r0=0xA1B2C3D4, r1=BASE, r2=8, flags=FLAG_C
        \op     r0, [r1], r2, rrx
    ENDCASE
    .endr
    .irp    op, ldrh, strh, ldrsb, ldrsh
    CASE    \op\()_offset, r0=0xA1B2C3D4, r1=BASE
        \op     r0, [r1, #6]
        \op     r3, [r1, #-10]
    ENDCASE
    CASE    \op\()_pre_writeback, r0=0xA1B2C3D4, r1=BASE
        \op     r0, [r1, #-2]!
        \op     r3, [r1, #0x42]!
    ENDCASE
    CASE    \op\()_post, r0=0xA1B2C3D4, r1=BASE
        \op     r0, [r1], #-14
    ENDCASE
    CASE    \op\()_register, r0=0xA1B2C3D4, r1=BASE, r2=22
        \op     r0, [r1, r2]
        \op     r3, [r1, -r2]!
        \op     r4, [r1], r2
    ENDCASE
    .endr
    CASE    load_into_the_base, r1=BASE
        ldr     r1, [r1, #4]
    ENDCASE
    CASE    swp_and_swpb, r0=0x5A5A5A5A, r1=BASE, r2=0xC3
        swp     r3, r0, [r1]
        swpb    r4, r2, [r1]
        swp     r5, r5, [r1]
    ENDCASE

@ Block transfers in the four modes, with and without writeback.
    .irp    mode, ia, ib, da, db
    CASE    stm\mode\()_lists, r0=0x1000, r1=BASE, r2=2, r3=3, r4=4, r5=5, r7=7, r12=12, r14=14
        stm\mode r1, {r2}
        stm\mode r1, {r2-r5}
        stm\mode r1, {r0, r3, r7, r12}
        stm\mode r1, {r2, r14}
    ENDCASE
    CASE    stm\mode\()_writeback, r0=0x1000, r1=BASE, r2=2, r3=3, r4=4, r5=5, r7=7, r12=12, r14=14
        stm\mode r1!, {r2-r5}
        stm\mode r1!, {r0, r7, r12, r14}
    ENDCASE
    CASE    ldm\mode\()_lists, r1=BASE
        ldm\mode r1, {r2}
        ldm\mode r1, {r3-r6}
        ldm\mode r1, {r0, r7, r8, r12}
        ldm\mode r1, {r9, r14}
    ENDCASE
    CASE    ldm\mode\()_writeback, r1=BASE
        ldm\mode r1!, {r2-r5}
        ldm\mode r1!, {r0, r7, r12, r14}
    ENDCASE
    .endr
    CASE    ldm_base_in_list_no_writeback, r1=BASE
        ldmia   r1, {r0, r1, r2}
    ENDCASE

@ Status transfers in User mode: MRS sees the flags, MSR writes them.
    .irp    f, 0, 5, 10, 15
    CASE    mrs_msr_\f, r1=0x50000000, flags=\f
        mrs     r0, cpsr
        msr     cpsr_f, r1
        mrs     r2, cpsr
        msr     cpsr_f, #0xA0000000
        mrs     r3, cpsr
    ENDCASE
    .endr

@ Branches and links.
    CASE    b_forward, steps=2
        b       1f
        mov     r0, #1
1:      mov     r1, #2
    ENDCASE
    CASE    bl_forward_and_back, steps=4
        bl      1f
        mov     r0, #1
        b       2f
1:      mov     pc, lr
2:
    ENDCASE
    CASE    b_backward_loop, r0=5, steps=11
1:      subs    r0, r0, #1
        bne     1b
        mov     r2, #7
    ENDCASE
    CASE    conditional_branch_not_taken, steps=3, flags=FLAG_Z
        bne     1f
        mov     r0, #1
1:      mov     r1, #2
    ENDCASE
    CASE    load_pc, r1=BASE, steps=3
        adr     r0, 1f
        str     r0, [r1]
        ldr     pc, [r1]
1:
    ENDCASE
    CASE    ldm_pc, r1=BASE, steps=3
        adr     r0, 1f
        str     r0, [r1, #4]
        ldmib   r1, {pc}
1:
    ENDCASE
    CASE    bx_to_arm, steps=2
        adr     r0, 1f
        bx      r0
1:
    ENDCASE

    DIFF_END
