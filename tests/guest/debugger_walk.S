! A short walk for the debugger's back trace: a counted loop, a call with
! its delay slot, a return and a branch, then a halfword that is no SH-4
! instruction. Position-independent: linked for the machine at 0x8C010000
! and for qemu-sh4 at its 0x0C010000 mirror.
  .text
  .global _start
_start:
  mov #3, r0
loop:
  dt r0
  bf loop
  mov #5, r1
  bsr sub
  add #1, r1
  bra done
  nop
sub:
  rts
  add r1, r1
done:
  .word 0xFFFD
