! A game that saves to the card and then runs on without writing: 300 block
! writes, then a loop that touches nothing.

        .include "card_write_burst.inc"

        .text
burst_done:
        bra     burst_done
        nop
