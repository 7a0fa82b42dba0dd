// Jumps inside the code buffer: numbered local labels (forward, rel8),
// backward jumps to a Mark, and rel32 fields patched later.
#include <cstring>

#include "dynarec/dynarec.h"
#include "dynarec/emitter/emitter.h"
#include "dynarec/emitter/encoding.h"

namespace x64 {

namespace {

constexpr uint8_t CcBits(Cond cc) { return static_cast<uint8_t>(cc); }

}  // namespace

// The rel8 byte stays zero until BindLabel. The offset recorded after emission marks the end of
// the jump, which is both the base of the displacement and one past the byte to fill.
void Emitter::JccLabel(Cond cc, uint32_t label) {
  EmitBytes({static_cast<uint8_t>(0x70 | CcBits(cc)), 0x00});
  d.labelFixups.emplace(label, d.uCodeOffset);
}

void Emitter::JmpLabel(uint32_t label) {
  EmitBytes({0xEB, 0x00});
  d.labelFixups.emplace(label, d.uCodeOffset);
}

// Fills every jump waiting on this number, then forgets them so the number can be reused. A jump
// recorded at 100 and bound at 130 gets 30 in byte 99. Jumps must come before the bind; a later
// one waits for the next bind.
void Emitter::BindLabel(uint32_t label) {
  const auto [first, last] = d.labelFixups.equal_range(label);
  // After an overrun the block is dropped: nothing more is written.
  if (!d.bBufferOverrun) {
    for (auto it = first; it != last; ++it) {
      const uint32_t distance = d.uCodeOffset - it->second;
      if (distance > 127) EmitterFault("local label more than 127 bytes after its jump");
      d.pCodeBuffer[it->second - 1] = static_cast<uint8_t>(distance);
    }
  }
  d.labelFixups.erase(first, last);
}

void Emitter::jcc(Cond cc, Mark target) {
  if (target.offset > d.uCodeOffset) EmitterFault("jcc: a Mark is a position already emitted");
  // Displacements count from the end of the instruction, 2 bytes in the short form. At offset 200,
  // target 74 gives -128 and fits; target 73 gives -129 and takes the 6-byte form with -133. The
  // 64-bit arithmetic keeps the difference from wrapping.
  const int64_t shortDistance = int64_t{target.offset} - (int64_t{d.uCodeOffset} + 2);
  if (shortDistance >= -128) {
    EmitBytes({static_cast<uint8_t>(0x70 | CcBits(cc))}, 1, shortDistance);
  } else {
    EmitBytes({0x0F, static_cast<uint8_t>(0x80 | CcBits(cc))}, 4,
              int64_t{target.offset} - (int64_t{d.uCodeOffset} + 6));
  }
}

void Emitter::jmp(Mark target) {
  if (target.offset > d.uCodeOffset) EmitterFault("jmp: a Mark is a position already emitted");
  const int64_t shortDistance = int64_t{target.offset} - (int64_t{d.uCodeOffset} + 2);
  if (shortDistance >= -128) {
    EmitBytes({0xEB}, 1, shortDistance);
  } else {
    EmitBytes({0xE9}, 4, int64_t{target.offset} - (int64_t{d.uCodeOffset} + 5));
  }
}

void Emitter::JmpRel32(int32_t displacement) { EmitBytes({0xE9}, 4, displacement); }
void Emitter::CallRel32(int32_t displacement) { EmitBytes({0xE8}, 4, displacement); }

// fieldEnd is the offset just past the four-byte field. The unsigned difference wraps to the right
// negative value for backward targets: 10 - 30 becomes -20.
void Emitter::PatchRel32(uint32_t fieldEnd, uint32_t targetOffset) {
  if (d.bBufferOverrun) return;
  if (fieldEnd < 4 || fieldEnd > d.uCodeOffset) EmitterFault("PatchRel32: field outside the emitted code");
  const int32_t displacement = static_cast<int32_t>(targetOffset - fieldEnd);
  std::memcpy(d.pCodeBuffer + fieldEnd - 4, &displacement, 4);
}

// Near indirect jumps use 64-bit targets by default, so REX.W is not needed.
void Emitter::jmp(R64 target) { EmitRm(0, false, {0xFF}, Ext(4), target); }

}  // namespace x64
