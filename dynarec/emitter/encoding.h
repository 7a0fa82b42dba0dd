// Internals shared by the emitter's files: one instruction being assembled
// and the ModRM reg field.
#pragma once

#include <cstdint>

#include "dynarec/emitter/x64_operands.h"

namespace x64 {

struct Insn {
  uint8_t bytes[15];
  int size = 0;

  void Add(uint8_t value);
  void AddImm(int immSize, int64_t value);  // little-endian, immSize bytes
};

// The ModRM reg field: a register, or an opcode extension (/0 ... /7).
struct RegField {
  enum Byte : uint8_t { kNotByte, kLowByte, kHighByte };

  uint8_t n;
  Byte byte = kNotByte;

  static RegField Of(const Operand& reg);
};

inline RegField Ext(uint8_t extension) { return RegField{extension}; }

// Immediate sizes in bytes by operand width (64-bit operations take a
// sign-extended imm32).
inline int ImmSize(Width width) {
  switch (width) {
    case Width::k8: return 1;
    case Width::k16: return 2;
    default: return 4;
  }
}

}  // namespace x64
