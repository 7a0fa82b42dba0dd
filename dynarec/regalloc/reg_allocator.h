// Register allocators: which SH-4 registers live in which host registers
// while a region is compiled, and the loads and stores that move them
// between the host registers and the Sh4Cpu object.
//
// Host registers are x86-64 encoding numbers (0 RAX ... 15 R15). Only the six
// registers that System V calls preserve are handed out (RBX, RBP, R12-R15),
// so no host call ever clobbers a guest value. RAX is the scratch register;
// RSP, RCX, RDX, RSI, RDI and R8-R11 are never handed out.
#pragma once

#include <cstdint>

#include "dynarec/analyzer/region_info.h"

class Dynarec;

constexpr int kNoReg = -1;
constexpr int kGuestRegCount = 16;
constexpr int kHostRegCount = 16;
constexpr int kAllocatableCount = 6;

// Allocation orders (x86-64 register numbers).
constexpr int kLocalOrder[kAllocatableCount] = {12, 13, 3, 5, 14, 15};  // R12 R13 RBX RBP R14 R15
constexpr int kLoopOrder[kAllocatableCount] = {3, 12, 13, 14, 15, 5};   // RBX R12 R13 R14 R15 RBP

// Flags of RegAllocator::Allocate.
constexpr uint32_t kDstWriteOnly = 1;   // dst is written before it is read
constexpr uint32_t kSrc1WriteOnly = 2;  // src1 is written before it is read

// The tables both allocator families keep. They always agree:
// guestRegs[g].iHostReg == h exactly when hostRegs[h].iGuestReg == g.
class RegisterTables {
 public:
  struct HostRecord {
    uint8_t bDirty;     // holds a value not yet stored to the CPU object
    int32_t iGuestReg;  // the guest register held, -1 when free
  };
  struct GuestRecord {
    uint8_t bMapped;   // the guest register has a host register
    int32_t iHostReg;  // that register, -1 when none
  };

  uint8_t bInitialized = 0;
  Dynarec* pDynarec = nullptr;
  HostRecord hostRegs[kHostRegCount];
  GuestRecord guestRegs[kGuestRegCount];

 protected:
  RegisterTables() { ResetTables(); }
  void ResetTables();
  void MapGuest(int guest, int host, uint8_t dirty);
  void UnmapGuest(int guest);
  // Stores every dirty mapped register through `storeBack` (host number) and
  // unmaps them all.
  template <typename StoreBack>
  void SpillWith(StoreBack storeBack) {
    for (int guest = 0; guest < kGuestRegCount; ++guest) {
      if (!guestRegs[guest].bMapped) continue;
      const int host = guestRegs[guest].iHostReg;
      if (hostRegs[host].bDirty) storeBack(host);
      UnmapGuest(guest);
    }
  }
};

class RegAllocator : public RegisterTables {
 public:
  virtual ~RegAllocator() = default;

  // Forgets everything, keeps `dynarec` for the loads and stores; returns 0.
  uint32_t Init(Dynarec* dynarec);
  virtual void Release();
  // Gives host registers to the SH-4 registers an instruction uses (-1 for
  // none), loading those that are read; `flags` holds kDstWriteOnly and
  // kSrc1WriteOnly.
  virtual void Allocate(int dst, int src1, int src2, uint32_t flags) = 0;
  virtual void NotifyPc(uint32_t address);
  // 1 when r is held in a host register, else 0.
  virtual int GetMappingKind(int r);
  virtual int GetHostReg(int r);
  virtual int GetHighReg(int r);  // always -1: no register is held outside the general set
  virtual int GetScratchReg();    // always -1
  virtual void MarkDirty(int r);
  virtual void StoreBack(int host);  // mov [R g], host for the guest register g it holds
  virtual void Load(int r);          // mov host, [R r] into r's host register
  virtual void BeginRegion(const RegionInfo* region, int mode);
  virtual void SpillAll();  // stores the dirty registers and frees every host register
  virtual bool IsHostRegInUse(int host);
  virtual bool IsHostRegDirty(int host);
  virtual int GetGuestReg(int host);
};

// Hands out registers instruction by instruction, in the order kLocalOrder,
// evicting the first eligible register when all six are taken.
class LocalRegAllocator final : public RegAllocator {
 public:
  void Allocate(int dst, int src1, int src2, uint32_t flags) override;
  void BeginRegion(const RegionInfo* region, int mode) override;
  void SpillAll() override;

  int32_t iVictim = 0;  // the host register last chosen for eviction

 private:
  int Place(int guest, int exclude1, int exclude2, bool load);
};

// Fixes one assignment for a whole loop region: the six most used registers
// (live-on-entry ones weigh 5 more) in the order kLoopOrder, all marked dirty.
// Mode 0 (start of the block's code) loads them; mode 1 (the normal copy of a
// guarded loop, entered with them loaded) does not.
class LoopRegAllocator final : public RegAllocator {
 public:
  void Allocate(int dst, int src1, int src2, uint32_t flags) override;
  void BeginRegion(const RegionInfo* region, int mode) override;
};

// The floating-point counterpart: same shape, but no FR register is ever
// given an XMM register; every FR value stays in the CPU object.
class FpuRegAllocator : public RegisterTables {
 public:
  virtual ~FpuRegAllocator() = default;

  uint32_t Init(Dynarec* dynarec);
  virtual void Allocate(int dst, int src1, int src2, uint32_t flags) = 0;
  virtual int GetXmmReg(int i);
  virtual void MarkDirty(int i);
  virtual void StoreBack(int xmm);  // movss [FR g], xmm
  virtual void Load(int i);         // movss xmm, [FR i]
  virtual void SpillAll();
  virtual bool IsRegInUse(int xmm);
};

class LocalFpuRegAllocator final : public FpuRegAllocator {
 public:
  void Allocate(int, int, int, uint32_t) override {}
};

class LoopFpuRegAllocator final : public FpuRegAllocator {
 public:
  void Allocate(int, int, int, uint32_t) override {}
};

extern LoopRegAllocator g_LoopRegAllocator;
extern LoopFpuRegAllocator g_LoopFpuRegAllocator;
