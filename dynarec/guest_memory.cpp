// Guest memory access from generated code. A block found to touch only
// system RAM goes straight to it, after a two-instruction check that the
// address really is in RAM; every other access goes through the page tables:
// a host-page access, or a call of the area handler.
#include "dynarec/dynarec.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "dynarec/analyzer/region_info.h"
#include "host/low_arena.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/page_tables.h"
#include "machine/sh4/sh4.h"

using namespace x64;

namespace {

// (address & kRamAreaMask) == kRamAreaBits exactly for the system-RAM
// addresses and their mirrors.
constexpr uint32_t kRamAreaMask = 0x1C000000;
constexpr uint32_t kRamAreaBits = 0x0C000000;
constexpr uint32_t kRamOffsetMask = 0xFFFFFF;
constexpr uint32_t kHandlerAddressMask = ~kPageHandlerBit;

enum : uint32_t {
  kLabelPageTables = kSequenceLabelFirst,
  kLabelHostPage,
  kLabelDone,
};

// System V preserves these, and they are the only ones the allocators hand
// out, so a guest value in one survives a handler call.
bool IsCalleeSaved(int reg) { return reg == rbx.n || reg == rbp.n || reg >= r12.n; }

const PageEntry* PageTable(uint32_t size, bool write) {
  switch (size) {
    case 1: return write ? g_aPageWrite8 : g_aPageRead8;
    case 2: return write ? g_aPageWrite16 : g_aPageRead16;
    default: return write ? g_aPageWrite32 : g_aPageRead32;
  }
}

const MemOf& MemOfSize(uint32_t size) { return size == 1 ? mem8 : size == 2 ? mem16 : mem32; }

Mem Resized(Mem at, uint32_t size) {
  at.width = MemOfSize(size).width;
  return at;
}

Operand Low(int reg, uint32_t size) {
  if (size == 1) return Gpr8(reg);
  if (size == 2) return Gpr16(reg);
  return Gpr32(reg);
}

}  // namespace

// One guest access of `size` bytes. The guest value is the host register
// `hostReg`, or the 32-bit cell `cell` when hostReg is -1.
struct Dynarec::GuestAccess {
  uint32_t size;
  bool write;
  int hostReg;
  const void* cell;
};

bool Dynarec::IsRamAccess(uint32_t opcode, const InstructionForm* form, RamWindow* window) {
  bool direct = eBlockType == E_BLOCK_SYSTEM_MEM_ACCESS;
  if (!direct && bLoopRamMode && pRegion != nullptr) {
    if (form == nullptr) {
      opcode = ReadGuestWord(uCompilePc);
      form = pCpu->GetInstructionForm(opcode);
    }
    if (form != nullptr) {
      auto known = [this](uint32_t r) { return pRegion->IsRamAddressReg(r, uCompilePc); };
      direct = ((form->uFlags & E_FORM_R0_INDEXED) && known(0)) ||
               ((form->uFlags & E_FORM_MEM_WRITE) && known(form->n.Get(opcode))) ||
               ((form->uFlags & E_FORM_MEM_READ) && known(form->m.Get(opcode)));
    }
  }
  if (direct && window != nullptr) *window = RamWindow{kRamOffsetMask, g_pRam};
  return direct;
}

void Dynarec::EmitHandlerCall() {
  // A counting block that needs a handler is recompiled for the page tables.
  if (eBlockType == E_BLOCK_PROFILER) emit.mov(mem8(&pCpu->bHandlerUsed), 1);
  emit.and_(eax, kHandlerAddressMask);
  emit.call(rax);
}

// The access at a host address `at` (system RAM or a host page; RAX is the
// base). `valueReg` holds the value of a write.
void Dynarec::EmitHostAccess(const GuestAccess& access, int valueReg, const Mem& at) {
  const uint32_t size = access.size;
  if (access.write) {
    emit.mov(Resized(at, size), Low(valueReg, size));
    return;
  }
  const int target = access.hostReg != kNoReg ? access.hostReg : edx.n;
  if (size == 4) {
    emit.mov(Gpr32(target), Resized(at, 4));
  } else {
    emit.movsx(Gpr32(target), Resized(at, size));
  }
  if (access.hostReg == kNoReg) emit.mov(mem32(access.cell), edx);
}

