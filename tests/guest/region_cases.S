! Small regions of SH-4 code for the region analyzer's tests. Case k starts
! at 0x8C010000 + 0x200 * k; the comments give each instruction's offset in
! its case. Zero filler between the cases has no instruction form, so no walk
! runs from one case into the next.

        .text
        .global _start
_start:

! --- case 0: a counted copy loop --------------------------------------------
        .org    0x000
loop_copy:
        mov.l   @r4+, r1                ! 0
        dt      r5                      ! 2
        bf      loop_copy               ! 4
        rts                             ! 6
        nop                             ! 8

! --- case 1: a loop whose body branches around one instruction -----------
        .org    0x200
loop_diamond:
        mov.l   @r4+, r0                ! 0
        cmp/eq  #0, r0                  ! 2
        bt      1f                      ! 4
        add     r0, r6                  ! 6
1:      dt      r5                      ! 8
        bf      loop_diamond            ! 10
        rts                             ! 12
        nop

! --- case 2: a loop that stores through a copy of its address register --
        .org    0x400
loop_copied_address:
        mov     r4, r3                  ! 0
        mov.l   r1, @r3                 ! 2
        add     #4, r4                  ! 4
        dt      r5                      ! 6
        bf      loop_copied_address     ! 8
        rts                             ! 10
        nop

! --- case 3: a loop that overwrites one address register with a load ----
        .org    0x600
loop_reloaded_address:
        mov.l   @r4+, r1                ! 0
        mov.l   @r6, r4                 ! 2
        dt      r5                      ! 4
        bf/s    loop_reloaded_address   ! 6
        add     #1, r7                  ! 8 (delay slot)
        rts                             ! 10
        nop

! --- case 4: a forward branch only: no loop, the straight run stops at it -
        .org    0x800
forward_branch:
        tst     r1, r1                  ! 0
        bt      1f                      ! 2
        mov     #1, r2                  ! 4
1:      rts                             ! 6
        nop

! --- case 5: a loop with a branch into its back branch's delay slot -------
        .org    0xA00
into_delay_slot:
        dt      r5                      ! 0
        bt      1f                      ! 2
        bra     into_delay_slot         ! 4
1:      add     #1, r3                  ! 6 (delay slot and branch target)
        rts
        nop

! --- case 6: 110 instructions without a branch ----------------------------
        .org    0xC00
straight_long:
        .rept   110
        add     #1, r0
        .endr

! --- case 7: a delayed branch at start + 200 ------------------------------
        .org    0xE00
straight_branch_at_limit:
        .rept   100
        nop
        .endr
        bra     straight_branch_at_limit + 0x1000  ! 200
        nop                                         ! 202 (delay slot)
        nop

! --- cases 8-14: instructions that end a region -------------------------
        .org    0x1000
ends_jsr:
        nop
        jsr     @r1                     ! 2
        nop                             ! 4 (delay slot)
        nop
        .org    0x1200
ends_rts:
        nop
        rts                             ! 2
        nop                             ! 4
        nop
        .org    0x1400
ends_sleep:
        nop
        sleep                           ! 2
        nop
        .org    0x1600
ends_trapa:
        nop
        trapa   #0x21                   ! 2
        nop
        .org    0x1800
ends_lds_fpscr:
        nop
        lds     r1, fpscr               ! 2
        nop
        .org    0x1A00
ends_frchg:
        nop
        frchg                           ! 2
        nop
        .org    0x1C00
ends_fschg:
        nop
        fschg                           ! 2
        nop

! --- case 15: the unsigned division idiom, then a return ------------------
        .org    0x1E00
division_unsigned:
        div0u                           ! 0
        .rept   32
        rotcl   r1
        div1    r0, r2
        .endr
        rts                             ! 130
        nop                             ! 132

! --- case 16: the signed division idiom --------------------------------
        .org    0x2000
division_signed:
        div0s   r0, r2
        .rept   32
        rotcl   r1
        div1    r0, r2
        .endr
        rts
        nop

! --- case 17: one DIV1 replaced by a NOP --------------------------------
        .org    0x2200
division_broken:
        div0u
        .rept   31
        rotcl   r1
        div1    r0, r2
        .endr
        rotcl   r1
        nop
        rts
        nop

! --- case 18: the last pair names another register ---------------------
        .org    0x2400
division_mixed_registers:
        div0u
        .rept   31
        rotcl   r1
        div1    r0, r2
        .endr
        rotcl   r3
        div1    r0, r2
        rts
        nop

! --- case 19: DIV0S naming other registers than the DIV1s ---------------
        .org    0x2600
division_other_div0s:
        div0s   r4, r2
        .rept   32
        rotcl   r1
        div1    r0, r2
        .endr
        rts
        nop

        .org    0x2800
