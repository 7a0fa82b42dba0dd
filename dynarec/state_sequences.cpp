// Moves between the host registers that hold guest registers and their cells
// in the Sh4Cpu object, addressed by absolute host address, and the small
// CPU-state sequences built on them.
#include "dynarec/dynarec.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "host/low_arena.h"
#include "machine/sh4/sh4.h"

using namespace x64;

namespace {

uint32_t ReadSrCallback(Sh4Cpu* cpu) { return cpu->GetSR(); }

void SrChangedCallback(Sh4Cpu* cpu) { cpu->SwitchRegisterBank(); }

}  // namespace

void Dynarec::EmitLoadGuestReg(int hostReg, uint32_t r) { emit.mov(Gpr32(hostReg), mem32(&pCpu->R[r])); }

void Dynarec::EmitStoreGuestReg(int hostReg, uint32_t r) { emit.mov(mem32(&pCpu->R[r]), Gpr32(hostReg)); }

// FR 16-31 name the other bank (XF).
void Dynarec::EmitLoadFr(int xmm, uint32_t i) { emit.movss(XmmReg(xmm), mem32(pCpu->GetFRPointer(i))); }

void Dynarec::EmitStoreFr(int xmm, uint32_t i) { emit.movss(mem32(pCpu->GetFRPointer(i)), XmmReg(xmm)); }

void Dynarec::SnapshotRegs(int out[16]) {
  for (int r = 0; r < kGuestRegCount; ++r) out[r] = pRegAllocator->GetHostReg(r);
}

void Dynarec::EmitFlushDirty() {
  for (int host = 0; host < kHostRegCount; ++host) {
    if (pRegAllocator->IsHostRegInUse(host) && pRegAllocator->IsHostRegDirty(host)) {
      pRegAllocator->StoreBack(host);
    }
  }
}

void Dynarec::EmitStoreAllocated() {
  for (int r = 0; r < kGuestRegCount; ++r) {
    const int host = pRegAllocator->GetHostReg(r);
    if (host != kNoReg) EmitStoreGuestReg(host, static_cast<uint32_t>(r));
  }
}

void Dynarec::EmitLoadAllocated() {
  for (int r = 0; r < kGuestRegCount; ++r) {
    const int host = pRegAllocator->GetHostReg(r);
    if (host != kNoReg) EmitLoadGuestReg(host, static_cast<uint32_t>(r));
  }
}

void Dynarec::EmitPushIfUsed(int hostReg) {
  if (pRegAllocator->IsHostRegInUse(hostReg)) emit.push(Gpr64(hostReg));
}

void Dynarec::EmitPopIfUsed(int hostReg) {
  if (pRegAllocator->IsHostRegInUse(hostReg)) emit.pop(Gpr64(hostReg));
}

void Dynarec::EmitReadSr() {
  emit.mov(edi, host::HostAddress32(pCpu));
  emit.CallHost(reinterpret_cast<const void*>(ReadSrCallback));
}

// R0-R7 may change bank: the host-held values go to the old bank first and
// come back from the new one.
void Dynarec::EmitSrChanged() {
  EmitStoreAllocated();
  emit.mov(edi, host::HostAddress32(pCpu));
  emit.CallHost(reinterpret_cast<const void*>(SrChangedCallback));
  EmitLoadAllocated();
}
