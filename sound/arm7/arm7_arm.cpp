// The ARM-state half of the interpreter: fetch, charge, condition, decode
// by the 12-bit index, and one handler per instruction class.
#include "sound/arm7/arm7_alu.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/arm7/arm7_decode.h"
#include "sound/arm7/arm7_memory.h"

namespace {

using namespace arm7;

// Fetch charges by bits 24-27 of the instruction's address; code runs from
// sound RAM, which charges nothing.
constexpr uint8_t kRegionCharge[16] = {0, 0, 6, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 0};

// Data-processing operations (bits 24-21).
enum Operation : uint32_t {
  // The order is the encoding: bits 24-21 are compared with these values directly, and the test
  // operations must stay adjacent (8-11) for the range check in DataProcessing.
  kAnd, kEor, kSub, kRsb, kAdd, kAdc, kSbc, kRsc, kTst, kTeq, kCmp, kCmn, kOrr, kMov, kBic, kMvn,
};

constexpr uint32_t Bits(uint32_t word, int low, int count) { return (word >> low) & ((1u << count) - 1); }
constexpr bool Bit(uint32_t word, int bit) { return ((word >> bit) & 1) != 0; }

Arm7Registers& R() { return g_Arm7Regs; }

bool IsUserOrSystem() { return R().uMode == kArm7User || R().uMode == kArm7System; }

// Operand 2 of a data-processing instruction and the cycles it costs.
Shifted Operand2(Arm7Class kind, uint32_t op, uint32_t& extraCycles) {
  const uint8_t carry = R().bC;
  if (kind == Arm7Class::kDataImm) {
    // The 8-bit value is rotated right by twice the 4-bit field: 0x4FF means 0xFF rotated by 8,
    // giving 0xFF000000 with carry 1. Without a rotation C passes through unchanged.
    const uint32_t rotate = Bits(op, 8, 4) * 2;
    const uint32_t value = RotateRight(Bits(op, 0, 8), rotate);
    return {value, rotate == 0 ? carry : static_cast<uint8_t>(value >> 31)};
  }
  const uint32_t rm = R().R[Bits(op, 0, 4)];
  if (kind == Arm7Class::kDataImmShift) return ShiftByImmediate(rm, Bits(op, 5, 2), Bits(op, 7, 5), carry);
  // R15 as Rm or Rn reads as the address + 8 here too (the ARM7TDMI gives
  // + 12), so nothing changes for the register-specified shift but the cycle.
  ++extraCycles;
  return ShiftByRegister(rm, Bits(op, 5, 2), R().R[Bits(op, 8, 4)], carry);
}

// Restores CPSR from SPSR (an exception return): the mode switch to the
// saved mode carries the saved status over.
void RestoreFromSpsr(Arm7Cpu& cpu) { cpu.SwitchMode(R().SPSR & kArm7ModeMask, false, true); }

void DataProcessing(Arm7Cpu& cpu, Arm7Class kind, uint32_t op) {
  uint32_t extra = 0;
  const Shifted operand = Operand2(kind, op, extra);
  const uint32_t operation = Bits(op, 21, 4);
  const bool setFlags = Bit(op, 20);
  const uint32_t rd = Bits(op, 12, 4);
  // R15 reads as the instruction's address + 8, because ExecuteArm has already moved it on. Both
  // operands are taken before any register or mode changes.
  const uint32_t a = R().R[Bits(op, 16, 4)];
  const uint32_t b = operand.value;
  // Flags are set unless the result goes to R15 with S (the restored status
  // wins); the test operations always set them.
  const bool testOp = operation >= kTst && operation <= kCmn;
  const bool flags = setFlags && (rd != 15 || testOp);
  const uint8_t c = R().bC;

  uint32_t result = 0;
  bool logical = false;
  switch (operation) {
    case kAnd: case kTst: result = a & b; logical = true; break;
    case kEor: case kTeq: result = a ^ b; logical = true; break;
    case kOrr: result = a | b; logical = true; break;
    case kMov: result = b; logical = true; break;
    case kBic: result = a & ~b; logical = true; break;
    case kMvn: result = ~b; logical = true; break;
    case kSub: case kCmp:
      // C means no borrow: 5 - 3 sets it, while 3 - 5 gives 0xFFFFFFFE and clears it.
      result = flags ? SubWithFlags(a, b, 1) : a - b;
      break;
    case kRsb: result = flags ? SubWithFlags(b, a, 1) : b - a; break;
    case kAdd: case kCmn: result = flags ? AddWithFlags(a, b, 0) : a + b; break;
    case kAdc: result = flags ? AddWithFlags(a, b, c) : a + b + c; break;
    // With C clear one more is taken off: 5 - 3 gives 1. The flag-setting form reaches the same
    // value as a + ~b + c.
    case kSbc: result = flags ? SubWithFlags(a, b, c) : a - b - (1 - c); break;
    case kRsc: result = flags ? SubWithFlags(b, a, c) : b - a - (1 - c); break;
  }
  // Logical operations take C from the shifter and leave V alone. The arithmetic ones have already
  // set all four flags in their helpers.
  if (logical && flags) {
    SetNZ(result);
    R().bC = operand.carry;
  }
  cpu.uCycles += extra;

  if (testOp) {
    if (rd == 15) {
      // The Rd field 15 on a test: restore the status and skip the next
      // instruction (the branch step to R15 itself).
      ++cpu.uCycles;
      RestoreFromSpsr(cpu);
      cpu.BranchTo(R().R[15]);
    }
    return;
  }
  if (rd != 15) {
    R().R[rd] = result;
    return;
  }
  // An exception return such as SUBS R15, R14, #4 has computed its result from the exception
  // mode's R14 by now, so switching the mode before the branch cannot alter the target.
  if (setFlags) {
    ++cpu.uCycles;
    RestoreFromSpsr(cpu);
  }
  cpu.BranchTo(result);
}

void Multiply(Arm7Cpu& cpu, uint32_t op) {
  const bool accumulate = Bit(op, 21);
  // Kept in a local because the destination may be the same register, and the charge below still
  // needs the original value.
  const uint32_t rs = R().R[Bits(op, 8, 4)];
  // The low 32 bits of a product are the same for signed and unsigned operands, so one
  // multiplication serves both. C and V are left as they were.
  uint32_t result = R().R[Bits(op, 0, 4)] * rs;
  if (accumulate) result += R().R[Bits(op, 12, 4)];
  R().R[Bits(op, 16, 4)] = result;
  if (Bit(op, 20)) SetNZ(result);
  // MLA with Rs 0x1234 costs 2 + 1 + 1 = 4 cycles. A small negative Rs such as 0xFFFFFFF0 is
  // complemented to 0xF and adds no step.
  cpu.uCycles += 2 + (accumulate ? 1 : 0) + MultiplyStep(rs, true);
}

void MultiplyLong(Arm7Cpu& cpu, uint32_t op) {
  const bool isSigned = Bit(op, 22);
  const bool accumulate = Bit(op, 21);
  const uint32_t rdHi = Bits(op, 16, 4);
  const uint32_t rdLo = Bits(op, 12, 4);
  const uint32_t rs = R().R[Bits(op, 8, 4)];
  const uint32_t rm = R().R[Bits(op, 0, 4)];
  // Signed operands are widened with their sign: 0xFFFFFFFF times 2 gives a high word of
  // 0xFFFFFFFF signed, but 1 unsigned. The low word is 0xFFFFFFFE in both cases.
  uint64_t product = isSigned ? static_cast<uint64_t>(int64_t{static_cast<int32_t>(rm)} * static_cast<int32_t>(rs))
                              : uint64_t{rm} * rs;
  // The old RdHi:RdLo pair is added before either half is overwritten.
  if (accumulate) product += uint64_t{R().R[rdHi]} << 32 | R().R[rdLo];
  R().R[rdLo] = static_cast<uint32_t>(product);
  R().R[rdHi] = static_cast<uint32_t>(product >> 32);
  if (Bit(op, 20)) {
    // N is bit 63 and Z covers all 64 bits, so SetNZ, which looks at 32, does not fit here.
    R().bN = static_cast<uint8_t>(product >> 63);
    R().bZ = product == 0;
  }
  cpu.uCycles += 2 + (accumulate ? 1 : 0) + MultiplyStep(rs, isSigned);
}

void MoveFromStatus(Arm7Cpu& cpu, uint32_t op) {
  // The flags live in fields of their own while code runs, so the CPSR word must be rebuilt from
  // them before it is read.
  cpu.PackCpsr();
  R().R[Bits(op, 12, 4)] = Bit(op, 22) ? R().SPSR : R().CPSR;
}

// The fields of `operand` selected by bits 16-19 replace those of `word`;
// the control, extension and status fields only outside User mode.
uint32_t MergeFields(uint32_t word, uint32_t operand, uint32_t op) {
  const bool privileged = R().uMode > kArm7User;
  for (int field = 0; field < 4; ++field) {
    // Field 3 is the flags byte, the one part User mode may change. With only bit 19 set, word
    // 0x600000D3 and operand 0x80000010 merge to 0x800000D3.
    if (!Bit(op, 16 + field) || (field < 3 && !privileged)) continue;
    const uint32_t mask = 0xFFu << (8 * field);
    word = (word & ~mask) | (operand & mask);
  }
  return word;
}

void MoveToStatus(Arm7Cpu& cpu, uint32_t op, bool immediate) {
  const uint32_t operand = immediate ? RotateRight(Bits(op, 0, 8), Bits(op, 8, 4) * 2) : R().R[Bits(op, 0, 4)];
  if (Bit(op, 22)) {
    // User and System mode have no SPSR, so a write from either is ignored.
    if (R().uMode > kArm7User && R().uMode < kArm7System) R().SPSR = MergeFields(R().SPSR, operand, op);
    return;
  }
  // Fields that are not selected keep their old contents, so CPSR has to be current before the
  // merge.
  cpu.PackCpsr();
  // The OR keeps the User mode bits set, whatever the operand puts in the mode field.
  const uint32_t value = MergeFields(R().CPSR, operand, op) | kArm7User;
  cpu.SwitchMode(value & kArm7ModeMask, false, true);
  // Assigned after the mode switch, so that UnpackCpsr spreads the merged value over the flags
  // regardless of what the switch left in CPSR.
  R().CPSR = value;
  cpu.UnpackCpsr(true);
}

void BranchExchange(Arm7Cpu& cpu, uint32_t op) {
  const uint32_t target = R().R[Bits(op, 0, 4)];
  // Bit 0 of the target selects the state: 0x1001 enters Thumb, 0x1000 stays in or returns to ARM.
  // It is set before BranchTo so the branch happens in the new state.
  R().bArmState = (target & 1) == 0;
  cpu.BranchTo(target);
  cpu.uCycles += 3;
}

void Swap(uint32_t op) {
  const uint32_t address = R().R[Bits(op, 16, 4)];
  // Address and source are both read before Rd is written, so Rd may be the same register as Rm,
  // which exchanges it with memory.
  const uint32_t source = R().R[Bits(op, 0, 4)];
  uint32_t loaded;
  if (Bit(op, 22)) {
    loaded = Arm7Memory::ReadByte(address);
    Arm7Memory::WriteByte(address, static_cast<uint8_t>(source));
  } else {
    loaded = Arm7Memory::ReadDword(address);
    Arm7Memory::WriteDword(address, source);
  }
  R().R[Bits(op, 12, 4)] = loaded;
}

// LDR, STR, LDRB, STRB: exact addresses, no rotation; the T forms behave as
// the plain ones.
void SingleTransfer(Arm7Cpu& cpu, Arm7Class kind, uint32_t op) {
  const bool pre = Bit(op, 24);
  const bool up = Bit(op, 23);
  const bool byte = Bit(op, 22);
  // Post-indexed forms update the base whether or not bit 21 is set.
  const bool writeBack = Bit(op, 21) || !pre;
  const bool load = Bit(op, 20);
  const uint32_t rn = Bits(op, 16, 4);
  const uint32_t rd = Bits(op, 12, 4);
  // A register offset is shifted by an immediate only. C feeds the RRX case, but the shifter's
  // carry is dropped and the flags stay untouched.
  const uint32_t offset = kind == Arm7Class::kSingleImm
                              ? Bits(op, 0, 12)
                              : ShiftByImmediate(R().R[Bits(op, 0, 4)], Bits(op, 5, 2), Bits(op, 7, 5), R().bC).value;
  const uint32_t base = R().R[rn];
  const uint32_t moved = up ? base + offset : base - offset;
  const uint32_t address = pre ? moved : base;

  if (!load) {
    // Read before the write-back, so STR R1, [R1], #4 stores the old R1.
    const uint32_t value = R().R[rd];
    if (byte) Arm7Memory::WriteByte(address, static_cast<uint8_t>(value));
    else Arm7Memory::WriteDword(address, value);
    if (writeBack) R().R[rn] = moved;
    cpu.uCycles += 3;
    return;
  }
  const uint32_t value = byte ? Arm7Memory::ReadByte(address) : Arm7Memory::ReadDword(address);
  // When Rd is also the base, the loaded value wins over the write-back.
  if (writeBack && rd != rn) R().R[rn] = moved;
  cpu.uCycles += 4;
  const bool userImmediate = kind == Arm7Class::kSingleImm && !pre && Bit(op, 21);
  if (rd == 15 && !byte && !userImmediate) {
    cpu.BranchTo(value);
    cpu.uCycles += 2;
    return;
  }
  R().R[rd] = value;
}

// STRH, LDRH, LDRSB, LDRSH.
void HalfwordTransfer(Arm7Cpu& cpu, uint32_t op) {
  const bool pre = Bit(op, 24);
  const bool up = Bit(op, 23);
  const bool writeBack = Bit(op, 21) || !pre;
  const bool load = Bit(op, 20);
  const uint32_t rn = Bits(op, 16, 4);
  const uint32_t rd = Bits(op, 12, 4);
  // The immediate offset is split into two nibbles: 1 in bits 8-11 and 0xC in bits 0-3 make 0x1C.
  const uint32_t offset = Bit(op, 22) ? (Bits(op, 8, 4) << 4 | Bits(op, 0, 4)) : R().R[Bits(op, 0, 4)];
  const uint32_t base = R().R[rn];
  const uint32_t moved = up ? base + offset : base - offset;
  const uint32_t address = pre ? moved : base;

  if (!load) {
    Arm7Memory::WriteWord(address, static_cast<uint16_t>(R().R[rd]));
    if (writeBack) R().R[rn] = moved;
    cpu.uCycles += 5;
    return;
  }
  uint32_t value;
  switch (Bits(op, 5, 2)) {
    // The cast through int8_t extends the sign: a byte of 0x80 loads as 0xFFFFFF80.
    case 2: value = static_cast<uint32_t>(static_cast<int8_t>(Arm7Memory::ReadByte(address))); break;
    case 3: value = static_cast<uint32_t>(static_cast<int16_t>(Arm7Memory::ReadSignedWord(address))); break;
    default: value = Arm7Memory::ReadWord(address); break;
  }
  if (writeBack && rd != rn) R().R[rn] = moved;
  R().R[rd] = value;
  cpu.uCycles += 4;
}

// With S and without R15 loaded, R13 and R14 are User mode's.
uint32_t& BlockRegister(uint32_t index, bool user) {
  // In User and System mode R[] already holds User's R13 and R14; in the other modes they are
  // parked in usrBank.
  if (user && !IsUserOrSystem()) {
    if (index == 13) return R().usrBank.R13;
    if (index == 14) return R().usrBank.R14;
  }
  return R().R[index];
}

void BlockTransfer(Arm7Cpu& cpu, uint32_t op) {
  const bool pre = Bit(op, 24);
  const bool up = Bit(op, 23);
  const bool s = Bit(op, 22);
  const bool writeBack = Bit(op, 21);
  const bool load = Bit(op, 20);
  const uint32_t rn = Bits(op, 16, 4);
  const uint32_t list = Bits(op, 0, 16);
  // The table counts a byte at a time: list 0x8003 gives 2 for the low byte and 1 for the high
  // one, so n is 3.
  const uint32_t n = g_abArm7BitCount[list & 0xFF] + g_abArm7BitCount[list >> 8];
  cpu.uCycles += 2;
  // An empty list transfers nothing and keeps the base.
  if (n == 0) return;

  const uint32_t base = R().R[rn];
  const uint32_t newBase = up ? base + 4 * n : base - 4 * n;
  // The lowest register goes to the lowest address in every mode, so the descending forms also
  // start at the bottom and count up. For base 0x1000 and three registers, the start is 0x1000
  // (after) or 0x1004 (before) going up, and 0xFF8 (after) or 0xFF4 (before) going down.
  uint32_t address = up ? (pre ? base + 4 : base) : (pre ? base - 4 * n : base - 4 * n + 4);
  // Only the transfer address is aligned; newBase, computed above, keeps the base's low bits.
  address &= ~3u;

  if (!load) {
    bool first = true;
    for (uint32_t index = 0; index < 16; ++index) {
      if (!Bit(list, index)) continue;
      // A stored R15 is the instruction's address + 12, since R15 already stands at + 8.
      const uint32_t value = index == 15 ? R().R[15] + 4 : BlockRegister(index, s);
      Arm7Memory::WriteDword(address, value);
      address += 4;
      cpu.uCycles += 2;
      // The base changes after the first store. STMIA R0!, {R0, R1} therefore stores the old R0,
      // while STMIA R1!, {R0, R1} stores the updated R1.
      if (first && writeBack) R().R[rn] = newBase;
      first = false;
    }
    return;
  }

  const bool loadsPc = Bit(list, 15);
  uint32_t pc = 0;
  for (uint32_t index = 0; index < 16; ++index) {
    if (!Bit(list, index)) continue;
    const uint32_t value = Arm7Memory::ReadDword(address);
    address += 4;
    if (index == 15) {
      // Held back until the other registers and the base are written, because the branch may come
      // with a mode switch.
      pc = value;
      cpu.uCycles += 3;
    } else {
      BlockRegister(index, s && !loadsPc) = value;
      cpu.uCycles += 2;
    }
  }
  // A base that is in the list keeps its loaded value.
  if (writeBack && !Bit(list, rn)) R().R[rn] = newBase;
  if (!loadsPc) return;
  if (s) {
    // The loads and the write-back above went to the exception mode's registers; only now may the
    // mode change.
    RestoreFromSpsr(cpu);
    cpu.BranchTo(pc);
    return;
  }
  // Taken as loaded: the low bits are not cleared and the state stays.
  cpu.uPC = pc;
  // Between instructions R15 stays 4 ahead of uPC. ExecuteArm relies on this, as it takes the next
  // uPC from R15.
  R().R[15] = pc + 4;
}

void Branch(Arm7Cpu& cpu, uint32_t op) {
  // Shifting left by 8 brings the sign of the 24-bit field to bit 31; the arithmetic shift right
  // by 6 extends it and leaves the offset times 4. A field of 0xFFFFFE gives -8, which from R15 at
  // address + 8 branches to itself.
  const uint32_t offset = static_cast<uint32_t>(static_cast<int32_t>(op << 8) >> 6);
  // R15 - 4 is the address of the instruction after the branch.
  if (Bit(op, 24)) R().R[14] = R().R[15] - 4;
  cpu.BranchTo(R().R[15] + offset);
  cpu.uCycles += 3;
}

}  // namespace

