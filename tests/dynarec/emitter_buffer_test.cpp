// The code buffer's limit, local labels, guest exits and host-call
// displacements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "code_fixture.h"
#include "host/repeated_message.h"

namespace {

using namespace x64;

// Drives the emitter directly and checks the bytes, offsets and records it leaves in the Dynarec:
// where emission stops at the buffer's limit, how jump displacements are filled in, what is kept
// for exits to guest addresses, and when a call gets stack padding. The fixture points the message
// hook at g_messages so that the overrun test can count reports. That first test swaps in a
// smaller buffer to meet its end; the rest emit into the fixture's own buffer.
constexpr uint32_t kAbs = 0x12345678;

std::vector<std::pair<std::string, std::string>> g_messages;

// The hook is a bare function pointer and cannot carry a capture, so the texts go to a global that
// SetUp has to empty before each test.
void RecordMessage(const char* text, const char* caption) { g_messages.emplace_back(text, caption); }

class EmitterBufferTest : public CodeFixture {
 protected:
  void SetUp() override {
    CodeFixture::SetUp();
    g_messages.clear();
    host::ForgetMessageKinds();
    savedMessage = g_pfnDynarecMessage;
    g_pfnDynarecMessage = RecordMessage;
  }
  void TearDown() override {
    // Put back here, or later tests in the same process would still report into g_messages.
    g_pfnDynarecMessage = savedMessage;
    CodeFixture::TearDown();
  }

