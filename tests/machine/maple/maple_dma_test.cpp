// The Maple bus answering frame lists: device information, controller
// conditions from the plug-in, the memory card's commands, the walk itself.
#include <gtest/gtest.h>

#include <string>

#include "maple_fixture.h"

namespace maple_test {
namespace {

// A device-information record as the guest reads it, written out byte by
// byte: function word, function data, area, direction, name padded with
// blanks to 30 bytes, 60 zero bytes, standby and maximum power.
std::vector<uint8_t> InfoBytes(uint32_t function, uint32_t data0, const std::string& name,
                               std::vector<uint8_t> power) {
  // The parts add up to 112 bytes: four words (16), area and direction (2), the name (30), zeros
  // up to byte 108, and four power bytes.
  std::vector<uint8_t> bytes;
  // Words go out low byte first, so 0x01000000 becomes 00 00 00 01.
  for (uint32_t word : {function, data0, 0u, 0u})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
  bytes.push_back(0xFF);
  bytes.push_back(0x00);
  std::string padded = name;
  padded.resize(30, ' ');
  bytes.insert(bytes.end(), padded.begin(), padded.end());
  bytes.resize(108, 0);
  bytes.insert(bytes.end(), power.begin(), power.end());
  return bytes;
}

const std::vector<uint8_t> kControllerInfo =
    InfoBytes(0x01000000, 0xFE060F00, "Dreamcast Controller", {0x01, 0xAE, 0x01, 0xF4});
const std::vector<uint8_t> kCardInfo =
    InfoBytes(0x02000000, 0x00110F00, "VISUAL MEMORY", {0x00, 0x7C, 0x00, 0x82});

// A reply's first word holds, from the low byte up, the reply code, the requester's address, the
// answering address and the length in words. 0x1C604005 is code 5 to 0x40 from 0x60 with 0x1C = 28
// words, the 112 bytes of the record. The controller on port 0 answers as 0x21 rather than 0x20,
// since bit 0 reports the card attached there; port 1 has no card and answers as plain 0x60.
TEST_F(MapleTest, DeviceRequestsAnswerByPortAndAddress) {
  struct Case {
    uint32_t port;
    uint8_t destination, source;
    uint32_t reply;
    const std::vector<uint8_t>* info;
  };
  const Case cases[] = {
      {0, 0x20, 0x00, 0x1C210005, &kControllerInfo},
      {0, 0x01, 0x00, 0x1C010005, &kCardInfo},
      {1, 0x60, 0x40, 0x1C604005, &kControllerInfo},
      {0, 0x60, 0x40, 0xFFFFFFFF, nullptr},  // port 1's addresses on port 0
      {1, 0x20, 0x00, 0xFFFFFFFF, nullptr},
      {1, 0x41, 0x40, 0xFFFFFFFF, nullptr},  // no card on port 1
      {0, 0x20, 0x01, 0xFFFFFFFF, nullptr},
      {2, 0xA0, 0x80, 0xFFFFFFFF, nullptr},
      {3, 0xE0, 0xC0, 0xFFFFFFFF, nullptr},
  };
  std::vector<FrameSpec> frames;
  // Replies lie 0x100 bytes apart, more than the 116 bytes of the longest one, so no answer can
  // overwrite its neighbour.
  for (size_t i = 0; i < std::size(cases); ++i)
    frames.push_back({cases[i].port, kMapleDeviceRequest, cases[i].destination, cases[i].source,
                      kReplies + 0x100 * static_cast<uint32_t>(i), {}});
  Run(frames);
  EXPECT_TRUE(TakeDoneInterrupt());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const uint32_t reply = kReplies + 0x100 * static_cast<uint32_t>(i);
    EXPECT_EQ(Word(reply), cases[i].reply);
    if (cases[i].info) EXPECT_EQ(Bytes(reply + 4, 112), *cases[i].info);
    else EXPECT_EQ(Word(reply + 4), 0u) << "a refusal is one word";
  }
}

TEST_F(MapleTest, ConditionsComeFromThePlugInPolledOncePerFrame) {
  const std::vector<FrameSpec> frames = {
      {0, kMapleGetCondition, 0x20, 0x00, kReplies, {kMapleFunctionController}},
      {1, kMapleGetCondition, 0x60, 0x40, kReplies + 0x20, {kMapleFunctionController}},
  };
  Run(frames);
  EXPECT_TRUE(TakeDoneInterrupt());
  // Two condition frames in one list share a single update, while the state is fetched once for
  // each port.
  EXPECT_EQ(plugIn_.updates, 1);
  EXPECT_EQ(plugIn_.statePorts, (std::vector<int>{0, 1}));
  for (uint32_t port = 0; port < 2; ++port) {
    SCOPED_TRACE(port);
    const uint32_t reply = kReplies + 0x20 * port;
    // Code 8 with a length of 3 words: the function word and the 8 condition bytes. With the
    // header word that makes 16 bytes.
    EXPECT_EQ(Word(reply), port == 0 ? 0x03210008u : 0x03604008u);
    EXPECT_EQ(Word(reply + 4), kMapleFunctionController);
    EXPECT_EQ(std::memcmp(Host(reply + 8), &kPortConditions[port], 8), 0);
    EXPECT_EQ(Word(reply + 16), 0u) << "the reply is 16 bytes";
  }

  // More transfers in the same frame read the conditions without a new poll.
  Run(frames);
  Run(frames);
  EXPECT_EQ(plugIn_.updates, 1);
  // Three runs with two frames each give six state reads, still on the one update.
  EXPECT_EQ(plugIn_.statePorts.size(), 6u);
  // The poll is tied to the CPU's frame count, so only a changed count lets the next transfer
  // update the plug-in again.
  cpu_->uFrameCount = 2;
  Run(frames);
  EXPECT_EQ(plugIn_.updates, 2);
}

// Two different refusals are told apart here. A controller that is present but gets a wrong length
// or function answers 0xFFFFFFFF; an address with no controller on that port answers 0xFE.
TEST_F(MapleTest, ConditionRequestsOutsideTheControllersFormAreRefused) {
  ExpectFirstWords({
      {"data length 2", {0, kMapleGetCondition, 0x20, 0x00, 0, {kMapleFunctionController, 0}}, 0xFFFFFFFF},
      {"length byte 2 over one data word",
       {0, kMapleGetCondition, 0x20, 0x00, 0, {kMapleFunctionController}, 2}, 0xFFFFFFFF},
      {"storage function", {0, kMapleGetCondition, 0x20, 0x00, 0, {kMapleFunctionStorage}}, 0xFFFFFFFF},
      {"port 1, wrong function", {1, kMapleGetCondition, 0x60, 0x40, 0, {0}}, 0xFFFFFFFF},
      {"sub-unit 0x21 on port 0", {0, kMapleGetCondition, 0x21, 0x00, 0, {kMapleFunctionController}}, 0xFE},
      {"port 0's address on port 1", {1, kMapleGetCondition, 0x20, 0x00, 0, {kMapleFunctionController}}, 0xFE},
      {"port 2", {2, kMapleGetCondition, 0xA0, 0x80, 0, {kMapleFunctionController}}, 0xFE},
  });
  // The refusals come before the plug-in's state is read, even for the frames that name a real
  // controller.
  EXPECT_TRUE(plugIn_.statePorts.empty());
}

TEST_F(MapleTest, WithoutAPlugInTheControllersAreIdle) {
  g_InputLinks = StandInInputLinks();
  Run({{1, kMapleGetCondition, 0x60, 0x40, kReplies, {kMapleFunctionController}}});
  EXPECT_EQ(Word(kReplies), 0x03604008u);
  // Idle means all button bits set, since a pressed button is a cleared bit. The last two bytes
  // are 0 here, unlike the 0x80 of the keyboard controller.
  EXPECT_EQ(Bytes(kReplies + 8, 8), (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0x80, 0x80, 0, 0}));
  EXPECT_TRUE(TakeDoneInterrupt());
}

