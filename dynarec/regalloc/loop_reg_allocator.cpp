// One assignment for a whole loop region, from use counts.
#include <algorithm>

#include "common/address_space.h"
#include "dynarec/dynarec.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kLiveOnEntryBonus = 5;

struct UseCount {
  int reg;
  uint32_t count;
};

}  // namespace

void LoopRegAllocator::Allocate(int, int, int, uint32_t) {}

void LoopRegAllocator::BeginRegion(const RegionInfo* region, int mode) {
  ResetTables();

  UseCount counts[kGuestRegCount];
  for (int r = 0; r < kGuestRegCount; ++r) counts[r] = UseCount{r, 0};
  // R0 named in an n or m field is counted only through E_FORM_USES_R0.
  ForEachHalfword(region->uStart, region->uEnd, [&](uint32_t address) {
    if (!region->IsPresent(address)) return;
    const uint32_t opcode = ReadGuestWord(address);
    const InstructionForm* form = pDynarec->pCpu->GetInstructionForm(opcode);
    if (form == nullptr) return;
    if (form->uFlags & E_FORM_USES_R0) ++counts[0].count;
    if (form->uFlags & E_FORM_USES_RN) {
      const uint32_t n = form->n.Get(opcode);
      if (n != 0) ++counts[n].count;
    }
    if (form->uFlags & E_FORM_READS_RM) {
      const uint32_t m = form->m.Get(opcode);
      if (m != 0) ++counts[m].count;
    }
  });
  const RegionNode* entry = region->nodes[0];
  const uint32_t liveOnEntry = entry != nullptr ? entry->uLiveOut : 0;
  for (UseCount& use : counts)
    if (liveOnEntry & (1u << use.reg)) use.count += kLiveOnEntryBonus;

  // Equal counts keep register order.
  std::stable_sort(std::begin(counts), std::end(counts),
                   [](const UseCount& a, const UseCount& b) { return a.count > b.count; });
  int assigned = 0;
  for (const UseCount& use : counts) {
    if (use.count == 0 || assigned == kAllocatableCount) break;
    // Dirty from the start, so every exit and the final spill store them.
    MapGuest(use.reg, kLoopOrder[assigned++], 1);
  }

  // Mode 0 always loads: a register marked dirty must never be stored back
  // before it holds the guest value, even when nothing is live on entry.
  if (mode == 0) {
    for (int k = 0; k < assigned; ++k) Load(counts[k].reg);
  }
}
