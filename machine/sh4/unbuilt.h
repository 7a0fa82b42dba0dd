// Stand-in for an instruction handler whose group is not built yet: it runs
// nothing and reports the opcode as unknown (status 3), so a guest never
// silently skips an instruction.
#pragma once

#include "machine/sh4/sh4.h"

#define SH4_HANDLER_NOT_BUILT(name)                                              \
  void Sh4Cpu::name(Sh4Cpu* cpu, uint32_t /*opcode*/, const InstructionForm*) { \
    cpu->uStatus = kSh4StatusNoForm;                                             \
  }
