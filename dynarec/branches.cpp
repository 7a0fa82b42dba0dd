// The branch translators: they compile their delay slot themselves, flush
// the block's pending cycles, and leave through an exit to the guest target
// (linked directly inside a loop region, else through a stub) or through the
// block's return with the target stored in PC. In loop regions the back
// edge checks the slice budget first.
#include "dynarec/analyzer/region_info.h"
#include "dynarec/dynarec.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "machine/sh4/sh4.h"

using namespace x64;

namespace {

constexpr uint32_t kLabelBudgetLeft = 0x200;

int32_t SignExtend(uint32_t value, uint32_t bits) {
  const uint32_t sign = 1u << (bits - 1);
  return static_cast<int32_t>((value ^ sign) - sign);
}

}  // namespace

bool Dynarec::IsLoopBackEdge(int32_t displacement, uint32_t target) const {
  return (pCurrentRecord->uFlags & E_RECORD_LOOP) && displacement < 0 &&
         target >= pRegion->uStart && target <= pRegion->uEnd;
}

// On a loop's back edge the loop itself returns to the dispatcher once the
// slice has run its 2,000 cycles: PC stays on the branch, which runs again
// after the event tick.
void Dynarec::EmitCyclesOrLoopCheck(int32_t displacement, uint32_t target) {
  if (!IsLoopBackEdge(displacement, target)) {
    FlushCycles();
    return;
  }
  uCompileFlags |= E_COMPILE_CYCLES_FLUSHED;
  emit.mov(eax, mem32(&pCpu->uSliceCycles));
  emit.add(eax, uPendingCycles);
  emit.cmp(eax, kEventTickCycles);
  emit.JccLabel(Cond::B, kLabelBudgetLeft);
  emit.mov(mem32(&pCpu->uSliceCycles), eax);
  emit.mov(mem32(&pCpu->PC), uCompilePc);
  EmitFlushDirty();
  emit.ret();
  emit.BindLabel(kLabelBudgetLeft);
  emit.mov(mem32(&pCpu->uSliceCycles), eax);
}

void Dynarec::CompileDelaySlot() {
  uCompilePc += 2;
  CompileInstruction(0, nullptr);
}

// BF, BT (delayed: BF/S, BT/S): taken on T as it was before the delay slot.
void Dynarec::CompileConditional(uint32_t opcode, Cond taken, bool delayed) {
  const int32_t displacement = SignExtend(opcode & 0xFF, 8);
  const uint32_t target = uCompilePc + 4 + 2 * displacement;
  bDelaySlot = delayed ? 1 : 0;
  if (delayed && (pCurrentRecord->uFlags & E_RECORD_LOOP)) uPendingCycles += 1;
  EmitCyclesOrLoopCheck(displacement, target);
  const void* flag = &pCpu->uT;
  if (delayed) {
    emit.mov(al, mem8(&pCpu->uT));
    emit.mov(mem8(&bSavedT), al);
    CompileDelaySlot();
    flag = &bSavedT;
  }
  int snapshot[kGuestRegCount];
  SnapshotRegs(snapshot);
  emit.test(mem8(flag), 1);
  emit.JccExit(taken, target, snapshot);
  uCompilePc += 2;
  bDelaySlot = 0;
}

void Dynarec::CompileBf(uint32_t opcode, const InstructionForm*) { CompileConditional(opcode, Cond::E, false); }
void Dynarec::CompileBt(uint32_t opcode, const InstructionForm*) { CompileConditional(opcode, Cond::NE, false); }
void Dynarec::CompileBfS(uint32_t opcode, const InstructionForm*) { CompileConditional(opcode, Cond::E, true); }
void Dynarec::CompileBtS(uint32_t opcode, const InstructionForm*) { CompileConditional(opcode, Cond::NE, true); }

void Dynarec::CompileBra(uint32_t opcode, const InstructionForm*) {
  const int32_t displacement = SignExtend(opcode & 0xFFF, 12);
  const uint32_t target = uCompilePc + 4 + 2 * displacement;
  bDelaySlot = 1;
  if (pCurrentRecord->uFlags & E_RECORD_LOOP) uPendingCycles += 1;
  EmitCyclesOrLoopCheck(displacement, target);
  CompileDelaySlot();
  int snapshot[kGuestRegCount];
  SnapshotRegs(snapshot);
  emit.JmpExit(target, snapshot);
  uCompilePc += 2;
  bDelaySlot = 0;
}

// The end of every jump whose target is in uJumpTarget (BSR: a constant)
// after its delay slot: the block returns to the dispatcher with it in PC.
void Dynarec::EndDynamicJump(uint32_t branchPc) {
  FlushCycles();
  if (bLastNode) {
    uCompileFlags |= E_COMPILE_DYNAMIC_EXIT;
  } else {
    // Stores only: the nodes after this one keep the register assignment
    // (a loop region's is fixed for all of them).
    EmitFlushDirty();
    emit.JmpExit(kFinalReturnKey);
  }
  uCompilePc = branchPc + 4;
  bDelaySlot = 0;
}

