// The load, store and move translators: every MOV form, MOVA, MOVT and
// SWAP.B. Guest memory goes through the shared access sequences; only the
// PC-relative literals are read straight from their host address.
#include "dynarec/translator_frame.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/operands.h"

using namespace x64;
using namespace translate;

namespace {

void EmitRead(Dynarec& d, uint32_t size, int addressReg, uint32_t n) {
  switch (size) {
    case 1: d.EmitRead8(addressReg, n); break;
    case 2: d.EmitRead16(addressReg, n); break;
    default: d.EmitRead32(addressReg, n); break;
  }
}

void EmitWrite(Dynarec& d, uint32_t size, int addressReg, uint32_t m) {
  switch (size) {
    case 1: d.EmitWrite8(addressReg, m); break;
    case 2: d.EmitWrite16(addressReg, m); break;
    default: d.EmitWrite32(addressReg, m); break;
  }
}

// A PC-relative literal of `size` (2 or 4) bytes at the guest address
// `address` into Rn, read when the code runs. RAM (any mirror) and the boot
// ROM are read at their host address; anything else through the page tables.
void EmitLiteral(Dynarec& d, uint32_t size, uint32_t address, uint32_t n) {
  d.pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  const uint8_t* host = GetRamOrBiosPointer(address);
  if (host == nullptr) {
    d.emit.mov(eax, address);
    EmitRead(d, size, eax.n, n);
  } else {
    const int target = HostOf(d, n);
    const R32 into = target == kNoReg ? eax : Gpr32(target);
    if (size == 2) {
      d.emit.movsx(into, mem16(host));
    } else {
      d.emit.mov(into, mem32(host));
    }
    if (target == kNoReg) d.emit.mov(mem32(&d.pCpu->R[n]), eax);
  }
  d.pRegAllocator->MarkDirty(static_cast<int>(n));
}

// `value` into Rn (a constant known when compiling).
void EmitConstant(Dynarec& d, uint32_t n, uint32_t value) {
  d.pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  const int host = HostOf(d, n);
  if (host == kNoReg) {
    d.emit.mov(mem32(&d.pCpu->R[n]), value);
  } else {
    d.emit.EmitMovRegImm(Gpr32(host), value);
  }
  d.pRegAllocator->MarkDirty(static_cast<int>(n));
}

}  // namespace

namespace translate {

std::span<const TranslatorSlot> TransferTranslators() {
  static constexpr TranslatorSlot kTable[] = {
      {0, &Dynarec::CompileMovImm},
      {1, &Dynarec::CompileMovWPc},
      {2, &Dynarec::CompileMovLPc},
      {3, &Dynarec::CompileMov},
      {4, &Dynarec::CompileMovStore<1>},
      {5, &Dynarec::CompileMovStore<2>},
      {6, &Dynarec::CompileMovStore<4>},
      {7, &Dynarec::CompileMovLoad<1>},
      {8, &Dynarec::CompileMovLoad<2>},
      {9, &Dynarec::CompileMovLoad<4>},
      {10, &Dynarec::CompileMovPush<1>},
      {11, &Dynarec::CompileMovPush<2>},
      {12, &Dynarec::CompileMovPush<4>},
      {13, &Dynarec::CompileMovPop<1>},
      {14, &Dynarec::CompileMovPop<2>},
      {15, &Dynarec::CompileMovPop<4>},
      {16, &Dynarec::CompileMovStoreDisp<1>},
      {17, &Dynarec::CompileMovStoreDisp<2>},
      {18, &Dynarec::CompileMovStoreDisp<4>},
      {19, &Dynarec::CompileMovLoadDisp<1>},
      {20, &Dynarec::CompileMovLoadDisp<2>},
      {21, &Dynarec::CompileMovLoadDisp<4>},
      {22, &Dynarec::CompileMovStoreIndexed<1>},
      {23, &Dynarec::CompileMovStoreIndexed<2>},
      {24, &Dynarec::CompileMovStoreIndexed<4>},
      {25, &Dynarec::CompileMovLoadIndexed<1>},
      {26, &Dynarec::CompileMovLoadIndexed<2>},
      {27, &Dynarec::CompileMovLoadIndexed<4>},
      {28, &Dynarec::CompileMovStoreGbr<1>},
      {29, &Dynarec::CompileMovStoreGbr<2>},
      {30, &Dynarec::CompileMovStoreGbr<4>},
      {31, &Dynarec::CompileMovLoadGbr<1>},
      {32, &Dynarec::CompileMovLoadGbr<2>},
      {33, &Dynarec::CompileMovLoadGbr<4>},
      {34, &Dynarec::CompileMova},
      {35, &Dynarec::CompileMovt},
      {36, &Dynarec::CompileSwapB},
  };
  return kTable;
}

}  // namespace translate

void Dynarec::CompileMovImm(uint32_t opcode, const InstructionForm* form) {
  EmitConstant(*this, form->n.Get(opcode), sh4::SignedImm(opcode, form));
  uCompilePc += 2;
}

void Dynarec::CompileMovWPc(uint32_t opcode, const InstructionForm* form) {
  EmitLiteral(*this, 2, sh4::PcRelativeWord(uCompilePc, opcode, form), form->n.Get(opcode));
  uCompilePc += 2;
}

void Dynarec::CompileMovLPc(uint32_t opcode, const InstructionForm* form) {
  EmitLiteral(*this, 4, sh4::PcRelativeLong(uCompilePc, opcode, form), form->n.Get(opcode));
  uCompilePc += 2;
}

