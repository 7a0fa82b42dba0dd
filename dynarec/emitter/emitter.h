// The x86-64 emitter of the recompiler: one call per instruction, named after
// its mnemonic, with typed operands (x64_operands.h):
//
//   e.mov(eax, mem32(&cpu->R[n]));
//   e.add(eax, 4);
//   e.JccLabel(Cond::NE, 1);
//
// It writes into the code buffer of its Dynarec (pCodeBuffer, uCodeOffset,
// uCodeLimit). Guest arithmetic is 32-bit; REX appears only to reach R8-R15,
// XMM8-XMM15 or SPL-DIL, or for 64-bit pointer operations. Short encodings are
// chosen here, and operations that would change nothing emit nothing.
//
// An instruction is written whole or not at all: when it would leave fewer
// than kOverrunMargin bytes before uCodeLimit, Dynarec::BufferOverrun sets the
// overrun flag and from then on nothing is written until the flag is cleared.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "dynarec/emitter/x64_operands.h"

class Dynarec;

namespace x64 {

struct Insn;
struct RegField;

constexpr uint32_t kOverrunMargin = 10;

class Emitter {
 public:
  explicit Emitter(Dynarec& owner) : d(owner) {}
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;

  // --- encoder.cpp: raw stores and the current position --------------------
  void Put8(uint8_t value);
  void Put16(uint16_t value);
  void Put32(uint32_t value);
  Mark Here() const;

  // --- integer_rows.cpp: moves ----------------------------------------------
  // Register, memory or immediate source; a register moved to itself emits
  // nothing. An immediate into a register takes a plain MOV form (flags
  // untouched); EmitMovRegImm picks the shortest form.
  void mov(const Operand& dst, const Operand& src);
  // Loads a constant with the short forms XOR (0), XOR + INC (1),
  // XOR + DEC (-1), XOR + OR imm8 (-128..127); these change the flags.
  void EmitMovRegImm(R32 dst, uint32_t value);
  void movsx(const Operand& dst, const Operand& src);  // from 8 or 16 bits
  void movzx(const Operand& dst, const Operand& src);
  void xchg(const Operand& a, const Operand& b);
  void lea(const Operand& dst, const Mem& address);

  // --- integer_rows.cpp: arithmetic and logic --------------------------------
  // With an immediate: ADD, SUB, OR, XOR 0 and AND all-ones emit nothing;
  // AND 0 becomes XOR r, r and CMP 0 becomes TEST r, r on a register; ADD and
  // SUB of 1 or -1 become INC or DEC on a 32-bit register; an immediate that
  // fits in 8 bits takes the sign-extended 83 form, EAX/AL the accumulator
  // form. A register AND or OR with itself emits nothing.
  void add(const Operand& dst, const Operand& src);
  void or_(const Operand& dst, const Operand& src);
  void adc(const Operand& dst, const Operand& src);
  void sbb(const Operand& dst, const Operand& src);
  void and_(const Operand& dst, const Operand& src);
  void sub(const Operand& dst, const Operand& src);
  void xor_(const Operand& dst, const Operand& src);
  void cmp(const Operand& dst, const Operand& src);
  void test(const Operand& a, const Operand& b);
  void inc(const Operand& dst);
  void dec(const Operand& dst);
  void neg(const Operand& dst);
  void not_(const Operand& dst);
  void mul(const Operand& src);   // EDX:EAX = EAX * src, unsigned
  void imul(const Operand& src);  // EDX:EAX = EAX * src, signed
  void imul(const Operand& dst, const Operand& src);
  void div(const Operand& src);
  void idiv(const Operand& src);
  void setcc(Cond cc, const Operand& dst);

  // --- integer_rows.cpp: shifts and rotates ----------------------------------
  // The count is an immediate or CL; 0 emits nothing, 1 the short D1 form.
  void rol(const Operand& dst, const Operand& count);
  void ror(const Operand& dst, const Operand& count);
  void rcl(const Operand& dst, const Operand& count);
  void rcr(const Operand& dst, const Operand& count);
  void shl(const Operand& dst, const Operand& count);
  void shr(const Operand& dst, const Operand& count);
  void sar(const Operand& dst, const Operand& count);
  // Shift left by a constant: ADD r, r for 1, LEA r, [r*4] and [r*8] for 2
  // and 3, SHL r, imm8 otherwise.
  void EmitShlImm(R32 dst, uint32_t count);

  // --- integer_rows.cpp: stack and miscellaneous -----------------------------
  void push(const Operand& src);  // 64-bit register or memory
  void pop(const Operand& dst);   // 64-bit register
  void prefetcht0(const Mem& address);

