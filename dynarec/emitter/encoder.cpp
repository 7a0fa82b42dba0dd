// The encoder core: the only place that knows prefixes, REX, ModRM, SIB and
// displacements. Every instruction is assembled in an Insn and committed
// whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "dynarec/dynarec.h"
#include "dynarec/emitter/emitter.h"
#include "dynarec/emitter/encoding.h"
#include "host/low_arena.h"

namespace x64 {

// Prints the reason and aborts, so it never returns: the checks in this file need no error path
// after calling it.
void EmitterFault(const char* reason) {
  std::fprintf(stderr, "x64 emitter: %s\n", reason);
  std::abort();
}

// --- memory operands ------------------------------------------------------------

namespace {

uint8_t CheckedScale(int scale) {
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8) EmitterFault("scale must be 1, 2, 4 or 8");
  return static_cast<uint8_t>(scale);
}

// Accepts 0 to 0x7FFFFFFF, the range in which the sign-extended disp32 equals the address itself.
int32_t CheckedAbsolute(uint32_t address) {
  // Long mode sign-extends disp32: an address from 2 GB up would name
  // memory near the top of the address space.
  if (address >= 0x80000000u) EmitterFault("absolute address not below 2 GB");
  return static_cast<int32_t>(address);
}

}  // namespace

Mem MemOf::operator()(R64 base, int32_t disp) const {
  return Mem{Mem::Kind::kBase, width, base.n, kNoRegister, 1, disp};
}

Mem MemOf::operator()(R64 base, R64 index, int scale, int32_t disp) const {
  // In a SIB byte index number 4 without REX.X means "no index", which is why RSP cannot be
  // encoded there. R12 shares the low bits 100 but is told apart by REX.X, so it is allowed.
  if (index == rsp) EmitterFault("RSP cannot be an index register");
  return Mem{Mem::Kind::kBaseIndex, width, base.n, index.n, CheckedScale(scale), disp};
}

Mem MemOf::operator()(const void* address) const {
  return (*this)(host::HostAddress32(address));
}

Mem MemOf::operator()(uint32_t address) const {
  return Mem{Mem::Kind::kAbsolute, width, kNoRegister, kNoRegister, 1, CheckedAbsolute(address)};
}

Mem MemOf::operator()(const void* table, R64 index, int scale) const {
  return (*this)(host::HostAddress32(table), index, scale);
}

Mem MemOf::operator()(uint32_t table, R64 index, int scale) const {
  if (index == rsp) EmitterFault("RSP cannot be an index register");
  return Mem{Mem::Kind::kAbsIndex, width, kNoRegister, index.n, CheckedScale(scale),
             CheckedAbsolute(table)};
}

// --- instruction assembly -------------------------------------------------------

void Insn::Add(uint8_t value) {
  if (size >= static_cast<int>(sizeof bytes)) EmitterFault("instruction longer than 15 bytes");
  bytes[size++] = value;
}

// Appends the low immSize bytes, lowest first, as x86 stores them: -2 with size 4 gives FE FF FF
// FF. Size 0 adds nothing. Higher bytes are dropped without a check, so the caller picks a size
// that holds the value.
void Insn::AddImm(int immSize, int64_t value) {
  for (int k = 0; k < immSize; ++k) Add(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * k)));
}

RegField RegField::Of(const Operand& r) {
  // The byte kind is set only for 8-bit general registers, because only there does the presence of
  // a REX prefix change which register a number names.
  RegField field{r.reg, RegField::kNotByte};
  if (r.IsGpr() && r.width == Width::k8) field.byte = r.highByte ? kHighByte : kLowByte;
  return field;
}

void Emitter::Commit(const Insn& insn) {
  // Once one instruction has been dropped, a shorter one that would still fit must not follow it,
  // or the code would have a hole in its logic.
  if (d.bBufferOverrun) return;
  // The sum is 64-bit so it cannot wrap. At offset 100 a 5-byte instruction ends at 115 with the
  // margin: a limit of 115 takes it, 114 raises the overrun and leaves the offset unchanged.
  const uint64_t end = uint64_t{d.uCodeOffset} + static_cast<uint64_t>(insn.size) + kOverrunMargin;
  if (end > d.uCodeLimit) {
    d.BufferOverrun();
    return;
  }
  std::memcpy(d.pCodeBuffer + d.uCodeOffset, insn.bytes, static_cast<size_t>(insn.size));
  d.uCodeOffset += static_cast<uint32_t>(insn.size);
}

