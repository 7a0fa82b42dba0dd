// Every instruction row of the emitter, decoded by capstone: the call must
// give exactly the intended instructions (or nothing, where the operation
// changes nothing) and no stray bytes.
#include <gtest/gtest.h>

#include "code_fixture.h"
#include "emitter_rows.h"

namespace {

using namespace x64;
using namespace emitter_rows;


class EmitterRowsTest : public CodeFixture {
 protected:
  template <size_t N>
  void Check(const Row (&rows)[N]) {
    for (const Row& row : rows) {
      Restart();
      row.emit(e);
      EXPECT_EQ(Text(), row.expect) << "bytes: " << Bytes();
    }
  }
};

TEST_F(EmitterRowsTest, Moves) { Check(kMoveRows); }
TEST_F(EmitterRowsTest, ArithmeticAndLogic) { Check(kArithmeticRows); }
TEST_F(EmitterRowsTest, ShiftsStackAndCalls) { Check(kShiftAndMiscRows); }
TEST_F(EmitterRowsTest, Sse) { Check(kSseRows); }

// The short forms of the emitter, with their long-mode bytes.
struct ByteRow {
  const char* bytes;
  void (*emit)(Emitter&);
};

const ByteRow kShortFormBytes[] = {
    {"FF C3", [](Emitter& e) { e.add(ebx, 1); }},                 // INC is FF /0
    {"83 C3 FB", [](Emitter& e) { e.add(ebx, -5); }},
    {"05 00 10 00 00", [](Emitter& e) { e.add(eax, 0x1000); }},   // accumulator form
    {"48 05 00 10 00 00", [](Emitter& e) { e.add(rax, 0x1000); }},
    {"66 A9 00 01", [](Emitter& e) { e.test(ax, 0x100); }},
    {"31 DB", [](Emitter& e) { e.EmitMovRegImm(ebx, 0); }},
    {"31 DB FF C3", [](Emitter& e) { e.EmitMovRegImm(ebx, 1); }},
    {"31 DB FF CB", [](Emitter& e) { e.EmitMovRegImm(ebx, 0xFFFFFFFF); }},
    {"31 DB 83 CB 05", [](Emitter& e) { e.EmitMovRegImm(ebx, 5); }},
    {"BB 00 10 00 00", [](Emitter& e) { e.EmitMovRegImm(ebx, 0x1000); }},
    {"31 DB", [](Emitter& e) { e.and_(ebx, 0); }},
    {"85 DB", [](Emitter& e) { e.cmp(ebx, 0); }},
    // Absolute operands: ModRM rm=100 with SIB 0x25, never the RIP-relative 05.
    {"89 04 25 78 56 34 12", [](Emitter& e) { e.mov(mem32(kAbs), eax); }},
    {"89 0C 25 78 56 34 12", [](Emitter& e) { e.mov(mem32(kAbs), ecx); }},
    {"8B 04 25 78 56 34 12", [](Emitter& e) { e.mov(eax, mem32(kAbs)); }},
    // RBP/R13 bases take a zero disp8; RSP/R12 bases take SIB 0x24.
    {"8B 4D 00", [](Emitter& e) { e.mov(ecx, mem32(rbp)); }},
    {"41 8B 4D 00", [](Emitter& e) { e.mov(ecx, mem32(r13)); }},
    {"41 8B 0C 24", [](Emitter& e) { e.mov(ecx, mem32(r12)); }},
    {"8B 0C 24", [](Emitter& e) { e.mov(ecx, mem32(rsp)); }},
    {"8B 0B", [](Emitter& e) { e.mov(ecx, mem32(rbx)); }},
    {"8B 4B 10", [](Emitter& e) { e.mov(ecx, mem32(rbx, 0x10)); }},
    {"8B 8B 00 01 00 00", [](Emitter& e) { e.mov(ecx, mem32(rbx, 0x100)); }},
    {"8D 1C 9D 00 00 00 00", [](Emitter& e) { e.EmitShlImm(ebx, 2); }},
    {"8D 1C DD 00 00 00 00", [](Emitter& e) { e.EmitShlImm(ebx, 3); }},
    {"C1 E3 04", [](Emitter& e) { e.EmitShlImm(ebx, 4); }},
    {"D1 EB", [](Emitter& e) { e.shr(ebx, 1); }},
    // Byte registers 4-7 need a bare REX for SPL-DIL, none for AH-BH.
    {"40 88 F0", [](Emitter& e) { e.mov(al, sil); }},
    {"88 DC", [](Emitter& e) { e.mov(ah, bl); }},
    {"86 E0", [](Emitter& e) { e.xchg(al, ah); }},
    {"F3 45 0F 11 C8", [](Emitter& e) { e.movss(xmm8, xmm9); }},  // prefix before REX
    {"48 83 EC 08", [](Emitter& e) { e.sub(rsp, 8); }},
    {"0F 85 00 00 00 00", [](Emitter& e) { e.JccExit(Cond::NE, 0x8C010000); }},
    {"E9 00 00 00 00", [](Emitter& e) { e.JmpExit(0x8C010000); }},
};

TEST_F(EmitterRowsTest, ShortFormsAndLongModeBytes) {
  for (const ByteRow& row : kShortFormBytes) {
    Restart();
    row.emit(e);
    EXPECT_EQ(Bytes(), row.bytes) << Text();
  }
}

TEST_F(EmitterRowsTest, EverySetccAndJccCondition) {
  static const char* const kNames[16] = {"o", "no", "b", "ae", "e", "ne", "be", "a",
                                         "s", "ns", "p", "np", "l", "ge", "le", "g"};
  for (int cc = 0; cc < 16; ++cc) {
    Restart();
    e.setcc(static_cast<Cond>(cc), mem8(kAbs));
    EXPECT_EQ(Text(), std::string("set") + kNames[cc] + " byte ptr [0x12345678]");
    Restart();
    e.JccLabel(static_cast<Cond>(cc), 1);
    e.BindLabel(1);
    const uint64_t next = reinterpret_cast<uintptr_t>(pBuffer) + 2;
    char expected[48];
    std::snprintf(expected, sizeof expected, "j%s 0x%llx", kNames[cc], static_cast<unsigned long long>(next));
    EXPECT_EQ(Text(), expected);
  }
}

}  // namespace
