// Moves between the host registers that hold guest registers and their cells
// in the Sh4Cpu object, addressed by absolute host address.
#include "dynarec/dynarec.h"
#include "machine/sh4/sh4.h"

using namespace x64;

namespace {

// FR 0-15 are the current bank, 16-31 the other bank (XF).
uint32_t* FrCell(Sh4Cpu* cpu, uint32_t i) { return i < 16 ? &cpu->FR[i] : &cpu->XF[i - 16]; }

}  // namespace

void Dynarec::EmitLoadGuestReg(int hostReg, uint32_t r) { emit.mov(Gpr32(hostReg), mem32(&pCpu->R[r])); }

void Dynarec::EmitStoreGuestReg(int hostReg, uint32_t r) { emit.mov(mem32(&pCpu->R[r]), Gpr32(hostReg)); }

void Dynarec::EmitLoadFr(int xmm, uint32_t i) { emit.movss(XmmReg(xmm), mem32(FrCell(pCpu, i))); }

void Dynarec::EmitStoreFr(int xmm, uint32_t i) { emit.movss(mem32(FrCell(pCpu, i)), XmmReg(xmm)); }
