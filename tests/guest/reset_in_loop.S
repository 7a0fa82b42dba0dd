! A guest that asks for a soft reset (0x7611 to SB_SFRES) from inside a loop
! that counts its passes and branches back for ever. The loop is entered by
! a branch, so that it starts a block of its own, which the recompiler
! compiles as a loop region. The reset must end the old boot at the end of
! the pass that wrote it: boot 2 finds one pass, notes it in the flash
! (which is saved while the machine runs, so a test can wait for it), then
! returns to the boot ROM, which ends the run.
!
! Results (longs at 0x8C0E0000, above the image, which a boot does not clear):
!   0   boots so far
!   4   passes of boot 1's loop
! and at flash offset 0x1FF00, from boot 2: 0x5EED0000 + the passes.

        .text
        .global _start
_start:
        mov.l   .Lresults, r1
        mov.l   @r1, r0
        add     #1, r0
        mov.l   r0, @r1
        cmp/eq  #1, r0
        bf      .Lnote
        mov.l   .Lsfres, r3
        mov.w   .Lkey, r4
        mov     #0, r0
        mov.l   r0, @(4,r1)
        bra     .Lloop
        nop
.Lnote:
        mov.l   @(4,r1), r0
        mov.l   .Lmark, r2
        add     r0, r2
        mov.l   .Lflash, r3
        mov.l   r2, @r3
        rts
        nop

        .align 2
.Lloop:
        mov.l   @(4,r1), r0
        add     #1, r0
        mov.l   r0, @(4,r1)
        mov.l   r4, @r3                 ! the reset
        bra     .Lloop
        nop

        .align 2
.Lresults:      .long 0x8C0E0000
.Lsfres:        .long 0xA05F6890
.Lflash:        .long 0xA021FF00
.Lmark:         .long 0x5EED0000
.Lkey:          .word 0x7611