// Rn + the address after the delay slot, into uJumpTarget (BRAF, BSRF).
void Dynarec::EmitRelativeTarget(uint32_t opcode, const InstructionForm* form, bool link) {
  const int n = static_cast<int>(form->n.Get(opcode));
  pRegAllocator->Allocate(n, kNoReg, kNoReg, 0);
  const int host = pRegAllocator->GetHostReg(n);
  emit.mov(eax, uCompilePc + 4);
  if (link) emit.mov(mem32(&pCpu->PR), uCompilePc + 4);
  if (host == kNoReg) {
    emit.add(eax, mem32(&pCpu->R[n]));
  } else {
    emit.add(eax, Gpr32(host));
  }
  emit.mov(mem32(&pCpu->uJumpTarget), eax);
}

// Rn into uJumpTarget (JMP, JSR).
void Dynarec::EmitRegisterTarget(uint32_t opcode, const InstructionForm* form) {
  const int n = static_cast<int>(form->n.Get(opcode));
  pRegAllocator->Allocate(n, kNoReg, kNoReg, 0);
  const int host = pRegAllocator->GetHostReg(n);
  if (host == kNoReg) {
    emit.mov(eax, mem32(&pCpu->R[n]));
    emit.mov(mem32(&pCpu->uJumpTarget), eax);
  } else {
    emit.mov(mem32(&pCpu->uJumpTarget), Gpr32(host));
  }
}

void Dynarec::EmitJumpTargetToPc() {
  emit.mov(eax, mem32(&pCpu->uJumpTarget));
  emit.mov(mem32(&pCpu->PC), eax);
}

void Dynarec::CompileBraf(uint32_t opcode, const InstructionForm* form) {
  const uint32_t branchPc = uCompilePc;
  bDelaySlot = 1;
  EmitRelativeTarget(opcode, form, false);
  CompileDelaySlot();
  EmitJumpTargetToPc();
  EndDynamicJump(branchPc);
}

void Dynarec::CompileBsrf(uint32_t opcode, const InstructionForm* form) {
  const uint32_t branchPc = uCompilePc;
  bDelaySlot = 1;
  EmitRelativeTarget(opcode, form, true);
  CompileDelaySlot();
  EmitJumpTargetToPc();
  EndDynamicJump(branchPc);
}

// Always through the dispatcher, never linked: the target is a subroutine.
void Dynarec::CompileBsr(uint32_t opcode, const InstructionForm*) {
  const uint32_t branchPc = uCompilePc;
  const uint32_t target = branchPc + 4 + 2 * SignExtend(opcode & 0xFFF, 12);
  bDelaySlot = 1;
  emit.mov(mem32(&pCpu->PR), branchPc + 4);
  CompileDelaySlot();
  emit.mov(mem32(&pCpu->PC), target);
  EndDynamicJump(branchPc);
}

void Dynarec::CompileJmp(uint32_t opcode, const InstructionForm* form) {
  const uint32_t branchPc = uCompilePc;
  bDelaySlot = 1;
  EmitRegisterTarget(opcode, form);
  CompileDelaySlot();
  EmitJumpTargetToPc();
  EndDynamicJump(branchPc);
}

void Dynarec::CompileJsr(uint32_t opcode, const InstructionForm* form) {
  const uint32_t branchPc = uCompilePc;
  bDelaySlot = 1;
  emit.mov(mem32(&pCpu->PR), branchPc + 4);
  EmitRegisterTarget(opcode, form);
  CompileDelaySlot();
  EmitJumpTargetToPc();
  EndDynamicJump(branchPc);
}

void Dynarec::CompileRts(uint32_t, const InstructionForm*) {
  const uint32_t branchPc = uCompilePc;
  bDelaySlot = 1;
  emit.mov(eax, mem32(&pCpu->PR));
  emit.mov(mem32(&pCpu->uJumpTarget), eax);
  CompileDelaySlot();
  EmitJumpTargetToPc();
  EndDynamicJump(branchPc);
}

// SR is restored before the delay slot, which runs in the restored bank.
void Dynarec::CompileRte(uint32_t, const InstructionForm*) {
  const uint32_t branchPc = uCompilePc;
  bDelaySlot = 1;
  emit.mov(eax, mem32(&pCpu->SPC));
  emit.mov(mem32(&pCpu->uJumpTarget), eax);
  emit.mov(eax, mem32(&pCpu->SSR));
  emit.mov(mem32(&pCpu->SR), eax);
  EmitSrChanged();
  CompileDelaySlot();
  EmitJumpTargetToPc();
  EndDynamicJump(branchPc);
}