void Dynarec::EmitGuestAccess(int addressReg, const GuestAccess& access) {
  const uint32_t size = access.size;
  const bool direct = IsRamAccess(0, nullptr);
  emit.mov(eax, Gpr32(addressReg));
  int valueReg = access.hostReg;
  if (access.write && valueReg == kNoReg) {
    emit.mov(esi, mem32(access.cell));
    valueReg = esi.n;
  }

  if (direct) {
    emit.mov(ecx, eax);
    emit.and_(ecx, kRamAreaMask);
    emit.cmp(ecx, kRamAreaBits);
    emit.JccLabel(Cond::NE, kLabelPageTables);
    emit.and_(eax, kRamOffsetMask);
    EmitHostAccess(access, valueReg,
                   mem32(rax, static_cast<int32_t>(host::HostAddress32(g_pRam))));
    emit.JmpLabel(kLabelDone);
    emit.BindLabel(kLabelPageTables);
  }

  // ECX keeps the guest address across the table lookup.
  emit.mov(ecx, eax);
  emit.shr(eax, kPageShift);
  emit.mov(eax, mem32(PageTable(size, access.write), rax, 4));
  emit.test(eax, eax);
  emit.JccLabel(Cond::NS, kLabelHostPage);

  // Area handler: the same (address, value) the interpreter passes, the
  // value cut to the access width.
  emit.mov(edi, ecx);
  if (access.write) {
    if (size == 4) {
      emit.mov(esi, Gpr32(valueReg));
    } else {
      emit.movzx(esi, Low(valueReg, size));
    }
  }
  EmitHandlerCall();
  if (!access.write) {
    const int target = access.hostReg != kNoReg ? access.hostReg : eax.n;
    if (size == 4) {
      emit.mov(Gpr32(target), eax);
    } else {
      emit.movsx(Gpr32(target), Low(eax.n, size));
    }
    if (access.hostReg == kNoReg) emit.mov(mem32(access.cell), eax);
  }
  emit.JmpLabel(kLabelDone);

  // Host page: the page is 64 KB aligned, so its low 16 bits are the guest
  // address's.
  emit.BindLabel(kLabelHostPage);
  emit.mov(ax, cx);
  EmitHostAccess(access, valueReg, mem32(rax));
  emit.BindLabel(kLabelDone);
}

void Dynarec::EmitPairAccess(int addressReg, bool write, const void* first, const void* second) {
  // The address register must outlive the first access, which may call a
  // handler.
  const bool survives = IsCalleeSaved(addressReg);
  if (!survives) emit.push(Gpr64(addressReg));
  EmitGuestAccess(addressReg, GuestAccess{4, write, kNoReg, first});
  if (survives) {
    emit.lea(eax, mem32(Gpr64(addressReg), 4));
  } else {
    emit.pop(rax);
    emit.add(eax, 4);
  }
  EmitGuestAccess(eax.n, GuestAccess{4, write, kNoReg, second});
}

void Dynarec::EmitRead8(int addressReg, uint32_t n) {
  EmitGuestAccess(addressReg, GuestAccess{1, false, pRegAllocator->GetHostReg(n), &pCpu->R[n]});
}

void Dynarec::EmitRead16(int addressReg, uint32_t n) {
  EmitGuestAccess(addressReg, GuestAccess{2, false, pRegAllocator->GetHostReg(n), &pCpu->R[n]});
}

void Dynarec::EmitRead32(int addressReg, uint32_t n) {
  EmitGuestAccess(addressReg, GuestAccess{4, false, pRegAllocator->GetHostReg(n), &pCpu->R[n]});
}

void Dynarec::EmitWrite8(int addressReg, uint32_t m) {
  EmitGuestAccess(addressReg, GuestAccess{1, true, pRegAllocator->GetHostReg(m), &pCpu->R[m]});
}

void Dynarec::EmitWrite16(int addressReg, uint32_t m) {
  EmitGuestAccess(addressReg, GuestAccess{2, true, pRegAllocator->GetHostReg(m), &pCpu->R[m]});
}

void Dynarec::EmitWrite32(int addressReg, uint32_t m) {
  EmitGuestAccess(addressReg, GuestAccess{4, true, pRegAllocator->GetHostReg(m), &pCpu->R[m]});
}

void Dynarec::EmitRead32ToMem(int addressReg, void* cell) {
  EmitGuestAccess(addressReg, GuestAccess{4, false, kNoReg, cell});
}

void Dynarec::EmitWrite32FromMem(int addressReg, const void* cell) {
  EmitGuestAccess(addressReg, GuestAccess{4, true, kNoReg, cell});
}

void Dynarec::EmitReadFloat(int addressReg, uint32_t i) {
  EmitGuestAccess(addressReg, GuestAccess{4, false, kNoReg, pCpu->GetFRPointer(i)});
}

void Dynarec::EmitWriteFloat(int addressReg, uint32_t i) {
  EmitGuestAccess(addressReg, GuestAccess{4, true, kNoReg, pCpu->GetFRPointer(i)});
}

void Dynarec::EmitRead64ToMem(int addressReg, void* cells) {
  uint32_t* words = static_cast<uint32_t*>(cells);
  EmitPairAccess(addressReg, false, words, words + 1);
}

void Dynarec::EmitWrite64FromMem(int addressReg, const void* cells) {
  const uint32_t* words = static_cast<const uint32_t*>(cells);
  EmitPairAccess(addressReg, true, words, words + 1);
}

void Dynarec::EmitReadFloatPair(int addressReg, uint32_t i) {
  EmitPairAccess(addressReg, false, pCpu->GetFRPointer(i), pCpu->GetFRPointer(i + 1));
}

void Dynarec::EmitWriteFloatPair(int addressReg, uint32_t i) {
  EmitPairAccess(addressReg, true, pCpu->GetFRPointer(i), pCpu->GetFRPointer(i + 1));
}
