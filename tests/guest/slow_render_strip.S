! A guest whose every render costs the host many seconds: one opaque strip
! of 180,000 triangles that each cover the screen, as much as a frame can
! send, then its render, again and again. A termination signal in the
! middle of the render must still end the run at once.

        .include "slow_render.inc"

        .text
        .global _start
_start:
        slow_render_setup
.Lrender:
        mov.l   r10, @r11               ! TA_LIST_INIT
        mov.l   .Llist, r4
        send_parameter                  ! header
        mov.l   .Lrounds, r13
.Lvertices:
        mov.l   .Lvertex_list, r4
        send_parameter                  ! three vertices, each one more triangle
        send_parameter
        send_parameter
        dt      r13
        bf      .Lvertices
        send_parameter                  ! the strip's end
        send_parameter                  ! end of list
        bra     .Lrender
        mov.l   r12, @r9                ! STARTRENDER

        slow_render_constants
.Llist:         .long list
.Lvertex_list:  .long list + 32
.Lrounds:       .long 60000

        .align 5
list:
        .long 0x80000000, 0x00000000, 0x20800440, 0x00000000, 0, 0, 0, 0           ! header: opaque, packed
        .long 0xE0000000, 0x00000000, 0x00000000, 0x3F000000, 0, 0, 0xFFFF0000, 0  ! (0, 0, 0.5)
        .long 0xE0000000, 0x44A00000, 0x00000000, 0x3F000000, 0, 0, 0xFF00FF00, 0  ! (1280, 0, 0.5)
        .long 0xE0000000, 0x00000000, 0x44700000, 0x3F000000, 0, 0, 0xFF0000FF, 0  ! (0, 960, 0.5)
        .long 0xF0000000, 0x44200000, 0x43F00000, 0x3F000000, 0, 0, 0xFF0000FF, 0  ! (640, 480), strip end
        .long 0x00000000, 0, 0, 0, 0, 0, 0, 0                                     ! end of list
