// The floating-point translators, on SSE. FR and XF live only in the CPU
// object (no allocator gives them an XMM register); XMM0-XMM3 are scratch
// and hold nothing across a call. FPSCR.PR and FPSCR.SZ are read when the
// instruction is compiled: the code serves that mode only, and the forms
// computed in double precision call their handler. Rounding follows the
// guest's SSE word, in force while generated code runs.
#include "dynarec/translator_frame.h"

using namespace x64;
using namespace translate;

namespace {

constexpr uint32_t kOneBits = 0x3F800000;  // 1.0f
constexpr uint32_t kAbsMask = 0x7FFFFFFF;
constexpr uint32_t kSignBit = 0x80000000;
constexpr uint32_t kXfBase = 16;  // GetFRPointer index of XF0

// 1.0 for FSRRA, in a 16-byte block below 2 GB (static data of a non-PIE
// program).
alignas(16) const uint32_t kOneBlock[4] = {kOneBits, 0, 0, 0};

enum : int { kAdd, kSub, kMul, kDiv };

// The first cell of a pair move (SZ = 1): an odd field names XD(n & 14).
uint32_t PairIndex(uint32_t field) { return (field & 1) ? kXfBase + (field & 14) : field; }

Mem Fr(Dynarec& d, uint32_t index) { return mem32(d.pCpu->GetFRPointer(index)); }

bool DoublePrecision(const Dynarec& d) { return d.pCpu->GetFpscrPr() != 0; }
bool PairMoves(const Dynarec& d) { return d.pCpu->GetFpscrSz() != 0; }

void EmitReadFr(Dynarec& d, int address, uint32_t n) {
  if (PairMoves(d)) {
    d.EmitReadFloatPair(address, PairIndex(n));
  } else {
    d.EmitReadFloat(address, n);
  }
}

void EmitWriteFr(Dynarec& d, int address, uint32_t m) {
  if (PairMoves(d)) {
    d.EmitWriteFloatPair(address, PairIndex(m));
  } else {
    d.EmitWriteFloat(address, m);
  }
}

void MarkFrDirty(Dynarec& d, uint32_t n) {
  d.pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  if (PairMoves(d) && !(n & 1)) d.pFpuRegAllocator->MarkDirty(static_cast<int>(n + 1));
}

int TransferSize(const Dynarec& d) { return PairMoves(d) ? 8 : 4; }

}  // namespace

namespace translate {

std::span<const TranslatorSlot> FpuTranslators() {
  static constexpr TranslatorSlot kTable[] = {
      {170, &Dynarec::CompileFldi<0>},
      {171, &Dynarec::CompileFldi<kOneBits>},
      {172, &Dynarec::CompileFmov},
      {173, &Dynarec::CompileFmovLoad},
      {174, &Dynarec::CompileFmovLoadIndexed},
      {175, &Dynarec::CompileFmovPop},
      {176, &Dynarec::CompileFmovStore},
      {177, &Dynarec::CompileFmovPush},
      {178, &Dynarec::CompileFmovStoreIndexed},
      {179, &Dynarec::CompileFlds},
      {180, &Dynarec::CompileFsts},
      {181, &Dynarec::CompileFsign<false>},
      {182, &Dynarec::CompileFarith<kAdd>},
      {183, &Dynarec::CompileFcmp<true>},
      {184, &Dynarec::CompileFcmp<false>},
      {185, &Dynarec::CompileFarith<kDiv>},
      {186, &Dynarec::CompileFloat},
      {187, &Dynarec::CompileFmac},
      {188, &Dynarec::CompileFarith<kMul>},
      {189, &Dynarec::CompileFsign<true>},
      {190, &Dynarec::CompileFsqrt},
      {191, &Dynarec::CompileFarith<kSub>},
      {192, &Dynarec::CompileFtrc},
      {196, &Dynarec::CompileLdsFpul},
      {203, &Dynarec::CompileFipr},
      {204, &Dynarec::CompileFtrv},
      {208, &Dynarec::CompileFsrra},
  };
  return kTable;
}

}  // namespace translate

