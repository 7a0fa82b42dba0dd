// The SH-4 division idiom (DIV0U or DIV0S, then 32 pairs ROTCL Rq; DIV1
// Rd,Rr) compiled as one host division.
//
// The 32 non-restoring steps divide the 64-bit Rr:Rq by Rd. Where the
// quotient G they settle on fits their 33-bit range, they leave Rq = G >> 1,
// T = G & 1, Rr = the remainder (less Rd when T is 0), Q = M ^ T ^ 1 and M =
// the divisor's sign (0 unsigned). G is the floor quotient for a positive
// divisor; for a negative one the remainder ends in [Rd, -1], one below the
// floor where the division is exact. Everything else (divisor 0 or -1, a
// quotient out of range, registers that alias) runs the 33 instructions
// through the interpreter's handlers, so the host division never faults.
#include <cstdint>

#include "dynarec/analyzer/div_idiom_detector.h"
#include "dynarec/dynarec.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "host/low_arena.h"
#include "machine/sh4/sh4.h"

using namespace x64;

namespace {

constexpr uint32_t kDivIdiomCycles = 65;

enum : uint32_t {
  kLabelFast = kSequenceLabelFirst + 4,
  kLabelRemainderKept,
  kLabelFloor,
};

uint32_t Pack(const DivIdiom& idiom) {
  return idiom.q | idiom.d << 4 | idiom.r << 8 | (idiom.isSigned ? 1u << 12 : 0);
}

void Execute(Sh4Cpu* cpu, uint32_t opcode) {
  const InstructionForm* form = cpu->GetInstructionForm(opcode);
  cpu->pfnOps[form->uSlot](cpu, opcode, form);
}

// The idiom run instruction by instruction on the CPU object.
void DivIdiomSteps(Sh4Cpu* cpu, uint32_t packed) {
  const uint32_t q = packed & 15;
  const uint32_t d = packed >> 4 & 15;
  const uint32_t r = packed >> 8 & 15;
  const bool isSigned = (packed >> 12 & 1) != 0;
  const uint32_t pc = cpu->PC;
  Execute(cpu, isSigned ? 0x2007 | r << 8 | d << 4 : 0x0019);  // div0s rd,rr / div0u
  for (uint32_t step = 0; step < kDivIdiomSteps; ++step) {
    Execute(cpu, 0x4024 | q << 8);           // rotcl rq
    Execute(cpu, 0x3004 | r << 8 | d << 4);  // div1 rd,rr
  }
  cpu->PC = pc;
}

}  // namespace

void Dynarec::EmitDiv0uIdiom() { EmitDivIdiom(false); }

void Dynarec::EmitDiv0sIdiom() { EmitDivIdiom(true); }

void Dynarec::EmitDivIdiom(bool isSigned) {
  uCompileFlags = 0;
  const uint32_t rotate = ReadGuestWord(uCompilePc + 2);
  const uint32_t divide = ReadGuestWord(uCompilePc + 4);
  const DivIdiom idiom{rotate >> 8 & 15, divide >> 4 & 15, divide >> 8 & 15, isSigned};
  const int q = static_cast<int>(idiom.q);
  const int d = static_cast<int>(idiom.d);
  const int r = static_cast<int>(idiom.r);
  RegAllocator& regs = *pRegAllocator;
  regs.Allocate(d, r, q, 0);
  auto guest = [&](int g) -> Operand {
    const int host = regs.GetHostReg(g);
    return host != kNoReg ? Operand(Gpr32(host)) : Operand(mem32(&pCpu->R[g]));
  };
  const bool fast = q != d && q != r && d != r;

  // The exact path comes first, so the fast path reaches it with backward
  // jumps whatever its length.
  if (fast) emit.JmpLabel(kLabelFast);
  const Mark exact = emit.Here();
  for (int g : {q, d, r}) {
    const int host = regs.GetHostReg(g);
    if (host != kNoReg && regs.IsHostRegDirty(host)) EmitStoreGuestReg(host, static_cast<uint32_t>(g));
  }
  emit.mov(edi, host::HostAddress32(pCpu));
  emit.mov(esi, Pack(idiom));
  emit.CallHost(reinterpret_cast<const void*>(DivIdiomSteps));
  for (int g : {q, d, r}) {
    const int host = regs.GetHostReg(g);
    if (host != kNoReg) EmitLoadGuestReg(host, static_cast<uint32_t>(g));
  }

  if (fast) {
    emit.JmpRel32(0);
    const uint32_t doneField = uCodeOffset;
    emit.BindLabel(kLabelFast);
    if (isSigned) {
      EmitSignedDivision(guest(q), guest(d), guest(r), exact);
    } else {
      EmitUnsignedDivision(guest(q), guest(d), guest(r), exact);
    }
    emit.PatchRel32(doneField, uCodeOffset);
  }
  regs.MarkDirty(q);
  regs.MarkDirty(r);
  uPendingCycles += kDivIdiomCycles;
  uCompilePc += 2 * kDivIdiomLength;
}

