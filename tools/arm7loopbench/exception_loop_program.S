! The guest of arm7loopbench: fills sound RAM 0x00-0x1F (the ARM7's eight
! exception vectors) with one word, releases the ARM7 and counts in a loop.
! The bench writes the word at .Lfill before it boots the program: an
! undefined instruction, SWI or a branch to itself.

        .text
        .global _start
_start:
        mov.l   .Lsound_ram, r1
        mov.l   .Lfill, r0
        mov     #8, r2
.Lvectors:
        mov.l   r0, @r1
        dt      r2
        bf/s    .Lvectors
        add     #4, r1

        mov.l   .Larm_reset, r4
        mov     #1, r0
        mov.l   r0, @r4                 ! hold the ARM7 in reset
        mov     #0, r0
        mov.l   r0, @r4                 ! and release it

        mov     #0, r3
.Lcount:
        bra     .Lcount
        add     #1, r3

        .align 2
.Lsound_ram:    .long 0xA0800000
.Larm_reset:    .long 0xA0702C00
.Lfill:         .long 0xE7F000F0
