// What the instruction translators share: where a guest register lives for
// the instruction being compiled, and the address forms built from it.
// EAX is every translator's scratch register.
#pragma once

#include <cstdint>
#include <span>

#include "dynarec/dynarec.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "machine/sh4/sh4.h"

namespace translate {

// A form slot and its translator, for the tables Dynarec::Init installs.
struct TranslatorSlot {
  uint32_t uSlot;
  Dynarec::Translator translator;
};

std::span<const TranslatorSlot> TransferTranslators();
std::span<const TranslatorSlot> ArithmeticTranslators();
std::span<const TranslatorSlot> SystemTranslators();
std::span<const TranslatorSlot> FpuTranslators();

inline int HostOf(Dynarec& d, uint32_t r) { return d.pRegAllocator->GetHostReg(static_cast<int>(r)); }

// The guest register as an operand: its host register, or its cell.
inline x64::Operand Reg32(Dynarec& d, uint32_t r) {
  const int host = HostOf(d, r);
  if (host == kNoReg) return x64::mem32(&d.pCpu->R[r]);
  return x64::Gpr32(host);
}

inline x64::Operand Reg16(Dynarec& d, uint32_t r) {
  const int host = HostOf(d, r);
  if (host == kNoReg) return x64::mem16(&d.pCpu->R[r]);
  return x64::Gpr16(host);
}

inline x64::Operand Reg8(Dynarec& d, uint32_t r) {
  const int host = HostOf(d, r);
  if (host == kNoReg) return x64::mem8(&d.pCpu->R[r]);
  return x64::Gpr8(host);
}

// The host register that holds Rr's value: its own, or EAX loaded from
// its cell.
inline int AddressOf(Dynarec& d, uint32_t r) {
  const int host = HostOf(d, r);
  if (host != kNoReg) return host;
  d.emit.mov(x64::eax, x64::mem32(&d.pCpu->R[r]));
  return x64::eax.n;
}

// EAX = Rr + offset (a compile-time displacement).
inline void EmitBasePlus(Dynarec& d, uint32_t r, uint32_t offset) {
  const int host = HostOf(d, r);
  if (host == kNoReg) {
    d.emit.EmitMovRegImm(x64::eax, offset);
    d.emit.add(x64::eax, x64::mem32(&d.pCpu->R[r]));
  } else {
    d.emit.lea(x64::eax, x64::mem32(x64::Gpr64(host), static_cast<int32_t>(offset)));
  }
}

// EAX = Rbase + R0.
inline void EmitBasePlusR0(Dynarec& d, uint32_t base) {
  const int host = HostOf(d, base);
  const int r0 = HostOf(d, 0);
  if (host != kNoReg && r0 != kNoReg) {
    d.emit.lea(x64::eax, x64::mem32(x64::Gpr64(host), x64::Gpr64(r0), 1));
    return;
  }
  d.emit.mov(x64::eax, Reg32(d, base));
  d.emit.add(x64::eax, Reg32(d, 0));
}

// Rr += delta (negative: a decrement), in its host register or its cell.
inline void EmitAddToReg(Dynarec& d, uint32_t r, int32_t delta) { d.emit.add(Reg32(d, r), delta); }

// The @-Rr forms: Rr -= size first, then it is the address. Returns the
// host register holding the new Rr: its own, or EAX, stored back to its cell.
inline int EmitPreDecrement(Dynarec& d, uint32_t r, int32_t size) {
  const int host = HostOf(d, r);
  if (host != kNoReg) {
    d.emit.sub(x64::Gpr32(host), size);
    return host;
  }
  d.emit.mov(x64::eax, x64::mem32(&d.pCpu->R[r]));
  d.emit.sub(x64::eax, size);
  d.emit.mov(x64::mem32(&d.pCpu->R[r]), x64::eax);
  return x64::eax.n;
}

}  // namespace translate