  void (*savedMessage)(const char*, const char*) = nullptr;
};

TEST_F(EmitterBufferTest, OverrunStopsWholeInstructionsBeforeTheLimit) {
  // The buffer ends at a guard page: any byte written past it faults.
  auto* small = static_cast<uint8_t*>(host::LowAlloc(4096, 4096, 0, host::kLowArenaExecutable));
  dynarec.pCodeBuffer = small;
  dynarec.uCodeLimit = 4096;
  // 1000 loads would need 7000 bytes, so the 4096-byte limit is certain to be met partway.
  for (int k = 0; k < 1000; ++k) e.mov(eax, mem32(kAbs));  // 7 bytes each
  EXPECT_EQ(dynarec.bBufferOverrun, 1);
  EXPECT_LE(dynarec.uCodeOffset + kOverrunMargin, 4096u);
  EXPECT_EQ(dynarec.uCodeOffset % 7, 0u) << "a partial instruction was written";
  EXPECT_EQ(DisassembleX64(small, dynarec.uCodeOffset).find("<undecodable>"), std::string::npos);
  for (uint32_t k = dynarec.uCodeOffset; k < 4096; ++k) ASSERT_EQ(small[k], 0) << k;
  ASSERT_EQ(g_messages.size(), 1u) << "one message per overrun, not one per store";
  EXPECT_EQ(g_messages[0].first, "chungo");
  EXPECT_EQ(g_messages[0].second, "dynaBufferOverrun");

  // Nothing more is written, patched or recorded in the code.
  const uint32_t stopped = dynarec.uCodeOffset;
  e.Put32(0xFFFFFFFF);
  e.JccLabel(Cond::E, 1);
  e.BindLabel(1);
  e.PatchRel32(stopped, 0);
  EXPECT_EQ(dynarec.uCodeOffset, stopped);
  for (uint32_t k = stopped - 7; k < 4096; ++k) ASSERT_EQ(small[k], k < stopped ? small[k] : 0);
  EXPECT_TRUE(dynarec.labelFixups.empty());
  host::LowFree(small);
}

TEST_F(EmitterBufferTest, TheLastInstructionMayLeaveExactlyTheMargin) {
  // The load ends at offset 7 with exactly the margin left, which is allowed; the one-byte ret
  // after it would cut into the margin, so it is dropped and sets the flag.
  dynarec.uCodeLimit = 7 + kOverrunMargin;
  e.mov(eax, mem32(kAbs));
  EXPECT_EQ(dynarec.uCodeOffset, 7u);
  EXPECT_EQ(dynarec.bBufferOverrun, 0);
  e.ret();
  EXPECT_EQ(dynarec.uCodeOffset, 7u);
  EXPECT_EQ(dynarec.bBufferOverrun, 1);

  // Once the compiler has made room and cleared the flag, emission resumes.
  Restart();
  dynarec.uCodeLimit = kBufferSize;
  e.ret();
  EXPECT_EQ(Bytes(), "C3");
}

TEST_F(EmitterBufferTest, LocalLabelsPatchEveryJumpToThem) {
  e.JccLabel(Cond::E, 1);
  e.JmpLabel(1);
  e.JccLabel(Cond::NE, 2);
  e.Put32(0x90909090);
  e.Put8(0x90);
  e.BindLabel(1);
  e.BindLabel(2);
  // Both labels are bound at offset 11 and each rel8 counts from the end of its own two-byte jump:
  // 11 - 2 = 9, 11 - 4 = 7, 11 - 6 = 5.
  EXPECT_EQ(Bytes(), "74 09 EB 07 75 05 90 90 90 90 90");
  EXPECT_TRUE(dynarec.labelFixups.empty());
}

TEST_F(EmitterBufferTest, BackwardJumpsTakeRel8WhileTheyReach) {
  const Mark top = e.Here();
  for (int k = 0; k < 126; ++k) e.Put8(0x90);
  e.jcc(Cond::NE, top);  // -128 from the end of the jump
  EXPECT_EQ(HexBytes(pBuffer + 126, 2), "75 80");
  e.jmp(top);            // -130: rel32
  // The rel32 form is longer, so its displacement is too: the jump ends at 133, and -133 is
  // FFFFFF7B.
  EXPECT_EQ(HexBytes(pBuffer + 128, 5), "E9 7B FF FF FF");
  e.jcc(Cond::L, top);
  EXPECT_EQ(HexBytes(pBuffer + 133, 6), "0F 8C 75 FF FF FF");
}

TEST_F(EmitterBufferTest, Rel32PlaceholdersArePatchedLater) {
  e.CallRel32(0);
  const uint32_t field = e.Here().offset;
  e.ret();
  const uint32_t body = e.Here().offset;
  e.ret();
  // The field is named by the offset just past its four bytes, which is also where the CPU counts
  // from: 6 - 5 = 1.
  e.PatchRel32(field, body);
  EXPECT_EQ(Bytes(), "E8 01 00 00 00 C3 C3");
}

TEST_F(EmitterBufferTest, GuestExitsAreRecordedWithTheRegisterPlacement) {
  int placement[16];
  for (int r = 0; r < 16; ++r) placement[r] = r == 3 ? 12 : -1;
  e.JccExit(Cond::E, 0x8C010000, placement);
  e.JmpExit(0x8C010000);
  e.JmpExit(0x8C020000);
  EXPECT_EQ(Bytes(), "0F 84 00 00 00 00 E9 00 00 00 00 E9 00 00 00 00");
  ASSERT_EQ(dynarec.pendingExits.count(0x8C010000), 2u);
  auto it = dynarec.pendingExits.find(0x8C010000);
  // The recorded offset is the end of the displacement: 6 for the six-byte jcc, then 11 and 16 for
  // the five-byte jumps.
  EXPECT_EQ(it->second.uOffset, 6u);
  EXPECT_EQ(it->second.aHostRegs[3], 12);
  EXPECT_EQ(it->second.aHostRegs[4], -1);
  ++it;
  EXPECT_EQ(it->second.uOffset, 11u);
  for (int r = 0; r < 16; ++r) EXPECT_EQ(it->second.aHostRegs[r], -1);
  EXPECT_EQ(dynarec.pendingExits.find(0x8C020000)->second.uOffset, 16u);
}

void SomeHostFunction() {}

TEST_F(EmitterBufferTest, HostCallDisplacementIsTargetMinusCallSiteMinusFive) {
  for (int k = 0; k < 0x20; ++k) e.Put8(0x90);
  e.CallHost(reinterpret_cast<const void*>(&SomeHostFunction));
  int32_t rel = 0;
  std::memcpy(&rel, pBuffer + 0x21, 4);
  EXPECT_EQ(pBuffer[0x20], 0xE8);
  EXPECT_EQ(int64_t{rel}, reinterpret_cast<intptr_t>(&SomeHostFunction) -
                               reinterpret_cast<intptr_t>(pBuffer + 0x20) - 5);
}

TEST_F(EmitterBufferTest, CallsArePaddedOnlyAtAnOddSlotCount) {
  e.SetStackSlots(1);
  e.call(rax);
  EXPECT_EQ(Text(), "sub rsp, 8; call rax; add rsp, 8");
  Restart();
  e.push(rbx);
  e.call(rax);
  e.pop(rbx);
  e.call(rax);
  EXPECT_EQ(Text(), "push rbx; sub rsp, 8; call rax; add rsp, 8; pop rbx; call rax");
  EXPECT_EQ(e.StackSlots(), 0);
}

using EmitterBufferDeathTest = EmitterBufferTest;

TEST_F(EmitterBufferDeathTest, LabelsBeyondRel8AndUnbalancedReturnsAreRefused) {
  e.JccLabel(Cond::E, 1);
  for (int k = 0; k < 127; ++k) e.Put8(0x90);
  e.BindLabel(1);  // exactly 127: fine
  e.JmpLabel(2);
  for (int k = 0; k < 128; ++k) e.Put8(0x90);
  // The death statement runs in a child process, so in this process label 2 is still unbound and
  // emission can go on.
  EXPECT_DEATH(e.BindLabel(2), "more than 127 bytes");
  e.push(rbx);
  EXPECT_DEATH(e.ret(), "ret with pushes not popped");
}

}  // namespace
