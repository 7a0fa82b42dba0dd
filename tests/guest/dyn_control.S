! Control flow for the interpreter/recompiler equivalence: every branch form
! with its delay slot, BT/BF taken and not, loops inside one region and
! across regions, subroutine calls and returns, TRAPA with RTE, and code that
! changes under the program (by its own store, and by the host at a pause).
!
! Results: longs from 0x8C018000, one per check, in the order below; the
! long at 0x8C017FFC is the phase: 1 at the pause, 0x600DF00D at the end.
! At the pause (SLEEP with interrupts masked) the host rewrites the middle
! instruction of `patched` (address in r12) as DMA would, and wakes the CPU.

        .macro  STORE reg
        mov.l   \reg, @r8
        add     #4, r8
        .endm

        .text
        .global _start
_start:
        mov.l   .Lsr_bank0, r0
        ldc     r0, sr                  ! privileged, bank 0, all masked
        mov.l   .Lvectors, r0
        ldc     r0, vbr
        mov.l   .Lresults, r8

        ! --- BF and BT, taken and not ---
        mov     #0, r1
        mov     #3, r0
        cmp/eq  #3, r0                  ! T = 1
        bt      1f                      ! taken
        add     #1, r1
1:      cmp/eq  #4, r0                  ! T = 0
        bt      2f                      ! not taken
        add     #2, r1
2:      bf      3f                      ! taken
        add     #4, r1
3:      cmp/eq  #3, r0                  ! T = 1
        bf      4f                      ! not taken
        add     #8, r1
4:      STORE   r1                      ! 10

        ! --- BT/S and BF/S: the branch tests T from before its slot ---
        mov     #0, r1
        cmp/eq  #3, r0                  ! T = 1
        bt/s    5f                      ! taken on the old T
        cmp/eq  #4, r0                  ! slot: T = 0
        add     #1, r1
5:      bf/s    6f                      ! taken
        cmp/eq  #3, r0                  ! slot: T = 1
        add     #2, r1
6:      bt/s    7f                      ! taken
        add     #32, r1                 ! slot
        add     #4, r1
7:      bf/s    8f                      ! not taken
        add     #64, r1                 ! slot
        add     #8, r1
8:      STORE   r1                      ! 104

        ! --- BRA forward and back ---
        mov     #0, r1
        bra     9f
        add     #1, r1                  ! slot
        add     #2, r1
10:     bra     11f
        add     #16, r1                 ! slot
9:      bra     10b
        add     #4, r1                  ! slot
11:     STORE   r1                      ! 21

        ! --- BSR and RTS; the slot of BSR reads the new PR ---
        bsr     add_seven
        sts     pr, r2                  ! slot: the return address
.Lbsr_return:
        STORE   r0                      ! 10
        mov.l   .Lbsr_return_address, r0
        sub     r0, r2
        STORE   r2                      ! 0

        ! --- JSR with its register changed in the slot ---
        mov.l   .Ladd_seven, r3
        mov     #40, r0
        jsr     @r3
        mov     #0, r3                  ! slot: the jump uses the old r3
        STORE   r0                      ! 47
        STORE   r3                      ! 0

        ! --- BSRF and BRAF: Rn from before the slot ---
        mov.l   .Lbsrf_offset, r5
        mov     #1, r0
        bsrf    r5
        mov     #0, r5                  ! slot
.Lbsrf_base:
        STORE   r0                      ! 8
        mov.l   .Lbraf_offset, r5
        mov     #0, r6
        braf    r5
        add     #3, r6                  ! slot
.Lbraf_base:
        add     #100, r6                ! skipped
.Lbraf_target:
        STORE   r6                      ! 3

        ! --- JMP ---
        mov.l   .Ljmp_target, r3
        mov     #0, r6
        jmp     @r3
        add     #5, r6                  ! slot
        add     #100, r6
.Ljmp_target_here:
        STORE   r6                      ! 5

        ! --- loops inside one region, long enough for many slice checks ---
        mov.l   .Lcount, r4
        mov     #0, r5
