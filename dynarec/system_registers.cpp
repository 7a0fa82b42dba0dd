// The system-register and control translators: STS, STC, LDS, LDC and their
// .L forms for MACH, MACL, PR, SR, GBR, VBR, SSR, SPC, SGR, DBR and the
// banked registers; CLRT; NOP and the cache operations (no code); PREF.
// No control register ever lives in a host register. SR is read with T
// folded in, and every SR write switches the register bank before the next
// instruction.
#include "dynarec/translator_frame.h"

using namespace x64;
using namespace translate;

namespace {

constexpr uint32_t kStoreQueueFirst = 0xE0000000;
constexpr uint32_t kStoreQueueLast = 0xE3FFFFFC;
constexpr uint32_t kLabelNoStoreQueue = 0x300;

// Which control register a form moves.
enum : int { kSr, kGbr, kVbr, kSsr, kSpc, kSgr, kDbr, kBank, kMach, kMacl, kPr };

// The cell of the register; the banked one by the form's 3-bit field.
uint32_t* Cell(Dynarec& d, int which, uint32_t bank) {
  Sh4Cpu* const cpu = d.pCpu;
  switch (which) {
    case kSr: return &cpu->SR;
    case kGbr: return &cpu->GBR;
    case kVbr: return &cpu->VBR;
    case kSsr: return &cpu->SSR;
    case kSpc: return &cpu->SPC;
    case kSgr: return &cpu->SGR;
    case kDbr: return &cpu->DBR;
    case kBank: return &cpu->R_BANK[bank & 7];
    case kMach: return &cpu->MACH;
    case kMacl: return &cpu->MACL;
    default: return &cpu->PR;
  }
}

}  // namespace

namespace translate {

std::span<const TranslatorSlot> SystemTranslators() {
  static constexpr TranslatorSlot kTable[] = {
      {115, &Dynarec::CompileClrt},
      {116, &Dynarec::CompileLoadControl<kSr>},
      {117, &Dynarec::CompileLoadControl<kGbr>},
      {118, &Dynarec::CompileLoadControl<kVbr>},
      {119, &Dynarec::CompileLoadControl<kSsr>},
      {120, &Dynarec::CompileLoadControl<kSpc>},
      {121, &Dynarec::CompileLoadControl<kDbr>},
      {122, &Dynarec::CompileLoadControl<kBank>},
      {123, &Dynarec::CompilePopControl<kSr>},
      {124, &Dynarec::CompilePopControl<kGbr>},
      {125, &Dynarec::CompilePopControl<kVbr>},
      {126, &Dynarec::CompilePopControl<kSsr>},
      {127, &Dynarec::CompilePopControl<kSpc>},
      {128, &Dynarec::CompilePopControl<kDbr>},
      {129, &Dynarec::CompilePopControl<kBank>},
      {130, &Dynarec::CompileLoadControl<kMach>},
      {131, &Dynarec::CompileLoadControl<kMacl>},
      {132, &Dynarec::CompileLoadControl<kPr>},
      {133, &Dynarec::CompilePopControl<kMach>},
      {134, &Dynarec::CompilePopControl<kMacl>},
      {135, &Dynarec::CompilePopControl<kPr>},
      {138, &Dynarec::CompileNoCode},
      {139, &Dynarec::CompileNoCode},
      {140, &Dynarec::CompileNoCode},
      {141, &Dynarec::CompileNoCode},
      {142, &Dynarec::CompilePref},
      {147, &Dynarec::CompileStoreControl<kSr>},
      {148, &Dynarec::CompileStoreControl<kGbr>},
      {149, &Dynarec::CompileStoreControl<kVbr>},
      {150, &Dynarec::CompileStoreControl<kSsr>},
      {151, &Dynarec::CompileStoreControl<kSpc>},
      {152, &Dynarec::CompileStoreControl<kSgr>},
      {153, &Dynarec::CompileStoreControl<kDbr>},
      {154, &Dynarec::CompileStoreControl<kBank>},
      {155, &Dynarec::CompilePushControl<kSr>},
      {156, &Dynarec::CompilePushControl<kGbr>},
      {157, &Dynarec::CompilePushControl<kVbr>},
      {158, &Dynarec::CompilePushControl<kSsr>},
      {159, &Dynarec::CompilePushControl<kSpc>},
      {160, &Dynarec::CompilePushControl<kSgr>},
      {161, &Dynarec::CompilePushControl<kDbr>},
      {162, &Dynarec::CompilePushControl<kBank>},
      {163, &Dynarec::CompileStoreControl<kMach>},
      {164, &Dynarec::CompileStoreControl<kMacl>},
      {165, &Dynarec::CompileStoreControl<kPr>},
      {166, &Dynarec::CompilePushControl<kMach>},
      {167, &Dynarec::CompilePushControl<kMacl>},
      {168, &Dynarec::CompilePushControl<kPr>},
  };
  return kTable;
}

}  // namespace translate

