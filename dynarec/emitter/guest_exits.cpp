// Jumps that leave the region for a guest address: a rel32 field left at
// zero, recorded in pendingExits with the register placement at the jump and
// linked once the region is complete.
#include <algorithm>

#include "dynarec/dynarec.h"
#include "dynarec/emitter/emitter.h"
#include "dynarec/emitter/encoding.h"

namespace x64 {

namespace {

void RecordExit(Dynarec& d, uint32_t target, const int* hostRegs) {
  PendingExit exit{};
  exit.uOffset = d.uCodeOffset;
  if (hostRegs != nullptr) {
    std::copy(hostRegs, hostRegs + 16, exit.aHostRegs);
  } else {
    std::fill(std::begin(exit.aHostRegs), std::end(exit.aHostRegs), -1);
  }
  d.pendingExits.emplace(target, exit);
}

}  // namespace

void Emitter::JccExit(Cond cc, uint32_t target, const int* hostRegs) {
  EmitBytes({0x0F, static_cast<uint8_t>(0x80 | static_cast<uint8_t>(cc))}, 4, 0);
  RecordExit(d, target, hostRegs);
}

void Emitter::JmpExit(uint32_t target, const int* hostRegs) {
  EmitBytes({0xE9}, 4, 0);
  RecordExit(d, target, hostRegs);
}

}  // namespace x64
