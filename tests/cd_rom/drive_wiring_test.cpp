// The drive disc source over the CD-ROM library and the fake drive, seen as
// the guest sees it through the GD-ROM registers, and by the ISO reader.
#include <cstring>
#include <memory>

#include "cd_rom/cd_fixture.h"
#include "machine/disc/iso_fixture.h"
#include "machine/gdrom/gdrom_fixture.h"

namespace cd_test {
namespace {

using gdrom_test::kRamBase;

// Puts a freshly built ISO image into the fake drive and routes the CD messages into messages_.
// drive_ is a member, so its constructor has installed the fake device calls before SetUp runs,
// and they stay installed until TearDown has finished.
class DriveWiringTest : public gdrom_test::GdromTest {
 protected:
  void SetUp() override {
    GdromTest::SetUp();
    g_pMessages = &messages_;
    previousCdSink_ = SetCdMessageSink(RecordMessage);
    // A failed read shows its box once per run and is only counted after that. Forgetting the
    // kinds lets each test see its own first message, whatever ran before it.
    host::ForgetMessageKinds();
    disc_test::WriteFile(dir_.path / "tree" / "1ST_READ.BIN", disc_test::Pattern(30000, 5));
    disc_test::WriteFile(dir_.path / "tree" / "DATA" / "NOTES.TXT", disc_test::Text("on the disc"));
    image_ = disc_test::ReadFile(disc_test::MakeIso(dir_.path / "tree", dir_.path / "disc.iso", "-l"));
    drive_.disc = DataDisc(image_);  // the lead-out at the image's end
  }
  void TearDown() override {
    // The source is a global that outlives the fixture, while its descriptor belongs to drive_, so
    // it has to be closed while the fake is still installed.
    g_DriveDiscSource.Close();
    SetCdMessageSink(previousCdSink_);
    g_pMessages = nullptr;
    GdromTest::TearDown();
  }
  void UseDrive() {
    ASSERT_EQ(g_DriveDiscSource.Open("d:"), 0);
    g_pDiscSource = &g_DriveDiscSource;
    Write8(GD_STATUS, 0x08);  // soft reset: the drive status follows the source
  }
  bool HoldsImage(const uint8_t* bytes, uint32_t fad, uint32_t count) const {
    // FAD 150 is LBA 0, so FAD 166 compares from byte 16 * 2048 = 32768 of the image. A fad below
    // 150 would wrap around.
    return std::memcmp(bytes, image_.data() + (fad - 150) * 2048, count * 2048) == 0;
  }

