// SSE and SSE2 instructions. XMM registers 8-15 take REX.R or REX.B like the
// general registers; the mandatory prefix (66, F3) precedes the REX byte.
#include "dynarec/dynarec.h"
#include "dynarec/emitter/emitter.h"
#include "dynarec/emitter/encoding.h"

namespace x64 {

namespace {

constexpr uint8_t kNoPrefix = 0;

// The byte kind stays kNotByte, so XMM registers 4-7 are not mistaken for byte registers with
// special REX rules.
RegField XmmField(const Operand& x) { return RegField{x.reg}; }

bool IsGpr32OrMem32(const Operand& op) {
  return (op.IsGpr() || op.IsMem()) && op.width == Width::k32;
}

}  // namespace

// Shared encoder for operations with an XMM destination in the reg field. memWidth checks memory
// sources only, because an XMM operand always carries k128, even for scalar operations.
void Emitter::Sse(uint8_t prefix, uint8_t opcode, Xmm dst, const Operand& src, Width memWidth) {
  if (src.IsMem() ? src.width != memWidth : !src.IsXmm())
    EmitterFault("SSE operation: source must be an XMM register or memory of the operation's width");
  EmitRm(prefix, false, {0x0F, opcode}, RegField{dst.n}, src);
}

// Moves between two registers use the store form (11, 29) with the source in
// the reg field, as the stores do.
void Emitter::movss(const Operand& dst, const Operand& src) {
  if (dst.IsXmm() && src.IsXmm()) {
    // The register form copies only the low lane and keeps the destination's other three, whereas
    // the load below clears them.
    if (dst.SameRegister(src)) return;
    EmitRm(0xF3, false, {0x0F, 0x11}, XmmField(src), dst);
  } else if (dst.IsXmm() && src.IsMem() && src.width == Width::k32) {
    EmitRm(0xF3, false, {0x0F, 0x10}, XmmField(dst), src);
  } else if (dst.IsMem() && dst.width == Width::k32 && src.IsXmm()) {
    EmitRm(0xF3, false, {0x0F, 0x11}, XmmField(src), dst);
  } else {
    EmitterFault("movss: XMM register and 32-bit memory operands");
  }
}

void Emitter::movaps(const Operand& dst, const Operand& src) {
  if (dst.IsXmm() && src.IsXmm()) {
    if (dst.SameRegister(src)) return;
    EmitRm(kNoPrefix, false, {0x0F, 0x29}, XmmField(src), dst);
  } else if (dst.IsXmm() && src.IsMem() && src.width == Width::k128) {
    // MOVAPS needs a 16-byte aligned address and faults at run time otherwise; nothing here checks
    // it. The packed operations below have the same requirement for memory sources.
    EmitRm(kNoPrefix, false, {0x0F, 0x28}, XmmField(dst), src);
  } else if (dst.IsMem() && dst.width == Width::k128 && src.IsXmm()) {
    EmitRm(kNoPrefix, false, {0x0F, 0x29}, XmmField(src), dst);
  } else {
    EmitterFault("movaps: XMM register and 128-bit memory operands");
  }
}

void Emitter::movd(const Operand& dst, const Operand& src) {
  // The XMM register sits in the reg field in both directions, and the opcode decides which way
  // the bits go. They are copied without conversion, and moving into an XMM register clears its
  // upper lanes.
  if (dst.IsXmm() && IsGpr32OrMem32(src)) {
    EmitRm(0x66, false, {0x0F, 0x6E}, XmmField(dst), src);
  } else if (IsGpr32OrMem32(dst) && src.IsXmm()) {
    EmitRm(0x66, false, {0x0F, 0x7E}, XmmField(src), dst);
  } else {
    EmitterFault("movd: an XMM register and a 32-bit register or memory operand");
  }
}

// The scalar operations change only the low lane of dst.
void Emitter::addss(Xmm dst, const Operand& src) { Sse(0xF3, 0x58, dst, src, Width::k32); }
void Emitter::subss(Xmm dst, const Operand& src) { Sse(0xF3, 0x5C, dst, src, Width::k32); }
void Emitter::mulss(Xmm dst, const Operand& src) { Sse(0xF3, 0x59, dst, src, Width::k32); }
void Emitter::divss(Xmm dst, const Operand& src) { Sse(0xF3, 0x5E, dst, src, Width::k32); }
void Emitter::sqrtss(Xmm dst, const Operand& src) { Sse(0xF3, 0x51, dst, src, Width::k32); }
// RSQRTSS and RCPSS give approximations of about 12 bits, so they cannot stand in for an exact
// square root or division.
void Emitter::rsqrtss(Xmm dst, const Operand& src) { Sse(0xF3, 0x52, dst, src, Width::k32); }
void Emitter::rcpss(Xmm dst, const Operand& src) { Sse(0xF3, 0x53, dst, src, Width::k32); }
// Results arrive in ZF, PF and CF as for an unsigned comparison, so use B, A and their relatives,
// not L or G. A NaN sets all three, which makes E true as well; test P to tell the cases apart.
void Emitter::ucomiss(Xmm a, const Operand& b) { Sse(kNoPrefix, 0x2E, a, b, Width::k32); }
void Emitter::andps(Xmm dst, const Operand& src) { Sse(kNoPrefix, 0x54, dst, src, Width::k128); }
void Emitter::xorps(Xmm dst, const Operand& src) { Sse(kNoPrefix, 0x57, dst, src, Width::k128); }
void Emitter::addps(Xmm dst, const Operand& src) { Sse(kNoPrefix, 0x58, dst, src, Width::k128); }
void Emitter::mulps(Xmm dst, const Operand& src) { Sse(kNoPrefix, 0x59, dst, src, Width::k128); }

// Each two-bit field of order picks a lane: the lower two result lanes come from dst, the upper
// two from src. With both the same register, 0x1B reverses the four lanes.
void Emitter::shufps(Xmm dst, const Operand& src, uint8_t order) {
  if (src.IsMem() ? src.width != Width::k128 : !src.IsXmm())
    EmitterFault("shufps: XMM register or 128-bit memory source");
  EmitRm(kNoPrefix, false, {0x0F, 0xC6}, RegField{dst.n}, src, 1, order);
}

// Opcodes 0x12 and 0x16 mean different moves with a memory operand, so src is typed Xmm to keep
// these to the register form. movhlps copies the high half of src to the low half of dst; movlhps
// does the opposite.
void Emitter::movhlps(Xmm dst, Xmm src) { Sse(kNoPrefix, 0x12, dst, src, Width::k128); }
void Emitter::movlhps(Xmm dst, Xmm src) { Sse(kNoPrefix, 0x16, dst, src, Width::k128); }

void Emitter::cvtsi2ss(Xmm dst, const Operand& src) {
  // The integer source may be a general register, which Sse would refuse, so this encodes
  // directly.
  if (!IsGpr32OrMem32(src)) EmitterFault("cvtsi2ss: 32-bit register or memory source");
  EmitRm(0xF3, false, {0x0F, 0x2A}, RegField{dst.n}, src);
}

// Xmm{dst.n} only carries the general register's number into the reg field. CVTSS2SI rounds by the
// MXCSR mode and CVTTSS2SI truncates: 2.7 gives 3 under round-to-nearest and 2 when truncated. NaN
// and out-of-range inputs give 0x80000000.
void Emitter::cvtss2si(R32 dst, const Operand& src) { Sse(0xF3, 0x2D, Xmm{dst.n}, src, Width::k32); }
void Emitter::cvttss2si(R32 dst, const Operand& src) { Sse(0xF3, 0x2C, Xmm{dst.n}, src, Width::k32); }

}  // namespace x64
