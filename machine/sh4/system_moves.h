// Moves between general registers, memory and the control and system
// registers (LDC, LDS, STC, STS and their .L forms), shared by the system
// and floating-point handlers.
#pragma once

#include <cstdint>

#include "machine/memory/guest_access.h"
#include "machine/sh4/sh4.h"

namespace sh4 {

// LDC / LDS Rm,reg.
inline void LoadFromRm(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form, uint32_t& reg) {
  reg = cpu->R[form->m.Get(opcode)];
  cpu->PC += 2;
}

// LDC.L / LDS.L @Rm+,reg.
inline void LoadFromRmInc(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form,
                          uint32_t& reg) {
  uint32_t& rm = cpu->R[form->m.Get(opcode)];
  const uint32_t address = rm;
  rm += 4;
  reg = GuestRead32(address);
  cpu->PC += 2;
}

// STC / STS reg,Rn.
inline void StoreToRn(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form, uint32_t value) {
  cpu->R[form->n.Get(opcode)] = value;
  cpu->PC += 2;
}

// STC.L / STS.L reg,@-Rn: the value is taken before Rn moves.
inline void StoreToRnDec(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form,
                         uint32_t value) {
  uint32_t& rn = cpu->R[form->n.Get(opcode)];
  rn -= 4;
  GuestWrite32(rn, value);
  cpu->PC += 2;
}

}  // namespace sh4
