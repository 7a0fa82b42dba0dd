// The GD-ROM drive from the guest's side: command phases, packet replies,
// sector reads by PIO and DMA, interrupts and the drive status.
#include <gtest/gtest.h>

#include <cstring>

#include "gdrom_fixture.h"
#include "machine/disc/disc_source.h"
#include "machine/disc/iso_fixture.h"
#include "machine/sh4/sh4.h"

namespace gdrom_test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Sense(const uint8_t (&sense)[kSenseSize]) { return Bytes(sense, sense + kSenseSize); }

// REQ_STAT, GET_TOC, then CD_READ by DMA in one piece and in four: the
// sequence a boot loader runs, with the interrupts it waits for.
TEST_F(GdromTest, GuestReadsStatusTocAndSectors) {
  EXPECT_EQ(Read8(GD_SECTNUM), 0x11);  // paused, disc type 1
  EXPECT_EQ(AltStatus(), 0x50);

  Write8(GD_STATUS, 0xA0);
  EXPECT_EQ(AltStatus() & kStatusDataRequest, kStatusDataRequest);
  EXPECT_FALSE(DriveInterrupt());  // the PACKET command raises nothing
  Packet({0x10, 0, 0, 0, 20});      // REQ_STAT, alloc 20
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(AltStatus() & (kStatusBusy | kStatusDataRequest), kStatusDataRequest);
  Acknowledge();
  EXPECT_FALSE(DriveInterrupt());
  EXPECT_EQ(ReadReply(), (Bytes{0x01, 0x20, 0x01, 0x01, 0x01, 0x00, 0x00, 0x96, 0x00, 0x00}));
  EXPECT_TRUE(DriveInterrupt());  // the last word ends the command
  EXPECT_EQ(AltStatus() & (kStatusBusy | kStatusDataRequest | kStatusReady), kStatusReady);
  Acknowledge();

  Packet({0x14, 0, 0, 0x01, 0x98});  // GET_TOC, 408 bytes
  const Bytes toc = ReadReply();
  ASSERT_EQ(toc.size(), 408u);
  EXPECT_EQ(Bytes(toc.begin(), toc.begin() + 4), (Bytes{0x41, 0x00, 0x00, 0x96}));
  EXPECT_EQ(Bytes(toc.begin() + 4 * 99, toc.begin() + 4 * 100), (Bytes{0x41, 0x01, 0x00, 0x00}));
  Acknowledge();

  // One piece: the DMA is enabled and started after the packet.
  CdRead(160, 4, true);
  EXPECT_EQ(AltStatus() & kStatusBusy, kStatusBusy);
  EXPECT_FALSE(DmaDone());
  StartDma(kRamBase + 0x10000, 4 * kSectorSize);
  EXPECT_TRUE(DmaDone());
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(Read32(SB_GDST), 0u);
  EXPECT_EQ(Read32(SB_GDLEND), 4 * kSectorSize);
  EXPECT_EQ(AltStatus() & (kStatusBusy | kStatusCheck | kStatusReady), kStatusReady);
  EXPECT_TRUE(HoldsSectors(Host(0x10000), 160, 4));
  Acknowledge();

  // Four pieces to scattered addresses: only the last ends the command.
  CdRead(170, 4, true);
  const uint32_t pieces[] = {0x200000, 0x100000, 0x300000, 0x180000};
  for (int i = 0; i < 4; ++i) {
    StartDma(kRamBase + pieces[i], kSectorSize);
    EXPECT_TRUE(DmaDone()) << i;
    EXPECT_EQ(DriveInterrupt(), i == 3) << i;
    EXPECT_EQ(Read32(SB_GDST), 0u);
    EXPECT_EQ(Read32(SB_GDLEND), kSectorSize);
    EXPECT_EQ(g_Gdrom.bStagedRead, i < 3 ? 1 : 0);
    EXPECT_TRUE(HoldsSectors(Host(pieces[i]), 170 + i, 1)) << i;
    Acknowledge();
  }
  EXPECT_EQ(AltStatus() & (kStatusBusy | kStatusReady), kStatusReady);
}

// The DMA runs once it is both enabled and started, in whatever order the
// guest writes the registers around the packet.
TEST_F(GdromTest, DmaWaitsForEnableAndStart) {
  Write32(SB_GDSTAR, kRamBase + 0x4000);
  Write32(SB_GDLEN, 2 * kSectorSize);
  Write32(SB_GDEN, 0);
  Write32(SB_GDST, 1);
  CdRead(200, 2, true);
  EXPECT_FALSE(DmaDone());
  EXPECT_EQ(Read32(SB_GDST), 1u);
  Write32(SB_GDEN, 1);
  EXPECT_TRUE(DmaDone());
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_TRUE(HoldsSectors(Host(0x4000), 200, 2));
}

