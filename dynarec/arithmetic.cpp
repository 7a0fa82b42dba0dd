// The arithmetic, logic, shift, compare and multiply translators. T is
// written by one SETcc byte into uT right after the instruction that set
// the flags; only ROTCL reads T. The multiplies use EDX, which no allocator
// hands out.
#include "dynarec/translator_frame.h"
#include "machine/sh4/operands.h"

using namespace x64;
using namespace translate;

namespace {

// Template arguments of CompileAlu and CompileAluImm. EmitAlu's default branch takes kXor, so a
// new operation needs a case of its own there or it would be emitted as XOR.
enum : int { kAdd, kSub, kAnd, kOr, kXor };
enum : int { kShll, kShlr, kShar, kRotl };

// Works for register, memory and immediate sources alike. x86 has no form with two memory
// operands, so the caller has to bring one of them into a register first.
void EmitAlu(Emitter& e, int op, const Operand& dst, const Operand& src) {
  switch (op) {
    case kAdd: e.add(dst, src); break;
    case kSub: e.sub(dst, src); break;
    case kAnd: e.and_(dst, src); break;
    case kOr: e.or_(dst, src); break;
    default: e.xor_(dst, src); break;
  }
}

}  // namespace

namespace translate {

// Pairs instruction-form slots with the translators below. Naming a template here also
// instantiates it, so a new variant of an existing one needs just an entry. Conditions travel as
// uint8_t and are cast back to Cond inside.
std::span<const TranslatorSlot> ArithmeticTranslators() {
  // AE and A compare unsigned, GE and G signed: with Rn = 0xFFFFFFFF and Rm = 1, A gives T = 1 but
  // G gives 0, as -1 is not above 1. Slots 91 and 94 share kShll because arithmetic and logical
  // left shifts by one bit agree in result and carry.
  static constexpr TranslatorSlot kTable[] = {
      {39, &Dynarec::CompileAlu<kAdd>},
      {40, &Dynarec::CompileAluImm<kAdd>},
      {43, &Dynarec::CompileCmpEqImm},
      {44, &Dynarec::CompileCompare<static_cast<uint8_t>(Cond::E)>},
      {45, &Dynarec::CompileCompare<static_cast<uint8_t>(Cond::AE)>},
      {46, &Dynarec::CompileCompare<static_cast<uint8_t>(Cond::GE)>},
      {47, &Dynarec::CompileCompare<static_cast<uint8_t>(Cond::A)>},
      {48, &Dynarec::CompileCompare<static_cast<uint8_t>(Cond::G)>},
      {49, &Dynarec::CompileCompareZero<static_cast<uint8_t>(Cond::GE)>},
      {50, &Dynarec::CompileCompareZero<static_cast<uint8_t>(Cond::G)>},
      {55, &Dynarec::CompileDmul<true>},
      {56, &Dynarec::CompileDmul<false>},
      {57, &Dynarec::CompileDt},
      {58, &Dynarec::CompileExtend<true, 1>},
      {59, &Dynarec::CompileExtend<true, 2>},
      {60, &Dynarec::CompileExtend<false, 1>},
      {61, &Dynarec::CompileExtend<false, 2>},
      {64, &Dynarec::CompileMulL},
      {65, &Dynarec::CompileMulW<true>},
      {66, &Dynarec::CompileMulW<false>},
      {67, &Dynarec::CompileNegNot<true>},
      {69, &Dynarec::CompileAlu<kSub>},
      {72, &Dynarec::CompileAlu<kAnd>},
      {73, &Dynarec::CompileAluImm<kAnd>},
      {75, &Dynarec::CompileNegNot<false>},
      {76, &Dynarec::CompileAlu<kOr>},
      {77, &Dynarec::CompileAluImm<kOr>},
      {80, &Dynarec::CompileTst},
      {81, &Dynarec::CompileTstImm},
      {83, &Dynarec::CompileAlu<kXor>},
      {84, &Dynarec::CompileAluImm<kXor>},
      {86, &Dynarec::CompileShiftOne<kRotl>},
      {88, &Dynarec::CompileRotcl},
      {91, &Dynarec::CompileShiftOne<kShll>},
      {92, &Dynarec::CompileShiftOne<kShar>},
      {94, &Dynarec::CompileShiftOne<kShll>},
      {95, &Dynarec::CompileShiftOne<kShlr>},
      {96, &Dynarec::CompileShiftBy<true, 2>},
      {97, &Dynarec::CompileShiftBy<false, 2>},
      {98, &Dynarec::CompileShiftBy<true, 8>},
      {99, &Dynarec::CompileShiftBy<false, 8>},
      {100, &Dynarec::CompileShiftBy<true, 16>},
      {101, &Dynarec::CompileShiftBy<false, 16>},
  };
  // The span only points at the table, which therefore has to be static to outlive this call.
  return kTable;
}

}  // namespace translate