void Dynarec::CompileMova(uint32_t opcode, const InstructionForm* form) {
  EmitConstant(*this, 0, sh4::PcRelativeLong(uCompilePc, opcode, form));
  uCompilePc += 2;
}

void Dynarec::CompileMov(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
  const Operand to = Reg32(*this, n);
  const Operand from = Reg32(*this, m);
  if (to.IsMem() && from.IsMem()) {
    emit.mov(eax, from);
    emit.mov(to, eax);
  } else {
    emit.mov(to, from);  // nothing for a register moved to itself
  }
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

template <uint32_t Size>
void Dynarec::CompileMovStore(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  EmitWrite(*this, Size, AddressOf(*this, n), m);
  uCompilePc += 2;
}

template <uint32_t Size>
void Dynarec::CompileMovLoad(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
  EmitRead(*this, Size, AddressOf(*this, m), n);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// Rn moves back by the size and is the address. The value stored is Rm
// from before the decrement, also when m = n: then the store goes first,
// at Rn - size, and Rn moves after it.
template <uint32_t Size>
void Dynarec::CompileMovPush(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  if (m == n) {
    EmitBasePlus(*this, n, static_cast<uint32_t>(-static_cast<int32_t>(Size)));
    EmitWrite(*this, Size, eax.n, m);
    EmitAddToReg(*this, n, -static_cast<int32_t>(Size));
  } else {
    EmitWrite(*this, Size, EmitPreDecrement(*this, n, Size), m);
  }
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// The read is at the old Rm (a handler sees that address); Rm moves on
// after it, unless the load replaced it (m = n).
template <uint32_t Size>
void Dynarec::CompileMovPop(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
  EmitRead(*this, Size, AddressOf(*this, m), n);
  if (n != m) EmitAddToReg(*this, m, Size);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  pRegAllocator->MarkDirty(static_cast<int>(m));
  uCompilePc += 2;
}

// MOV.B/W R0,@(disp,Rn) and MOV.L Rm,@(disp,Rn): the forms without an m
// field store R0 (their m reads 0).
template <uint32_t Size>
void Dynarec::CompileMovStoreDisp(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, 0);
  EmitBasePlus(*this, n, sh4::DispAddress<Size>(0, opcode, form));
  EmitWrite(*this, Size, eax.n, m);
  uCompilePc += 2;
}

// MOV.B/W @(disp,Rm),R0 and MOV.L @(disp,Rm),Rn: without an n field the
// destination is R0.
template <uint32_t Size>
void Dynarec::CompileMovLoadDisp(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
  EmitBasePlus(*this, m, sh4::DispAddress<Size>(0, opcode, form));
  EmitRead(*this, Size, eax.n, n);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

template <uint32_t Size>
void Dynarec::CompileMovStoreIndexed(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(0, static_cast<int>(n), static_cast<int>(m), 0);
  EmitBasePlusR0(*this, n);
  EmitWrite(*this, Size, eax.n, m);
  uCompilePc += 2;
}

template <uint32_t Size>
void Dynarec::CompileMovLoadIndexed(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(0, static_cast<int>(n), static_cast<int>(m), kSrc1WriteOnly);
  EmitBasePlusR0(*this, m);
  EmitRead(*this, Size, eax.n, n);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

template <uint32_t Size>
void Dynarec::CompileMovStoreGbr(uint32_t opcode, const InstructionForm* form) {
  pRegAllocator->Allocate(0, kNoReg, kNoReg, 0);
  emit.EmitMovRegImm(eax, sh4::DispAddress<Size>(0, opcode, form));
  emit.add(eax, mem32(&pCpu->GBR));
  EmitWrite(*this, Size, eax.n, 0);
  uCompilePc += 2;
}

template <uint32_t Size>
void Dynarec::CompileMovLoadGbr(uint32_t opcode, const InstructionForm* form) {
  pRegAllocator->Allocate(0, kNoReg, kNoReg, kDstWriteOnly);
  emit.EmitMovRegImm(eax, sh4::DispAddress<Size>(0, opcode, form));
  emit.add(eax, mem32(&pCpu->GBR));
  EmitRead(*this, Size, eax.n, 0);
  pRegAllocator->MarkDirty(0);
  uCompilePc += 2;
}

void Dynarec::CompileMovt(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), kNoReg, kNoReg, kDstWriteOnly);
  const int host = HostOf(*this, n);
  const R32 into = host == kNoReg ? eax : Gpr32(host);
  emit.movzx(into, mem8(&pCpu->uT));
  emit.and_(into, 1);
  if (host == kNoReg) emit.mov(mem32(&pCpu->R[n]), eax);
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}

// Bytes 0 and 1 change places; bits 16-31 stay. ROL of the low word by 8
// works on every register (AH-BH do not exist beside a REX prefix).
void Dynarec::CompileSwapB(uint32_t opcode, const InstructionForm* form) {
  const uint32_t n = form->n.Get(opcode);
  const uint32_t m = form->m.Get(opcode);
  pRegAllocator->Allocate(static_cast<int>(n), static_cast<int>(m), kNoReg, kDstWriteOnly);
  const int host = HostOf(*this, n);
  if (host != kNoReg) {
    emit.mov(Gpr32(host), Reg32(*this, m));
    emit.rol(Gpr16(host), 8);
  } else {
    emit.mov(eax, Reg32(*this, m));
    emit.xchg(ah, al);
    emit.mov(mem32(&pCpu->R[n]), eax);
  }
  pRegAllocator->MarkDirty(static_cast<int>(n));
  uCompilePc += 2;
}