12:     add     #3, r5
        dt      r4
        bf      12b
        STORE   r5                      ! 300000

        mov.l   .Lcount, r4
        mov     #0, r5
13:     dt      r4
        bf/s    13b
        add     #1, r5                  ! slot
        STORE   r5                      ! 100000

        mov.l   .Lcount, r4
        mov     #0, r5
14:     dt      r4
        bt      15f
        bra     14b
        add     #2, r5                  ! slot
15:     STORE   r5                      ! 199998

        ! --- a loop across regions: a call in its body ---
        mov     #20, r4
        mov     #0, r9
16:     bsr     square_add
        mov     r4, r5                  ! slot
        dt      r4
        bf      16b
        STORE   r9                      ! 2870

        ! --- a loop whose address register is checked on entry: compiled
        ! with it in RAM, entered again with it in the boot ROM ---
        mov.l   .Lwords, r4
        bsr     sum_words
        nop
        STORE   r0                      ! 36
        mov.l   .Lrom, r4
        bsr     sum_words
        nop
        STORE   r0                      ! 0: the empty boot ROM

        ! --- TRAPA and RTE ---
        mov     #0, r6
        mov     #0x55, r7
        trapa   #0x21
        STORE   r6                      ! 1: bumped by the RTE's slot
        STORE   r7                      ! 0x55: bank 0 kept it

        ! --- code changed by the program's own store: first instruction ---
        bsr     patchable
        nop
        STORE   r0                      ! 1
        mov.l   .Lpatchable, r1
        mov.w   .Lmov_two, r2
        mov.w   r2, @r1                 ! mov #1,r0 becomes mov #2,r0
        bsr     patchable
        nop
        STORE   r0                      ! 2

        ! --- code changed by the host at a pause: middle instruction ---
        bsr     patched
        nop
        STORE   r0                      ! 1
        mov.l   .Lpatched, r12
        mov     #1, r0
        mov.l   .Lphase, r1
        mov.l   r0, @r1
        sleep                           ! the host rewrites add #0,r0
        bsr     patched
        nop
        STORE   r0                      ! 6

        mov.l   .Ldone, r0
        mov.l   .Lphase, r1
        mov.l   r0, @r1
.Lend:
        sleep
        bra     .Lend
        nop

add_seven:
        rts
        add     #7, r0                  ! slot

square_add:                             ! r9 += r5 * r5
        mul.l   r5, r5
        sts     macl, r0
        rts
        add     r0, r9                  ! slot

sum_words:                              ! r0 = the sum of 8 longs from r4
        mov     #8, r5
        mov     #0, r0
17:     mov.l   @r4+, r1
        dt      r5
        bf/s    17b
        add     r1, r0                  ! slot
        rts
        nop

patchable:
        mov     #1, r0
        rts
        nop

patched:
        mov     #1, r0
        add     #0, r0                  ! the host makes this add #5,r0
        rts
        nop

        .align 2
.Lsr_bank0:     .long 0x400000F0
.Lvectors:      .long vectors
.Lresults:      .long 0x8C018000
.Lphase:        .long 0x8C017FFC
.Lcount:        .long 100000
.Ladd_seven:    .long add_seven
.Lbsr_return_address: .long .Lbsr_return
.Lbsrf_offset:  .long add_seven - .Lbsrf_base
.Lbraf_offset:  .long .Lbraf_target - .Lbraf_base
.Ljmp_target:   .long .Ljmp_target_here
.Lpatchable:    .long patchable
.Lpatched:      .long patched
.Ldone:         .long 0x600DF00D
.Lwords:        .long words
.Lrom:          .long 0xA0000000
words:          .long 1, 2, 3, 4, 5, 6, 7, 8
.Lmov_two:      .word 0xE002

! --- TRAPA enters at VBR + 0x100 in register bank 1 ---
        .align 8
vectors:
        .skip   0x100
trap_handler:
        mov     #0x11, r7               ! bank 1's r7
        stc     spc, r1
        mov.l   r1, @r8                 ! SPC: the address after the trapa
        add     #4, r8
        rte
        add     #1, r6                  ! slot, in the restored bank 0