TEST_F(GdromTest, PiecesOfUnevenLengthsEndAtTheRequest) {
  CdRead(150, 3, true);
  // 3,000 + 3,000 bytes, then a piece that asks for more than is left.
  StartDma(kRamBase + 0x1000, 3000);
  StartDma(kRamBase + 0x1000 + 3000, 3000);
  EXPECT_FALSE(DriveInterrupt());
  std::memset(Host(0x1000 + 3 * kSectorSize), 0xEE, 0x1000);
  StartDma(kRamBase + 0x1000 + 6000, 5000);
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(Read32(SB_GDLEND), 3 * kSectorSize - 6000);
  EXPECT_EQ(g_Gdrom.bStagedRead, 0);
  EXPECT_TRUE(HoldsSectors(Host(0x1000), 150, 3));
  EXPECT_EQ(*Host(0x1000 + 3 * kSectorSize), 0xEE);  // nothing past the request
}

TEST_F(GdromTest, PioRead) {
  CdRead(155, 3, false, 4);  // Mode 2 Form 1
  EXPECT_EQ(ByteCount(), 3 * kSectorSize);
  EXPECT_TRUE(disc_->reads.back().mode2);
  const Bytes data = ReadReply();
  ASSERT_EQ(data.size(), 3 * kSectorSize);
  EXPECT_TRUE(HoldsSectors(data.data(), 155, 3));
  EXPECT_EQ(AltStatus() & (kStatusDataRequest | kStatusReady | kStatusCheck), kStatusReady);
  // Reads after the reply give 0 and change nothing.
  Acknowledge();
  EXPECT_EQ(HWRegisters::ReadWord(kP2 | GD_DATA), 0u);
  EXPECT_FALSE(DriveInterrupt());
}

// A failed read is reported, not handed over as data: CHECK with the sense
// of an unrecovered read error. For DMA the DMA ends first, then CHECK.
TEST_F(GdromTest, FailedReadsEndWithCheck) {
  disc_->failReads = true;
  const struct {
    const char* what;
    bool dma;
    uint32_t length;
  } cases[] = {{"PIO", false, 0}, {"DMA", true, 2 * kSectorSize}, {"staged DMA", true, kSectorSize}};
  for (const auto& c : cases) {
    std::memset(Host(0x8000), 0xEE, 2 * kSectorSize);
    CdRead(150, 2, c.dma);
    if (c.dma) StartDma(kRamBase + 0x8000, c.length);
    EXPECT_EQ(c.dma, DmaDone()) << c.what;
    EXPECT_TRUE(DriveInterrupt()) << c.what;
    EXPECT_EQ(AltStatus() & (kStatusBusy | kStatusDataRequest | kStatusCheck | kStatusReady),
              kStatusCheck | kStatusReady)
        << c.what;
    EXPECT_EQ(g_Gdrom.bStagedRead, 0) << c.what;
    if (c.dma) {
      EXPECT_EQ(Read32(SB_GDST), 0u) << c.what;
    }
    Acknowledge();
    Packet({0x13, 0, 0, 0, 10});  // REQ_ERROR
    EXPECT_EQ(ReadReply(), Sense(kSenseReadError)) << c.what;
    Acknowledge();
  }
}

// DMA destinations are clipped to system RAM, which ends at a guard page.
TEST_F(GdromTest, DmaStaysInsideRam) {
  const uint32_t nearEnd = kRamSize - kSectorSize;
  CdRead(150, 4, true);
  StartDma(kRamBase + nearEnd, 4 * kSectorSize);
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_TRUE(HoldsSectors(Host(nearEnd), 150, 1));
  Acknowledge();

  CdRead(150, 2, true);
  StartDma(kRamBase + nearEnd, kSectorSize / 2);
  StartDma(kRamBase + nearEnd + kSectorSize / 2, 3 * kSectorSize);  // past RAM and the request
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_TRUE(HoldsSectors(Host(nearEnd), 150, 1));
  Acknowledge();

  CdRead(150, 1, true);
  StartDma(0x00000000, kSectorSize);  // the boot ROM: nothing is written
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(AltStatus() & kStatusCheck, 0);
}