// ADD and SUB allocate; AND, OR and XOR work with the mapping as it is.
// A register ANDed or ORed with itself is unchanged; XORed, it clears.
template <int Op>
void Dynarec::CompileAlu(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  if (Op == kAdd || Op == kSub) {
    pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  }
  // Looked up after Allocate, which can change where a guest register lives; an operand fetched
  // earlier could name the wrong place.
  const Operand rn = Reg32(*this, n);
  const Operand rm = Reg32(*this, m);
  if (m == n && (Op == kAnd || Op == kOr)) {
    // nothing changes
  } else if (m == n && Op == kXor && rn.IsMem()) {
    // With Rn in memory, storing zero replaces a load and an XOR. A register falls through to the
    // last branch, which XORs it with itself.
    emit.mov(rn, 0);
  } else if (rn.IsMem() && rm.IsMem()) {
    // Both operands are in memory, so Rm passes through EAX. This also covers ADD Rn,Rn: EAX takes
    // the old value and the addition doubles the one in memory.
    emit.mov(eax, rm);
    EmitAlu(emit, Op, rn, eax);
  } else {
    EmitAlu(emit, Op, rn, rm);
  }
  pRegAllocator->MarkDirty(static_cast<int>(n));
  // One SH-4 instruction is two bytes. CompileRegion sets uCompilePc afresh for each instruction
  // from its own offset, so this step does not drive its loop.
  uCompilePc += 2;
}

