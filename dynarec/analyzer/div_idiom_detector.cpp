/*
 * Matches guest code, one instruction at a time, against the division sequence and reports the
 * registers it works on. Read does the decoding and comparing; Match wraps it for callers that
 * want just the length and the signedness. Init must come first, because the CPU's instruction
 * forms classify each opcode.
 */
#include "dynarec/analyzer/div_idiom_detector.h"

#include "common/address_space.h"
#include "machine/sh4/sh4.h"

void DivIdiomDetector::Init(Sh4Cpu* cpu) {
  pCpu = cpu;
  bInitialized = 1;
}

bool DivIdiomDetector::Read(uint32_t address, DivIdiom& idiom) const {
  auto formAt = [this](uint32_t at, uint32_t& opcode) {
    opcode = ReadGuestWord(at);
    return pCpu->GetInstructionForm(opcode);
  };
  // An idiom that would run past the end of the address space is none.
  if (address > kLastGuestHalfword - 2 * (kDivIdiomLength - 1)) return false;
  uint32_t opcode = 0;
  const InstructionForm* first = formAt(address, opcode);
  if (first == nullptr || (first->uSlot != kSlotDiv0s && first->uSlot != kSlotDiv0u)) return false;
  const uint32_t div0Opcode = opcode;

  for (uint32_t step = 0; step < kDivIdiomSteps; ++step) {
    // Step 0 expects ROTCL at address + 2 and DIV1 at + 4; step 31 ends with DIV1 at + 128, the
    // 65th instruction.
    const uint32_t at = address + 2 + 4 * step;
    const InstructionForm* rotate = formAt(at, opcode);
    if (rotate == nullptr || rotate->uSlot != kSlotRotcl) return false;
    const uint32_t q = rotate->n.Get(opcode);
    const InstructionForm* divide = formAt(at + 2, opcode);
    if (divide == nullptr || divide->uSlot != kSlotDiv1) return false;
    const uint32_t d = divide->m.Get(opcode);
    const uint32_t r = divide->n.Get(opcode);
    if (step == 0) {
      // The first pair fixes the registers, so idiom may be filled in even when a later pair makes
      // Read return false.
      idiom = DivIdiom{q, d, r, first->uSlot == kSlotDiv0s};
    } else if (q != idiom.q || d != idiom.d || r != idiom.r) {
      return false;
    }
  }
  // DIV0U names no registers, so there is nothing to compare for the unsigned case.
  return !idiom.isSigned ||
         (first->m.Get(div0Opcode) == idiom.d && first->n.Get(div0Opcode) == idiom.r);
}

uint32_t DivIdiomDetector::Match(uint32_t address, uint32_t* signedFlag) const {
  DivIdiom idiom{};
  if (!Read(address, idiom)) return 0;
  if (signedFlag != nullptr) *signedFlag = idiom.isSigned ? 1 : 0;
  return kDivIdiomLength;
}