void Dynarec::CompileClrt(uint32_t, const InstructionForm*) {
  emit.mov(mem8(&pCpu->uT), 0);
  uCompilePc += 2;
}

// NOP, OCBI, OCBP, OCBWB: their cycles are counted, nothing runs.
void Dynarec::CompileNoCode(uint32_t, const InstructionForm*) { uCompilePc += 2; }

// A prefetch of a store-queue address writes that queue out, through the
// link the interpreter's PREF uses, under the same SSE word. The host
// registers the allocators hand out survive the call.
void Dynarec::CompilePref(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const int address = AddressOf(*this, n);
  emit.cmp(Gpr32(address), kStoreQueueFirst);
  emit.JccLabel(Cond::B, kLabelNoStoreQueue);
  emit.cmp(Gpr32(address), kStoreQueueLast);
  emit.JccLabel(Cond::A, kLabelNoStoreQueue);
  emit.mov(edi, Gpr32(address));
  emit.call(mem64(&g_Sh4Links.FlushStoreQueue));
  emit.BindLabel(kLabelNoStoreQueue);
  uCompilePc += 2;
}

// STS and STC reg,Rn.
template <int Which>
void Dynarec::CompileStoreControl(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  if (Which == kSr) EmitReadSr();
  const int host = HostOf(*this, n);
  const Mem cell = mem32(Cell(*this, Which, form->m.Get(opcode)));
  if (host != kNoReg) {
    emit.mov(Gpr32(host), cell);
  } else {
    emit.mov(eax, cell);
    emit.mov(mem32(&pCpu->R[n]), eax);
  }
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// STS.L and STC.L reg,@-Rn: Rn moves back first and is the address.
template <int Which>
void Dynarec::CompilePushControl(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, 0);
  if (Which == kSr) EmitReadSr();
  EmitWrite32FromMem(EmitPreDecrement(*this, n, 4), Cell(*this, Which, form->m.Get(opcode)));
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// LDS and LDC Rm,reg; an SR load switches the bank for what follows.
template <int Which>
void Dynarec::CompileLoadControl(uint32_t opcode, const InstructionForm* form) {
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  const Mem cell = mem32(Cell(*this, Which, form->n.Get(opcode)));
  const int host = HostOf(*this, m);
  if (host != kNoReg) {
    emit.mov(cell, Gpr32(host));
  } else {
    emit.mov(eax, mem32(&pCpu->R[m]));
    emit.mov(cell, eax);
  }
  if (Which == kSr) EmitSrChanged();
  uCompilePc += 2;
}

// LDS.L and LDC.L @Rm+,reg: the word at the old Rm, then Rm += 4. With SR,
// the bank switch comes last, so Rm moves in the bank it belongs to.
template <int Which>
void Dynarec::CompilePopControl(uint32_t opcode, const InstructionForm* form) {
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(m), kNoReg, kNoReg, 0);
  EmitRead32ToMem(AddressOf(*this, m), Cell(*this, Which, form->n.Get(opcode)));
  EmitAddToReg(*this, m, 4);
  pRegAllocator->MarkDirty(static_cast<int>(m));
  if (Which == kSr) EmitSrChanged();
  uCompilePc += 2;
}
