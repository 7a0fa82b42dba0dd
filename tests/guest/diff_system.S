! Branches, delay slots and the user-mode system-register moves under
! qemu-sh4 and sh4run (see sh4_diff.inc). A body with branches gives its
! step count, delay slots included, and ends by falling off its last
! instruction (a branch to the end label does the same).
!
! Not here, because qemu's user mode cannot run them: the privileged forms
! (LDC/STC to SR, VBR, SSR, SPC, SGR, DBR and Rn_BANK, RTE, LDTLB, SLEEP)
! and TRAPA, which it takes as a system call. The interpreter's own tests
! check those against its tables.

    .include "sh4_diff.inc"

! --- conditional branches, taken and not ----------------------------------
    CASE bf_taken, steps=2, sr=0
        bf      1f
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
    CASE bf_not_taken, steps=3, sr=SR_T
        bf      1f
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
    CASE bt_taken, steps=2, sr=SR_T
        bt      1f
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
    CASE bt_not_taken, steps=3, sr=0
        bt      1f
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
! The delay slot runs on both paths.
    CASE bf/s_taken, steps=3, sr=0
        bf/s    1f
        mov     #3, r3
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
    CASE bf/s_not_taken, steps=4, sr=SR_T
        bf/s    1f
        mov     #3, r3
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
    CASE bt/s_taken, steps=3, sr=SR_T
        bt/s    1f
        mov     #3, r3
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
    CASE bt/s_not_taken, steps=4, sr=0
        bt/s    1f
        mov     #3, r3
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
! T is tested before the slot changes it.
    CASE bt/s_slot_sets_t, steps=4, sr=0
        bt/s    1f
        sett
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
    CASE bf/s_slot_clears_t, steps=4, sr=SR_T
        bf/s    1f
        clrt
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
! Backward branches: three turns of a loop.
    CASE bf_loop, steps=9, r4=3
1:      add     #1, r5
        dt      r4
        bf      1b
    ENDCASE
    CASE bf/s_loop, steps=9, r4=3
1:      dt      r4
        bf/s    1b
        add     #1, r5
    ENDCASE
    CASE bt/s_loop, steps=12, r4=3, sr=SR_T
1:      add     #-1, r4
        cmp/pl  r4
        bt/s    1b
        add     #2, r5
    ENDCASE

! --- unconditional branches ---------------------------------------------------
    CASE bra_forward, steps=3
        bra     1f
        mov     #3, r3
        mov     #1, r1
1:      mov     #2, r2
    ENDCASE
! Forward past the middle, back, then forward to the end.
    CASE bra_backward, steps=6
        bra     2f
        mov     #1, r1
1:      bra     3f
        mov     #3, r3
2:      bra     1b
        mov     #2, r2
3:
    ENDCASE
    CASE bra_far, steps=3
        bra     1f
        mov     #3, r3
        .skip   0xF00
1:      mov     #2, r2
    ENDCASE
! BRAF and BSRF take Rn from before the slot, which overwrites it.
    CASE braf, steps=3, r1=2
        braf    r1
        mov     #3, r1
        mov     #1, r4
        mov     #2, r2
    ENDCASE
    CASE braf_backward, steps=6, r1=0xFFFFFFF8
        bra     2f
        nop
1:      bra     3f
        mov     #5, r5
2:      braf    r1
        mov     #6, r6
3:
    ENDCASE
    CASE bsrf_rts, steps=6, r1=4
        bsrf    r1
        sts     pr, r5
        bra     2f
        mov     #3, r3
        rts
        mov     #2, r2
2:
    ENDCASE
    CASE bsr_rts, steps=6
        bsr     1f
        sts     pr, r5
        bra     2f
        mov     #3, r3
1:      rts
        mov     #2, r2
2:
    ENDCASE
! JSR and JMP to addresses formed with MOVA; RTS takes PR from before its
! slot, which loads a new one.
    CASE jsr_jmp_rts, steps=10
        mova    1f, r0
        jsr     @r0
        sts     pr, r5
        bra     3f
        nop
        .balign 4
1:      mova    2f, r0
        jmp     @r0
        mov     #2, r2
        .balign 4
2:      rts
        lds     r0, pr
3:
    ENDCASE
    CASE jmp_slot_overwrites_target, steps=4
        mova    1f, r0
        jmp     @r0
        mov     #0, r0
        mov     #1, r1
        .balign 4
1:      mov     #2, r2
    ENDCASE

! --- system registers ---------------------------------------------------------
    CASE gbr, r1=0x8C123456, r2=scratch+0x40, r3=scratch+0x20
        ldc     r1, gbr
        stc     gbr, r4
        stc.l   gbr, @-r2
        ldc.l   @r3+, gbr
        stc     gbr, r5
    ENDCASE
    CASE mach_macl, r1=0x00001234, r2=0xFEDCBA98, r5=scratch+0x80, r6=scratch+0x10
        lds     r1, mach
        lds     r2, macl
        sts     mach, r3
        sts     macl, r4
        sts.l   mach, @-r5
        sts.l   macl, @-r5
        lds.l   @r6+, mach
        lds.l   @r6+, macl
    ENDCASE
    CASE pr, r1=0x0C0FFEE0, r5=scratch+0x80, r6=scratch+0x18
        lds     r1, pr
        sts     pr, r3
        sts.l   pr, @-r5
        lds.l   @r6+, pr
    ENDCASE
    CASE clrmac, mach=0x12345678, macl=0x9ABCDEF0
        clrmac
    ENDCASE
    .irp sr, 0, SR_T, SR_S, SR_T | SR_S
    CASE flags, sr=\sr
        clrs
        movt    r1
        sets
        clrt
        movt    r2
        sett
    ENDCASE
    .endr
    CASE fpul, r1=0x3F800001, r3=scratch+0x80, r4=scratch+0x30
        lds     r1, fpul
        sts     fpul, r2
        sts.l   fpul, @-r3
        lds.l   @r4+, fpul
    ENDCASE
! FPSCR keeps bits 0-21; FR (bit 21) stays clear here, so the bank in use
! stays the one both sides can see.
    CASE fpscr, r1=0xFFDFFFFC, r3=scratch+0x80, r4=scratch+0x40
        lds     r1, fpscr
        sts     fpscr, r2
        sts.l   fpscr, @-r3
        lds.l   @r4+, fpscr
        sts     fpscr, r5
    ENDCASE
! Cache and prefetch forms change no register and no memory.
    CASE cache_forms, r1=scratch+0x20
        ocbi    @r1
        ocbp    @r1
        ocbwb   @r1
        pref    @r1
        nop
    ENDCASE

    DIFF_END