template <uint32_t Bits>
void Dynarec::CompileFldi(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  emit.mov(Fr(*this, n), Bits);
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// SZ = 0: one register. SZ = 1: a pair, DR or XD by bit 0 of each field,
// word by word through EAX.
void Dynarec::CompileFmov(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  if (!PairMoves(*this)) {
    pFpuRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
    emit.movss(xmm0, Fr(*this, m));
    emit.movss(Fr(*this, n), xmm0);
  } else {
    const uint32_t from = PairIndex(m);
    const uint32_t to = PairIndex(n);
    pFpuRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
    for (uint32_t k = 0; k < 2; ++k) {
      emit.mov(eax, Fr(*this, from + k));
      emit.mov(Fr(*this, to + k), eax);
    }
  }
  MarkFrDirty(*this, n);
  uCompilePc += 2;
}

void Dynarec::CompileFmovLoad(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  pRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  EmitReadFr(*this, AddressOf(*this, m), n);
  MarkFrDirty(*this, n);
  uCompilePc += 2;
}

void Dynarec::CompileFmovLoadIndexed(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  pRegAllocator->Allocate(0, static_cast<int>(m), kNoReg, 0);
  EmitBasePlusR0(*this, m);
  EmitReadFr(*this, eax.n, n);
  MarkFrDirty(*this, n);
  uCompilePc += 2;
}

// The read is at the old Rm; Rm moves on by 4 or 8 after it.
void Dynarec::CompileFmovPop(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  pRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  EmitReadFr(*this, AddressOf(*this, m), n);
  EmitAddToReg(*this, m, TransferSize(*this));
  pRegAllocator->MarkDirty(static_cast<int>(m));
  MarkFrDirty(*this, n);
  uCompilePc += 2;
}

void Dynarec::CompileFmovStore(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  pFpuRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  EmitWriteFr(*this, AddressOf(*this, n), m);
  uCompilePc += 2;
}

void Dynarec::CompileFmovStoreIndexed(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(0, static_cast<int>(n), kNoReg, 0);
  pFpuRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  EmitBasePlusR0(*this, n);
  EmitWriteFr(*this, eax.n, m);
  uCompilePc += 2;
}

// Rn moves back by 4 or 8 first and is the address.
void Dynarec::CompileFmovPush(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  pFpuRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  EmitWriteFr(*this, EmitPreDecrement(*this, n, TransferSize(*this)), m);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

void Dynarec::CompileFlds(uint32_t opcode, const InstructionForm* form) {
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  emit.mov(eax, Fr(*this, m));
  emit.mov(mem32(&pCpu->FPUL), eax);
  uCompilePc += 2;
}

void Dynarec::CompileFsts(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  emit.mov(eax, mem32(&pCpu->FPUL));
  emit.mov(Fr(*this, n), eax);
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

void Dynarec::CompileLdsFpul(uint32_t opcode, const InstructionForm* form) {
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  const int host = HostOf(*this, m);
  if (host != kNoReg) {
    emit.mov(mem32(&pCpu->FPUL), Gpr32(host));
  } else {
    emit.mov(eax, mem32(&pCpu->R[m]));
    emit.mov(mem32(&pCpu->FPUL), eax);
  }
  uCompilePc += 2;
}

// FABS and FNEG: bit operations on the sign, so a NaN keeps its payload.
// With PR = 1 the sign is the double's, in FR(n & 14).
template <bool Negate>
void Dynarec::CompileFsign(uint32_t opcode, const InstructionForm* form) {
  const uint32_t field = form->n.Get(opcode);
  const uint32_t n = DoublePrecision(*this) ? field & 14 : field;
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  if (Negate) {
    emit.xor_(Fr(*this, n), kSignBit);
  } else {
    emit.and_(Fr(*this, n), kAbsMask);
  }
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// FADD, FSUB, FMUL, FDIV: FRn op FRm in single precision.
template <int Op>
void Dynarec::CompileFarith(uint32_t opcode, const InstructionForm* form) {
  if (DoublePrecision(*this)) {
    CompileHandlerCall(opcode, form);
    return;
  }
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  emit.movss(xmm0, Fr(*this, n));
  switch (Op) {
    case kAdd: emit.addss(xmm0, Fr(*this, m)); break;
    case kSub: emit.subss(xmm0, Fr(*this, m)); break;
    case kMul: emit.mulss(xmm0, Fr(*this, m)); break;
    default: emit.divss(xmm0, Fr(*this, m)); break;
  }
  emit.movss(Fr(*this, n), xmm0);
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// FCMP/EQ and FCMP/GT. An unordered pair (a NaN) gives T = 0 for both:
// equality needs ZF set and PF clear.
template <bool Equal>
void Dynarec::CompileFcmp(uint32_t opcode, const InstructionForm* form) {
  if (DoublePrecision(*this)) {
    CompileHandlerCall(opcode, form);
    return;
  }
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  emit.movss(xmm0, Fr(*this, n));
  emit.ucomiss(xmm0, Fr(*this, m));
  if (Equal) {
    emit.setcc(Cond::E, al);
    emit.setcc(Cond::NP, cl);
    emit.and_(al, cl);
    emit.mov(mem8(&pCpu->uT), al);
  } else {
    emit.setcc(Cond::A, mem8(&pCpu->uT));
  }
  uCompilePc += 2;
}

void Dynarec::CompileFloat(uint32_t opcode, const InstructionForm* form) {
  if (DoublePrecision(*this)) {
    CompileHandlerCall(opcode, form);
    return;
  }
  const uint32_t n = form->n.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  emit.cvtsi2ss(xmm0, mem32(&pCpu->FPUL));
  emit.movss(Fr(*this, n), xmm0);
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// A NaN or a value outside the 32-bit range gives 0x80000000.
void Dynarec::CompileFtrc(uint32_t opcode, const InstructionForm* form) {
  if (DoublePrecision(*this)) {
    CompileHandlerCall(opcode, form);
    return;
  }
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  emit.cvttss2si(eax, Fr(*this, m));
  emit.mov(mem32(&pCpu->FPUL), eax);
  uCompilePc += 2;
}

// With PR = 1 the handler takes the square root of DR(n & 14).
void Dynarec::CompileFsqrt(uint32_t opcode, const InstructionForm* form) {
  if (DoublePrecision(*this)) {
    CompileHandlerCall(opcode, form);
    return;
  }
  const uint32_t n = form->n.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  emit.sqrtss(xmm0, Fr(*this, n));
  emit.movss(Fr(*this, n), xmm0);
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// 1 / sqrt(FRn): a full square root and division, each rounded.
void Dynarec::CompileFsrra(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  emit.movss(xmm1, mem32(kOneBlock));
  emit.sqrtss(xmm0, Fr(*this, n));
  emit.divss(xmm1, xmm0);
  emit.movss(Fr(*this, n), xmm1);
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// FRn += FR0 * FRm, the product rounded before the addition.
void Dynarec::CompileFmac(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), 0, 0);
  emit.movss(xmm0, Fr(*this, 0));
  emit.mulss(xmm0, Fr(*this, m));
  emit.addss(xmm0, Fr(*this, n));
  emit.movss(Fr(*this, n), xmm0);
  pFpuRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// FR(4n + 3) = (p0 + p2) + (p1 + p3), pi = FR(4n + i) * FR(4m + i), each
// step rounded to single.
void Dynarec::CompileFipr(uint32_t opcode, const InstructionForm* form) {
  const uint32_t b = 4 * form->n.Get(opcode);
  const uint32_t c = 4 * form->m.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(b + 3), kNoReg, kNoReg, 0);
  emit.movaps(xmm0, mem128(pCpu->GetFRPointer(b)));
  emit.mulps(xmm0, mem128(pCpu->GetFRPointer(c)));
  emit.movhlps(xmm1, xmm0);
  emit.addps(xmm0, xmm1);
  emit.movaps(xmm1, xmm0);
  emit.shufps(xmm1, xmm1, 0x01);
  emit.addss(xmm0, xmm1);
  emit.movss(Fr(*this, b + 3), xmm0);
  pFpuRegAllocator->MarkDirty(static_cast<int>(b + 3));
  uCompilePc += 2;
}

// FVn = XMTRX x FVn. Lane j: (XF[j] FR[b] + XF[4+j] FR[b+1]) +
// (XF[8+j] FR[b+2] + XF[12+j] FR[b+3]), each step rounded to single.
void Dynarec::CompileFtrv(uint32_t opcode, const InstructionForm* form) {
  const uint32_t b = 4 * form->n.Get(opcode);
  pFpuRegAllocator->Allocate(static_cast<int>(b), kNoReg, kNoReg, 0);
  emit.movaps(xmm0, mem128(pCpu->GetFRPointer(b)));
  emit.movaps(xmm3, xmm0);
  emit.shufps(xmm0, xmm0, 0x00);
  emit.movaps(xmm1, xmm3);
  emit.movaps(xmm2, xmm3);
  emit.shufps(xmm1, xmm1, 0x55);
  emit.shufps(xmm2, xmm2, 0xAA);
  emit.shufps(xmm3, xmm3, 0xFF);
  for (uint32_t i = 0; i < 4; ++i) emit.mulps(XmmReg(static_cast<int>(i)), mem128(pCpu->GetFRPointer(kXfBase + 4 * i)));
  emit.addps(xmm0, xmm1);
  emit.addps(xmm2, xmm3);
  emit.addps(xmm0, xmm2);
  emit.movaps(mem128(pCpu->GetFRPointer(b)), xmm0);
  for (uint32_t i = 0; i < 4; ++i) pFpuRegAllocator->MarkDirty(static_cast<int>(b + i));
  uCompilePc += 2;
}
