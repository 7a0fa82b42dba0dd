// The Thumb-state half of the interpreter: fetch a halfword, charge it by
// its region and its top byte, and dispatch on the top byte.
#include <array>

#include "sound/arm7/arm7_alu.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/arm7/arm7_memory.h"

namespace {

using namespace arm7;

// Indexed by address bits 24-27 of the instruction. Code at sound RAM addresses has index 0 and
// pays nothing extra.
constexpr uint8_t kRegionCharge[16] = {0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 0, 0};

// The charge of each top byte before the handler adds its own.
constexpr std::array<uint8_t, 256> MakeOpcodeCharges() {
  std::array<uint8_t, 256> charge{};
  for (uint32_t top = 0; top < 256; ++top) {
    // One cycle is the default for top bytes that no range below names, such as the conditional
    // branches at 0xD0-0xDD.
    uint8_t c = 1;
    if (top == 0x47 || (top >= 0x48 && top <= 0x4F)) c = 3;
    else if (top >= 0x50 && top <= 0x55) c = 2;
    else if (top >= 0x56 && top <= 0x5F) c = 3;
    else if (top >= 0x60 && top <= 0x9F) c = (top & 0x08) ? 3 : 2;  // loads have bit 11 set
    else if (top >= 0xA0 && top <= 0xAF) c = 3;
    else if (top == 0xB4 || top == 0xB5 || top == 0xBC) c = 2;
    else if (top == 0xBD) c = 4;
    else if (top >= 0xC0 && top <= 0xCF) c = 2;
    else if (top == 0xDF || (top >= 0xE0 && top <= 0xEF)) c = 3;
    else if (top >= 0xF0) c = 2;
    charge[top] = c;
  }
  return charge;
}
constexpr std::array<uint8_t, 256> kOpcodeCharge = MakeOpcodeCharges();

constexpr uint32_t Bits(uint32_t word, int low, int count) { return (word >> low) & ((1u << count) - 1); }
constexpr bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1) != 0; }

Arm7Registers& R() { return g_Arm7Regs; }

constexpr uint32_t kSp = 13;
constexpr uint32_t kLr = 14;
constexpr uint32_t kPc = 15;

uint32_t SignExtend(uint32_t value, int bits) {
  // Flipping the sign bit and then subtracting it extends without a branch: 0xFE in 8 bits becomes
  // 0x7E, then 0x7E - 0x80 = 0xFFFFFFFE, or -2.
  const uint32_t sign = 1u << (bits - 1);
  return (value ^ sign) - sign;
}

void ShiftImmediate(uint32_t op) {
  // The dispatcher sends only top bytes below 0x18 here, so the type field is 0 to 2; value 3 is
  // the add and subtract group. The old carry goes in because a shift can leave it unchanged.
  const Shifted s = ShiftByImmediate(R().R[Bits(op, 3, 3)], Bits(op, 11, 2), Bits(op, 6, 5), R().bC);
  R().R[Bits(op, 0, 3)] = s.value;
  SetNZ(s.value);
  R().bC = s.carry;
}

void AddSubtract(uint32_t op) {
  const uint32_t a = R().R[Bits(op, 3, 3)];
  const uint32_t field = Bits(op, 6, 3);
  // Bits 6-8 are either a register number or the immediate 0-7 itself. Both operands are copied
  // before Rd is written, so Rd may also be a source. The final 1 passed for a subtraction is
  // ARM's carry meaning no borrow.
  const uint32_t b = Bit(op, 10) ? field : R().R[field];
  R().R[Bits(op, 0, 3)] = Bit(op, 9) ? SubWithFlags(a, b, 1) : AddWithFlags(a, b, 0);
}

void Immediate8(uint32_t op) {
  uint32_t& rd = R().R[Bits(op, 8, 3)];
  const uint32_t imm = Bits(op, 0, 8);
  switch (Bits(op, 11, 2)) {
    case 0:
      rd = imm;
      SetNZ(imm);
      break;
    // CMP: only the flags matter, so the result is dropped.
    case 1: SubWithFlags(rd, imm, 1); break;
    case 2: rd = AddWithFlags(rd, imm, 0); break;
    default: rd = SubWithFlags(rd, imm, 1); break;
  }
}

