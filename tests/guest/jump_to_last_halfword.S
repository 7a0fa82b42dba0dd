! A jump to the last halfword of the address space: the SH-4 stops there, as
! it does at 0xFFFFFFFC (jump_to_last_word.S).
        .set    TARGET, 0xFFFFFFFE
        .include "jump_to_top.inc"