// ADD #imm,Rn sign-extends its immediate; AND, OR and XOR #imm,R0
// zero-extend theirs.
template <int Op>
void Dynarec::CompileAluImm(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = Op == kAdd ? form->n.Get(opcode) : 0;
  // For an immediate byte of 0xFF, ADD gets 0xFFFFFFFF and so subtracts 1 modulo 2^32, while AND
  // gets 0xFF and clears the upper 24 bits of R0.
  const uint32_t imm = Op == kAdd ? sh4::SignedImm(opcode, form) : form->i.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  EmitAlu(emit, Op, Reg32(*this, n), static_cast<int64_t>(imm));
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// The x86 comparison computes Rn - Rm; the condition gives T.
template <uint8_t Condition>
void Dynarec::CompileCompare(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  const Operand rn = Reg32(*this, n);
  const Operand rm = Reg32(*this, m);
  // The load into EAX has to precede the comparison, so that SETcc directly follows the
  // instruction whose flags it reads. Neither guest register is written, hence no MarkDirty.
  if (rn.IsMem() && rm.IsMem()) {
    emit.mov(eax, rm);
    emit.cmp(rn, eax);
  } else {
    emit.cmp(rn, rm);
  }
  emit.setcc(static_cast<Cond>(Condition), mem8(&pCpu->uT));
  uCompilePc += 2;
}

// CMP/EQ #imm,R0 compares all 32 bits with the sign-extended byte: 0xFE matches R0 = 0xFFFFFFFE,
// not R0 = 0x000000FE.
void Dynarec::CompileCmpEqImm(uint32_t opcode, const InstructionForm* form) {
  pRegAllocator->Allocate(0, kNoReg, kNoReg, 0);
  emit.cmp(Reg32(*this, 0), static_cast<int64_t>(sh4::SignedImm(opcode, form)));
  emit.setcc(Cond::E, mem8(&pCpu->uT));
  uCompilePc += 2;
}

// CMP/PZ (Rn >= 0) and CMP/PL (Rn > 0).
template <uint8_t Condition>
void Dynarec::CompileCompareZero(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  // The result goes into Gpr32 without a check for kNoReg, unlike that of HostOf elsewhere, so a
  // host register is required here.
  const int host = AddressOf(*this, n);
  // TEST of a register with itself clears the overflow flag, so GE reduces to "sign clear" and G
  // to "sign clear and not zero". Zero gives T = 1 for GE and 0 for G; 0x80000000 gives 0 for
  // both.
  emit.test(Gpr32(host), Gpr32(host));
  emit.setcc(static_cast<Cond>(Condition), mem8(&pCpu->uT));
  uCompilePc += 2;
}

// T becomes 1 when Rn AND Rm is zero. TEST discards the result, so both registers keep their
// values and neither is marked dirty.
void Dynarec::CompileTst(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  const Operand rn = Reg32(*this, n);
  const Operand rm = Reg32(*this, m);
  if (rn.IsMem() && rm.IsMem()) {
    emit.mov(eax, rm);
    emit.test(rn, eax);
  } else {
    emit.test(rn, rm);
  }
  emit.setcc(Cond::E, mem8(&pCpu->uT));
  uCompilePc += 2;
}

// The immediate is not sign-extended: 0x80 tests bit 7 of R0 alone, and the upper 24 bits have no
// influence on T.
void Dynarec::CompileTstImm(uint32_t opcode, const InstructionForm* form) {
  pRegAllocator->Allocate(0, kNoReg, kNoReg, 0);
  emit.test(Reg32(*this, 0), static_cast<int64_t>(form->i.Get(opcode)));
  emit.setcc(Cond::E, mem8(&pCpu->uT));
  uCompilePc += 2;
}

// Decrements Rn and sets T when it reaches zero: 1 becomes 0 with T = 1, while 0 wraps to
// 0xFFFFFFFF with T = 0. DEC leaves the x86 carry alone, but only the zero flag is needed.
void Dynarec::CompileDt(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  emit.dec(Reg32(*this, n));
  emit.setcc(Cond::E, mem8(&pCpu->uT));
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// NEG when Negate is true, else NOT: from Rm = 1 they make 0xFFFFFFFF and 0xFFFFFFFE. Working on a
// copy keeps Rm intact when it is another register, and T stays as it was because no SETcc
// follows.
template <bool Negate>
void Dynarec::CompileNegNot(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
  const int host = HostOf(*this, n);
  // Without a host register for Rn the result is built in EAX and stored to pCpu->R[n] at the end.
  const R32 into = host == kNoReg ? eax : Gpr32(host);
  emit.mov(into, Reg32(*this, m));
  if (Negate) {
    emit.neg(into);
  } else {
    emit.not_(into);
  }
  if (host == kNoReg) emit.mov(mem32(&pCpu->R[n]), eax);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// EXTS.B/W and EXTU.B/W: every slot register has a byte and a word form
// beside a REX prefix.
template <bool Signed, uint32_t Size>
void Dynarec::CompileExtend(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
  const int host = HostOf(*this, n);
  // MOVSX and MOVZX can only write a register, so a destination in memory goes through EAX. A
  // source byte of 0x80 becomes 0xFFFFFF80 signed and 0x00000080 unsigned.
  const R32 into = host == kNoReg ? eax : Gpr32(host);
  const Operand from = Size == 1 ? Reg8(*this, m) : Reg16(*this, m);
  if (Signed) {
    emit.movsx(into, from);
  } else {
    emit.movzx(into, from);
  }
  if (host == kNoReg) emit.mov(mem32(&pCpu->R[n]), eax);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// SHLL2/8/16 and SHLR2/8/16 leave T alone.
template <bool Left, uint32_t Count>
void Dynarec::CompileShiftBy(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  const int host = HostOf(*this, n);
  // Right shifts are logical and fill with zeros: 0x12345678 shifted by 8 gives 0x00123456, and to
  // the left 0x34567800. The x86 carry changes here, but nothing copies it into T.
  if (!Left) {
    emit.shr(Reg32(*this, n), Count);
  } else if (host != kNoReg) {
    emit.EmitShlImm(Gpr32(host), Count);
  } else {
    emit.shl(mem32(&pCpu->R[n]), Count);
  }
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// One-bit shifts and ROTL: T is the bit shifted or rotated out (the carry).
template <int Op>
void Dynarec::CompileShiftOne(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  const Operand rn = Reg32(*this, n);
  switch (Op) {
    case kShll:
      if (rn.IsGpr()) {
        // Adding a register to itself equals a left shift by one, carry included: 0x80000001
        // becomes 0x00000002 with carry 1. Memory cannot be added to itself in one instruction,
        // hence the SHL below.
        emit.add(rn, rn);
      } else {
        emit.shl(rn, 1);
      }
      break;
    case kShlr: emit.shr(rn, 1); break;
    case kShar: emit.sar(rn, 1); break;
    default: emit.rol(rn, 1); break;
  }
  // Cond::B is "carry set". The carry holds the old bit 31 after the left shift and ROTL, and the
  // old bit 0 after both right shifts.
  emit.setcc(Cond::B, mem8(&pCpu->uT));
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// T goes into the carry, in at bit 0; bit 31 comes out into T.
void Dynarec::CompileRotcl(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  emit.mov(eax, mem32(&pCpu->uT));
  // Shifting right by one moves bit 0 of uT into the carry, so the upper bits loaded with it do
  // not matter. No flag-changing instruction may come between this and RCL. Rn = 0x80000001 with T
  // = 1 becomes 0x00000003, and T is 1 again.
  emit.shr(eax, 1);
  emit.rcl(Reg32(*this, n), 1);
  emit.setcc(Cond::B, mem8(&pCpu->uT));
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// MUL.L works with the mapping as it is; MACH is unchanged.
void Dynarec::CompileMulL(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  emit.mov(eax, Reg32(*this, n));
  // The low 32 bits of a product are the same for signed and unsigned factors, so one translator
  // is enough.
  emit.imul(eax, Reg32(*this, m));
  emit.mov(mem32(&pCpu->MACL), eax);
  uCompilePc += 2;
}

// MULS.W and MULU.W: the low words, extended, multiplied into MACL.
template <bool Signed>
void Dynarec::CompileMulW(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  // Two 16-bit factors always give a product that fits in 32 bits, so EAX holds all of it. 0xFFFF
  // times 0xFFFF is 1 signed (-1 times -1) and 0xFFFE0001 unsigned; MUL also overwrites EDX, here
  // with zero.
  if (Signed) {
    emit.movsx(eax, Reg16(*this, n));
    emit.movsx(edx, Reg16(*this, m));
    emit.imul(eax, edx);
  } else {
    emit.movzx(eax, Reg16(*this, n));
    emit.movzx(edx, Reg16(*this, m));
    emit.mul(edx);
  }
  emit.mov(mem32(&pCpu->MACL), eax);
  uCompilePc += 2;
}

// DMULS.L and DMULU.L: the 64-bit product in MACH:MACL.
template <bool Signed>
void Dynarec::CompileDmul(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  emit.mov(eax, Reg32(*this, n));
  // The one-operand forms multiply EAX by the operand and leave the high half in EDX. 0xFFFFFFFF
  // times 2 has the low half 0xFFFFFFFE either way, but the high half is 0xFFFFFFFF signed and 1
  // unsigned.
  if (Signed) {
    emit.imul(Reg32(*this, m));
  } else {
    emit.mul(Reg32(*this, m));
  }
  emit.mov(mem32(&pCpu->MACL), eax);
  emit.mov(mem32(&pCpu->MACH), edx);
  uCompilePc += 2;
}
