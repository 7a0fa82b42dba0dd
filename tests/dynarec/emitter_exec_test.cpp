// Generated functions called from C++: the emitted code computes what the
// instructions promise, and host calls find the stack aligned.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "code_fixture.h"

// Returns (RSP at the call instruction) & 15, which System V wants 0.
extern "C" uint64_t VelorundStackProbe();
// Written in assembly so that no compiler prologue moves RSP first. The call has pushed an 8-byte
// return address, so RSP + 8 is the value RSP had at the call instruction; its low four bits are 0
// when the caller kept the 16-byte alignment and 8 when it was one slot off.
asm(R"(
    .text
    .globl VelorundStackProbe
    .type VelorundStackProbe, @function
VelorundStackProbe:
    lea 8(%rsp), %rax
    and $15, %eax
    ret
    .size VelorundStackProbe, .-VelorundStackProbe
)");

namespace {

using namespace x64;

using IntFunction = uint32_t (*)(uint32_t a, uint32_t b);
using FloatFunction = float (*)(float a, float b);

// The values sit on the edges the cases care about: 31 and 32 as shift counts (32 is masked to 0),
// 0x7F, 0x80 and 0xFF for byte sign extension, 0xFFFF8000 for words, and 0x7FFFFFFF and
// 0x80000000, where signed and unsigned order differ.
const uint32_t kInputs[] = {0, 1, 2, 5, 31, 32, 0x7F, 0x80, 0xFF, 0x1234, 0x7FFFFFFF,
                            0x80000000, 0xFFFFFFFF, 0x12345678, 0xFFFF8000};

int32_t S(uint32_t value) { return static_cast<int32_t>(value); }

// Pairs a code sequence with a C++ expression for the same result. The emitters are captureless
// lambdas, which convert to a plain function pointer. needsNonZeroB marks the divisions: with b =
// 0 the DIV instruction faults and the C++ reference is undefined.
struct IntCase {
  const char* name;
  void (*emit)(Emitter&);  // a in EDI, b in ESI, result in EAX
  std::function<uint32_t(uint32_t, uint32_t)> reference;
  bool needsNonZeroB = false;
};

// Built once, on the first call. The sequences run as ordinary System V functions, so a new case
// may overwrite only caller-saved registers such as EAX, ECX, EDX and R8 to R11, or must save what
// it uses, as the RBP case does. Flags matter too: the setcc cases clear EAX before the compare,
// because XOR would destroy the flags and setcc writes only the low byte.
const std::vector<IntCase>& IntCases() {
  static const std::vector<IntCase> cases = {
      {"add", [](Emitter& e) { e.mov(eax, edi); e.add(eax, esi); }, [](uint32_t a, uint32_t b) { return a + b; }},
      {"sub", [](Emitter& e) { e.mov(eax, edi); e.sub(eax, esi); }, [](uint32_t a, uint32_t b) { return a - b; }},
      {"and", [](Emitter& e) { e.mov(eax, edi); e.and_(eax, esi); }, [](uint32_t a, uint32_t b) { return a & b; }},
      {"or", [](Emitter& e) { e.mov(eax, edi); e.or_(eax, esi); }, [](uint32_t a, uint32_t b) { return a | b; }},
      {"xor", [](Emitter& e) { e.mov(eax, edi); e.xor_(eax, esi); }, [](uint32_t a, uint32_t b) { return a ^ b; }},
      {"add 1 (inc)", [](Emitter& e) { e.mov(eax, edi); e.add(eax, 1); }, [](uint32_t a, uint32_t) { return a + 1; }},
      {"add -1 (dec)", [](Emitter& e) { e.mov(eax, edi); e.add(eax, -1); }, [](uint32_t a, uint32_t) { return a - 1; }},
      {"add imm32", [](Emitter& e) { e.mov(eax, edi); e.add(eax, 0x12345); }, [](uint32_t a, uint32_t) { return a + 0x12345; }},
      {"sub imm8", [](Emitter& e) { e.mov(ecx, edi); e.sub(ecx, 5); e.mov(eax, ecx); }, [](uint32_t a, uint32_t) { return a - 5; }},
      {"and 0 (xor)", [](Emitter& e) { e.mov(eax, edi); e.and_(eax, 0); }, [](uint32_t, uint32_t) { return 0u; }},
      {"and 0xFFFFFF", [](Emitter& e) { e.mov(eax, edi); e.and_(eax, 0xFFFFFF); }, [](uint32_t a, uint32_t) { return a & 0xFFFFFF; }},
      {"or imm8", [](Emitter& e) { e.mov(r10d, edi); e.or_(r10d, 0x40); e.mov(eax, r10d); }, [](uint32_t a, uint32_t) { return a | 0x40; }},
      {"xor sign", [](Emitter& e) { e.mov(eax, edi); e.xor_(eax, 0x80000000); }, [](uint32_t a, uint32_t) { return a ^ 0x80000000; }},
      {"below", [](Emitter& e) { e.xor_(eax, eax); e.cmp(edi, esi); e.setcc(Cond::B, al); }, [](uint32_t a, uint32_t b) { return uint32_t{a < b}; }},
      {"less", [](Emitter& e) { e.xor_(eax, eax); e.cmp(edi, esi); e.setcc(Cond::L, al); }, [](uint32_t a, uint32_t b) { return uint32_t{S(a) < S(b)}; }},
      {"greater", [](Emitter& e) { e.xor_(eax, eax); e.cmp(edi, esi); e.setcc(Cond::G, al); }, [](uint32_t a, uint32_t b) { return uint32_t{S(a) > S(b)}; }},
      {"above or equal", [](Emitter& e) { e.xor_(eax, eax); e.cmp(edi, esi); e.setcc(Cond::AE, al); }, [](uint32_t a, uint32_t b) { return uint32_t{a >= b}; }},
      {"zero (cmp 0 as test)", [](Emitter& e) { e.xor_(eax, eax); e.cmp(edi, 0); e.setcc(Cond::E, al); }, [](uint32_t a, uint32_t) { return uint32_t{a == 0}; }},
      {"cmp imm32", [](Emitter& e) { e.xor_(eax, eax); e.cmp(edi, 0x1234); e.setcc(Cond::E, al); }, [](uint32_t a, uint32_t) { return uint32_t{a == 0x1234}; }},
      {"test imm", [](Emitter& e) { e.xor_(eax, eax); e.test(edi, 0x80); e.setcc(Cond::NE, al); }, [](uint32_t a, uint32_t) { return uint32_t{(a & 0x80) != 0}; }},
      {"sbb borrow", [](Emitter& e) { e.cmp(edi, esi); e.sbb(eax, eax); }, [](uint32_t a, uint32_t b) { return a < b ? 0xFFFFFFFFu : 0u; }},
      {"adc carry", [](Emitter& e) { e.mov(eax, edi); e.add(eax, esi); e.mov(eax, 0); e.adc(eax, eax); }, [](uint32_t a, uint32_t b) { return uint32_t{uint64_t{a} + b > 0xFFFFFFFF}; }},
      {"mul high", [](Emitter& e) { e.mov(eax, edi); e.mul(esi); e.mov(eax, edx); }, [](uint32_t a, uint32_t b) { return uint32_t(uint64_t{a} * b >> 32); }},
      {"imul high", [](Emitter& e) { e.mov(eax, edi); e.imul(esi); e.mov(eax, edx); }, [](uint32_t a, uint32_t b) { return uint32_t(uint64_t(int64_t{S(a)} * S(b)) >> 32); }},
      {"imul two operands", [](Emitter& e) { e.mov(eax, edi); e.imul(eax, esi); }, [](uint32_t a, uint32_t b) { return a * b; }},
      {"div", [](Emitter& e) { e.mov(eax, edi); e.xor_(edx, edx); e.div(esi); }, [](uint32_t a, uint32_t b) { return a / b; }, true},
      {"div remainder", [](Emitter& e) { e.mov(eax, edi); e.xor_(edx, edx); e.div(esi); e.mov(eax, edx); }, [](uint32_t a, uint32_t b) { return a % b; }, true},
      {"neg", [](Emitter& e) { e.mov(eax, edi); e.neg(eax); }, [](uint32_t a, uint32_t) { return 0u - a; }},
      {"not", [](Emitter& e) { e.mov(eax, edi); e.not_(eax); }, [](uint32_t a, uint32_t) { return ~a; }},
      {"shl cl", [](Emitter& e) { e.mov(eax, edi); e.mov(ecx, esi); e.shl(eax, cl); }, [](uint32_t a, uint32_t b) { return a << (b & 31); }},
      {"shr 1", [](Emitter& e) { e.mov(eax, edi); e.shr(eax, 1); }, [](uint32_t a, uint32_t) { return a >> 1; }},
      {"shr 7", [](Emitter& e) { e.mov(eax, edi); e.shr(eax, 7); }, [](uint32_t a, uint32_t) { return a >> 7; }},
      {"sar 31", [](Emitter& e) { e.mov(eax, edi); e.sar(eax, 31); }, [](uint32_t a, uint32_t) { return uint32_t(S(a) >> 31); }},
      {"rol 8", [](Emitter& e) { e.mov(eax, edi); e.rol(eax, 8); }, [](uint32_t a, uint32_t) { return a << 8 | a >> 24; }},
      {"ror 1", [](Emitter& e) { e.mov(eax, edi); e.ror(eax, 1); }, [](uint32_t a, uint32_t) { return a >> 1 | a << 31; }},
      {"rcl through carry", [](Emitter& e) { e.mov(eax, edi); e.cmp(esi, 1); e.rcl(eax, 1); }, [](uint32_t a, uint32_t b) { return a << 1 | uint32_t{b < 1}; }},
      {"shift left 2 (lea)", [](Emitter& e) { e.mov(r9d, edi); e.EmitShlImm(r9d, 2); e.mov(eax, r9d); }, [](uint32_t a, uint32_t) { return a << 2; }},
      {"shift left 3 (lea)", [](Emitter& e) { e.mov(ecx, edi); e.EmitShlImm(ecx, 3); e.mov(eax, ecx); }, [](uint32_t a, uint32_t) { return a << 3; }},
      {"shift left 1 (add)", [](Emitter& e) { e.mov(eax, edi); e.EmitShlImm(eax, 1); }, [](uint32_t a, uint32_t) { return a << 1; }},
      {"shift left 5", [](Emitter& e) { e.mov(eax, edi); e.EmitShlImm(eax, 5); }, [](uint32_t a, uint32_t) { return a << 5; }},
      {"movsx byte", [](Emitter& e) { e.movsx(eax, dil); }, [](uint32_t a, uint32_t) { return uint32_t(int32_t(int8_t(a))); }},
      {"movsx word", [](Emitter& e) { e.movsx(eax, si); }, [](uint32_t, uint32_t b) { return uint32_t(int32_t(int16_t(b))); }},
      {"movzx byte from sil", [](Emitter& e) { e.movzx(eax, sil); }, [](uint32_t, uint32_t b) { return b & 0xFF; }},
      {"mov byte between spl-dil", [](Emitter& e) { e.mov(sil, dil); e.mov(eax, esi); }, [](uint32_t a, uint32_t b) { return (b & 0xFFFFFF00) | (a & 0xFF); }},
      {"xchg al, ah (byte swap)", [](Emitter& e) { e.mov(eax, edi); e.xchg(al, ah); }, [](uint32_t a, uint32_t) { return (a & 0xFFFF0000) | (a & 0xFF) << 8 | (a >> 8 & 0xFF); }},
      {"16-bit move", [](Emitter& e) { e.mov(eax, edi); e.mov(ax, si); }, [](uint32_t a, uint32_t b) { return (a & 0xFFFF0000) | (b & 0xFFFF); }},
      {"xchg", [](Emitter& e) { e.mov(eax, esi); e.xchg(eax, edi); e.sub(eax, edi); }, [](uint32_t a, uint32_t b) { return a - b; }},
      {"lea base index scale", [](Emitter& e) { e.lea(eax, mem32(rdi, rsi, 4, 7)); }, [](uint32_t a, uint32_t b) { return a + b * 4 + 7; }},
      {"lea rbp base", [](Emitter& e) { e.push(rbp); e.mov(ebp, edi); e.lea(eax, mem32(rbp, rsi, 1)); e.pop(rbp); }, [](uint32_t a, uint32_t b) { return a + b; }},
  };
  return cases;
}

class EmitterExecTest : public CodeFixture {
 protected:
  // Starts a function called from C++: its return address is one slot.
  Mark BeginFunction() {
    // The emitter pads calls according to this count, and on entry the return address alone leaves
    // RSP 8 bytes off a 16-byte boundary. It is set for each function because one test may emit
    // several into the same buffer.
    e.SetStackSlots(1);
    return e.Here();
  }
};

TEST_F(EmitterExecTest, IntegerOperationsComputeWhatTheyPromise) {
  // Each case becomes its own function, appended to the buffer after the previous one, and is run
  // on the 15 x 15 input pairs (15 x 14 for the divisions).
  for (const IntCase& c : IntCases()) {
    const Mark start = BeginFunction();
    c.emit(e);
    e.ret();
    IntFunction function = Entry<IntFunction>(start);
    for (uint32_t a : kInputs) {
      for (uint32_t b : kInputs) {
        if (c.needsNonZeroB && b == 0) continue;
        EXPECT_EQ(function(a, b), c.reference(a, b)) << c.name << " a=" << a << " b=" << b;
      }
    }
  }
}

TEST_F(EmitterExecTest, ConstantsLoadedWithTheShortForms) {
  // The list crosses the borders between possible encodings: zero, one, all ones, the signed 8-bit
  // limits 0x7F and 0xFFFFFF80 (-128), and 0x80, the first positive value that does not fit in a
  // signed byte. Only the loaded value is checked here, not the bytes chosen.
  for (uint32_t value : {0u, 1u, 0xFFFFFFFFu, 5u, 0x7Fu, 0xFFFFFF80u, 0x80u, 0x12345678u}) {
    const Mark start = BeginFunction();
    e.EmitMovRegImm(r11d, value);
    e.mov(eax, r11d);
    e.ret();
    EXPECT_EQ(Entry<IntFunction>(start)(0, 0), value);
  }
}

TEST_F(EmitterExecTest, MemoryThroughR12R13RbpRspAndAbsoluteOperands) {
  // The absolute operands below hold the address in a 32-bit displacement, so the table has to lie
  // low in the address space.
  auto* cells = static_cast<uint32_t*>(host::LowAlloc(4096));
  // No two cells are equal, so an operand that addresses the wrong cell changes the sum.
  for (uint32_t k = 0; k < 256; ++k) cells[k] = k * 3;
  using MemFunction = uint32_t (*)(uint32_t* cells, uint32_t index);

  const Mark start = BeginFunction();
  // R12, R13 and RBP belong to the caller under System V, so they are saved here and popped in
  // reverse order before the return.
  e.push(r12);
  e.push(r13);
  e.push(rbp);
  e.mov(r12, rdi);
  // R13 points 8 bytes in, at cells[2]; hence -4 reaches cells[1], and 0x200 (128 cells) reaches
  // cells[130].
  e.lea(r13, mem64(rdi, 8));
  e.mov(rbp, rdi);
  // These bases have special encodings: R12, like RSP, can only be a base through a SIB byte,
  // while R13 and RBP without a displacement need an explicit zero one, because that bit pattern
  // means something else in ModRM.
  e.mov(eax, mem32(r12));            // cells[0] = 0
  e.add(eax, mem32(r13));            // cells[2] = 6
  e.add(eax, mem32(r12, 0x100));     // cells[64] = 192
  e.add(eax, mem32(rbp));            // cells[0]
  e.add(eax, mem32(r13, -4));        // cells[1] = 3
  e.add(eax, mem32(r12, rsi, 4));    // cells[index]
  e.add(eax, mem32(&cells[10]));     // absolute: 30
  e.add(eax, mem32(&cells[0], rsi, 4));  // [index*4 + table]
  e.mov(mem32(r13, 0x200), eax);     // cells[130]
  e.mov(mem32(&cells[200]), eax);    // absolute store
  e.add(mem32(&cells[201]), 7);
  // The push stores RAX at the new top of the stack, so the load through RSP reads the sum back
  // and the later add doubles it.
  e.push(rax);
  e.mov(ecx, mem32(rsp));            // [rsp] needs SIB 0x24
  e.pop(rax);
  e.add(eax, ecx);
  e.pop(rbp);
  e.pop(r13);
  e.pop(r12);
  e.ret();

  // The sum is 261. Both stores happen before the doubling, so cells[130] and cells[200] hold 261
  // while the function returns 522.
  const uint32_t sum = 0 + 6 + 192 + 0 + 3 + 5 * 3 + 30 + 5 * 3;
  EXPECT_EQ(Entry<MemFunction>(start)(cells, 5), 2 * sum);
  EXPECT_EQ(cells[130], sum);
  EXPECT_EQ(cells[200], sum);
  EXPECT_EQ(cells[201], 201u * 3 + 7);
  host::LowFree(cells);
}

TEST_F(EmitterExecTest, ForwardLabelsAndBackwardJumps) {
  // max(a, b) with a forward label.
  Mark start = BeginFunction();
  e.mov(eax, edi);
  e.cmp(edi, esi);
  // Unsigned compare: for (9, 3) the jump keeps a; for (3, 9) it falls through and b replaces it.
  e.JccLabel(Cond::AE, 1);
  e.mov(eax, esi);
  e.BindLabel(1);
  e.ret();
  IntFunction max = Entry<IntFunction>(start);
  EXPECT_EQ(max(3, 9), 9u);
  EXPECT_EQ(max(9, 3), 9u);

  // Sum of 1..a with a short backward jump.
  start = BeginFunction();
  e.xor_(eax, eax);
  e.test(edi, edi);
  // Without this skip an input of 0 would be decremented to 0xFFFFFFFF and the loop would run 2^32
  // times.
  e.JccLabel(Cond::E, 2);
  const Mark loop = e.Here();
  e.add(eax, edi);
  e.dec(edi);
  // Tests the zero flag left by dec, so nothing that changes flags may come between the two.
  e.jcc(Cond::NE, loop);
  e.BindLabel(2);
  e.ret();
  IntFunction sum = Entry<IntFunction>(start);
  EXPECT_EQ(sum(0, 0), 0u);
  EXPECT_EQ(sum(100, 0), 5050u);

  // The same with a loop body too long for rel8: the jump takes rel32.
  start = BeginFunction();
  e.xor_(eax, eax);
  // This version has no check for zero, so it must be called with a nonzero count.
  const Mark farLoop = e.Here();
  e.add(eax, edi);
  // Filler only: 30 x 7 = 210 bytes push the loop start out of rel8 reach, and R8D is a scratch
  // register that the sum does not use.
  for (int k = 0; k < 30; ++k) e.or_(r8d, 0x1000);  // 7 bytes each
  e.sub(edi, 1);
  e.jcc(Cond::NE, farLoop);
  // The long form takes six bytes, two of opcode and four of displacement, so stepping back six
  // from the end finds its first byte.
  const uint32_t jumpAt = e.Here().offset - 6;
  e.ret();
  EXPECT_EQ(HexBytes(pBuffer + jumpAt, 2), "0F 85");
  EXPECT_EQ(Entry<IntFunction>(start)(10, 0), 55u);
}

// The uneven weights reveal swapped arguments: (40, 1) gives 42, while (1, 40) would give 81.
uint32_t HostAdd(uint32_t a, uint32_t b) { return a + b * 2; }

TEST_F(EmitterExecTest, HostCallsFindTheStackAlignedAtAnyPushDepth) {
  // Collects the probe results by OR, so one misaligned call leaves a nonzero value that later
  // aligned calls cannot hide.
  auto* cell = static_cast<uint32_t*>(host::LowAlloc(4096));
  const Mark start = BeginFunction();  // 1 slot: odd
  e.mov(mem32(cell), 0);
  e.CallHost(reinterpret_cast<const void*>(&VelorundStackProbe));
  // Has to follow the call directly, since the next call overwrites EAX.
  e.or_(mem32(cell), eax);
  // Makes the slot count even, so the next call needs no padding; it also saves the caller's RBX,
  // which is used below to hold a result.
  e.push(rbx);  // 2
  e.CallHost(reinterpret_cast<const void*>(&VelorundStackProbe));
  e.or_(mem32(cell), eax);
  e.push(r12);  // 3
  e.CallHost(reinterpret_cast<const void*>(&VelorundStackProbe));
  e.or_(mem32(cell), eax);
  e.mov(edi, 40);
  e.mov(esi, 1);
  e.CallHost(reinterpret_cast<const void*>(&HostAdd));
  e.mov(ebx, eax);  // kept across the next call: RBX is preserved
  e.push(r13);  // 4
  // Stack space taken by arithmetic has to count like a push: this makes five slots, so the call
  // through RAX must be padded again.
  e.sub(rsp, 8);  // 5
  e.mov(rax, reinterpret_cast<uintptr_t>(&VelorundStackProbe));
  e.call(rax);
  e.or_(mem32(cell), eax);
  e.add(rsp, 8);
  e.pop(r13);
  // The result has to leave RBX before the pop below restores the caller's value.
  e.mov(eax, ebx);
  e.pop(r12);
  e.pop(rbx);
  e.ret();

  EXPECT_EQ(Entry<IntFunction>(start)(0, 0), 42u);
  EXPECT_EQ(*cell, 0u) << "some call ran with RSP not 16-byte aligned";
  host::LowFree(cell);
}

TEST_F(EmitterExecTest, HostCallBeyondRel32GoesThroughR11) {
  // A function placed far above the low arena.
  void* far = mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // The kernel picks the address, so the distance is measured and the test skips itself if a
  // direct call could reach the page.
  ASSERT_NE(far, MAP_FAILED);
  const int64_t distance = reinterpret_cast<intptr_t>(far) - reinterpret_cast<intptr_t>(pBuffer);
  if (distance >= INT32_MIN && distance <= INT32_MAX) {
    munmap(far, 4096);
    GTEST_SKIP() << "the mapping landed within rel32 reach";
  }
  // A second Dynarec whose emitter writes straight into the far page; the function it builds there
  // returns a + b.
  Dynarec farDynarec;
  farDynarec.pCodeBuffer = static_cast<uint8_t*>(far);
  farDynarec.uCodeLimit = 4096;
  farDynarec.emit.lea(eax, mem32(rdi, rsi, 1));
  farDynarec.emit.ret();

  const Mark start = BeginFunction();
  // The address goes through R11, which carries no argument under System V, so EDI and ESI reach
  // the far function unchanged and 20 + 22 comes back.
  e.CallHost(far);
  e.ret();
  EXPECT_NE(Text(start.offset).find("movabs r11, "), std::string::npos) << Text(start.offset);
  EXPECT_NE(Text(start.offset).find("; call r11; add rsp, 8; ret"), std::string::npos);
  EXPECT_EQ(Entry<IntFunction>(start)(20, 22), 42u);
  munmap(far, 4096);
}

// The float counterpart of IntCase; System V passes the first two floats in XMM0 and XMM1 and
// returns the result in XMM0.
struct FloatCase {
  const char* name;
  void (*emit)(Emitter&);  // a in XMM0, b in XMM1, result in XMM0
  std::function<float(float, float)> reference;
};

// SSE instructions such as andps, xorps and mulps fault on a memory operand that is not 16-byte
// aligned, hence the alignas on these tables. This mask clears the sign bit of each lane; the next
// one flips it.
alignas(16) const uint32_t kAbsMask[4] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
alignas(16) const uint32_t kSignMask[4] = {0x80000000, 0x80000000, 0x80000000, 0x80000000};
alignas(16) const float kWeights[4] = {1, 2, 3, 4};

// Results are compared as bit patterns. A float compare would accept -0 for 0 and would reject the
// NaN that sqrtss gives for -2.25, since a NaN is not equal even to itself.
uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

TEST_F(EmitterExecTest, SseOperationsIncludingXmm8To15) {
  const std::vector<FloatCase> cases = {
      {"addss", [](Emitter& e) { e.addss(xmm0, xmm1); }, [](float a, float b) { return a + b; }},
      {"subss via xmm9", [](Emitter& e) { e.movss(xmm9, xmm0); e.subss(xmm9, xmm1); e.movss(xmm0, xmm9); }, [](float a, float b) { return a - b; }},
      {"mulss via xmm15", [](Emitter& e) { e.movss(xmm15, xmm1); e.mulss(xmm15, xmm0); e.movaps(xmm0, xmm15); }, [](float a, float b) { return a * b; }},
      {"divss", [](Emitter& e) { e.divss(xmm0, xmm1); }, [](float a, float b) { return a / b; }},
      {"sqrtss", [](Emitter& e) { e.sqrtss(xmm0, xmm1); }, [](float, float b) { return std::sqrt(b); }},
      {"andps abs", [](Emitter& e) { e.andps(xmm0, mem128(kAbsMask)); }, [](float a, float) { return std::fabs(a); }},
      {"xorps neg", [](Emitter& e) { e.xorps(xmm0, mem128(kSignMask)); }, [](float a, float) { return -a; }},
      {"cvtsi2ss", [](Emitter& e) { e.cvttss2si(eax, xmm0); e.add(eax, 3); e.cvtsi2ss(xmm0, eax); }, [](float a, float) { return float(int(a) + 3); }},
      {"movd round trip", [](Emitter& e) { e.movd(r10d, xmm1); e.movd(xmm12, r10d); e.movss(xmm0, xmm12); }, [](float, float b) { return b; }},
      {"packed weights, horizontal sum", [](Emitter& e) {
         e.shufps(xmm1, xmm1, 0x00);        // b b b b
         e.mulps(xmm1, mem128(kWeights));   // b 2b 3b 4b
         // Only the low two lanes of XMM2 are written. Its upper lanes keep whatever they held,
         // which is harmless because the steps below read only lanes 0 and 1 of the sum.
         e.movhlps(xmm2, xmm1);             // 3b 4b
         // Lane 0 becomes b + 3b and lane 1 becomes 2b + 4b. The reference groups its additions
         // the same way, because float addition rounds and another grouping could differ in the
         // last bit for an input like 0.1.
         e.addps(xmm1, xmm2);               // 4b 6b
         e.movaps(xmm0, xmm1);
         e.shufps(xmm0, xmm0, 0x55);        // 6b
         e.addss(xmm0, xmm1);               // 10b
         // A detour to exercise both moves: the low half of XMM0 goes to the high half of XMM4 and
         // returns, leaving lane 0 unchanged.
         e.movlhps(xmm4, xmm0);             // low half up and back down
         e.movhlps(xmm0, xmm4);
       }, [](float, float b) { return (b * 1 + b * 3) + (b * 2 + b * 4); }},
  };
  // Zero is left out, so divss does not divide by it. The negative value exercises the sign masks,
  // and 0.1 is not exact in binary, so rounding has to agree as well.
  const float inputs[] = {1.5f, -2.25f, 100.0f, 0.1f, 7.0f};
  for (const FloatCase& c : cases) {
    const Mark start = BeginFunction();
    c.emit(e);
    e.ret();
    FloatFunction function = Entry<FloatFunction>(start);
    for (float a : inputs)
      for (float b : inputs)
        EXPECT_EQ(Bits(function(a, b)), Bits(c.reference(a, b))) << c.name << " " << a << " " << b;
  }
}

TEST_F(EmitterExecTest, CompareAndTruncate) {
  using CompareFunction = uint32_t (*)(float a, float b);
  Mark start = BeginFunction();
  // Clears the bits above AL, and must come before the compare because XOR changes the flags.
  e.xor_(eax, eax);
  e.ucomiss(xmm0, xmm1);
  // With a NaN operand ucomiss sets the carry and zero flags. Condition A needs both clear, so an
  // unordered compare counts as not greater.
  e.setcc(Cond::A, al);
  e.ret();
  CompareFunction greater = Entry<CompareFunction>(start);
  EXPECT_EQ(greater(2.0f, 1.0f), 1u);
  EXPECT_EQ(greater(1.0f, 2.0f), 0u);
  EXPECT_EQ(greater(NAN, 1.0f), 0u);

  start = BeginFunction();
  // Truncates toward zero: -7.9 becomes -7, where rounding to nearest would give -8.
  e.cvttss2si(eax, xmm0);
  e.ret();
  EXPECT_EQ(Entry<CompareFunction>(start)(-7.9f, 0), static_cast<uint32_t>(-7));
}

}  // namespace
