// Moves between general registers, memory and the control and system
// registers (LDC, LDS, STC, STS and their .L forms), shared by the system
// and floating-point handlers.
#pragma once

#include <cstdint>

#include "machine/sh4/operands.h"

namespace sh4 {

// LDC / LDS Rm,reg.
inline void LoadFromRm(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form, uint32_t& reg) {
  reg = RegM(cpu, opcode, form);
  Next(cpu);
}

// LDC.L / LDS.L @Rm+,reg.
inline void LoadFromRmInc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form,
                          uint32_t& reg) {
  reg = ReadSized<4>(PostIncrement<4>(RegM(cpu, opcode, form)));
  Next(cpu);
}

// STC / STS reg,Rn.
inline void StoreToRn(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form, uint32_t value) {
  RegN(cpu, opcode, form) = value;
  Next(cpu);
}

// STC.L / STS.L reg,@-Rn: the value is taken before Rn moves.
inline void StoreToRnDec(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form,
                         uint32_t value) {
  Push<4>(RegN(cpu, opcode, form), value);
  Next(cpu);
}

}  // namespace sh4
