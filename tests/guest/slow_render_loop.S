! A guest that makes every frame cost the host many seconds: it sends a
! one-triangle opaque list and starts its render, again and again, for
! ever, so that one emulated frame holds thousands of host renders of the
! whole screen. Termination signals must still end the run at once.

        .include "slow_render.inc"

        .text
        .global _start
_start:
        slow_render_setup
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

        slow_render_constants
.Llist:         .long list

        .align 5
list:
        .long 0x80000000, 0x00000000, 0x20800440, 0x00000000, 0, 0, 0, 0           ! header: opaque, packed
        .long 0xE0000000, 0x00000000, 0x00000000, 0x3F000000, 0, 0, 0xFFFF0000, 0  ! (0, 0, 0.5)
        .long 0xE0000000, 0x44200000, 0x00000000, 0x3F000000, 0, 0, 0xFF00FF00, 0  ! (640, 0, 0.5)
        .long 0xF0000000, 0x00000000, 0x43F00000, 0x3F000000, 0, 0, 0xFF0000FF, 0  ! (0, 480), strip end
        .long 0x00000000, 0, 0, 0, 0, 0, 0, 0                                     ! end of list
