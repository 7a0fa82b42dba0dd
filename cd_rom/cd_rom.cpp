/*
 * Gives the unused exports trivial bodies; assignment copies nothing.
 */
#include "cd_rom/cd_rom.h"

Ccd_rom::Ccd_rom() = default;

Ccd_rom& Ccd_rom::operator=(const Ccd_rom&) { return *this; }

int fncd_rom() { return 42; }

int ncd_rom = 0;
