! A guest that makes every frame cost the host many seconds: it sends a
! one-triangle opaque list through the store queues and starts its render,
! again and again, for ever, so that one emulated frame holds thousands of
! host renders of the whole screen. Termination signals must still end the
! run at once.

        .text
        .global _start
_start:
        mov.l   .Lol_base, r0
        mov.l   .Lol_base_value, r1
        mov.l   r1, @r0
        mov.l   .Lisp_base, r0
        mov.l   .Lisp_base_value, r1
        mov.l   r1, @r0
        mov.l   .Lalloc_ctrl, r0
        mov     #1, r1                  ! the opaque list alone
        mov.l   r1, @r0
        mov.l   .Lqacr0, r0
        mov     #0x10, r1               ! area 4: 0x10000000, the TA FIFO
        mov.l   r1, @r0
        mov.l   r1, @(4,r0)             ! QACR1
        mov.l   .Lstart_render, r9
        mov.l   .Llist_init, r11
        mov.l   .Linit_bit, r10
        mov.l   .Lstore_queue, r7
        mov     #1, r12

! One 32-byte parameter from @r4+ into the store queue at r7, then sent.
        .macro  send_parameter
        mov.l   @r4+, r0
        mov.l   r0, @r7
        mov.l   @r4+, r0
        mov.l   r0, @(4,r7)
        mov.l   @r4+, r0
        mov.l   r0, @(8,r7)
        mov.l   @r4+, r0
        mov.l   r0, @(12,r7)
        mov.l   @r4+, r0
        mov.l   r0, @(16,r7)
        mov.l   @r4+, r0
        mov.l   r0, @(20,r7)
        mov.l   @r4+, r0
        mov.l   r0, @(24,r7)
        mov.l   @r4+, r0
        mov.l   r0, @(28,r7)
        pref    @r7
        .endm

.Lrender:
        mov.l   r10, @r11               ! TA_LIST_INIT
        mov.l   .Llist, r4
        send_parameter                  ! header
        send_parameter                  ! three vertices
        send_parameter
        send_parameter
        send_parameter                  ! end of list
        bra     .Lrender
        mov.l   r12, @r9                ! STARTRENDER

        .align 2
.Lstart_render: .long 0xA05F8014
.Llist_init:    .long 0xA05F8144
.Lol_base:      .long 0xA05F8124
.Lol_base_value: .long 0x00100000
.Lisp_base:     .long 0xA05F8128
.Lisp_base_value: .long 0x00200000
.Lalloc_ctrl:   .long 0xA05F8140
.Linit_bit:     .long 0x80000000
.Lqacr0:        .long 0xFF000038
.Lstore_queue:  .long 0xE0000000
.Llist:         .long list

        .align 5
list:
        .long 0x80000000, 0x00000000, 0x20800440, 0x00000000, 0, 0, 0, 0           ! header: opaque, packed
        .long 0xE0000000, 0x00000000, 0x00000000, 0x3F000000, 0, 0, 0xFFFF0000, 0  ! (0, 0, 0.5)
        .long 0xE0000000, 0x44200000, 0x00000000, 0x3F000000, 0, 0, 0xFF00FF00, 0  ! (640, 0, 0.5)
        .long 0xF0000000, 0x00000000, 0x43F00000, 0x3F000000, 0, 0, 0xFF0000FF, 0  ! (0, 480), strip end
        .long 0x00000000, 0, 0, 0, 0, 0, 0, 0                                     ! end of list