void Alu(Arm7Cpu& cpu, uint32_t op) {
  uint32_t& rd = R().R[Bits(op, 0, 3)];
  // A copy, unlike rd, so it keeps the source value even when both fields name the same register
  // and rd has been overwritten.
  const uint32_t rs = R().R[Bits(op, 3, 3)];
  const auto logical = [&](uint32_t result, bool store) {
    SetNZ(result);
    if (store) rd = result;
  };
  // Shifts by a register cost one cycle more than the table's charge, hence the increment here.
  const auto shift = [&](uint32_t type) {
    const Shifted s = ShiftByRegister(rd, type, rs, R().bC);
    rd = s.value;
    SetNZ(s.value);
    R().bC = s.carry;
    ++cpu.uCycles;
  };
  switch (Bits(op, 6, 4)) {
    case 0x0: logical(rd & rs, true); break;
    case 0x1: logical(rd ^ rs, true); break;
    case 0x2: shift(kLsl); break;
    case 0x3: shift(kLsr); break;
    case 0x4: shift(kAsr); break;
    case 0x5: rd = AddWithFlags(rd, rs, R().bC); break;
    // SBC passes the live carry, so a clear C takes one more off; CMP and NEG pass 1 to subtract
    // exactly.
    case 0x6: rd = SubWithFlags(rd, rs, R().bC); break;
    case 0x7: shift(kRor); break;
    case 0x8: logical(rd & rs, false); break;
    case 0x9: rd = SubWithFlags(0, rs, 1); break;
    case 0xA: SubWithFlags(rd, rs, 1); break;
    case 0xB: AddWithFlags(rd, rs, 0); break;
    case 0xC: logical(rd | rs, true); break;
    case 0xD:
      logical(rd * rs, true);
      cpu.uCycles += 1 + MultiplyStep(rs, true);
      break;
    case 0xE: logical(rd & ~rs, true); break;
    default: logical(~rs, true); break;
  }
}

// ADD, CMP and MOV with high registers (H1 = bit 7 for Rd, H2 = bit 6).
void HighRegister(Arm7Cpu& cpu, uint32_t op) {
  const uint32_t top = op >> 8;
  // The H bits extend the 3-bit fields to R0-R15. For 0x4687 the low field is 7 and bit 7 is set,
  // so d is 15 and s is 0: MOV PC, R0.
  const uint32_t d = Bits(op, 0, 3) | (Bit(op, 7) ? 8 : 0);
  const uint32_t s = Bits(op, 3, 3) | (Bit(op, 6) ? 8 : 0);
  // Only ADD is refused with two low registers; CMP and MOV with two low registers run normally.
  if (top == 0x44 && !Bit(op, 7) && !Bit(op, 6)) {
    cpu.EnterUndefined();
    return;
  }
  if (top == 0x45) {
    SubWithFlags(R().R[d], R().R[s], 1);
    return;
  }
  const uint32_t result = top == 0x44 ? R().R[d] + R().R[s] : R().R[s];
  if (d == kPc) {
    // A write to R15 must go through BranchTo, since setting the register alone would leave uPC at
    // the following instruction. The state does not change here, whatever bit 0 of the result is.
    cpu.BranchTo(result);
    ++cpu.uCycles;
    return;
  }
  R().R[d] = result;
}

void BranchExchange(Arm7Cpu& cpu, uint32_t op) {
  if (Bit(op, 7)) {
    cpu.EnterUndefined();
    return;
  }
  const uint32_t target = R().R[Bits(op, 3, 4)];
  // The state must change before BranchTo, which aligns the target and sets R15 according to it. A
  // target with bit 0 set stays in Thumb; BX PC always has it clear and so enters ARM state.
  if (!(target & 1)) R().bArmState = 1;
  cpu.BranchTo(target);
}

void LoadPcRelative(Arm7Cpu& cpu, uint32_t op) {
  // R15 may be only halfword aligned, so it is rounded down first: an instruction at 0x102 reads
  // R15 as 0x106 and counts its offset from 0x104.
  R().R[Bits(op, 8, 3)] = Arm7Memory::FetchDword((R().R[kPc] & ~3u) + Bits(op, 0, 8) * 4);
  ++cpu.uCycles;
}

// Loads and stores at the exact address, without rotation.
void Transfer(uint32_t kind, uint32_t& rd, uint32_t address) {
  switch (kind) {
    case 0: Arm7Memory::WriteDword(address, rd); break;
    case 1: Arm7Memory::WriteWord(address, static_cast<uint16_t>(rd)); break;
    case 2: Arm7Memory::WriteByte(address, static_cast<uint8_t>(rd)); break;
    case 3: rd = static_cast<uint32_t>(static_cast<int8_t>(Arm7Memory::ReadByte(address))); break;
    case 4: rd = Arm7Memory::ReadDword(address); break;
    case 5: rd = Arm7Memory::ReadWord(address); break;
    case 6: rd = Arm7Memory::ReadByte(address); break;
    default: rd = static_cast<uint32_t>(static_cast<int16_t>(Arm7Memory::ReadSignedWord(address))); break;
  }
}

