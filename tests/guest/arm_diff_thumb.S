@ Thumb-state instruction sequences run under qemu-arm and arm7run side by
@ side (see arm_diff.inc); every body starts in Thumb state. Left out on
@ purpose, as the interpreter departs from the ARM7TDMI there (its own
@ tests check them): unaligned transfers, the high-register forms with both
@ registers low, and empty register lists.
    .include "arm_diff.inc"

    .equ    BASE, scratch + 128

    .macro  SHIFT_IMMEDIATE type, amount
    .irp    v, 0x80000001, 0x40000002
    .irp    f, 0, 2
    CASE    \type\()_imm\amount\()_\v\()_\f, r1=\v, flags=\f, thumb=1
        \type   r0, r1, #\amount
    ENDCASE
    .endr
    .endr
    .endm

@ Shifts by an immediate (LSR and ASR 32 are encoded as 0), carry in and out.
    .irp    amount, 0, 1, 31
    SHIFT_IMMEDIATE lsl, \amount
    .endr
    .irp    amount, 1, 31, 32
    SHIFT_IMMEDIATE lsr, \amount
    SHIFT_IMMEDIATE asr, \amount
    .endr

@ Shifts by register: 0, 1, 31, 32, 33, 255 and 256.
    .irp    type, lsl, lsr, asr, ror
    .irp    n, 0, 1, 31, 32, 33, 255, 256
    .irp    v, 0x80000001, 0x40000002
    .irp    f, 0, 2
    CASE    \type\()_r\n\()_\v\()_\f, r0=\v, r1=\n, flags=\f, thumb=1
        \type   r0, r1
    ENDCASE
    .endr
    .endr
    .endr
    .endr

@ ADD and SUB with registers and 3-bit immediates; MOV, CMP, ADD, SUB with
@ 8-bit immediates.
    .irp    a, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    CASE    add_sub_\a, r1=\a, r2=1, thumb=1
        add     r0, r1, r2
        sub     r3, r1, r2
        add     r4, r1, #7
        sub     r5, r1, #7
    ENDCASE
    CASE    imm8_\a, r0=\a, r1=\a, r2=\a, r3=\a, flags=15, thumb=1
        add     r0, #255
        sub     r1, #1
        cmp     r2, #128
        mov     r3, #0
        mov     r4, #200
    ENDCASE
    .endr

@ The 16 ALU operations over the overflow and carry edges.
    .irp    op, and, eor, adc, sbc, tst, neg, cmp, cmn, orr, mul, bic, mvn
    .irp    a, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    .irp    b, 0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    .irp    f, 0, 2
    CASE    alu_\op\()_\a\()_\b\()_\f, r0=\a, r1=\b, flags=\f, thumb=1
        \op     r0, r1
    ENDCASE
    .endr
    .endr
    .endr
    .endr

@ High-register ADD, CMP and MOV (at least one register high).
    .irp    a, 0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF
    CASE    high_\a, r1=\a, r8=1, r9=\a, r10=0x80000000, thumb=1
        add     r8, r1
        add     r1, r9
        cmp     r9, r10
        mov     r2, r10
        mov     r11, r1
        cmp     r1, r8
        add     r12, r12
        cmp     r8, r2
    ENDCASE
    .endr