TEST_F(GdromTest, ModeTableAndSense) {
  Packet({0x11, 0, 0, 0, 32});  // REQ_MODE, the whole table
  Bytes table = {0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x19, 0x00, 0x00, 0x08};
  const char* text = "SE      Rev 6.42990316";
  table.insert(table.end(), text, text + 22);
  EXPECT_EQ(ReadReply(), table);

  Packet({0x11, 0, 18, 0, 20});  // from byte 18, past the table's end
  Bytes tail(table.begin() + 18, table.end());
  tail.resize(20, 0);
  EXPECT_EQ(ReadReply(), tail);

  // SET_MODE fills the table from its start, whatever the packet's offset.
  Packet({0x12, 0, 8, 0, 4});
  EXPECT_EQ(AltStatus() & kStatusDataRequest, kStatusDataRequest);
  EXPECT_EQ(ByteCount(), 4u);
  Acknowledge();
  HWRegisters::WriteWord(kP2 | GD_DATA, 0x2211);
  EXPECT_FALSE(DriveInterrupt());
  HWRegisters::WriteWord(kP2 | GD_DATA, 0x4433);
  EXPECT_TRUE(DriveInterrupt());
  Acknowledge();
  Packet({0x11, 0, 0, 0, 6});
  EXPECT_EQ(ReadReply(), (Bytes{0x11, 0x22, 0x33, 0x44, 0x00, 0xB4}));

  // Longer than the table: the extra words are dropped, the phase still ends.
  Packet({0x12, 0, 0, 0, 40});
  for (int i = 0; i < 20; ++i) HWRegisters::WriteWord(kP2 | GD_DATA, 0xABAB);
  EXPECT_EQ(g_Gdrom.bModeDataPhase, 0);
  EXPECT_EQ(g_Gdrom.aModeTable[31], 0xAB);
  // An odd length ends on its last word.
  Packet({0x12, 0, 0, 0, 3});
  HWRegisters::WriteWord(kP2 | GD_DATA, 1);
  HWRegisters::WriteWord(kP2 | GD_DATA, 2);
  EXPECT_EQ(g_Gdrom.bModeDataPhase, 0);

  Packet({0x13, 0, 0, 0, 0});  // REQ_ERROR sends 10 bytes whatever alloc says
  EXPECT_EQ(ReadReply().size(), 10u);
}

TEST_F(GdromTest, ReplyLengths) {
  const struct {
    Bytes packet;
    uint32_t length;
    Bytes start;
  } cases[] = {
      {{0x10, 0, 0, 0, 4}, 4, {0x01, 0x20, 0x01, 0x01}},           // REQ_STAT
      {{0x14, 0, 0, 0, 8}, 8, {0x41, 0x00, 0x00, 0x96, 0xFF}},     // GET_TOC
      {{0x40, 0, 0, 0, 100}, 100, {0x00, 0x15, 0x00, 0x64, 0x00, 0x40}},
      {{0x40, 1, 0, 0, 100}, 14, {0x00, 0x15, 0x00, 0x0E, 0x01, 0x01, 0x01}},
      {{0x40, 2, 0, 0, 100}, 24, {0x00, 0x15, 0x00, 0x18, 0x02, 0, 0, 0, 0, '0'}},
      {{0x40, 3, 0, 0, 10}, 10, {0x00, 0x15, 0x00, 0x18, 0x03}},
  };
  for (const auto& c : cases) {
    Packet({c.packet[0], c.packet[1], c.packet[2], c.packet[3], c.packet[4]});
    const Bytes reply = ReadReply();
    EXPECT_EQ(reply.size(), c.length) << int(c.packet[0]);
    EXPECT_TRUE(std::equal(c.start.begin(), c.start.end(), reply.begin())) << int(c.packet[0]);
  }
  // An empty reply ends the command at once.
  Acknowledge();
  Packet({0x10, 0, 0, 0, 0});
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(AltStatus() & (kStatusBusy | kStatusDataRequest | kStatusReady), kStatusReady);
}