// The order is fixed by the instruction set: RegisterOffset passes bits 9-11 unchanged as the
// kind, and Transfer's case numbers follow the same values.
enum TransferKind : uint32_t { kStr, kStrh, kStrb, kLdrsb, kLdr, kLdrh, kLdrb, kLdrsh };

void RegisterOffset(Arm7Cpu& cpu, uint32_t op) {
  // The address is computed before Transfer writes rd, so a load may overwrite its own base or
  // offset register.
  Transfer(Bits(op, 9, 3), R().R[Bits(op, 0, 3)], R().R[Bits(op, 3, 3)] + R().R[Bits(op, 6, 3)]);
  ++cpu.uCycles;
}

void ImmediateOffset(Arm7Cpu& cpu, uint32_t op) {
  const uint32_t top = op >> 8;
  const bool load = Bit(op, 11);
  const uint32_t imm = Bits(op, 6, 5);
  uint32_t kind, scale;
  // The 5-bit offset counts units of the access size, reaching 124 bytes for words, 31 for bytes
  // and 62 for halfwords.
  if (top < 0x70) kind = load ? kLdr : kStr, scale = 4;
  else if (top < 0x80) kind = load ? kLdrb : kStrb, scale = 1;
  else kind = load ? kLdrh : kStrh, scale = 2;
  Transfer(kind, R().R[Bits(op, 0, 3)], R().R[Bits(op, 3, 3)] + imm * scale);
  ++cpu.uCycles;
}

// SP-relative loads read sound RAM, as fetches do.
void SpRelative(Arm7Cpu& cpu, uint32_t op) {
  uint32_t& rd = R().R[Bits(op, 8, 3)];
  const uint32_t address = R().R[kSp] + Bits(op, 0, 8) * 4;
  if (Bit(op, 11)) rd = Arm7Memory::FetchDword(address);
  else Arm7Memory::WriteDword(address, rd);
  ++cpu.uCycles;
}

void AddAddress(uint32_t op) {
  const uint32_t base = Bit(op, 11) ? R().R[kSp] : R().R[kPc] & ~3u;
  R().R[Bits(op, 8, 3)] = base + Bits(op, 0, 8) * 4;
}

void AdjustSp(uint32_t op) {
  // Bit 7 is the sign and the low seven bits count words, so 0xB082 lowers SP by 8.
  const uint32_t offset = Bits(op, 0, 7) * 4;
  R().R[kSp] = Bit(op, 7) ? R().R[kSp] - offset : R().R[kSp] + offset;
}

uint32_t Count(uint32_t list) { return g_abArm7BitCount[list & 0xFF]; }

// An empty list transfers nothing and leaves SP as it was.
void Push(Arm7Cpu& cpu, uint32_t op) {
  const uint32_t list = Bits(op, 0, 8);
  const bool lr = Bit(op, 8);
  const uint32_t n = Count(list) + (lr ? 1 : 0);
  if (n == 0) return;
  // SP drops by the whole block first, then the words are stored upwards with LR last. With SP at
  // 0x1000, pushing R0, R4 and LR sets SP to 0xFF4 and stores them at 0xFF4, 0xFF8 and 0xFFC.
  R().R[kSp] -= 4 * n;
  // Only the transfer address is aligned; SP keeps its low two bits.
  uint32_t address = R().R[kSp] & ~3u;
  for (uint32_t reg = 0; reg < 8; ++reg) {
    if (!Bit(list, reg)) continue;
    Arm7Memory::WriteDword(address, R().R[reg]);
    address += 4;
  }
  if (lr) Arm7Memory::WriteDword(address, R().R[kLr]);
  cpu.uCycles += 2 * n;
}

void Pop(Arm7Cpu& cpu, uint32_t op) {
  const uint32_t list = Bits(op, 0, 8);
  const bool pc = Bit(op, 8);
  const uint32_t words = Count(list) + (pc ? 1 : 0);
  if (words == 0) return;
  uint32_t address = R().R[kSp] & ~3u;
  for (uint32_t reg = 0; reg < 8; ++reg) {
    if (!Bit(list, reg)) continue;
    R().R[reg] = Arm7Memory::ReadDword(address);
    address += 4;
    cpu.uCycles += 3;
  }
  uint32_t target = 0;
  if (pc) {
    target = Arm7Memory::ReadDword(address);
    ++cpu.uCycles;
  }
  R().R[kSp] += 4 * words;
  // The branch comes after SP is restored and stays in Thumb state; BranchTo drops bit 0 of the
  // popped value.
  if (pc) cpu.BranchTo(target);
}

