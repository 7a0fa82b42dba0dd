// ARM-state decode: the class of each 12-bit decode index, (bits 27-20 of
// the instruction) << 4 OR bits 7-4. Bits that the architecture requires to
// hold fixed values elsewhere in the word are not looked at.
#pragma once

#include <array>
#include <cstdint>

enum class Arm7Class : uint8_t {
  kDataImmShift,  // data processing, Rm shifted by an immediate
  kDataRegShift,  // data processing, Rm shifted by Rs
  kDataImm,       // data processing, rotated immediate
  kMul,           // MUL, MLA
  kMulLong,       // UMULL, UMLAL, SMULL, SMLAL
  kHalfword,      // STRH, LDRH, LDRSB, LDRSH
  kMrs,
  kMsrReg,
  kMsrImm,
  kBx,
  kSwp,           // SWP, SWPB
  kSingleImm,     // LDR, STR, LDRB, STRB with a 12-bit offset
  kSingleReg,     // the same with a shifted register offset
  kBlock,         // LDM, STM
  kBranch,        // B, BL
  kSwi,
  kUndefined,     // coprocessor encodings included: there is no coprocessor
};

constexpr uint32_t Arm7DecodeIndex(uint32_t instruction) {
  return ((instruction >> 16) & 0xFF0) | ((instruction >> 4) & 0xF);
}

constexpr Arm7Class Arm7ClassOf(uint32_t index) {
  const uint32_t row = index >> 4;
  const uint32_t digit = index & 0xF;
  if (row < 0x20) {
    const bool load = (row & 1) != 0;
    const bool psrRow = row == 0x10 || row == 0x12 || row == 0x14 || row == 0x16;  // TST..CMN without S
    if (digit == 0xB) return Arm7Class::kHalfword;
    if (digit == 0xD || digit == 0xF) return load ? Arm7Class::kHalfword : Arm7Class::kUndefined;
    if (digit == 0x9) {
      if (row <= 0x03) return Arm7Class::kMul;
      if (row >= 0x08 && row <= 0x0F) return Arm7Class::kMulLong;
      if (row == 0x10 || row == 0x14) return Arm7Class::kSwp;
      return Arm7Class::kUndefined;
    }
    if (psrRow) {
      if (digit == 0) return (row == 0x10 || row == 0x14) ? Arm7Class::kMrs : Arm7Class::kMsrReg;
      if (digit == 1 && row == 0x12) return Arm7Class::kBx;
      return Arm7Class::kUndefined;
    }
    return (digit & 1) ? Arm7Class::kDataRegShift : Arm7Class::kDataImmShift;
  }
  if (row < 0x40) {
    if (row == 0x30 || row == 0x34) return Arm7Class::kUndefined;
    if (row == 0x32 || row == 0x36) return Arm7Class::kMsrImm;
    return Arm7Class::kDataImm;
  }
  if (row < 0x60) return Arm7Class::kSingleImm;
  if (row < 0x80) return (digit & 1) ? Arm7Class::kUndefined : Arm7Class::kSingleReg;
  if (row < 0xA0) return Arm7Class::kBlock;
  if (row < 0xC0) return Arm7Class::kBranch;
  if (row < 0xF0) return Arm7Class::kUndefined;
  return Arm7Class::kSwi;
}

constexpr std::array<Arm7Class, 4096> MakeArm7DecodeTable() {
  std::array<Arm7Class, 4096> table{};
  for (uint32_t index = 0; index < 4096; ++index) table[index] = Arm7ClassOf(index);
  return table;
}

inline constexpr std::array<Arm7Class, 4096> kArm7DecodeTable = MakeArm7DecodeTable();
