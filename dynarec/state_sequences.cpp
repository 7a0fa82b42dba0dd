// Moves between the host registers that hold guest registers and their cells
// in the Sh4Cpu object, addressed by absolute host address.
#include "dynarec/dynarec.h"
#include "machine/sh4/sh4.h"

using namespace x64;

void Dynarec::EmitLoadGuestReg(int hostReg, uint32_t r) { emit.mov(Gpr32(hostReg), mem32(&pCpu->R[r])); }

void Dynarec::EmitStoreGuestReg(int hostReg, uint32_t r) { emit.mov(mem32(&pCpu->R[r]), Gpr32(hostReg)); }

// FR 16-31 name the other bank (XF).
void Dynarec::EmitLoadFr(int xmm, uint32_t i) { emit.movss(XmmReg(xmm), mem32(pCpu->GetFRPointer(i))); }

void Dynarec::EmitStoreFr(int xmm, uint32_t i) { emit.movss(mem32(pCpu->GetFRPointer(i)), XmmReg(xmm)); }