// EAX = G, EDX = the remainder that goes with it, ECX = the divisor: the
// registers and flags the 32 steps leave.
void Dynarec::EmitDivisionResult(const Operand& q, const Operand& r, bool isSigned) {
  emit.mov(esi, eax);
  emit.and_(esi, 1);
  emit.mov(mem32(&pCpu->uT), esi);
  emit.JccLabel(Cond::NE, kLabelRemainderKept);
  emit.sub(edx, ecx);  // the last step went below zero and was not undone
  emit.BindLabel(kLabelRemainderKept);
  if (isSigned) {
    emit.sar(rax, 1);
  } else {
    emit.shr(eax, 1);
  }
  emit.mov(q, eax);
  emit.mov(r, edx);
  // SR.M = the divisor's sign, SR.Q = M ^ T ^ 1.
  if (isSigned) {
    emit.shr(ecx, 31);
    emit.xor_(esi, ecx);
    emit.shl(ecx, 9);
  } else {
    emit.xor_(ecx, ecx);
  }
  emit.xor_(esi, 1);
  emit.shl(esi, 8);
  emit.or_(esi, ecx);
  emit.and_(mem32(&pCpu->SR), ~(kSrQ | kSrM));
  emit.or_(mem32(&pCpu->SR), esi);
}

void Dynarec::EmitUnsignedDivision(const Operand& q, const Operand& d, const Operand& r, Mark exact) {
  emit.mov(ecx, d);
  emit.mov(eax, q);
  emit.mov(edx, r);
  // The quotient fits 32 bits exactly when the high word is below the
  // divisor; a divisor of 0 never passes.
  emit.cmp(edx, ecx);
  emit.jcc(Cond::AE, exact);
  emit.div(ecx);
  EmitDivisionResult(q, r, false);
}

void Dynarec::EmitSignedDivision(const Operand& q, const Operand& d, const Operand& r, Mark exact) {
  emit.mov(ecx, d);
  emit.cmp(ecx, 0);
  emit.jcc(Cond::E, exact);
  emit.cmp(ecx, -1);  // the one 64-bit division that overflows
  emit.jcc(Cond::E, exact);
  // RAX = the 64-bit dividend Rr:Rq, RCX = the divisor, both signed.
  emit.mov(eax, q);
  emit.mov(edx, r);
  emit.shl(rdx, 32);
  emit.or_(rax, rdx);
  emit.mov(rdx, rax);
  emit.sar(rdx, 63);
  emit.shl(rcx, 32);
  emit.sar(rcx, 32);
  emit.idiv(rcx);
  // Truncated to floor: a remainder whose sign differs from the divisor's
  // (0 counting as positive) takes one divisor more.
  emit.mov(rsi, rdx);
  emit.xor_(rsi, rcx);
  emit.JccLabel(Cond::NS, kLabelFloor);
  emit.sub(rax, 1);
  emit.add(rdx, rcx);
  emit.BindLabel(kLabelFloor);
  // G must lie in [-2^32, 2^32 - 1]: its bits 32-63 all equal.
  emit.mov(rsi, rax);
  emit.sar(rsi, 32);
  emit.add(rsi, 1);
  emit.cmp(rsi, 1);
  emit.jcc(Cond::A, exact);
  EmitDivisionResult(q, r, true);
}
