// Calls into host code under System V: RSP is 16-byte aligned at every call.
#include <cstdint>

#include "dynarec/dynarec.h"
#include "dynarec/emitter/emitter.h"
#include "dynarec/emitter/encoding.h"

namespace x64 {

void Emitter::SetStackSlots(int slots) {
  iStackSlots = slots;
  iEntrySlots = slots;
}

void Emitter::AlignedCall(const Operand& target) {
  const bool pad = (iStackSlots & 1) != 0;
  if (pad) sub(rsp, 8);
  if (target.IsImm()) {
    // A host function: CALL rel32 when it lies within reach of the code
    // buffer (always, with both below 2 GB), else through R11, which no
    // allocator hands out and System V does not use for arguments.
    const int64_t next = static_cast<int64_t>(reinterpret_cast<uintptr_t>(d.pCodeBuffer)) +
                         d.uCodeOffset + 5;
    const int64_t displacement = target.imm - next;
    if (displacement >= INT32_MIN && displacement <= INT32_MAX) {
      CallRel32(static_cast<int32_t>(displacement));
    } else {
      mov(r11, target.imm);
      EmitRm(0, false, {0xFF}, Ext(2), r11);
    }
  } else if (target.width == Width::k64 && target.IsRegOrMem()) {
    EmitRm(0, false, {0xFF}, Ext(2), target);
  } else {
    EmitterFault("call: 64-bit register or memory target");
  }
  if (pad) add(rsp, 8);
}

void Emitter::CallHost(const void* target) {
  AlignedCall(static_cast<int64_t>(reinterpret_cast<uintptr_t>(target)));
}

void Emitter::call(const Operand& target) {
  if (target.IsImm()) EmitterFault("call: host functions go through CallHost");
  AlignedCall(target);
}

void Emitter::ret() {
  if (iStackSlots != iEntrySlots) EmitterFault("ret with pushes not popped");
  EmitBytes({0xC3});
}

}  // namespace x64