@ Transfers with register and immediate offsets (aligned).
    CASE    register_offsets, r0=0xA1B2C3D4, r1=BASE, r2=8, r3=-12, thumb=1
        str     r0, [r1, r2]
        strh    r0, [r1, r3]
        strb    r0, [r1, r2]
        ldr     r4, [r1, r3]
        ldrh    r5, [r1, r2]
        ldrb    r6, [r1, r3]
        ldrsb   r7, [r1, r2]
        ldrsh   r2, [r1, r3]
    ENDCASE
    CASE    register_offsets_signed, r1=BASE, r2=5, r3=6, thumb=1
        ldrsb   r4, [r1, r2]
        ldrsh   r5, [r1, r3]
        ldrsb   r6, [r1, r3]
        ldrh    r7, [r1, r3]
    ENDCASE
    CASE    immediate_offsets, r0=0xA1B2C3D4, r1=BASE, thumb=1
        str     r0, [r1, #124]
        strh    r0, [r1, #62]
        strb    r0, [r1, #31]
        ldr     r2, [r1, #4]
        ldrh    r3, [r1, #6]
        ldrb    r4, [r1, #7]
        ldr     r5, [r1, #124]
        ldrb    r6, [r1, #31]
    ENDCASE

@ PC-relative literal loads and ADD from PC and SP.
    CASE    pc_relative, steps=5, thumb=1
        ldr     r0, 1f
        ldr     r1, 2f
        add     r2, pc, #4
        b       3f
        .balign 4
1:      .word   0x12345678
2:      .word   0x9ABCDEF0
3:      mov     r3, #1
    ENDCASE
    CASE    pc_relative_unaligned_start, steps=4, thumb=1
        nop
        ldr     r0, 1f
        add     r2, pc, #8
        b       2f
        .balign 4
1:      .word   0xCAFEF00D
2:
    ENDCASE

@ SP-relative stores and loads; SP adjustments.
    CASE    sp_relative, r0=0x11111111, r1=0x22222222, r13=BASE, thumb=1
        str     r0, [sp, #0]
        str     r1, [sp, #124]
        ldr     r2, [sp, #124]
        ldr     r3, [sp, #8]
        add     r4, sp, #16
        add     sp, #-12
        add     sp, #500
        sub     sp, #504
    ENDCASE

@ PUSH and POP, POP with PC included.
    CASE    push_pop, r0=10, r1=11, r2=12, r3=13, r4=14, r7=17, r13=BASE, r14=0x1234, thumb=1
        push    {r0, r2, r7}
        push    {r1, r3, lr}
        pop     {r4, r5, r6}
        pop     {r0-r2}
    ENDCASE
    CASE    pop_pc, r13=BASE, steps=5, thumb=1
        add     r2, pc, #8
        add     r2, #1
        push    {r1, r2}
        pop     {r1, pc}
        mov     r4, #1
        mov     r5, #2
        mov     r6, #3
    ENDCASE

@ STMIA and LDMIA with writeback.
    CASE    stmia_ldmia, r0=0x10, r1=BASE, r2=0x20, r3=0x30, r4=BASE, r7=0x70, thumb=1
        stmia   r1!, {r0, r2, r3}
        stmia   r1!, {r7}
        ldmia   r4!, {r0, r5, r6}
        ldmia   r4!, {r2, r3}
    ENDCASE
    CASE    ldmia_base_in_list, r1=BASE, thumb=1
        ldmia   r1, {r0, r1, r2}
    ENDCASE

@ The 14 conditional branches, taken and not: both paths take three steps.
    .irp    cond, eq, ne, cs, cc, mi, pl, vs, vc, hi, ls, ge, lt, gt, le
    .irp    f, 0, 3, 5, 6, 9, 10, 12, 15
    CASE    b\cond\()_\f, flags=\f, steps=3, thumb=1
        b\cond  1f
        mov     r0, #1
        b       2f
1:      mov     r0, #2
        mov     r1, #3
2:
    ENDCASE
    .endr
    .endr
    CASE    bcond_backward, r0=4, steps=9, thumb=1
1:      sub     r0, #1
        bne     1b
        mov     r2, #7
    ENDCASE

@ B, BL there and back, BX into ARM state and back.
    CASE    b_and_bl, steps=6, thumb=1
        b       1f
        mov     r0, #1
1:      bl      2f
        mov     r1, #2
        b       3f
2:      mov     pc, lr
3:
    ENDCASE
    CASE    bl_backward, steps=5, thumb=1
        b       2f
1:      bx      lr
2:      bl      1b
        mov     r3, #3
    ENDCASE
    CASE    bx_to_arm_and_back, steps=5, thumb=1
        add     r0, pc, #0
        bx      r0
        .balign 4
        .arm
        add     r1, pc, #1
        bx      r1
        .thumb
        mov     r2, #5
    ENDCASE
    CASE    bx_thumb_to_thumb, steps=4, thumb=1
        add     r0, pc, #4
        add     r0, #1
        bx      r0
        .balign 4
        mov     r1, #9
    ENDCASE

    DIFF_END