TEST_F(GdromTest, SessionReplies) {
  CDrive::TInfoSession info{};
  const uint8_t leadOut[4] = {2, 0x04, 0x94, 0x76};
  const uint8_t second[4] = {3, 0x00, 0xAF, 0xC8};
  std::memcpy(&info.uLeadOut, leadOut, 4);
  std::memcpy(&info.uSession[1], second, 4);
  disc_->session = &info;
  const struct {
    uint8_t session;
    Bytes reply;
  } cases[] = {
      {0, {1, 0, 2, 0x04, 0x94, 0x76}},
      {2, {1, 0, 3, 0x00, 0xAF, 0xC8}},
      {100, {1, 0, 0, 0, 0, 0}},  // the record's last word
      {200, {1, 0, 0, 0, 0, 0}},  // past the record
  };
  for (const auto& c : cases) {
    Packet({0x15, 0, c.session, 0, 6});
    EXPECT_EQ(ReadReply(), c.reply) << int(c.session);
  }
  disc_->session = nullptr;  // a source without sessions
  Packet({0x15, 0, 0, 0, 8});
  EXPECT_EQ(ReadReply(), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(GdromTest, TestUnitBySenseOfEachState) {
  const struct {
    uint8_t state;
    bool check;
    Bytes sense;
  } cases[] = {
      {kDrivePaused, false, Sense(kSenseNone)},
      {kDriveNoDisc, true, Sense(kSenseNoDisc)},
      {kDriveBusy, true, Sense(kSenseBecomingReady)},
  };
  for (const auto& c : cases) {
    Write8(GD_STATUS, 0x00);  // clears the sense
    Acknowledge();
    Write8(GD_SECTNUM, c.state);  // the guest may write the drive status
    EXPECT_EQ(Read8(GD_SECTNUM), c.state);
    Packet({0x00});
    EXPECT_TRUE(DriveInterrupt());
    EXPECT_EQ((AltStatus() & kStatusCheck) != 0, c.check) << int(c.state);
    Acknowledge();
    Packet({0x13, 0, 0, 0, 10});
    EXPECT_EQ(ReadReply(), c.sense) << int(c.state);
  }
  // GET_SCD with no disc: CHECK and the no-disc sense.
  Write8(GD_SECTNUM, kDriveNoDisc);
  Packet({0x40, 0, 0, 0, 100});
  EXPECT_EQ(AltStatus() & (kStatusCheck | kStatusDataRequest), kStatusCheck);
}

TEST_F(GdromTest, MissingTableOfContents) {
  disc_->failToc = true;
  std::memset(g_Gdrom.pPacketBuffer, 0x5A, 16);
  Packet({0x14, 0, 0, 0x01, 0x98});
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(AltStatus() & (kStatusCheck | kStatusDataRequest), kStatusCheck);
  Acknowledge();
  Packet({0x13, 0, 0, 0, 10});
  EXPECT_EQ(ReadReply(), Sense(kSenseNoDisc));
}

TEST_F(GdromTest, SeekPlayAndUnknownCommands) {
  Packet({0x21, 4});  // CD_SEEK, pause
  Packet({0x21, 1});
  Packet({0x20});     // CD_PLAY
  EXPECT_EQ(disc_->pauses, 1);
  EXPECT_TRUE(DriveInterrupt());
  Acknowledge();

  Packet({0x99});
  ASSERT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(messages_.texts[0], "gd-rom command 99 not supported");
  EXPECT_EQ(messages_.captions[0], "ERROR");
  EXPECT_EQ(AltStatus() & kStatusBusy, kStatusBusy);  // never completed
  EXPECT_FALSE(DriveInterrupt());

  // Another unsupported command is counted, not shown: a guest could send
  // them for ever.
  Packet({0x98});
  EXPECT_EQ(messages_.texts.size(), 1u);
  EXPECT_EQ(host::RepeatedMessageCounts(), "unsupported gd-rom command: 1 more time\n");
}

// ATA command 0x00 ends at once with CHECK and again 21 event ticks later.
TEST_F(GdromTest, AbortCompletesTwice) {
  Write8(GD_STATUS, 0x00);
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(AltStatus() & kStatusCheck, kStatusCheck);
  EXPECT_EQ(disc_->aborts, 1);
  Acknowledge();
  for (int tick = 1; tick <= 20; ++tick) HWRegisters::Tick();
  EXPECT_FALSE(DriveInterrupt());
  HWRegisters::Tick();
  EXPECT_TRUE(DriveInterrupt());
  EXPECT_EQ(AltStatus() & kStatusCheck, 0);
  Acknowledge();
  HWRegisters::Tick();
  EXPECT_FALSE(DriveInterrupt());
}

// A staged read abandoned by clearing SB_GDEN, more than 100 times.
TEST_F(GdromTest, StagedReadAbandoned) {
  CdRead(150, 2, true);
  StartDma(kRamBase, kSectorSize);
  ASSERT_EQ(g_Gdrom.bStagedRead, 1);
  for (int i = 0; i < 100; ++i) Write32(SB_GDEN, 0);
  EXPECT_EQ(g_Gdrom.bStagedRead, 1);
  Write32(SB_GDEN, 0);
  EXPECT_EQ(g_Gdrom.bStagedRead, 0);
  EXPECT_EQ(disc_->aborts, 1);
  EXPECT_EQ(HWRegisters::GetByte(GD_STATUS), 0x50);
}

TEST_F(GdromTest, SoftResetAndStalePacketIndex) {
  // Half a reply read, then a new packet without the PACKET command: the
  // word index is past the packet's six words and starts again.
  Packet({0x11, 0, 0, 0, 32});
  for (int i = 0; i < 8; ++i) HWRegisters::ReadWord(kP2 | GD_DATA);
  for (uint16_t word : {0x0010, 0x0000, 0x000A, 0, 0, 0}) HWRegisters::WriteWord(kP2 | GD_DATA, word);
  EXPECT_EQ(ByteCount(), 10u);
  EXPECT_EQ(ReadReply().size(), 10u);

  Write8(GD_STATUS, 0x08);
  EXPECT_EQ(AltStatus(), 0x50);
  EXPECT_EQ(disc_->refreshes, 2);  // at start and at the reset
}

TEST_F(GdromTest, DriveStatusFollowsTheDisc) {
  EXPECT_EQ(g_Sh4Links.RefreshDriveStatus, &GDROM::RefreshDriveStatus);
  disc_->failToc = true;
  GDROM::RefreshDriveStatus();
  EXPECT_EQ(Read8(GD_SECTNUM), kDriveNoDisc);
  // A disc that appears later reads busy for 60 refreshes, then ready.
  disc_->failToc = false;
  for (int i = 0; i < 60; ++i) {
    g_Sh4Links.RefreshDriveStatus();
    EXPECT_EQ(Read8(GD_SECTNUM), kDriveBusy) << i;
  }
  g_Sh4Links.RefreshDriveStatus();
  EXPECT_EQ(Read8(GD_SECTNUM), 0x11);
  g_pDiscSource = nullptr;
  GDROM::RefreshDriveStatus();
  EXPECT_EQ(Read8(GD_SECTNUM), kDriveNoDisc);
}

TEST(Gdrom, DiscType) {
  const auto toc = [](std::vector<uint8_t> controls, uint8_t first, uint8_t last) {
    CDrive::TDriveTOC record;
    std::memset(&record, 0xFF, sizeof record);
    for (size_t i = 0; i < controls.size(); ++i) {
      const uint8_t word[4] = {controls[i], 0, 0, 0x96};
      std::memcpy(&record.uEntry[i], word, 4);
    }
    const uint8_t firstWord[4] = {0x41, first, 0, 0}, lastWord[4] = {0x41, last, 0, 0};
    std::memcpy(&record.uFirst, firstWord, 4);
    std::memcpy(&record.uLast, lastWord, 4);
    return record;
  };
  EXPECT_EQ(GDROM::GetDiscType(toc({0x41}, 1, 1)), 1);
  EXPECT_EQ(GDROM::GetDiscType(toc({0x41, 0x01}, 1, 2)), 1);
  EXPECT_EQ(GDROM::GetDiscType(toc({0x01, 0x41}, 1, 2)), 2);
  EXPECT_EQ(GDROM::GetDiscType(toc({0x01, 0x01}, 1, 2)), 2);
  EXPECT_EQ(GDROM::GetDiscType(toc({0x41, 0x41}, 2, 1)), 2);
  EXPECT_EQ(GDROM::GetDiscType(toc({0x41}, 0, 1)), 2);
  EXPECT_EQ(GDROM::GetDiscType(toc({0x01}, 1, 250)), 2);  // no data track in 99
}

// An image disc: GET_TOC hands the guest the image's drive-order record.
TEST_F(GdromTest, ImageDisc) {
  disc_test::TempDir dir;
  disc_test::WriteFile(dir.path / "tree" / "1ST_READ.BIN", disc_test::Pattern(5000, 4));
  const auto path = disc_test::MakeIso(dir.path / "tree", dir.path / "disc.iso", "");
  ImageDiscSource image;
  ASSERT_EQ(image.Open(path.c_str()), 0);
  g_pDiscSource = &image;
  Write8(GD_STATUS, 0x08);  // soft reset: refreshes the drive status
  EXPECT_EQ(Read8(GD_SECTNUM), 0x11);
  Packet({0x14, 0, 0, 0x01, 0x98});
  const Bytes toc = ReadReply();
  CDrive::TDriveTOC expected;
  ASSERT_EQ(image.ReadTOCHW(&expected), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&expected);
  EXPECT_EQ(toc, Bytes(bytes, bytes + sizeof expected));
  // The volume descriptor by DMA, where the image keeps it.
  CdRead(166, 1, true);
  StartDma(kRamBase, kSectorSize);
  EXPECT_EQ(std::memcmp(Host(0), "\x01" "CD001", 6), 0);
  g_pDiscSource = nullptr;
}

}  // namespace
}  // namespace gdrom_test