TEST_F(MapleTest, MemoryCardWritesReadsAndRewritesItsFile) {
  std::vector<uint32_t> block(128);
  // Each word of the block differs from the others, so a swapped or shifted word shows up in the
  // comparison.
  for (uint32_t i = 0; i < 128; ++i) block[i] = 0xC0DE0000 + i * 0x01010101;
  std::vector<uint32_t> writeData = {kMapleFunctionStorage, Location(3)};
  writeData.insert(writeData.end(), block.begin(), block.end());
  const std::vector<uint8_t> lastBlock = CardBlock(255);
  // A fresh run's card: no save of an earlier test holds this one back.
  ASSERT_EQ(OpenVmuFile(), nullptr);

  // The frames are answered in list order, so the read of block 3 must already see what the write
  // before it stored.
  Run({
      {0, kMapleBlockWrite, 0x01, 0x00, kReplies, writeData},
      {0, kMapleBlockRead, 0x01, 0x00, kReplies + 0x20, {kMapleFunctionStorage, Location(3)}},
      {0, kMapleBlockRead, 0x01, 0x00, kReplies + 0x400, {kMapleFunctionStorage, Location(255) | 0x0201}},
      {0, kMapleGetLastError, 0x01, 0x00, kReplies + 0x800, {kMapleFunctionStorage}},
  });
  EXPECT_TRUE(TakeDoneInterrupt());

  EXPECT_EQ(Word(kReplies), 0x00010007u);
  EXPECT_EQ(std::memcmp(card_.get() + 3 * 512, block.data(), 512), 0) << "bytes 1,536-2,047 of the image";
  // The file follows at the frame's end.
  SaveChangedImages();
  // The save has to be finished before the file is read back, or the comparison could meet a
  // missing or partly written file.
  FinishImageSaves();
  const std::vector<unsigned char> file = ReadFileBytes(dir_.Path() / "vms.bin");
  ASSERT_EQ(file.size(), kVmuImageSize);
  EXPECT_EQ(std::memcmp(file.data(), card_.get(), kVmuImageSize), 0);

  // 0x82 is 130 words: the function, the location and the 128 words of the block.
  EXPECT_EQ(Word(kReplies + 0x20), 0x82010008u);
  EXPECT_EQ(Word(kReplies + 0x24), kMapleFunctionStorage);
  EXPECT_EQ(Word(kReplies + 0x28), Location(3));
  EXPECT_EQ(std::memcmp(Host(kReplies + 0x2C), block.data(), 512), 0);

  // The extra bits 0x0201 must not change which block is read; they only travel back in the reply.
  EXPECT_EQ(Word(kReplies + 0x408), Location(255) | 0x0201) << "the location word comes back unchanged";
  EXPECT_EQ(Bytes(kReplies + 0x40C, 512), lastBlock) << "block 255 is the image's last";
  EXPECT_EQ(Word(kReplies + 0x800), 0x00010007u);
}

