! A game that saves to the card and then stops the machine: 300 block
! writes, then a halfword that is no instruction, which velorund shows in
! its "machine stopped" box.

        .include "card_write_burst.inc"

        .text
burst_done:
        .word   0xFFFD                  ! no instruction form