namespace {

// REX bits and the byte-register rules of one instruction.
struct Rex {
  uint8_t bits = 0;  // W R X B in bits 3-0
  bool needed = false;
  bool forbidden = false;

  void Byte(uint8_t n, bool high) {
    if (high) {
      forbidden = true;
    } else if (n >= 4 && n <= 7) {
      needed = true;  // SPL, BPL, SIL, DIL
    }
  }
  void Emit(Insn& insn) const {
    if (bits == 0 && !needed) return;
    // Tested only once a prefix is really due: AH together with ECX passes, AH together with R8
    // faults, since under REX the same number would select SPL to DIL.
    if (forbidden) EmitterFault("AH-BH cannot be used with a REX prefix");
    insn.Add(static_cast<uint8_t>(0x40 | bits));
  }
};

constexpr uint8_t kRexW = 8, kRexR = 4, kRexX = 2, kRexB = 1;

bool FitsInt8(int64_t value) { return value >= -128 && value <= 127; }

uint8_t ScaleBits(uint8_t scale) {
  switch (scale) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    default: return 3;
  }
}

}  // namespace

// Appends everything up to the displacement; the caller adds the immediate and commits. The REX
// bits are collected first, from both operands, because the prefix precedes the opcode and the
// ModRM byte.
void Emitter::EncodeRm(Insn& insn, uint8_t prefix, bool rexW, const uint8_t* opcode,
                       int opcodeLength, RegField reg, const Operand& rm) {
  if (rm.IsImm()) EmitterFault("an immediate is not a register or memory operand");
  Rex rex;
  if (rexW) rex.bits |= kRexW;
  if (reg.n >= 8) rex.bits |= kRexR;
  if (reg.byte != RegField::kNotByte) rex.Byte(reg.n, reg.byte == RegField::kHighByte);

  // A copy, so that the swap below leaves the caller's operand as it was.
  Mem mem = rm.mem;
  if (rm.IsMem()) {
    // Swapping is valid only at scale 1, where base and index are interchangeable. [rbp + rax]
    // becomes [rax + rbp] and saves a byte; with RBP or R13 as the index too, nothing would be
    // gained.
    if (mem.kind == Mem::Kind::kBaseIndex && mem.scale == 1 && (mem.base & 7) == 5 &&
        mem.disp == 0 && (mem.index & 7) != 5) {
      // [rbp + x] needs a displacement byte, [x + rbp] does not.
      std::swap(mem.base, mem.index);
      if (mem.index == rsp.n) std::swap(mem.base, mem.index);
    }
    // Must follow the swap: for [r13 + rax] the high bit of R13 moves from REX.B to REX.X.
    if (mem.base != kNoRegister && mem.base >= 8) rex.bits |= kRexB;
    if (mem.index != kNoRegister && mem.index >= 8) rex.bits |= kRexX;
  } else {
    if (rm.reg >= 8) rex.bits |= kRexB;
    if (rm.IsGpr() && rm.width == Width::k8) rex.Byte(rm.reg, rm.highByte);
  }

  // The order is fixed: a REX prefix counts only directly before the opcode, so a legacy prefix
  // placed after it would cancel it.
  if (prefix != 0) insn.Add(prefix);
  rex.Emit(insn);
  for (int k = 0; k < opcodeLength; ++k) insn.Add(opcode[k]);

  const uint8_t regBits = static_cast<uint8_t>((reg.n & 7) << 3);
  if (!rm.IsMem()) {
    insn.Add(static_cast<uint8_t>(0xC0 | regBits | (rm.reg & 7)));
    return;
  }
  switch (mem.kind) {
    case Mem::Kind::kAbsolute:
      // mod 00 rm 101 is RIP-relative in long mode; a SIB without base or
      // index is the absolute form.
      insn.Add(static_cast<uint8_t>(regBits | 4));
      insn.Add(0x25);
      insn.AddImm(4, mem.disp);
      return;
    case Mem::Kind::kAbsIndex:
      insn.Add(static_cast<uint8_t>(regBits | 4));
      // Base 101 under mod 00 means disp32 and no base. Index RCX at scale 4 gives 2 << 6 | 1 << 3
      // | 5 = 0x8D.
      insn.Add(static_cast<uint8_t>(ScaleBits(mem.scale) << 6 | (mem.index & 7) << 3 | 5));
      insn.AddImm(4, mem.disp);
      return;
    case Mem::Kind::kBase:
    case Mem::Kind::kBaseIndex: {
      // RBP and R13 as a base always take a displacement; RSP and R12 always
      // take a SIB byte.
      const bool sib = mem.kind == Mem::Kind::kBaseIndex || (mem.base & 7) == 4;
      // Picks the shortest displacement: none for 0, one byte for -128 to 127, four otherwise.
      // [rbp] fails the first test and takes mod 1 with a zero byte.
      int mod = 2;
      if (mem.disp == 0 && (mem.base & 7) != 5) {
        mod = 0;
      } else if (FitsInt8(mem.disp)) {
        mod = 1;
      }
      insn.Add(static_cast<uint8_t>(mod << 6 | regBits | (sib ? 4 : (mem.base & 7))));
      if (sib) {
        // Index 4 stands for "no index" when the SIB byte is there only because of the base: [rsp]
        // gives 0x24.
        const uint8_t index = mem.kind == Mem::Kind::kBaseIndex ? (mem.index & 7) : 4;
        const uint8_t scale = mem.kind == Mem::Kind::kBaseIndex ? ScaleBits(mem.scale) : 0;
        insn.Add(static_cast<uint8_t>(scale << 6 | index << 3 | (mem.base & 7)));
      }
      if (mod == 1) insn.AddImm(1, mem.disp);
      if (mod == 2) insn.AddImm(4, mem.disp);
      return;
    }
  }
}

