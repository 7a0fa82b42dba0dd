// A guest program (tests/guest/maple_program.S) on the whole memory map
// drives the Maple bus through the ASIC's registers: device information,
// both controllers' conditions from the plug-in, and a block written to the
// memory card and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/maple/maple.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "maple_fixture.h"
#include "support/guest_program.h"
#include "support/temp_dir.h"

namespace maple_test {
namespace {

constexpr uint32_t kOrigin = 0x8C010000;
// Fixed by the guest program: two result words lie at +0 and +4, and kDone appears at +8 when it
// finishes, which is what the slice loop waits for.
constexpr uint32_t kResults = 0x8C018000;
constexpr uint32_t kReplies = 0x8C020000;
constexpr uint32_t kDone = 0x600DF00D;

TEST(MapleGuestTest, AGuestPollsTheControllersAndUsesTheCard) {
  TempWorkingDir dir;
  PlugIn plugIn;
  g_pPlugIn = &plugIn;
  g_InputLinks = {.UpdateInput = FakeUpdateInput, .GetInputState = FakeGetInputState};
  g_uLastInputFrame = 0xFFFFFFFF;
  MachineCpu cpu;
  ConnectMapleBus();
  ASSERT_EQ(BuildMemoryMap(), 0u);

  const std::vector<char> program = ReadGuestProgram("maple_program");
  ASSERT_GT(program.size(), 0x200u) << "maple_program.bin missing or short";
  std::memcpy(GetRamPointer(kOrigin), program.data(), program.size());
  cpu->PC = kOrigin;
  // The two transfers take about 680,000 cycles on the bus.
  for (int slice = 0; slice < 1000 && RamWord(kResults + 8) != kDone; ++slice)
    ASSERT_EQ(cpu->RunSlice(), kSh4StatusOk) << std::hex << "at PC " << cpu->PC;

  // What the checks need is copied out before ShutdownMemory ends the use of guest memory. The
  // checks then run after the links are restored, so a failed one leaves no global pointing at the
  // local plugIn.
  std::vector<uint32_t> replies(0xA00 / 4);
  std::memcpy(replies.data(), GetRamPointer(kReplies), 0xA00);
  std::vector<uint8_t> card(g_pVmuImage, g_pVmuImage + kVmuImageSize);
  const uint32_t results[2] = {RamWord(kResults), RamWord(kResults + 4)};
  const uint32_t done = RamWord(kResults + 8);
  SaveChangedImages();  // as the frame ends
  ShutdownMemory();
  DisconnectMapleBus();
  g_InputLinks = StandInInputLinks();
  g_pPlugIn = nullptr;

  ASSERT_EQ(done, kDone) << "the program did not finish";
  EXPECT_EQ(results[0], 0u) << "the end bit was acknowledged";
  EXPECT_EQ(results[1], 0u);
  auto reply = [&](uint32_t offset) { return replies[offset / 4]; };

  // Reply words are packed like CommandWord: 0x1C210005 is code 5, destination 0x00, source 0x21
  // and 0x1C = 28 data words.
  EXPECT_EQ(reply(0x000), 0x1C210005u);
  EXPECT_EQ(reply(0x004), 0x01000000u);
  // Word 5 is byte 20, past the reply word and four data words. The literal is split because D is
  // a hex digit and would otherwise join the \x00 escape.
  EXPECT_EQ(std::memcmp(&replies[0x000 / 4 + 5], "\xFF\x00" "Dreamcast Controller  ", 24), 0);
  EXPECT_EQ(reply(0x100), 0x1C010005u);
  EXPECT_EQ(reply(0x104), 0x02000000u);
  EXPECT_EQ(reply(0x200), 0x1C604005u);

  // Two condition requests share one UpdateInput call, yet each port's state is fetched
  // separately.
  EXPECT_EQ(plugIn.updates, 1);
  EXPECT_EQ(plugIn.statePorts, (std::vector<int>{0, 1}));
  // Three data words: the function word, then the 8 condition bytes, hence the compare at 0x308.
  EXPECT_EQ(reply(0x300), 0x03210008u);
  EXPECT_EQ(std::memcmp(&replies[0x308 / 4], &kPortConditions[0], 8), 0);
  EXPECT_EQ(reply(0x400), 0x03604008u);
  EXPECT_EQ(std::memcmp(&replies[0x408 / 4], &kPortConditions[1], 8), 0);

  std::vector<uint32_t> block(128);
  for (uint32_t k = 0; k < 128; ++k) block[k] = 0x01020304 + k * 0x04040404;
  EXPECT_EQ(reply(0x500), 0x00010007u);
  EXPECT_EQ(std::memcmp(card.data() + 5 * 512, block.data(), 512), 0);
  const std::vector<unsigned char> file = ReadFileBytes(dir.Path() / "vms.bin");
  ASSERT_EQ(file.size(), kVmuImageSize);
  EXPECT_EQ(std::memcmp(file.data(), card.data(), kVmuImageSize), 0);

  // 0x82 is 130 words: function, location and 128 of data. The location 0x05000000 is block 5
  // big-endian, so the data starts at 0x60C.
  EXPECT_EQ(reply(0x600), 0x82010008u);
  EXPECT_EQ(reply(0x608), 0x05000000u);
  EXPECT_EQ(std::memcmp(&replies[0x60C / 4], block.data(), 512), 0);
  EXPECT_EQ(reply(0x900), 0x07010008u);
  EXPECT_EQ(reply(0x908), 0x000000FFu) << "the highest block, 255";
  EXPECT_EQ(reply(0x90C), 0x00FE00FFu);
}

}  // namespace
}  // namespace maple_test
