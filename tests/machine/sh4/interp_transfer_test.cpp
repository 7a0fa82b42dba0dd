// Data-transfer handlers: every addressing mode, extension, register update
// order, area handlers and accesses across a page end.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "interp_fixture.h"
#include "machine/memory/page_tables.h"

namespace {

using RegValues = std::vector<std::pair<int, uint32_t>>;

// Loads read these four bytes wherever the row's address says: a byte load
// gives 0xFFFFFF80, a word 0xFFFF9080, a long 0x017F9080.
constexpr uint8_t kLoadBytes[4] = {0x80, 0x90, 0x7F, 0x01};

constexpr uint32_t kBase = InterpTest::kData + 0x100;

struct LoadCase {
  const char* text;
  uint16_t opcode;
  uint32_t pc;
  RegValues before;
  uint32_t address;  // where the instruction must read
  RegValues after;   // the loaded register and any address register
};

const LoadCase kLoads[] = {
    {"mov.b @r2,r1", 0x6120, InterpTest::kCode, {{2, kBase}}, kBase, {{1, 0xFFFFFF80}, {2, kBase}}},
    {"mov.w @r2,r1", 0x6121, InterpTest::kCode, {{2, kBase}}, kBase, {{1, 0xFFFF9080}}},
    {"mov.l @r2,r1", 0x6122, InterpTest::kCode, {{2, kBase}}, kBase, {{1, 0x017F9080}}},
    {"mov.b @r2+,r1", 0x6124, InterpTest::kCode, {{2, kBase}}, kBase, {{1, 0xFFFFFF80}, {2, kBase + 1}}},
    {"mov.w @r2+,r1", 0x6125, InterpTest::kCode, {{2, kBase}}, kBase, {{1, 0xFFFF9080}, {2, kBase + 2}}},
    {"mov.l @r2+,r1", 0x6126, InterpTest::kCode, {{2, kBase}}, kBase, {{1, 0x017F9080}, {2, kBase + 4}}},
    // With m = n the loaded value wins over the incremented address.
    {"mov.l @r4+,r4", 0x6446, InterpTest::kCode, {{4, kBase}}, kBase, {{4, 0x017F9080}}},
    {"mov.b @r4+,r4", 0x6444, InterpTest::kCode, {{4, kBase}}, kBase, {{4, 0xFFFFFF80}}},
    // Displacements are unsigned and scaled: 15 is +15, +30, +60.
    {"mov.b @(15,r2),r0", 0x842F, InterpTest::kCode, {{2, kBase}}, kBase + 15, {{0, 0xFFFFFF80}}},
    {"mov.w @(30,r2),r0", 0x852F, InterpTest::kCode, {{2, kBase}}, kBase + 30, {{0, 0xFFFF9080}}},
    {"mov.l @(60,r2),r1", 0x512F, InterpTest::kCode, {{2, kBase}}, kBase + 60, {{1, 0x017F9080}}},
    {"mov.b @(r0,r2),r1", 0x012C, InterpTest::kCode, {{0, 0x20}, {2, kBase}}, kBase + 0x20, {{1, 0xFFFFFF80}}},
    {"mov.w @(r0,r2),r1", 0x012D, InterpTest::kCode, {{0, 0x20}, {2, kBase}}, kBase + 0x20, {{1, 0xFFFF9080}}},
    {"mov.l @(r0,r2),r1", 0x012E, InterpTest::kCode, {{0, 0x20}, {2, kBase}}, kBase + 0x20, {{1, 0x017F9080}}},
    // R0 plus a register wraps in 32 bits.
    {"mov.l @(r0,r2),r1 wrap", 0x012E, InterpTest::kCode, {{0, 0xFFFFFFF0}, {2, kBase + 0x10}}, kBase,
     {{1, 0x017F9080}}},
    {"mov.b @(255,gbr),r0", 0xC4FF, InterpTest::kCode, {}, kBase + 255, {{0, 0xFFFFFF80}}},
    {"mov.w @(510,gbr),r0", 0xC5FF, InterpTest::kCode, {}, kBase + 510, {{0, 0xFFFF9080}}},
    {"mov.l @(1020,gbr),r0", 0xC6FF, InterpTest::kCode, {}, kBase + 1020, {{0, 0x017F9080}}},
    // PC-relative: words keep PC's low bits, longs round PC down to 4.
    {"mov.w @(disp,pc),r1 at 2 mod 4", 0x9110, InterpTest::kCode + 2, {}, InterpTest::kCode + 2 + 4 + 32,
     {{1, 0xFFFF9080}}},
    {"mov.l @(disp,pc),r1 at 2 mod 4", 0xD110, InterpTest::kCode + 2, {}, InterpTest::kCode + 4 + 64,
     {{1, 0x017F9080}}},
    {"mov.l @(disp,pc),r1 at 0 mod 4", 0xD110, InterpTest::kCode, {}, InterpTest::kCode + 4 + 64,
     {{1, 0x017F9080}}},
};

class LoadTest : public InterpTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadTest, ReadsExtendsAndUpdates) {
  const LoadCase& c = GetParam();
  cpu_->GBR = kBase;
  for (auto [reg, value] : c.before) cpu_->R[reg] = value;
  std::memcpy(Mem(c.address), kLoadBytes, sizeof kLoadBytes);
  Exec(c.opcode, c.pc);
  for (auto [reg, value] : c.after) EXPECT_EQ(cpu_->R[reg], value) << c.text << " r" << reg;
}

