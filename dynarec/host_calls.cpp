#include <algorithm>

#include "host/sse_control.h"
#include "dynarec/dynarec.h"
#include "machine/sh4/recompiler_links.h"
#include "machine/sh4/sh4.h"

Dynarec g_Dynarec;
Dynarec* g_pDynarec = nullptr;

void Dynarec::BeginHostCall() {
  // A bracket can start in host code (a read during compilation) as well as
  // under the guest's word, so the word in force is kept, not assumed.
  uSavedMxcsr = host::ReadSseControl();
  host::LoadSseControl(host::kHostMxcsr);
  bHostCall = 1;
}

void Dynarec::EndHostCall() {
  host::LoadSseControl(uSavedMxcsr);
  bHostCall = 0;
}

// The frame ends at the next return to the dispatcher; the slice is spent
// too, so that a loop region's back edge, which tests only the slice, also
// leaves at the end of the pass that asked. The reset zeroes the slice.
void Dynarec::RequestReset() {
  g_bFrameDone = 1;
  if (pCpu != nullptr) pCpu->uSliceCycles = std::max(pCpu->uSliceCycles, kEventTickCycles);
}

namespace {

void RequestResetLink() { g_Dynarec.RequestReset(); }
void InvalidateRangeLink(uint32_t address, uint32_t length) { g_Dynarec.InvalidateRange(address, length); }
void BeginHostCallLink() { g_Dynarec.BeginHostCall(); }
void EndHostCallLink() { g_Dynarec.EndHostCall(); }

const RecompilerLinks kDynarecLinks = {
    .RequestReset = RequestResetLink,
    .InvalidateRange = InvalidateRangeLink,
    .BeginHostCall = BeginHostCallLink,
    .EndHostCall = EndHostCallLink,
};

}  // namespace

const RecompilerLinks& DynarecLinks() { return kDynarecLinks; }
