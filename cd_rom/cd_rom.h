// The library's other exports: a class, a function and a variable that
// nothing uses, kept because the library has always exported them.
#pragma once

#include "cd_rom/lla_cdrom.h"

class CD_ROM_EXPORT Ccd_rom {
 public:
  Ccd_rom();
  Ccd_rom& operator=(const Ccd_rom&);
};

CD_ROM_EXPORT int fncd_rom();
extern CD_ROM_EXPORT int ncd_rom;