INSTANTIATE_TEST_SUITE_P(Modes, LoadTest, ::testing::ValuesIn(kLoads),
                         RowName());

struct StoreCase {
  const char* text;
  uint16_t opcode;
  RegValues before;
  uint32_t address;  // where the instruction must write
  uint32_t size;
  uint32_t value;    // the bytes written, little-endian
  RegValues after;
};

constexpr uint32_t kSource = 0xA1B2C3D4;

const StoreCase kStores[] = {
    {"mov.b r1,@r2", 0x2210, {{1, kSource}, {2, kBase}}, kBase, 1, 0xD4, {{2, kBase}}},
    {"mov.w r1,@r2", 0x2211, {{1, kSource}, {2, kBase}}, kBase, 2, 0xC3D4, {}},
    {"mov.l r1,@r2", 0x2212, {{1, kSource}, {2, kBase}}, kBase, 4, kSource, {}},
    {"mov.b r1,@-r2", 0x2214, {{1, kSource}, {2, kBase}}, kBase - 1, 1, 0xD4, {{2, kBase - 1}}},
    {"mov.w r1,@-r2", 0x2215, {{1, kSource}, {2, kBase}}, kBase - 2, 2, 0xC3D4, {{2, kBase - 2}}},
    {"mov.l r1,@-r2", 0x2216, {{1, kSource}, {2, kBase}}, kBase - 4, 4, kSource, {{2, kBase - 4}}},
    // With m = n the value from before the decrement is stored.
    {"mov.l r4,@-r4", 0x2446, {{4, kBase}}, kBase - 4, 4, kBase, {{4, kBase - 4}}},
    {"mov.w r4,@-r4", 0x2445, {{4, kBase}}, kBase - 2, 2, kBase & 0xFFFF, {{4, kBase - 2}}},
    {"mov.b r0,@(15,r2)", 0x802F, {{0, kSource}, {2, kBase}}, kBase + 15, 1, 0xD4, {}},
    {"mov.w r0,@(30,r2)", 0x812F, {{0, kSource}, {2, kBase}}, kBase + 30, 2, 0xC3D4, {}},
    {"mov.l r1,@(60,r2)", 0x121F, {{1, kSource}, {2, kBase}}, kBase + 60, 4, kSource, {}},
    {"mov.b r1,@(r0,r2)", 0x0214, {{0, 0x20}, {1, kSource}, {2, kBase}}, kBase + 0x20, 1, 0xD4, {}},
    {"mov.w r1,@(r0,r2)", 0x0215, {{0, 0x20}, {1, kSource}, {2, kBase}}, kBase + 0x20, 2, 0xC3D4, {}},
    {"mov.l r1,@(r0,r2)", 0x0216, {{0, 0x20}, {1, kSource}, {2, kBase}}, kBase + 0x20, 4, kSource, {}},
    {"mov.b r0,@(255,gbr)", 0xC0FF, {{0, kSource}}, kBase + 255, 1, 0xD4, {}},
    {"mov.w r0,@(510,gbr)", 0xC1FF, {{0, kSource}}, kBase + 510, 2, 0xC3D4, {}},
    {"mov.l r0,@(1020,gbr)", 0xC2FF, {{0, kSource}}, kBase + 1020, 4, kSource, {}},
    {"movca.l r0,@r2", 0x02C3, {{0, kSource}, {2, kBase}}, kBase, 4, kSource, {}},
};

