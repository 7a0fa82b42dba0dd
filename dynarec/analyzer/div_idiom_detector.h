// Recognises the SH-4's 33-instruction division idiom: DIV0U or DIV0S, then
// 32 pairs of ROTCL Rq and DIV1 Rd,Rr. The recompiler compiles it as one
// host division.
#pragma once

#include <cstdint>

class Sh4Cpu;

// Instruction-form slots the idiom is made of.
constexpr uint32_t kSlotDiv1 = 52;
constexpr uint32_t kSlotDiv0s = 53;
constexpr uint32_t kSlotDiv0u = 54;
constexpr uint32_t kSlotRotcl = 88;

constexpr uint32_t kDivIdiomLength = 65;  // instructions
constexpr uint32_t kDivIdiomSteps = 32;

// The registers of a matched idiom.
struct DivIdiom {
  uint32_t q;  // rotated through T: dividend low word in, quotient out
  uint32_t d;  // divisor
  uint32_t r;  // dividend high word in, remainder out
  bool isSigned;
};

class DivIdiomDetector {
 public:
  void Init(Sh4Cpu* cpu);
  // kDivIdiomLength when a division idiom starts at `address` (with
  // *signedFlag 1 for DIV0S, 0 for DIV0U), else 0. Every pair must name the
  // same registers, and DIV0S the divisor and the remainder register: only
  // such a run is the one division the recompiler puts in its place.
  uint32_t Match(uint32_t address, uint32_t* signedFlag) const;
  // The idiom at `address` (guest code read through the page tables).
  bool Read(uint32_t address, DivIdiom& idiom) const;

  uint8_t bInitialized = 0;
  Sh4Cpu* pCpu = nullptr;
};
