// What ARM and Thumb state share: the condition test, the barrel shifter,
// the flag-setting arithmetic and the multiply charges. Everything is done
// in unsigned 32- or 64-bit arithmetic, with the shifts of 32 and more
// spelled out (C++ leaves them undefined).
#pragma once

#include <cstdint>

#include "sound/arm7/arm7_cpu.h"

namespace arm7 {

enum ShiftType : uint32_t { kLsl = 0, kLsr = 1, kAsr = 2, kRor = 3 };

// Condition field (bits 31-28 in ARM state, 11-8 of a Thumb branch); 0xF
// never passes.
inline bool ConditionPasses(uint32_t condition) {
  const Arm7Registers& r = g_Arm7Regs;
  switch (condition) {
    case 0x0: return r.bZ;
    case 0x1: return !r.bZ;
    case 0x2: return r.bC;
    case 0x3: return !r.bC;
    case 0x4: return r.bN;
    case 0x5: return !r.bN;
    case 0x6: return r.bV;
    case 0x7: return !r.bV;
    case 0x8: return r.bC && !r.bZ;
    case 0x9: return !r.bC || r.bZ;
    case 0xA: return r.bN == r.bV;
    case 0xB: return r.bN != r.bV;
    case 0xC: return !r.bZ && r.bN == r.bV;
    case 0xD: return r.bZ || r.bN != r.bV;
    case 0xE: return true;
    default: return false;
  }
}

// A shifter result and the carry it hands to the logical operations.
struct Shifted {
  uint32_t value;
  uint8_t carry;
};

inline uint32_t RotateRight(uint32_t value, uint32_t amount) {
  amount &= 31;
  return amount == 0 ? value : (value >> amount) | (value << (32 - amount));
}

// Shift by an immediate (0-31): LSL 0 keeps the value and C; LSR 0 and
// ASR 0 mean 32; ROR 0 is RRX through C.
inline Shifted ShiftByImmediate(uint32_t value, uint32_t type, uint32_t amount, uint8_t carry) {
  switch (type) {
    case kLsl:
      if (amount == 0) return {value, carry};
      return {value << amount, static_cast<uint8_t>((value >> (32 - amount)) & 1)};
    case kLsr:
      if (amount == 0) return {0, static_cast<uint8_t>(value >> 31)};
      return {value >> amount, static_cast<uint8_t>((value >> (amount - 1)) & 1)};
    case kAsr: {
      if (amount == 0) amount = 32;
      const uint32_t sign = value >> 31;
      if (amount >= 32) return {sign ? 0xFFFFFFFFu : 0u, static_cast<uint8_t>(sign)};
      const uint32_t fill = sign ? ~(0xFFFFFFFFu >> amount) : 0u;
      return {(value >> amount) | fill, static_cast<uint8_t>((value >> (amount - 1)) & 1)};
    }
    default:
      if (amount == 0) return {(uint32_t{carry} << 31) | (value >> 1), static_cast<uint8_t>(value & 1)};
      return {RotateRight(value, amount), static_cast<uint8_t>((value >> (amount - 1)) & 1)};
  }
}

// Shift by the low byte of a register: 0 keeps the value and C.
inline Shifted ShiftByRegister(uint32_t value, uint32_t type, uint32_t amount, uint8_t carry) {
  amount &= 0xFF;
  if (amount == 0) return {value, carry};
  switch (type) {
    case kLsl:
      if (amount < 32) return ShiftByImmediate(value, kLsl, amount, carry);
      return {0, static_cast<uint8_t>(amount == 32 ? value & 1 : 0)};
    case kLsr:
      if (amount < 32) return ShiftByImmediate(value, kLsr, amount, carry);
      return {0, static_cast<uint8_t>(amount == 32 ? value >> 31 : 0)};
    case kAsr:
      return ShiftByImmediate(value, kAsr, amount >= 32 ? 32 : amount, carry);
    default:
      if ((amount & 31) == 0) return {value, static_cast<uint8_t>(value >> 31)};
      return ShiftByImmediate(value, kRor, amount & 31, carry);
  }
}

inline void SetNZ(uint32_t result) {
  g_Arm7Regs.bN = static_cast<uint8_t>(result >> 31);
  g_Arm7Regs.bZ = result == 0;
}

// a + b + carryIn with N, Z, C and V.
inline uint32_t AddWithFlags(uint32_t a, uint32_t b, uint32_t carryIn) {
  const uint64_t wide = uint64_t{a} + b + carryIn;
  const uint32_t result = static_cast<uint32_t>(wide);
  SetNZ(result);
  g_Arm7Regs.bC = static_cast<uint8_t>(wide >> 32);
  g_Arm7Regs.bV = static_cast<uint8_t>(((a ^ result) & (b ^ result)) >> 31);
  return result;
}

// a - b - (1 - carryIn), C meaning no borrow.
inline uint32_t SubWithFlags(uint32_t a, uint32_t b, uint32_t carryIn) {
  return AddWithFlags(a, ~b, carryIn);
}

// Multiply charge step by the size of Rs: 0 below 0x100, 1 below 0x10000,
// 2 below 0x1000000, else 3. `complementNegative` for the signed forms.
inline uint32_t MultiplyStep(uint32_t rs, bool complementNegative) {
  if (complementNegative && (rs >> 31)) rs = ~rs;
  if (rs < 0x100) return 0;
  if (rs < 0x10000) return 1;
  if (rs < 0x1000000) return 2;
  return 3;
}

}  // namespace arm7
