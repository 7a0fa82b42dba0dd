// Frame lists a guest can get wrong or build to attack the host: nothing is
// read or written outside system RAM (which ends at a guard page here) or
// the 128 KB card image (exactly that size on the heap).
#include <gtest/gtest.h>

#include "maple_fixture.h"

namespace maple_test {
namespace {

class MapleHostileTest : public MapleTest {
 protected:
  // A word that no reply writes: what is still there was not touched.
  static constexpr uint32_t kUntouched = 0x5A5A5A5A;

  void Fill(uint32_t address, uint32_t words) {
    PutWords(address, std::vector<uint32_t>(words, kUntouched));
  }
};

TEST_F(MapleHostileTest, AListWithoutALastFrameEndsAtTheEndOfRam) {
  // Zeroed RAM reads as frames without a last bit (code 0, reply address 0,
  // which is not RAM) all the way to the end.
  StartDma(kRam);
  EXPECT_TRUE(TakeDoneInterrupt()) << "the transfer ended";
  EXPECT_EQ(Word(kRam), 0u);

  // Frames packed against the end: the last header has no room for its
  // reply address and command word.
  const std::vector<uint32_t> frame = ListWords({{0, kMapleReset, 0x20, 0x00, kReplies, {}}});
  std::vector<uint32_t> tail = {frame[0] & ~kMapleLastFrame, frame[1], frame[2], 0x00000000};
  PutWords(kRamEnd - 16, tail);
  StartDma(kRamEnd - 16);
  EXPECT_TRUE(TakeDoneInterrupt());
  EXPECT_EQ(Word(kReplies), 0xFEu);

  // A pattern header in the very last word.
  PutWords(kRamEnd - 4, {7u << 8});
  StartDma(kRamEnd - 4);
  EXPECT_TRUE(TakeDoneInterrupt());
}

TEST_F(MapleHostileTest, AHugeDataCountStepsOffRamAndEndsTheList) {
  // 255 data words counted by a frame in the last kilobyte: the next header
  // would lie past the end of RAM.
  const uint32_t list = kRamEnd - 0x400;
  PutWords(list, {0x000000FF, kReplies, 0x00002003});
  StartDma(list);
  EXPECT_EQ(Word(kReplies), 0xFEu);
  EXPECT_TRUE(TakeDoneInterrupt());
}

TEST_F(MapleHostileTest, RepliesThatDoNotFitInRamAreNotWritten) {
  struct Case {
    const char* what;
    FrameSpec frame;
  };
  // Each reply would cross the end of RAM by a few bytes, or names no RAM.
  const Case cases[] = {
      {"block read in the last 512 bytes", {0, kMapleBlockRead, 0x01, 0x00, kRamEnd - 0x200, {kMapleFunctionStorage, Location(1)}}},
      {"device info in the last 96 bytes", {0, kMapleDeviceRequest, 0x20, 0x00, kRamEnd - 0x60, {}}},
      {"reply into the ASIC", {0, kMapleReset, 0x20, 0x00, 0xA05F6900, {}}},
      {"reply into the boot ROM", {0, kMapleDeviceRequest, 0x20, 0x00, 0x00000000, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(kRamEnd - 0x200, 0x80);
    Run({c.frame});
    EXPECT_TRUE(TakeDoneInterrupt());
    for (uint32_t at = kRamEnd - 0x200; at < kRamEnd; at += 4) ASSERT_EQ(Word(at), kUntouched) << std::hex << at;
  }
}

TEST_F(MapleHostileTest, BlockNumbersPastTheCardAreRefused) {
  const std::vector<uint8_t> image(card_.get(), card_.get() + kVmuImageSize);
  std::vector<uint32_t> writeData = {kMapleFunctionStorage, 0};
  writeData.resize(130, 0xBADBADBA);
  for (uint32_t block : {256u, 0x1000u, 0xFFFFu}) {
    SCOPED_TRACE(block);
    writeData[1] = Location(block);
    Fill(kReplies, 0x100);
    Run({
        {0, kMapleBlockRead, 0x01, 0x00, kReplies, {kMapleFunctionStorage, Location(block)}},
        {0, kMapleBlockWrite, 0x01, 0x00, kReplies + 0x300, writeData},
    });
    EXPECT_EQ(Word(kReplies), 0xFEu);
    EXPECT_EQ(Word(kReplies + 4), kUntouched) << "no data follows";
    EXPECT_EQ(Word(kReplies + 0x300), 0xFEu);
  }
  EXPECT_EQ(std::memcmp(card_.get(), image.data(), kVmuImageSize), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "vms.bin"));
}

TEST_F(MapleHostileTest, BlockWriteLengthsOutsideOneBlockAreRefused) {
  const std::vector<uint8_t> image(card_.get(), card_.get() + kVmuImageSize);
  // The command word's length byte against the data the frame holds.
  for (int length : {0, 1, 131, 255}) {
    SCOPED_TRACE(length);
    std::vector<uint32_t> data = {kMapleFunctionStorage, Location(255)};
    data.resize(130, 0xBADBADBA);
    Run({{0, kMapleBlockWrite, 0x01, 0x00, kReplies, data, length}});
    EXPECT_EQ(Word(kReplies), 0xFEu);
  }
  EXPECT_EQ(std::memcmp(card_.get(), image.data(), kVmuImageSize), 0);

  // The largest write fills exactly the last block.
  std::vector<uint32_t> data = {kMapleFunctionStorage, Location(255)};
  data.resize(130, 0x0BADF00D);
  Run({{0, kMapleBlockWrite, 0x01, 0x00, kReplies, data}});
  EXPECT_EQ(Word(kReplies), 0x00010007u);
  EXPECT_EQ(std::memcmp(card_.get() + 255 * 512, data.data() + 2, 512), 0);
  EXPECT_EQ(std::memcmp(card_.get(), image.data(), 255 * 512), 0);
}

TEST_F(MapleHostileTest, CommandDataPastTheEndOfRamIsNotRead) {
  // Frames in the last words of RAM whose command words promise data that
  // would lie past its end.
  struct Case {
    const char* what;
    uint32_t list;
    std::vector<uint32_t> words;
    uint32_t reply;
  };
  const std::vector<Case> cases = {
      {"block write of 130 words from the last 40 bytes", kRamEnd - 40,
       {kMapleLastFrame | 7, kReplies, 0x82000100u | kMapleBlockWrite, kMapleFunctionStorage, Location(9),
        1, 2, 3, 4, 5}, 0xFE},
      {"block read without its location word", kRamEnd - 16,
       {kMapleLastFrame, kReplies, 0x02000100u | kMapleBlockRead, kMapleFunctionStorage}, 0xFE},
      {"condition without its function word", kRamEnd - 12,
       {kMapleLastFrame, kReplies, 0x01000020u | kMapleGetCondition}, 0xFFFFFFFF},
  };
  const std::vector<uint8_t> block9 = CardBlock(9);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutWords(c.list, c.words);
    StartDma(c.list);
    EXPECT_EQ(Word(kReplies), c.reply);
    EXPECT_TRUE(TakeDoneInterrupt());
  }
  EXPECT_EQ(CardBlock(9), block9);
}

}  // namespace
}  // namespace maple_test