TEST_F(MapleTest, BlockWriteOfPartOfABlockLandsAtItsStart) {
  const std::vector<uint8_t> before = CardBlock(7);
  // Length 4: function, location (phase 2), two words of data.
  Run({{0, kMapleBlockWrite, 0x01, 0x00, kReplies,
        {kMapleFunctionStorage, Location(7) | 2u << 8, 0x11223344, 0x55667788}}});
  // Only the first 8 bytes change, each word stored low byte first; the other 504 keep their old
  // content. The phase of 2 in the location does not move the data.
  std::vector<uint8_t> expected = before;
  const uint8_t data[8] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
  std::copy(std::begin(data), std::end(data), expected.begin());
  EXPECT_EQ(CardBlock(7), expected);
  EXPECT_EQ(Word(kReplies), 0x00010007u);
}

TEST_F(MapleTest, MediaInformationLeavesItsReservedWordAlone) {
  // Nine marked words cover the 32-byte reply and one word past it, so any byte the command leaves
  // alone still reads 0xEE.
  PutWords(kReplies, std::vector<uint32_t>(9, 0xEEEEEEEE));
  Run({{0, kMapleGetMediaInfo, 0x01, 0x00, kReplies, {kMapleFunctionStorage, 0}}});
  EXPECT_EQ(Word(kReplies), 0x07010008u);
  EXPECT_EQ(Word(kReplies + 4), kMapleFunctionStorage);
  // These are 16-bit values, low byte first. The header counts 7 words, 28 bytes, yet the last two
  // bytes keep their marker because the reserved half-word is not written.
  const std::vector<uint8_t> expected = {255, 0, 0, 0, 255, 0, 254, 0, 1, 0, 253, 0,
                                         13,  0, 0, 0, 200, 0, 31,  0, 0, 0, 0xEE, 0xEE};
  EXPECT_EQ(Bytes(kReplies + 8, 24), expected);
  EXPECT_EQ(Word(kReplies + 32), 0xEEEEEEEEu);
}

