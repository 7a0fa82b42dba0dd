// Operand and addressing helpers shared by the instruction handlers.
//
// Every guest access goes through the page tables (guest_access.h); loads
// come back zero-extended and the handler sign-extends where the
// instruction says so. Handlers are also called from generated code, so
// everything here is inline and small.
#pragma once

#include <cstdint>

#include "machine/memory/guest_access.h"
#include "machine/sh4/sh4.h"

namespace sh4 {

// --- register operands --------------------------------------------------

inline uint32_t& RegN(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  return cpu->R[form->n.Get(opcode)];
}

inline uint32_t& RegM(Sh4Cpu* cpu, uint32_t opcode, const InstructionForm* form) {
  return cpu->R[form->m.Get(opcode)];
}

// --- immediates ----------------------------------------------------------

inline uint32_t SignExtend8(uint32_t value) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(value)));
}

inline uint32_t SignExtend12(uint32_t value) {
  return static_cast<uint32_t>(static_cast<int32_t>(value << 20) >> 20);
}

inline uint32_t SignExtend16(uint32_t value) {
  return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(value)));
}

// The i field sign-extended from 8 bits (MOV #imm, ADD #imm, CMP/EQ #imm).
inline uint32_t SignedImm(uint32_t opcode, const InstructionForm* form) {
  return SignExtend8(form->i.Get(opcode));
}

// --- sized guest access ----------------------------------------------------

// Size is the access width in bytes: 1, 2 or 4.
template <unsigned Size>
inline uint32_t ReadSized(uint32_t address) {
  static_assert(Size == 1 || Size == 2 || Size == 4);
  if constexpr (Size == 1) {
    return GuestRead8(address);
  } else if constexpr (Size == 2) {
    return GuestRead16(address);
  } else {
    return GuestRead32(address);
  }
}

// A load into a general register: bytes and words are sign-extended.
template <unsigned Size>
inline uint32_t LoadSigned(uint32_t address) {
  const uint32_t value = ReadSized<Size>(address);
  if constexpr (Size == 1) {
    return SignExtend8(value);
  } else if constexpr (Size == 2) {
    return SignExtend16(value);
  } else {
    return value;
  }
}

// A store writes the low 8, 16 or 32 bits of the value.
template <unsigned Size>
inline void WriteSized(uint32_t address, uint32_t value) {
  static_assert(Size == 1 || Size == 2 || Size == 4);
  if constexpr (Size == 1) {
    GuestWrite8(address, value);
  } else if constexpr (Size == 2) {
    GuestWrite16(address, value);
  } else {
    GuestWrite32(address, value);
  }
}

// --- addressing modes --------------------------------------------------------

// @Rm+: the old value is the address, the register moves on by the size.
template <unsigned Size>
inline uint32_t PostIncrement(uint32_t& reg) {
  const uint32_t address = reg;
  reg += Size;
  return address;
}

// @-Rn: the register moves back by the size and is the address. Callers
// take the stored value before calling this, so Rm,@-Rn with m = n stores
// the value from before the decrement.
template <unsigned Size>
inline uint32_t PreDecrement(uint32_t& reg) {
  reg -= Size;
  return reg;
}

// Loads the value at @Rm+ (sign-extended); the caller writes it to Rn after
// this returns, so with m = n Rn ends holding the loaded value.
template <unsigned Size>
inline uint32_t PopSigned(uint32_t& reg) {
  return LoadSigned<Size>(PostIncrement<Size>(reg));
}

// Stores a value at @-Rn.
template <unsigned Size>
inline void Push(uint32_t& reg, uint32_t value) {
  WriteSized<Size>(PreDecrement<Size>(reg), value);
}

// @(disp,Rn), @(disp,GBR): the displacement is unsigned and scaled.
template <unsigned Size>
inline uint32_t DispAddress(uint32_t base, uint32_t opcode, const InstructionForm* form) {
  return base + form->d.Get(opcode) * Size;
}

// @(disp,PC) for words: PC keeps its low bits.
inline uint32_t PcRelativeWord(uint32_t pc, uint32_t opcode, const InstructionForm* form) {
  return pc + 4 + form->d.Get(opcode) * 2;
}

// @(disp,PC) for longs and MOVA: PC rounded down to a longword.
inline uint32_t PcRelativeLong(uint32_t pc, uint32_t opcode, const InstructionForm* form) {
  return (pc & ~3u) + 4 + form->d.Get(opcode) * 4;
}

// --- program counter ------------------------------------------------------------

// Every handler that does not branch ends with this.
inline void Next(Sh4Cpu* cpu) { cpu->PC += 2; }

}  // namespace sh4
