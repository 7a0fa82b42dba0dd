// The shared tables and the operations every allocator has in common.
#include "dynarec/regalloc/reg_allocator.h"

#include "dynarec/dynarec.h"

// Keeps a two-way table between guest and host registers and emits the moves that carry values
// across. Allocate or BeginRegion in the general-register allocators fills the table, MarkDirty
// notes that a host register is newer than its cell, and SpillAll stores the dirty ones and
// empties the table. Init must run first, because loads and stores go through pDynarec.
LoopRegAllocator g_LoopRegAllocator;
LoopFpuRegAllocator g_LoopFpuRegAllocator;

// --- RegisterTables ---------------------------------------------------------------

void RegisterTables::ResetTables() {
  for (HostRecord& host : hostRegs) host = HostRecord{0, kNoReg};
  for (GuestRecord& guest : guestRegs) guest = GuestRecord{0, kNoReg};
}

// Overwrites both records without checking them, so host must be free and guest unmapped. Mapping
// guest 5 to host 12 while guest 3 still holds it would leave both claiming 12.
void RegisterTables::MapGuest(int guest, int host, uint8_t dirty) {
  hostRegs[host] = HostRecord{dirty, guest};
  guestRegs[guest] = GuestRecord{1, host};
}

// Drops the dirty flag without storing, so a dirty value must go through StoreBack first, as Place
// and SpillWith do.
void RegisterTables::UnmapGuest(int guest) {
  const int host = guestRegs[guest].iHostReg;
  if (host != kNoReg) hostRegs[host] = HostRecord{0, kNoReg};
  guestRegs[guest] = GuestRecord{0, kNoReg};
}

// --- RegAllocator ------------------------------------------------------------------

uint32_t RegAllocator::Init(Dynarec* dynarec) {
  Release();
  pDynarec = dynarec;
  ResetTables();
  bInitialized = 1;
  return 0;
}

void RegAllocator::Release() { bInitialized = 0; }

void RegAllocator::NotifyPc(uint32_t) {}

int RegAllocator::GetMappingKind(int r) { return GetHostReg(r) == kNoReg ? 0 : 1; }

// Passing kNoReg through lets Allocate query absent operands without indexing guestRegs at -1.
int RegAllocator::GetHostReg(int r) { return r == kNoReg ? kNoReg : guestRegs[r].iHostReg; }

int RegAllocator::GetHighReg(int) { return kNoReg; }

int RegAllocator::GetScratchReg() { return kNoReg; }

void RegAllocator::MarkDirty(int r) {
  const int host = GetHostReg(r);
  if (host != kNoReg) hostRegs[host].bDirty = 1;
}

// The register stays mapped and dirty, so a later spill stores it again.
void RegAllocator::StoreBack(int host) {
  pDynarec->EmitStoreGuestReg(host, static_cast<uint32_t>(hostRegs[host].iGuestReg));
}

// Needs the mapping in place; Place therefore calls MapGuest first.
void RegAllocator::Load(int r) { pDynarec->EmitLoadGuestReg(guestRegs[r].iHostReg, static_cast<uint32_t>(r)); }

void RegAllocator::BeginRegion(const RegionInfo*, int) {}

void RegAllocator::SpillAll() {
  SpillWith([this](int host) { StoreBack(host); });
}

bool RegAllocator::IsHostRegInUse(int host) { return hostRegs[host].iGuestReg >= 0; }

bool RegAllocator::IsHostRegDirty(int host) { return hostRegs[host].bDirty != 0; }

int RegAllocator::GetGuestReg(int host) { return hostRegs[host].iGuestReg; }

// --- FpuRegAllocator ------------------------------------------------------------

uint32_t FpuRegAllocator::Init(Dynarec* dynarec) {
  bInitialized = 0;
  pDynarec = dynarec;
  ResetTables();
  bInitialized = 1;
  return 0;
}

// Takes 0 to 15 only; MarkDirty filters out kNoReg itself.
int FpuRegAllocator::GetXmmReg(int i) { return guestRegs[i].iHostReg; }

void FpuRegAllocator::MarkDirty(int i) {
  const int xmm = i == kNoReg ? kNoReg : guestRegs[i].iHostReg;
  if (xmm != kNoReg) hostRegs[xmm].bDirty = 1;
}

void FpuRegAllocator::StoreBack(int xmm) {
  pDynarec->EmitStoreFr(xmm, static_cast<uint32_t>(hostRegs[xmm].iGuestReg));
}

void FpuRegAllocator::Load(int i) { pDynarec->EmitLoadFr(guestRegs[i].iHostReg, static_cast<uint32_t>(i)); }

void FpuRegAllocator::SpillAll() {
  SpillWith([this](int xmm) { StoreBack(xmm); });
}

bool FpuRegAllocator::IsRegInUse(int xmm) { return hostRegs[xmm].iGuestReg >= 0; }
