// The translator of the forms without one of their own: a call of the
// interpreter's handler through its slot, with the guest registers it uses
// moved between the host registers and the CPU object around the call.
#include "dynarec/dynarec.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "host/low_arena.h"
#include "machine/sh4/sh4.h"

using namespace x64;

void Dynarec::CompileHandlerCall(uint32_t opcode, const InstructionForm* form) {
  RegAllocator& regs = *pRegAllocator;
  // A form that ends the block (TRAPA, SLEEP, FPU mode changes) may switch
  // register banks, read registers it does not name (TRAPA copies R15 to
  // SGR) and set PC: the whole register file goes through the CPU object.
  const bool endsBlock = (form->uFlags & E_FORM_ENDS_BLOCK) != 0;
  if (endsBlock) {
    EmitFlushDirty();
  } else {
    for (uint32_t r = 0; r < kGuestRegCount; ++r) {
      const int host = regs.GetHostReg(static_cast<int>(r));
      if (host != kNoReg && regs.IsHostRegDirty(host) && form->ReadsRegister(r, opcode)) {
        EmitStoreGuestReg(host, r);
      }
    }
  }

  emit.mov(mem32(&pCpu->PC), uCompilePc);
  emit.mov(edi, host::HostAddress32(pCpu));
  emit.mov(esi, opcode);
  emit.mov(edx, host::HostAddress32(form));
  emit.CallHost(reinterpret_cast<const void*>(pCpu->pfnOps[form->uSlot]));

  for (uint32_t r = 0; r < kGuestRegCount; ++r) {
    const int host = regs.GetHostReg(static_cast<int>(r));
    if (host == kNoReg) continue;
    const bool modified = form->ModifiesRegister(r, opcode);
    if (endsBlock || modified) EmitLoadGuestReg(host, r);
    if (modified) regs.MarkDirty(static_cast<int>(r));
  }
  uCompilePc += 2;

  // The handler has set PC (TRAPA: VBR + 0x100); the block leaves with it.
  // In a delay slot the branch decides where the block goes.
  if (endsBlock && !bDelaySlot) {
    if (bLastNode) {
      uCompileFlags |= E_COMPILE_DYNAMIC_EXIT;
    } else {
      regs.SpillAll();
      emit.JmpExit(kFinalReturnKey);
    }
  }
}
