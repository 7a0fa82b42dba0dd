// On-demand allocation for straight regions.
#include "dynarec/regalloc/reg_allocator.h"

void LocalRegAllocator::Allocate(int dst, int src1, int src2, uint32_t flags) {
  // An operand that is also read must be loaded.
  if (dst == src1) flags &= ~(kDstWriteOnly | kSrc1WriteOnly);
  if (dst != kNoReg && dst == src2) flags &= ~kDstWriteOnly;
  if (src1 != kNoReg && src1 == src2) flags &= ~kSrc1WriteOnly;

  int hostDst = GetHostReg(dst);
  int hostSrc1 = GetHostReg(src1);
  const int hostSrc2 = GetHostReg(src2);
  // A register that is already mapped stays where it is and is not reloaded.
  if (dst != kNoReg) {
    if (!guestRegs[dst].bMapped) Place(dst, hostSrc1, hostSrc2, !(flags & kDstWriteOnly));
    hostDst = guestRegs[dst].iHostReg;
  }
  if (src1 != kNoReg) {
    if (!guestRegs[src1].bMapped) Place(src1, hostDst, hostSrc2, !(flags & kSrc1WriteOnly));
    hostSrc1 = guestRegs[src1].iHostReg;
  }
  if (src2 != kNoReg && !guestRegs[src2].bMapped) Place(src2, hostDst, hostSrc1, true);
}

// The first free register of the order that is not excluded; when none is
// free, the first register of the order that is not excluded is evicted
// (stored first when dirty). There is no age or use order.
int LocalRegAllocator::Place(int guest, int exclude1, int exclude2, bool load) {
  int chosen = kNoReg;
  for (int host : kLocalOrder) {
    if (hostRegs[host].iGuestReg < 0 && host != exclude1 && host != exclude2) {
      chosen = host;
      break;
    }
  }
  if (chosen == kNoReg) {
    for (int host : kLocalOrder) {
      if (host != exclude1 && host != exclude2) {
        chosen = host;
        break;
      }
    }
    iVictim = chosen;
    if (hostRegs[chosen].bDirty) StoreBack(chosen);
    UnmapGuest(hostRegs[chosen].iGuestReg);
  }
  MapGuest(guest, chosen, 0);
  if (load) Load(guest);
  return chosen;
}

void LocalRegAllocator::BeginRegion(const RegionInfo*, int) { ResetTables(); }

void LocalRegAllocator::SpillAll() {
  RegAllocator::SpillAll();
  iVictim = 0;
}
