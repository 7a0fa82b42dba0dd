@ A sound driver of ours for the ARM7, loaded at sound RAM 0. ARM start
@ code sets the stacks of its own (the reset SP lies outside sound RAM),
@ unmasks FIQs and enters Thumb code through BX. The Thumb code writes its
@ signature, one period of a sine (50 PCM16 samples, so 882 Hz at 44,100
@ samples a second) at WAVE, programs voice 0 through the registers
@ at 0x00800000, keys it on and idles. The ARM FIQ handler at the FIQ
@ vector counts the timer-A interrupts (SCIEB has timer A after the AICA
@ starts), acknowledges each through SCIRE and returns with SUBS PC, R14, #4.
@
@ At COUNTERS: +0 the signature, +4 FIQs taken.

    .equ    COUNTERS, 0x1F000
    .equ    WAVE, 0x10000
    .equ    SIGNATURE, 0x5D21FE01
    .equ    AICA, 0x00800000
    .equ    SCIRE, 0x008028A4
    .equ    TIMER_A, 0x40

    .text
    .arm
    .global _start
_start:
    b       reset                       @ 0x00 reset
    b       .                           @ 0x04 undefined
    b       .                           @ 0x08 SWI
    b       .                           @ 0x0C prefetch abort
    b       .                           @ 0x10 data abort
    b       .                           @ 0x14
    b       .                           @ 0x18 IRQ
fiq:                                    @ 0x1C: R8-R12 are FIQ mode's own
    ldr     r8, =COUNTERS
    ldr     r9, [r8, #4]
    add     r9, r9, #1
    str     r9, [r8, #4]
    ldr     r10, =SCIRE
    mov     r11, #TIMER_A
    str     r11, [r10]
    subs    pc, r14, #4
    .ltorg

reset:
    msr     cpsr_c, #0xD1               @ FIQ mode, both masked
    ldr     sp, =0x1E800
    msr     cpsr_c, #0xD3               @ Supervisor
    ldr     sp, =0x1EC00
    msr     cpsr_c, #0x9F               @ System, FIQs unmasked
    ldr     sp, =0x1F000
    ldr     r0, =thumb_main + 1
    bx      r0
    .ltorg

    .thumb
    .balign 4
thumb_main:
    ldr     r0, =COUNTERS
    ldr     r1, =SIGNATURE
    str     r1, [r0]

    ldr     r2, =WAVE                   @ the sine period, a sample a store
    ldr     r3, =sine
    mov     r4, #50
1:  ldrh    r1, [r3]
    strh    r1, [r2]
    add     r3, #2
    add     r2, #2
    sub     r4, #1
    bne     1b

    ldr     r6, =AICA                   @ voice 0
    mov     r1, #0
    str     r1, [r6, #0x04]             @ SA bits 0-15 (WAVE's are 0)
    str     r1, [r6, #0x08]             @ LSA
    mov     r2, #50
    str     r2, [r6, #0x0C]             @ LEA
    str     r1, [r6, #0x18]             @ OCT 0, FNS 0: 44,100 samples a second
    str     r1, [r6, #0x24]             @ DIPAN 0: centred
    str     r1, [r6, #0x28]             @ TL 0: full volume
    ldr     r1, =0x4201                 @ KYONB, LPCTL, PCM16, SA bits 16-21 = 1
    str     r1, [r6, #0x00]
idle:
    b       idle
    .ltorg

    .balign 4
sine:                                   @ 20000 sin(2 pi i / 50)
    .short  0, 2507, 4974, 7362, 9635, 11756, 13691, 15410, 16887, 18097
    .short  19021, 19646, 19961, 19961, 19646, 19021, 18097, 16887, 15410, 13691
    .short  11756, 9635, 7362, 4974, 2507, 0, -2507, -4974, -7362, -9635
    .short  -11756, -13691, -15410, -16887, -18097, -19021, -19646, -19961, -19961, -19646
    .short  -19021, -18097, -16887, -15410, -13691, -11756, -9635, -7362, -4974, -2507
    .balign 32