// A reset gets 0xFE even on port 3, which has no device. A command that the addressed unit does
// not take, or one with a wrong source, gets 0xFFFFFFFF.
TEST_F(MapleTest, CommandsAnswerByTheTable) {
  ExpectFirstWords({
      {"reset port 0", {0, kMapleReset, 0x20, 0x00, 0, {}}, 0xFE},
      {"reset port 3", {3, kMapleReset, 0xE0, 0xC0, 0, {}}, 0xFE},
      {"unknown code 14", {0, 14, 0x01, 0x00, 0, {}}, 0xFFFFFFFF},
      {"code 0", {0, 0, 0x20, 0x00, 0, {}}, 0xFFFFFFFF},
      {"media info to the controller", {0, kMapleGetMediaInfo, 0x20, 0x00, 0, {kMapleFunctionStorage}}, 0xFFFFFFFF},
      {"block read on port 1", {1, kMapleBlockRead, 0x01, 0x00, 0, {kMapleFunctionStorage, 0}}, 0xFFFFFFFF},
      {"block write from a wrong source", {0, kMapleBlockWrite, 0x01, 0x40, 0, {kMapleFunctionStorage, 0}}, 0xFFFFFFFF},
      {"last error on port 2", {2, kMapleGetLastError, 0x01, 0x00, 0, {}}, 0xFFFFFFFF},
  });
  EXPECT_FALSE(std::filesystem::exists(dir_.Path() / "vms.bin")) << "no block was written";
}

TEST_F(MapleTest, PatternFramesAreOneWordAndRepliesAlignTo32Bytes) {
  // A pattern-7 header, then a frame whose reply address has its low five
  // bits set.
  std::vector<uint32_t> words = {7u << 8};
  // The frame starts one word into the list. If the pattern header were taken for a full
  // three-word frame, the walk would lose its place and this request would go unanswered.
  const std::vector<uint32_t> frame = ListWords({{1, kMapleDeviceRequest, 0x60, 0x40, kReplies + 0x1F, {}}});
  words.insert(words.end(), frame.begin(), frame.end());
  PutWords(kList, words);
  StartDma(kList);
  // The reply lands at kReplies, not kReplies + 0x1F: the low five bits of the address are
  // dropped.
  EXPECT_EQ(Word(kReplies), 0x1C604005u);
  EXPECT_TRUE(TakeDoneInterrupt());
}

TEST_F(MapleTest, TheLastBitEndsTheList) {
  std::vector<FrameSpec> frames = {{0, kMapleReset, 0x20, 0x00, kReplies, {}}};
  // A reset frame without data is three words, so the next list, at kList + 12, follows this one
  // directly and a walk that ran on would find a valid frame there.
  PutWords(kList, ListWords(frames));
  // A frame after the last one is not answered.
  PutWords(kList + 12, ListWords({{0, kMapleReset, 0x20, 0x00, kReplies + 0x20, {}}}));
  StartDma(kList);
  EXPECT_EQ(Word(kReplies), 0xFEu);
  // An answer here would have been 0xFE, as for the first frame.
  EXPECT_EQ(Word(kReplies + 0x20), 0u);
}

TEST_F(MapleTest, AListOutsideRamIsNotAnswered) {
  for (uint32_t list : {0x00000000u, 0x005F6900u, 0x04000000u, 0x10000000u}) {
    SCOPED_TRACE(list);
    StartDma(list);
    EXPECT_FALSE(TakeDoneInterrupt());
  }
  // The start is turned down before the plug-in is polled, so a bad list has no effect on the
  // input state either.
  EXPECT_EQ(plugIn_.updates, 0);
}

TEST_F(MapleTest, TheBusIsReachedOnlyOnceConnected) {
  DisconnectMapleBus();
  Run({{0, kMapleReset, 0x20, 0x00, kReplies, {}}});
  EXPECT_EQ(Word(kReplies), 0u);
  EXPECT_FALSE(TakeDoneInterrupt());
  // Connected again first, so that the write below does reach the bus and the missing interrupt is
  // due to the value 0 alone.
  ConnectMapleBus();
  HWRegisters::WriteLong(kP2 | SB_MDST, 0);
  EXPECT_FALSE(TakeDoneInterrupt()) << "bit 0 clear starts nothing";
}