void BlockTransfer(Arm7Cpu& cpu, uint32_t op) {
  const uint32_t rb = Bits(op, 8, 3);
  const uint32_t list = Bits(op, 0, 8);
  const uint32_t n = Count(list);
  if (n == 0) return;
  // Taken from the base before anything is loaded or stored, because the base may itself be in the
  // list.
  const uint32_t newBase = R().R[rb] + 4 * n;
  uint32_t address = R().R[rb] & ~3u;
  if (!Bit(op, 11)) {
    bool first = true;
    for (uint32_t reg = 0; reg < 8; ++reg) {
      if (!Bit(list, reg)) continue;
      Arm7Memory::WriteDword(address, R().R[reg]);
      address += 4;
      cpu.uCycles += 2;
      // Write-back follows the first store, so a base that is first in the list is stored with its
      // old value and a later one with the new. With R1 at 0x100, storing R0 and R1 puts 0x108 at
      // 0x104.
      if (first) R().R[rb] = newBase;
      first = false;
    }
    return;
  }
  for (uint32_t reg = 0; reg < 8; ++reg) {
    if (!Bit(list, reg)) continue;
    R().R[reg] = Arm7Memory::ReadDword(address);
    address += 4;
    cpu.uCycles += 3;
  }
  // A base that was loaded from memory keeps the loaded value instead of the write-back.
  if (!Bit(list, rb)) R().R[rb] = newBase;
}

// A taken branch costs 3 whatever the tables say.
void ConditionalBranch(Arm7Cpu& cpu, uint32_t op) {
  if (!ConditionPasses(Bits(op, 8, 4))) return;
  // R15 is this instruction's address + 4, so an offset byte of 0xFE (-2 halfwords) branches back
  // to the instruction itself.
  cpu.BranchTo(R().R[kPc] + SignExtend(Bits(op, 0, 8), 8) * 2);
  cpu.uCycles = 3;
}

}  // namespace

void Arm7Cpu::ExecuteThumb() {
  Arm7Registers& r = g_Arm7Regs;
  const uint32_t op = Arm7Memory::FetchWord(uPC);
  const uint32_t top = op >> 8;
  // Assigned before dispatch because handlers add to it, or replace it for a taken conditional
  // branch.
  uCycles = kRegionCharge[(uPC >> 24) & 0xF] + kOpcodeCharge[top];
  // Both registers advance before the handler runs. For an instruction at 0x100, uPC becomes 0x102
  // and R15 0x104, which PC-relative operands, branches and the exception links count on.
  uPC = r.R[15];
  r.R[15] += 2;

  // The tests run in ascending order and each relies on the earlier ones having failed; for
  // example, the test below 0xC0 catches just the 0xB0-0xBF values not matched above it.
  if (top < 0x18) ShiftImmediate(op);
  else if (top < 0x20) AddSubtract(op);
  else if (top < 0x40) Immediate8(op);
  else if (top < 0x44) Alu(*this, op);
  else if (top < 0x47) HighRegister(*this, op);
  else if (top == 0x47) BranchExchange(*this, op);
  else if (top < 0x50) LoadPcRelative(*this, op);
  else if (top < 0x60) RegisterOffset(*this, op);
  else if (top < 0x90) ImmediateOffset(*this, op);
  else if (top < 0xA0) SpRelative(*this, op);
  else if (top < 0xB0) AddAddress(op);
  else if (top == 0xB0) AdjustSp(op);
  else if (top == 0xB4 || top == 0xB5) Push(*this, op);
  else if (top == 0xBC || top == 0xBD) Pop(*this, op);
  else if (top < 0xC0) EnterUndefined();
  else if (top < 0xD0) BlockTransfer(*this, op);
  else if (top < 0xDE) ConditionalBranch(*this, op);
  else if (top == 0xDE) EnterUndefined();
  else if (top == 0xDF) EnterSwi();
  else if (top < 0xE8) BranchTo(r.R[15] + SignExtend(Bits(op, 0, 11), 11) * 2);
  else if (top < 0xF0) EnterUndefined();
  else if (top < 0xF8) r.R[14] = r.R[15] + (SignExtend(Bits(op, 0, 11), 11) << 12);
  else {
    // Second half of BL: the first left R15 plus the upper offset in R14. With the first half at
    // 0x100, a zero upper offset and a low field of 0x10, R14 is 0x104 and the target 0x124.
    const uint32_t target = (r.R[14] + Bits(op, 0, 11) * 2) & ~1u;
    // R14 is overwritten only after the target has been read from it. Bit 0 is set so that a BX LR
    // returns in Thumb state.
    r.R[14] = uPC | 1;
    BranchTo(target);
  }
}