void Emitter::EmitRm(uint8_t prefix, bool rexW, std::initializer_list<uint8_t> opcode,
                     RegField reg, const Operand& rm, int immSize, int64_t imm) {
  Insn insn;
  EncodeRm(insn, prefix, rexW, opcode.begin(), static_cast<int>(opcode.size()), reg, rm);
  // The immediate comes last in the encoding, after any displacement.
  insn.AddImm(immSize, imm);
  Commit(insn);
}

// For opcodes that carry the register in their low three bits, with no ModRM byte. Opcode 0xB8
// with R9D gives 41 B9: REX.B holds the fourth bit.
void Emitter::EmitPlusR(uint8_t prefix, bool rexW, uint8_t opcode, const Operand& reg,
                        int immSize, int64_t imm) {
  Rex rex;
  if (rexW) rex.bits |= kRexW;
  if (reg.reg >= 8) rex.bits |= kRexB;
  if (reg.width == Width::k8) rex.Byte(reg.reg, reg.highByte);
  Insn insn;
  if (prefix != 0) insn.Add(prefix);
  rex.Emit(insn);
  insn.Add(static_cast<uint8_t>(opcode + (reg.reg & 7)));
  insn.AddImm(immSize, imm);
  Commit(insn);
}

void Emitter::EmitOp(uint8_t prefix, bool rexW, std::initializer_list<uint8_t> opcode, int immSize,
                     int64_t imm) {
  Rex rex;
  if (rexW) rex.bits |= kRexW;
  Insn insn;
  if (prefix != 0) insn.Add(prefix);
  rex.Emit(insn);
  for (uint8_t value : opcode) insn.Add(value);
  insn.AddImm(immSize, imm);
  Commit(insn);
}

void Emitter::EmitBytes(std::initializer_list<uint8_t> bytes, int immSize, int64_t imm) {
  EmitOp(0, false, bytes, immSize, imm);
}

// --- raw stores --------------------------------------------------------------------

void Emitter::Put8(uint8_t value) { EmitBytes({}, 1, value); }
void Emitter::Put16(uint16_t value) { EmitBytes({}, 2, value); }
// The value travels as an immediate behind an empty opcode, so it gets Commit's room check and is
// stored whole or not at all. 0x11223344 is laid down as 44 33 22 11.
void Emitter::Put32(uint32_t value) { EmitBytes({}, 4, value); }

// An offset into the code buffer, not a pointer. It stands still while the overrun flag is set, so
// marks taken then all coincide.
Mark Emitter::Here() const { return Mark{d.uCodeOffset}; }

}  // namespace x64