class StoreTest : public InterpTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreTest, WritesExactlyTheAccessWidth) {
  const StoreCase& c = GetParam();
  cpu_->GBR = kBase;
  for (auto [reg, value] : c.before) cpu_->R[reg] = value;
  std::memset(data_, 0xEE, 0x10000);
  Exec(c.opcode);
  for (uint32_t offset = 0; offset < 0x10000; ++offset) {
    const uint32_t address = kData + offset;
    const bool inside = address >= c.address && address < c.address + c.size;
    const uint8_t expected = inside ? static_cast<uint8_t>(c.value >> (8 * (address - c.address))) : 0xEE;
    ASSERT_EQ(data_[offset], expected) << c.text << " at 0x" << std::hex << address;
  }
  for (auto [reg, value] : c.after) EXPECT_EQ(cpu_->R[reg], value) << c.text << " r" << reg;
}

INSTANTIATE_TEST_SUITE_P(Modes, StoreTest, ::testing::ValuesIn(kStores),
                         RowName());

struct RegisterCase {
  const char* text;
  uint16_t opcode;
  uint32_t r1;
  uint32_t r2;
  uint32_t expected;  // in r1 (r0 for mova)
};

const RegisterCase kRegisterMoves[] = {
    {"mov #-1,r1", 0xE1FF, 0, 0, 0xFFFFFFFF},
    {"mov #127,r1", 0xE17F, 0, 0, 0x7F},
    {"mov #-128,r1", 0xE180, 0, 0, 0xFFFFFF80},
    {"mov r2,r1", 0x6123, 0, 0x89ABCDEF, 0x89ABCDEF},
    {"swap.b r2,r1", 0x6128, 0, 0x11223344, 0x11224433},
    {"swap.w r2,r1", 0x6129, 0, 0x11223344, 0x33441122},
    {"xtrct r2,r1", 0x212D, 0xAABBCCDD, 0x11223344, 0x3344AABB},
    {"xtrct r1,r1 rotates", 0x211D, 0xAABBCCDD, 0, 0xCCDDAABB},
};

class RegisterMoveTest : public InterpTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterMoveTest, Result) {
  const RegisterCase& c = GetParam();
  cpu_->R[1] = c.r1;
  cpu_->R[2] = c.r2;
  Exec(c.opcode);
  EXPECT_EQ(cpu_->R[1], c.expected) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Forms, RegisterMoveTest, ::testing::ValuesIn(kRegisterMoves),
                         RowName());

TEST_F(InterpTest, MovaUsesItsOwnAddressRoundedDown) {
  Exec(0xC701, kCode + 2);  // mova @(4,pc),r0
  EXPECT_EQ(cpu_->R[0], kCode + 4 + 4);
  Exec(0xC701, kCode + 4);
  EXPECT_EQ(cpu_->R[0], kCode + 4 + 8);
}

TEST_F(InterpTest, MovtCopiesT) {
  cpu_->uT = 1;
  Exec(0x0129);  // movt r1
  EXPECT_EQ(cpu_->R[1], 1u);
  cpu_->uT = 0;
  Exec(0x0129);
  EXPECT_EQ(cpu_->R[1], 0u);
}

