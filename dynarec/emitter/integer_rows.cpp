// General-register instructions: moves, arithmetic and logic, shifts,
// multiplication and division, the stack.
#include "dynarec/dynarec.h"
#include "dynarec/emitter/emitter.h"
#include "dynarec/emitter/encoding.h"

namespace x64 {

namespace {

// The ModRM reg-field extensions of the 80/81/83 group, and the opcode rows
// of the same operations (op << 3).
enum AluOp : int { kAdd = 0, kOr = 1, kAdc = 2, kSbb = 3, kAnd = 4, kSub = 5, kXor = 6, kCmp = 7 };

// A result of 0 stands for no prefix. 0x66 switches an instruction from the default 32-bit operand
// size to 16 bits.
uint8_t SizePrefix(Width width) { return width == Width::k16 ? 0x66 : 0; }
bool RexW(Width width) { return width == Width::k64; }
// The opcode's low bit: 0 for byte operands, 1 otherwise.
uint8_t WordBit(Width width) { return width == Width::k8 ? 0 : 1; }
// AL, AX, EAX and RAX have short immediate opcodes that need no ModRM byte. AH has none, so
// high-byte operands are excluded.
bool IsAccumulator(const Operand& op) { return op.IsGpr() && op.reg == 0 && !op.highByte; }
bool FitsInt8(int64_t value) { return value >= -128 && value <= 127; }

void RequireGpr(const Operand& op, const char* reason) {
  if (!op.IsGpr() || op.width == Width::k128) EmitterFault(reason);
}

// An immediate Operand carries width k64 whatever its value, so callers must deal with immediates
// before this check, or a narrower destination would fault.
void RequireSameWidth(const Operand& a, const Operand& b) {
  if (a.width != b.width) EmitterFault("operand widths differ");
}

// The immediate as the operation sees it: truncated to the operand width and
// sign-extended, after checking that it fits (as a signed or an unsigned
// number; 64-bit operations take a sign-extended 32-bit immediate).
int64_t NormalizedImm(Width width, int64_t imm) {
  switch (width) {
    case Width::k8:
      if (imm < -128 || imm > 255) EmitterFault("immediate does not fit 8 bits");
      // 0xFF and -1 both come back as -1, so later tests on the value treat the two spellings
      // alike.
      return static_cast<int8_t>(imm);
    case Width::k16:
      if (imm < -32768 || imm > 65535) EmitterFault("immediate does not fit 16 bits");
      return static_cast<int16_t>(imm);
    case Width::k32:
      if (imm < -2147483648LL || imm > 4294967295LL) EmitterFault("immediate does not fit 32 bits");
      return static_cast<int32_t>(static_cast<uint32_t>(imm));
    default:
      // There is no unsigned reading at this width: the processor sign-extends the imm32, so
      // 0x80000000 would become 0xFFFFFFFF80000000.
      if (imm < -2147483648LL || imm > 2147483647LL)
        EmitterFault("64-bit operations take a sign-extended 32-bit immediate");
      return imm;
  }
}

}  // namespace

// --- moves ----------------------------------------------------------------------

void Emitter::mov(const Operand& dst, const Operand& src) {
  if (src.IsImm()) {
    const Width width = dst.width;
    if (dst.IsMem()) {
      // Memory has no form with an 8-byte immediate. A 64-bit store whose constant does not fit a
      // sign-extended imm32 faults in NormalizedImm and has to go through a register.
      EmitRm(SizePrefix(width), RexW(width), {static_cast<uint8_t>(0xC6 | WordBit(width))}, Ext(0),
             dst, ImmSize(width), NormalizedImm(width, src.imm));
      return;
    }
    RequireGpr(dst, "mov: destination must be a register or memory");
    // For 64-bit registers the shortest form that gives the value wins: 5 takes a 32-bit move,
    // whose write clears the upper half; -1 takes a sign-extended imm32 with REX.W; 0x123456789
    // fits neither and takes the full 8-byte immediate.
    if (width != Width::k64) {
      const int64_t value = NormalizedImm(width, src.imm);
      EmitPlusR(SizePrefix(width), false, width == Width::k8 ? 0xB0 : 0xB8, dst, ImmSize(width),
                value);
    } else if (src.imm >= 0 && src.imm <= 0xFFFFFFFFLL) {
      EmitPlusR(0, false, 0xB8, Gpr32(dst.reg), 4, src.imm);  // zero-extends
    } else if (src.imm >= -2147483648LL && src.imm <= 2147483647LL) {
      EmitRm(0, true, {0xC7}, Ext(0), dst, 4, src.imm);
    } else {
      EmitPlusR(0, true, 0xB8, dst, 8, src.imm);
    }
    return;
  }
  if (dst.IsGpr() && src.IsGpr()) {
    RequireSameWidth(dst, src);
    // A move onto itself emits nothing, even at 32 bits, so mov(eax, eax) cannot be used to clear
    // the upper half of RAX.
    if (dst.SameRegister(src)) return;
    EmitRm(SizePrefix(dst.width), RexW(dst.width), {static_cast<uint8_t>(0x88 | WordBit(dst.width))},
           RegField::Of(src), dst);
  } else if (dst.IsGpr() && src.IsMem()) {
    RequireSameWidth(dst, src);
    // The load opcodes 8A/8B put the destination in the ModRM reg field; the store opcodes 88/89
    // put the source there. That is why the RegField operand changes sides between the branches.
    EmitRm(SizePrefix(dst.width), RexW(dst.width), {static_cast<uint8_t>(0x8A | WordBit(dst.width))},
           RegField::Of(dst), src);
  } else if (dst.IsMem() && src.IsGpr()) {
    RequireSameWidth(dst, src);
    EmitRm(SizePrefix(src.width), RexW(src.width), {static_cast<uint8_t>(0x88 | WordBit(src.width))},
           RegField::Of(src), dst);
  } else {
    EmitterFault("mov: unsupported operands");
  }
}

// Values from -128 to 127 are built from a zeroed register: 0 is the XOR alone, 1 adds INC, -1
// adds DEC, and 5 adds OR with a one-byte immediate. These paths change the flags while the plain
// mov does not, so callers must not carry flags across this call.
void Emitter::EmitMovRegImm(R32 dst, uint32_t value) {
  const int32_t signedValue = static_cast<int32_t>(value);
  if (signedValue < -128 || signedValue > 127) {
    mov(dst, value);
    return;
  }
  xor_(dst, dst);
  if (signedValue == 1) {
    inc(dst);
  } else if (signedValue == -1) {
    dec(dst);
  } else if (signedValue != 0) {
    or_(dst, signedValue);
  }
}

// The given opcode is the byte-source form, and setting its low bit selects the 16-bit source:
// 0xB6 becomes 0xB7. The operand size follows the destination, so a 16-bit source gets no 0x66
// prefix.
void Emitter::Extend(uint8_t opcode, const Operand& dst, const Operand& src) {
  RequireGpr(dst, "movsx/movzx: destination must be a register");
  if (dst.width != Width::k32 && dst.width != Width::k64) EmitterFault("movsx/movzx: 32- or 64-bit destination");
  if (!src.IsRegOrMem() || (src.width != Width::k8 && src.width != Width::k16))
    EmitterFault("movsx/movzx: source must be 8 or 16 bits");
  const uint8_t word = src.width == Width::k16 ? 1 : 0;
  EmitRm(0, RexW(dst.width), {0x0F, static_cast<uint8_t>(opcode | word)}, RegField::Of(dst), src);
}

void Emitter::movsx(const Operand& dst, const Operand& src) { Extend(0xBE, dst, src); }
void Emitter::movzx(const Operand& dst, const Operand& src) { Extend(0xB6, dst, src); }

void Emitter::xchg(const Operand& a, const Operand& b) {
  RequireSameWidth(a, b);
  if (a.IsGpr() && b.IsGpr()) {
    // Swapping a register with itself emits nothing; as with mov, a 32-bit pair then keeps its
    // upper half.
    if (a.SameRegister(b)) return;
    EmitRm(SizePrefix(a.width), RexW(a.width), {static_cast<uint8_t>(0x86 | WordBit(a.width))},
           RegField::Of(b), a);
  } else if (a.IsRegOrMem() && b.IsRegOrMem()) {
    // The exchange is symmetric, so either argument may be the memory operand. With two memory
    // operands, reg ends up as memory and faults below. The processor locks the bus or cache line
    // for the memory form, which makes it slower than a plain load and store.
    const Operand& reg = a.IsGpr() ? a : b;
    const Operand& mem = a.IsGpr() ? b : a;
    if (!reg.IsGpr()) EmitterFault("xchg: one operand must be a register");
    EmitRm(SizePrefix(a.width), RexW(a.width), {static_cast<uint8_t>(0x86 | WordBit(a.width))},
           RegField::Of(reg), mem);
  } else {
    EmitterFault("xchg: unsupported operands");
  }
}

void Emitter::lea(const Operand& dst, const Mem& address) {
  RequireGpr(dst, "lea: destination must be a register");
  if (dst.width != Width::k32 && dst.width != Width::k64) EmitterFault("lea: 32- or 64-bit destination");
  // Only the address form of the operand is used; its width is ignored because nothing is loaded.
  // LEA also leaves the flags alone.
  EmitRm(0, RexW(dst.width), {0x8D}, RegField::Of(dst), address);
}

// --- arithmetic and logic ---------------------------------------------------------

void Emitter::Alu(int op, const Operand& dst, const Operand& src) {
  // Immediates leave before the width check, since their k64 width says nothing about the
  // operation.
  if (src.IsImm()) {
    AluImm(op, dst, src.imm);
    return;
  }
  RequireSameWidth(dst, src);
  const Width width = dst.width;
  // Each operation owns a row of eight opcodes. For kSub the row is 5 << 3 = 0x28, so a 32-bit
  // register source gives 0x29 and a memory source, with the direction bit 2 added, gives 0x2B.
  const uint8_t row = static_cast<uint8_t>(op << 3);
  if (dst.IsGpr() && src.IsGpr()) {
    // The value would not change, so nothing is emitted and the flags stay as they were. Use test
    // to set flags from a register. XOR and SUB of a register with itself are still emitted
    // because they zero it.
    if ((op == kAnd || op == kOr) && dst.SameRegister(src)) return;
    EmitRm(SizePrefix(width), RexW(width), {static_cast<uint8_t>(row | WordBit(width))},
           RegField::Of(src), dst);
  } else if (dst.IsMem() && src.IsGpr()) {
    EmitRm(SizePrefix(width), RexW(width), {static_cast<uint8_t>(row | WordBit(width))},
           RegField::Of(src), dst);
  } else if (dst.IsGpr() && src.IsMem()) {
    EmitRm(SizePrefix(width), RexW(width), {static_cast<uint8_t>(row | 2 | WordBit(width))},
           RegField::Of(dst), src);
  } else {
    EmitterFault("arithmetic: unsupported operands");
  }
}

// Normalizes the immediate, records stack pointer changes, then tries the cheaper replacements
// before choosing the shortest general encoding. The replacements can leave different flags from
// the plain instruction, so check them before relying on flags after an immediate operation.
void Emitter::AluImm(int op, const Operand& dst, int64_t imm) {
  if (!dst.IsRegOrMem() || dst.width == Width::k128) EmitterFault("arithmetic: bad destination");
  const Width width = dst.width;
  const int64_t value = NormalizedImm(width, imm);
  // The count grows as RSP falls, hence the negated value for add: sub(rsp, 40) adds five slots
  // and add(rsp, 40) takes them back.
  if (op == kAdd) TrackStack(dst, -value);
  if (op == kSub) TrackStack(dst, value);

  // Operations that change nothing.
  if ((op == kAdd || op == kSub || op == kOr || op == kXor) && value == 0) return;
  // Like the zero cases above, this leaves the old flags in place. ADC and SBB with 0 are missing
  // from these shortcuts because they still consume the carry.
  if (op == kAnd && value == -1) return;
  if (dst.IsGpr()) {
    // XOR gives the same zero result and the same ZF, SF, CF and OF as AND with 0, without an
    // immediate.
    if (op == kAnd && value == 0) {
      xor_(dst, dst);
      return;
    }
    // TEST of a register with itself sets ZF and SF from the value and clears CF and OF, just as a
    // comparison with 0 does, so every Cond reads the same afterwards.
    if (op == kCmp && value == 0) {
      test(dst, dst);
      return;
    }
    // Adding 1 and subtracting -1 become INC; adding -1 and subtracting 1 become DEC. Both leave
    // CF untouched, so an adc or sbb that needs the carry cannot follow such an add or sub.
    if (width == Width::k32 && (op == kAdd || op == kSub) && (value == 1 || value == -1)) {
      ((op == kAdd) == (value == 1)) ? inc(dst) : dec(dst);
      return;
    }
  }

  const uint8_t prefix = SizePrefix(width);
  if (width == Width::k8) {
    if (IsAccumulator(dst)) {
      EmitBytes({static_cast<uint8_t>(op << 3 | 4)}, 1, value);
    } else {
      EmitRm(0, false, {0x80}, Ext(static_cast<uint8_t>(op)), dst, 1, value);
    }
  } else if (FitsInt8(value)) {
    // The processor sign-extends this one-byte immediate to the operand width. It is tested before
    // the accumulator form because it is shorter at 32 bits: add(eax, 16) takes 3 bytes here
    // against 5 there.
    EmitRm(prefix, RexW(width), {0x83}, Ext(static_cast<uint8_t>(op)), dst, 1, value);
  } else if (IsAccumulator(dst)) {
    // The accumulator opcode names its register itself and saves the ModRM byte: cmp(eax, 1000)
    // uses 7 << 3 | 5 = 0x3D followed by an imm32.
    EmitOp(prefix, RexW(width), {static_cast<uint8_t>(op << 3 | 5)}, ImmSize(width), value);
  } else {
    EmitRm(prefix, RexW(width), {0x81}, Ext(static_cast<uint8_t>(op)), dst, ImmSize(width), value);
  }
}

void Emitter::add(const Operand& dst, const Operand& src) { Alu(kAdd, dst, src); }
void Emitter::or_(const Operand& dst, const Operand& src) { Alu(kOr, dst, src); }
void Emitter::adc(const Operand& dst, const Operand& src) { Alu(kAdc, dst, src); }
void Emitter::sbb(const Operand& dst, const Operand& src) { Alu(kSbb, dst, src); }
void Emitter::and_(const Operand& dst, const Operand& src) { Alu(kAnd, dst, src); }
void Emitter::sub(const Operand& dst, const Operand& src) { Alu(kSub, dst, src); }
void Emitter::xor_(const Operand& dst, const Operand& src) { Alu(kXor, dst, src); }
void Emitter::cmp(const Operand& dst, const Operand& src) { Alu(kCmp, dst, src); }

void Emitter::test(const Operand& a, const Operand& b) {
  if (b.IsImm()) {
    if (!a.IsRegOrMem() || a.width == Width::k128) EmitterFault("test: bad operand");
    const Width width = a.width;
    const int64_t value = NormalizedImm(width, b.imm);
    // TEST has no form with a sign-extended one-byte immediate, so even small values take the full
    // ImmSize of the width.
    if (IsAccumulator(a)) {
      EmitOp(SizePrefix(width), RexW(width), {static_cast<uint8_t>(0xA8 | WordBit(width))},
             ImmSize(width), value);
    } else {
      EmitRm(SizePrefix(width), RexW(width), {static_cast<uint8_t>(0xF6 | WordBit(width))}, Ext(0), a,
             ImmSize(width), value);
    }
    return;
  }
  RequireSameWidth(a, b);
  // TEST is symmetric: the register goes in the reg field.
  const Operand& rm = b.IsMem() ? b : a;
  const Operand& reg = b.IsMem() ? a : b;
  if (!reg.IsGpr() || !rm.IsRegOrMem()) EmitterFault("test: unsupported operands");
  EmitRm(SizePrefix(a.width), RexW(a.width), {static_cast<uint8_t>(0x84 | WordBit(a.width))},
         RegField::Of(reg), rm);
}

// The operation is chosen by the extension in the ModRM reg field, and the opcode passed in is the
// byte form; WordBit turns 0xFE into 0xFF and 0xF6 into 0xF7.
void Emitter::Unary(uint8_t opcode, uint8_t extension, const Operand& dst) {
  if (!dst.IsRegOrMem() || dst.width == Width::k128) EmitterFault("unary operation: bad operand");
  EmitRm(SizePrefix(dst.width), RexW(dst.width), {static_cast<uint8_t>(opcode | WordBit(dst.width))},
         Ext(extension), dst);
}

void Emitter::inc(const Operand& dst) { Unary(0xFE, 0, dst); }
void Emitter::dec(const Operand& dst) { Unary(0xFE, 1, dst); }
void Emitter::not_(const Operand& dst) { Unary(0xF6, 2, dst); }
void Emitter::neg(const Operand& dst) { Unary(0xF6, 3, dst); }
// The one-operand multiplications take the other factor from the accumulator and write the
// double-width product to RDX:RAX at the operand width (AX for bytes), so EDX is lost.
void Emitter::mul(const Operand& src) { Unary(0xF6, 4, src); }
void Emitter::imul(const Operand& src) { Unary(0xF6, 5, src); }
// The dividend is the double-width RDX:RAX (AX for bytes). The caller must zero or sign-extend
// into the upper half first; a zero divisor or a quotient that does not fit raises a processor
// exception.
void Emitter::div(const Operand& src) { Unary(0xF6, 6, src); }
void Emitter::idiv(const Operand& src) { Unary(0xF6, 7, src); }

void Emitter::imul(const Operand& dst, const Operand& src) {
  RequireGpr(dst, "imul: destination must be a register");
  RequireSameWidth(dst, src);
  // This form has no byte encoding. It keeps only the low half of the product, which is the same
  // for signed and unsigned factors.
  if (dst.width == Width::k8 || !src.IsRegOrMem()) EmitterFault("imul: unsupported operands");
  EmitRm(SizePrefix(dst.width), RexW(dst.width), {0x0F, 0xAF}, RegField::Of(dst), src);
}

void Emitter::setcc(Cond cc, const Operand& dst) {
  if (!dst.IsRegOrMem() || dst.width != Width::k8) EmitterFault("setcc: byte operand");
  // Only one byte is written, so the rest of the register keeps its old bits until a movzx or an
  // earlier clear deals with them. Cond::NE gives opcode 0x95.
  EmitRm(0, false, {0x0F, static_cast<uint8_t>(0x90 | static_cast<uint8_t>(cc))}, Ext(0), dst);
}

// --- shifts and rotates --------------------------------------------------------------

void Emitter::Shift(uint8_t extension, const Operand& dst, const Operand& count) {
  if (!dst.IsRegOrMem() || dst.width == Width::k128) EmitterFault("shift: bad operand");
  const uint8_t prefix = SizePrefix(dst.width);
  const bool rexW = RexW(dst.width);
  const uint8_t word = WordBit(dst.width);
  if (count.IsGpr()) {
    // CL is the one register the processor accepts as a variable count. CH is refused through
    // highByte.
    if (count.width != Width::k8 || count.reg != cl.n || count.highByte)
      EmitterFault("shift: a register count must be CL");
    EmitRm(prefix, rexW, {static_cast<uint8_t>(0xD2 | word)}, Ext(extension), dst);
    return;
  }
  if (!count.IsImm() || count.imm < 0 || count.imm > 255) EmitterFault("shift: bad count");
  // A zero count emits nothing and leaves the flags alone. Larger counts go out unreduced, and the
  // processor masks them to 5 bits, or 6 for 64-bit operands: shifting a 32-bit operand by 33
  // shifts it by 1.
  if (count.imm == 0) return;
  if (count.imm == 1) {
    EmitRm(prefix, rexW, {static_cast<uint8_t>(0xD0 | word)}, Ext(extension), dst);
  } else {
    EmitRm(prefix, rexW, {static_cast<uint8_t>(0xC0 | word)}, Ext(extension), dst, 1, count.imm);
  }
}

void Emitter::rol(const Operand& dst, const Operand& count) { Shift(0, dst, count); }
void Emitter::ror(const Operand& dst, const Operand& count) { Shift(1, dst, count); }
void Emitter::rcl(const Operand& dst, const Operand& count) { Shift(2, dst, count); }
void Emitter::rcr(const Operand& dst, const Operand& count) { Shift(3, dst, count); }
void Emitter::shl(const Operand& dst, const Operand& count) { Shift(4, dst, count); }
void Emitter::shr(const Operand& dst, const Operand& count) { Shift(5, dst, count); }
void Emitter::sar(const Operand& dst, const Operand& count) { Shift(7, dst, count); }

// Shifts by 1 to 3 become an addition or a scaled LEA. The flags differ by path: LEA keeps them
// and a count of 0 emits nothing, so callers must not read flags from the result.
void Emitter::EmitShlImm(R32 dst, uint32_t count) {
  switch (count) {
    case 0: return;
    case 1: add(dst, dst); return;
    // The u suffix selects the uint32_t overload of mem32; a plain 0 would convert equally well to
    // a null pointer and be ambiguous. The 64-bit index is harmless because the 32-bit destination
    // keeps only the low half.
    case 2: lea(dst, mem32(0u, Gpr64(dst.n), 4)); return;
    case 3: lea(dst, mem32(0u, Gpr64(dst.n), 8)); return;
    default: shl(dst, count); return;
  }
}

// --- stack and miscellaneous ----------------------------------------------------------

void Emitter::TrackStack(const Operand& dst, int64_t bytes) {
  // Only the full 64-bit RSP counts. Immediate add and sub reach this point; moving RSP with lea
  // or a register operand does not.
  if (!dst.IsGpr() || dst.width != Width::k64 || dst.reg != rsp.n) return;
  if (bytes % 8 != 0) EmitterFault("RSP moved by a count of bytes that is not a multiple of 8");
  iStackSlots += static_cast<int>(bytes / 8);
}

void Emitter::push(const Operand& src) {
  // An immediate passes this check, since its width is k64, and is refused in the last branch.
  // PUSH works on 64 bits by default in long mode, so no REX.W is requested.
  if (src.width != Width::k64) EmitterFault("push: 64-bit operand");
  if (src.IsGpr()) {
    EmitPlusR(0, false, 0x50, src);
  } else if (src.IsMem()) {
    EmitRm(0, false, {0xFF}, Ext(6), src);
  } else {
    EmitterFault("push: register or memory operand");
  }
  ++iStackSlots;
}

void Emitter::pop(const Operand& dst) {
  if (dst.width != Width::k64 || !dst.IsGpr()) EmitterFault("pop: 64-bit register");
  EmitPlusR(0, false, 0x58, dst);
  // Balances the slot counted by push, so matched pairs leave iStackSlots where it started.
  --iStackSlots;
}

// This is a hint: it changes no registers or flags, and a bad address raises no fault.
void Emitter::prefetcht0(const Mem& address) { EmitRm(0, false, {0x0F, 0x18}, Ext(1), address); }

}  // namespace x64
