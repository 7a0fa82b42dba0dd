! A jump to the last word of the address space: the SH-4 stops there.
        .set    TARGET, 0xFFFFFFFC
        .include "jump_to_top.inc"