// An area handler returns more than the access width; only the low bits
// count, and they are sign-extended. Stores hand over the low bits only.
uint32_t g_lastAddress = 0;
uint32_t g_lastValue = 0;
uint32_t NoisyRead(uint32_t address) {
  g_lastAddress = address;
  return 0x12348080;
}
void RecordWrite(uint32_t address, uint32_t value) {
  g_lastAddress = address;
  g_lastValue = value;
}

TEST_F(InterpTest, AreaHandlersSeeFullAddressAndWidth) {
  constexpr uint32_t kArea = 0xA05F6900;
  const uint32_t page = kArea >> kPageShift;
  g_aPageRead8[page] = g_aPageRead16[page] = g_aPageRead32[page] = MakeHandlerEntry(NoisyRead);
  g_aPageWrite8[page] = g_aPageWrite16[page] = g_aPageWrite32[page] = MakeHandlerEntry(RecordWrite);
  cpu_->R[2] = kArea + 6;

  Exec(0x6120);  // mov.b @r2,r1
  EXPECT_EQ(cpu_->R[1], 0xFFFFFF80u);
  EXPECT_EQ(g_lastAddress, kArea + 6);
  Exec(0x6121);  // mov.w @r2,r1
  EXPECT_EQ(cpu_->R[1], 0xFFFF8080u);
  Exec(0x6122);  // mov.l @r2,r1
  EXPECT_EQ(cpu_->R[1], 0x12348080u);

  cpu_->R[1] = 0xCAFEBABE;
  Exec(0x2210);  // mov.b r1,@r2
  EXPECT_EQ(g_lastValue, 0xBEu);
  Exec(0x2211);  // mov.w r1,@r2
  EXPECT_EQ(g_lastValue, 0xBABEu);
  // An unaligned word on a handler page stays one handler call.
  const uint32_t pageEnd = (kArea & ~kPageOffsetMask) + 0xFFFF;
  cpu_->R[2] = pageEnd;
  g_lastAddress = 0;
  Exec(0x2212);  // mov.l r1,@r2
  EXPECT_EQ(g_lastAddress, pageEnd);
  EXPECT_EQ(g_lastValue, 0xCAFEBABEu);
}

// A handler that stops the CPU (as the unmapped area does) does not stop
// the instruction: the load completes with the handler's value.
uint32_t StoppingRead(uint32_t) {
  g_pSh4Cpu->uStatus = kSh4StatusStop;
  return 0;
}

TEST_F(InterpTest, StoppedAccessStillCompletes) {
  g_pSh4Cpu = cpu_.get();
  g_aPageRead32[0x1234] = MakeHandlerEntry(StoppingRead);
  cpu_->R[2] = 0x12340000;
  cpu_->R[1] = 0x55;
  cpu_->PC = kCode;
  const uint16_t opcode = 0x6126;  // mov.l @r2+,r1
  std::memcpy(code_, &opcode, sizeof opcode);
  EXPECT_EQ(cpu_->Step(), kSh4StatusStop);
  EXPECT_EQ(cpu_->R[1], 0u);
  EXPECT_EQ(cpu_->R[2], 0x12340004u);
  EXPECT_EQ(cpu_->PC, kCode + 2);
  g_pSh4Cpu = nullptr;
}

// A long that straddles two directly mapped pages goes byte by byte through
// both pages' entries instead of running off the first host block.
TEST_F(InterpTest, AccessAcrossPageEndSplits) {
  uint8_t* next = pages_.Map(kData + 0x10000);
  cpu_->R[1] = 0x44332211;
  cpu_->R[2] = kData + 0xFFFE;
  Exec(0x2212);  // mov.l r1,@r2
  EXPECT_EQ(data_[0xFFFE], 0x11);
  EXPECT_EQ(data_[0xFFFF], 0x22);
  EXPECT_EQ(next[0], 0x33);
  EXPECT_EQ(next[1], 0x44);
  cpu_->R[2] = kData + 0xFFFF;
  Exec(0x6125);  // mov.w @r2+,r1
  EXPECT_EQ(cpu_->R[1], 0x3322u);
  EXPECT_EQ(cpu_->R[2], kData + 0x10001);
}

}  // namespace