void Arm7Cpu::ExecuteArm() {
  Arm7Registers& r = g_Arm7Regs;
  const uint32_t op = Arm7Memory::FetchDword(uPC);
  // Assigned, not added: this starts the instruction's charge and the handlers add to it. It
  // precedes the condition test, so a skipped instruction still pays for its fetch.
  uCycles = kRegionCharge[(uPC >> 24) & 0xF];
  // For an instruction at 0x100, R15 enters as 0x104. It leaves uPC at 0x104, where execution goes
  // on without a branch, and R15 at 0x108, which the handlers read as address + 8.
  uPC = r.R[15];
  r.R[15] += 4;
  if (!ConditionPasses(op >> 28)) return;

  const Arm7Class kind = kArm7DecodeTable[Arm7DecodeIndex(op)];
  switch (kind) {
    case Arm7Class::kDataImmShift:
    case Arm7Class::kDataRegShift:
    case Arm7Class::kDataImm: DataProcessing(*this, kind, op); break;
    case Arm7Class::kMul: Multiply(*this, op); break;
    case Arm7Class::kMulLong: MultiplyLong(*this, op); break;
    case Arm7Class::kHalfword: HalfwordTransfer(*this, op); break;
    case Arm7Class::kMrs: MoveFromStatus(*this, op); break;
    case Arm7Class::kMsrReg: MoveToStatus(*this, op, false); break;
    case Arm7Class::kMsrImm: MoveToStatus(*this, op, true); break;
    case Arm7Class::kBx: BranchExchange(*this, op); break;
    case Arm7Class::kSwp: Swap(op); break;
    case Arm7Class::kSingleImm:
    case Arm7Class::kSingleReg: SingleTransfer(*this, kind, op); break;
    case Arm7Class::kBlock: BlockTransfer(*this, op); break;
    case Arm7Class::kBranch: Branch(*this, op); break;
    case Arm7Class::kSwi:
      uCycles += 3;
      EnterSwi();
      break;
    case Arm7Class::kUndefined:
      // Charged as SWI: a free exception would let an undefined word at the
      // undefined vector spin to the instruction cap in every run.
      uCycles += 3;
      EnterUndefined();
      break;
  }
}