  FakeCdDrive drive_;
  disc_test::TempDir dir_;
  Bytes image_;
  std::vector<Message> messages_;
  CdMessageSink previousCdSink_ = nullptr;
};

TEST_F(DriveWiringTest, GuestReadsTheDrivesTocSessionsAndSectors) {
  UseDrive();
  EXPECT_EQ(Read8(GD_SECTNUM) & 0x0F, 0x01);  // paused: a disc is there

  // The length bytes 0x01 0x98 ask for 408 bytes: 102 words of four, for 99 tracks, the first
  // track, the last track and the lead-out.
  Packet({0x14, 0, 0, 0x01, 0x98});  // GET_TOC
  const Bytes toc = ReadReply();
  ASSERT_EQ(toc.size(), 408u);
  CDrive::TDriveTOC expected;
  ASSERT_EQ(g_DriveDiscSource.ReadTOCHW(&expected), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&expected);
  EXPECT_EQ(toc, Bytes(bytes, bytes + 408));
  const uint32_t leadOut = static_cast<uint32_t>(150 + image_.size() / 2048);
  const uint8_t fadBytes[3] = {static_cast<uint8_t>(leadOut >> 16), static_cast<uint8_t>(leadOut >> 8),
                               static_cast<uint8_t>(leadOut)};
  // Track 1 has control 4 and ADR 1 in its first byte, then FAD 0x000096 = 150. Track 2 does not
  // exist, so its word is all ones.
  EXPECT_EQ(Bytes(toc.begin(), toc.begin() + 8), (Bytes{0x41, 0x00, 0x00, 0x96, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The three closing words start after the 99 track words, at 99 * 4 = 396.
  EXPECT_EQ(Bytes(toc.begin() + 396, toc.begin() + 408),
            (Bytes{0x41, 0x01, 0x00, 0x00, 0x41, 0x01, 0x00, 0x00, 0x41, fadBytes[0], fadBytes[1], fadBytes[2]}));
  Acknowledge();

  const struct {
    uint8_t session;
    Bytes reply;
  } sessions[] = {
      {0, {1, 0, 1, fadBytes[0], fadBytes[1], fadBytes[2]}},  // count and lead-out
      {1, {1, 0, 1, 0x00, 0x00, 0x96}},
      {2, {1, 0, 0, 0x00, 0x00, 0x00}},  // no such session
  };
  for (const auto& s : sessions) {
    Packet({0x15, 0, s.session, 0, 6});  // REQ_SES
    EXPECT_EQ(ReadReply(), s.reply) << int(s.session);
    Acknowledge();
  }

  // CD_READ by DMA, Mode 1 then Mode 2 Form 1 from the same disc.
  for (bool mode2 : {false, true}) {
    // The layout changes under the open source with no refresh. The table of contents does not
    // depend on mode2, so only the raw sectors differ and the user data must come out the same.
    drive_.disc->mode2 = mode2;
    CdRead(166, 4, true, mode2 ? 4 : 2);
    StartDma(kRamBase + 0x20000, 4 * 2048);
    EXPECT_EQ(AltStatus() & (kStatusCheck | kStatusReady), kStatusReady);
    EXPECT_TRUE(HoldsImage(Host(0x20000), 166, 4)) << mode2;
    Acknowledge();
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(DriveWiringTest, AFailingSectorEndsWithCheck) {
  UseDrive();
  // LBA 17 is FAD 167, the middle one of the three sectors read, so the failure comes after a good
  // sector.
  drive_.failingLbas = {17};
  std::memset(Host(0x8000), 0xEE, 3 * 2048);
  CdRead(166, 3, true);
  StartDma(kRamBase + 0x8000, 3 * 2048);
  EXPECT_EQ(AltStatus() & (kStatusCheck | kStatusReady),
            kStatusCheck | kStatusReady);
  EXPECT_EQ(messages_, (std::vector<Message>{{"error", "ioControl"}}));
  Acknowledge();
  Packet({0x13, 0, 0, 0, 10});  // REQ_ERROR: an unrecovered read error
  EXPECT_EQ(ReadReply(), Bytes(kSenseReadError, kSenseReadError + kSenseSize));
}

TEST_F(DriveWiringTest, TheIsoReaderLoadsAFileFromTheDrive) {
  UseDrive();
  ASSERT_EQ(g_DriveDiscSource.IsoMount(), 0);
  EXPECT_EQ(g_DriveDiscSource.uDataTrackFad, 150u);
  const Bytes expected = disc_test::Pattern(30000, 5);
  auto dest = std::make_unique<uint8_t[]>(expected.size());
  EXPECT_EQ(g_DriveDiscSource.IsoLoadFile("1ST_READ.BIN", dest.get(), expected.size()), 30000);
  EXPECT_EQ(std::memcmp(dest.get(), expected.data(), expected.size()), 0);
  char notes[11];
  // The lower-case path must find DATA/NOTES.TXT. The buffer holds exactly the 11 bytes of text,
  // with no room for a terminator.
  EXPECT_EQ(g_DriveDiscSource.IsoLoadFile("data/notes.txt", notes, sizeof notes), 11);
  EXPECT_EQ(std::memcmp(notes, "on the disc", 11), 0);

  // Without the disc the drive source reports no table of contents.
  drive_.disc.reset();
  // Taking the disc out of the fake tells the source nothing; the refresh makes it look at the
  // drive and drop its table.
  g_DriveDiscSource.Refresh();
  CDrive::TDriveTOC toc;
  EXPECT_EQ(g_DriveDiscSource.ReadTOC(&toc), -1);
  EXPECT_EQ(g_DriveDiscSource.IsoMount(), 1);
}

}  // namespace
}  // namespace cd_test