  // --- sse_rows.cpp ------------------------------------------------------------
  // A register moved to itself emits nothing.
  void movss(const Operand& dst, const Operand& src);
  void movaps(const Operand& dst, const Operand& src);
  void movd(const Operand& dst, const Operand& src);
  void addss(Xmm dst, const Operand& src);
  void subss(Xmm dst, const Operand& src);
  void mulss(Xmm dst, const Operand& src);
  void divss(Xmm dst, const Operand& src);
  void sqrtss(Xmm dst, const Operand& src);
  void rsqrtss(Xmm dst, const Operand& src);
  void rcpss(Xmm dst, const Operand& src);
  void ucomiss(Xmm a, const Operand& b);
  void andps(Xmm dst, const Operand& src);
  void xorps(Xmm dst, const Operand& src);
  void addps(Xmm dst, const Operand& src);
  void mulps(Xmm dst, const Operand& src);
  void shufps(Xmm dst, const Operand& src, uint8_t order);
  void movhlps(Xmm dst, Xmm src);
  void movlhps(Xmm dst, Xmm src);
  void cvtsi2ss(Xmm dst, const Operand& src);
  void cvtss2si(R32 dst, const Operand& src);
  void cvttss2si(R32 dst, const Operand& src);

  // --- labels.cpp: local labels and jumps inside the buffer ------------------
  // Forward rel8 jumps to a numbered local label; BindLabel puts the label at
  // the current position and patches every jump to it (at most 127 bytes).
  void JccLabel(Cond cc, uint32_t label);
  void JmpLabel(uint32_t label);
  void BindLabel(uint32_t label);
  // Backward jumps to a position already emitted: rel8 when it reaches,
  // rel32 otherwise.
  void jcc(Cond cc, Mark target);
  void jmp(Mark target);
  // rel32 jumps and calls with a displacement given now or patched later
  // (PatchRel32 with the offset just after the field and the target offset).
  void JmpRel32(int32_t displacement);
  void CallRel32(int32_t displacement);
  void PatchRel32(uint32_t fieldEnd, uint32_t targetOffset);
  void jmp(R64 target);

  // --- guest_exits.cpp: jumps to guest addresses -----------------------------
  // A rel32 jump recorded in pendingExits under the guest target with the
  // host registers that hold R0-R15 at the jump (`hostRegs`, 16 entries; null
  // means every register is in the CPU object).
  void JccExit(Cond cc, uint32_t target, const int* hostRegs = nullptr);
  void JmpExit(uint32_t target, const int* hostRegs = nullptr);

  // --- calls.cpp: host calls and the stack -----------------------------------
  // System V wants RSP 16-byte aligned at each call. The emitter counts the
  // 8-byte slots pushed (push, pop, add/sub rsp) since a point where RSP was
  // aligned, and pads an odd count with sub/add rsp, 8 around the call.
  // SetStackSlots declares the count at an entry point: 1 for code called
  // from C++ (its return address), 0 for code entered with RSP aligned.
  void SetStackSlots(int slots);
  int StackSlots() const { return iStackSlots; }
  void CallHost(const void* target);  // CALL rel32, or through R11 when far
  void call(const Operand& target);   // 64-bit register or memory
  void ret();                         // the slot count must be back at entry

 private:
  // encoder.cpp
  void Commit(const Insn& insn);
  void EncodeRm(Insn& insn, uint8_t prefix, bool rexW, const uint8_t* opcode, int opcodeLength,
                RegField reg, const Operand& rm);
  void EmitRm(uint8_t prefix, bool rexW, std::initializer_list<uint8_t> opcode, RegField reg,
              const Operand& rm, int immSize = 0, int64_t imm = 0);
  void EmitPlusR(uint8_t prefix, bool rexW, uint8_t opcode, const Operand& reg, int immSize = 0,
                 int64_t imm = 0);
  // An instruction without ModRM: prefix, REX.W, opcode bytes, immediate.
  void EmitOp(uint8_t prefix, bool rexW, std::initializer_list<uint8_t> opcode, int immSize = 0,
              int64_t imm = 0);
  void EmitBytes(std::initializer_list<uint8_t> bytes, int immSize = 0, int64_t imm = 0);

  // integer_rows.cpp
  void Alu(int op, const Operand& dst, const Operand& src);
  void AluImm(int op, const Operand& dst, int64_t imm);
  void Unary(uint8_t opcode, uint8_t extension, const Operand& dst);
  void Shift(uint8_t extension, const Operand& dst, const Operand& count);
  void Extend(uint8_t opcode, const Operand& dst, const Operand& src);
  void TrackStack(const Operand& dst, int64_t bytes);

  // sse_rows.cpp
  void Sse(uint8_t prefix, uint8_t opcode, Xmm dst, const Operand& src, Width memWidth);

  // calls.cpp
  void AlignedCall(const Operand& target);

  Dynarec& d;
  int iStackSlots = 0;
  int iEntrySlots = 0;
};

}  // namespace x64