// The Maple bus carries 2 Mbit/s: a transfer takes the time of the frames
// sent and the replies received, 432 SH-4 cycles a byte at 100 % speed
// (1,800,000 cycles a 1/60 s frame). SB_MDST reads 1 until then, and a start
// written meanwhile begins nothing.
TEST_F(MapleTest, ATransferTakesItsTimeOnTheBus) {
  struct Case {
    const char* what;
    std::vector<FrameSpec> frames;
    uint64_t cycles;
  };
  // The expected times count both directions: 16 + 16 = 32 bytes take 13,824 cycles, and 20 + 524
  // = 544 bytes take 235,008. The 432 comes from 1,800,000 * 60 cycles a second over 250,000 bytes
  // a second.
  const Case cases[] = {
      // 16 bytes out, 16 back.
      {"get condition", {{0, kMapleGetCondition, 0x20, 0x00, kReplies, {kMapleFunctionController}}}, 32 * 432},
      // 20 bytes out, 524 back.
      {"block read", {{0, kMapleBlockRead, 0x01, 0x00, kReplies, {kMapleFunctionStorage, Location(3)}}}, 544 * 432},
      // 12 bytes out, the 4-byte refusal back, twice.
      {"two refusals",
       {{2, kMapleGetCondition, 0xA0, 0x80, kReplies, {}}, {3, kMapleGetCondition, 0xE0, 0xC0, kReplies + 0x20, {}}},
       32 * 432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutWords(kList, ListWords(c.frames));
    HWRegisters::WriteLong(kP2 | SB_MDSTAR, kList);
    HWRegisters::WriteLong(kP2 | SB_MDST, 1);
    EXPECT_EQ(HWRegisters::ReadDword(kP2 | SB_MDST), 1u);

    // Started again while it runs: not answered again.
    PutWords(kReplies, {0x12345678});
    // The marker in the reply area would be overwritten if this second start were answered.
    HWRegisters::WriteLong(kP2 | SB_MDST, 1);
    EXPECT_EQ(Word(kReplies), 0x12345678u);

    // Stopping one cycle short and then adding the last one pins the end exactly; a rounding error
    // of a single cycle fails one of the two checks.
    AdvanceBusTransfers(c.cycles - 1);
    EXPECT_EQ(HWRegisters::ReadDword(kP2 | SB_MDST), 1u);
    EXPECT_FALSE(TakeDoneInterrupt());
    AdvanceBusTransfers(1);
    EXPECT_EQ(HWRegisters::ReadDword(kP2 | SB_MDST), 0u);
    EXPECT_TRUE(TakeDoneInterrupt());
    // However far time moves on, a finished transfer must not raise its interrupt again.
    AdvanceBusTransfers(UINT64_MAX);
    EXPECT_FALSE(TakeDoneInterrupt()) << "one end only";
  }

  // A list outside RAM starts no transfer.
  HWRegisters::WriteLong(kP2 | SB_MDSTAR, 0x04000000);
  HWRegisters::WriteLong(kP2 | SB_MDST, 1);
  EXPECT_EQ(HWRegisters::ReadDword(kP2 | SB_MDST), 0u);
}

// The port goes in bits 6-7. Unit 0, the main device, is 0x20, and units 1 to 5 each add one bit
// below it: port 3, unit 2 is 0xC0 + 0x20 + 0x02 = 0xE2. A port above 3 or a unit above 5 gives
// 0xFF.
TEST(MapleAddressTest, PortAndUnitMakeTheAddress) {
  struct Case {
    uint32_t port, unit;
    uint8_t address;
  };
  const Case cases[] = {{0, 0, 0x20}, {0, 1, 0x21}, {0, 5, 0x30}, {1, 0, 0x60},
                        {3, 2, 0xE2}, {4, 0, 0xFF}, {0, 6, 0xFF}};
  for (const Case& c : cases) EXPECT_EQ(MakeMapleAddress(c.port, c.unit), c.address) << c.port << "," << c.unit;
}

}  // namespace
}  // namespace maple_test
