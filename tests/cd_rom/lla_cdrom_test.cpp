// Clla_cdrom over the fake drive: the records it builds, sector reads from a
// genisoimage image in both raw layouts, disc changes and the lifecycle.
#include "cd_rom/lla_cdrom.h"

#include <cstring>
#include <memory>

#include "cd_rom/cd_fixture.h"
#include "cd_rom/cdev_cdrom.h"
#include "machine/disc/iso_fixture.h"

namespace cd_test {
namespace {

struct LlaDeleter {
  void operator()(Clla_cdrom* cdrom) const { Destroy_lla_cdrom(cdrom); }
};
using LlaPtr = std::unique_ptr<Clla_cdrom, LlaDeleter>;

Bytes WordBytes(const uint32_t& word) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
  return Bytes(bytes, bytes + 4);
}

class LlaTest : public CdTest {
 protected:
  LlaPtr Open(const char* drive = "d:") {
    LlaPtr cdrom(Create_lla_cdrom());
    EXPECT_EQ(cdrom->Init(drive), E_OK);
    return cdrom;
  }
  // The drive-order record, on the heap at exactly its size.
  std::unique_ptr<CDrive::TDriveTOC> Toc(Clla_cdrom& cdrom) {
    auto toc = std::make_unique<CDrive::TDriveTOC>();
    EXPECT_EQ(cdrom.ReadTOCHW(toc.get()), 0u);
    return toc;
  }
  static void ExpectNoTrackExcept(const CDrive::TDriveTOC& toc, size_t from, size_t to) {
    for (size_t i = 0; i < 99; ++i) {
      if (i < from || i > to) {
        EXPECT_EQ(toc.uEntry[i], 0xFFFFFFFFu) << "track " << i + 1;
      }
    }
  }
};

// One Mode 1 track from FAD 150 with the lead-out at LBA 300,000.
TEST_F(LlaTest, OneTrackRecord) {
  drive_.disc = FakeDisc{{{1, 4, 150}}, 300150, PatternSectors(1, 0)};
  LlaPtr cdrom = Open();
  const auto toc = Toc(*cdrom);
  EXPECT_EQ(WordBytes(toc->uEntry[0]), (Bytes{0x41, 0x00, 0x00, 0x96}));
  EXPECT_EQ(WordBytes(toc->uFirst), (Bytes{0x41, 0x01, 0x00, 0x00}));
  EXPECT_EQ(WordBytes(toc->uLast), (Bytes{0x41, 0x01, 0x00, 0x00}));
  EXPECT_EQ(WordBytes(toc->uLeadOut), (Bytes{0x41, 0x04, 0x94, 0x76}));
  ExpectNoTrackExcept(*toc, 0, 0);
  CDrive::TInfoSession info;
  EXPECT_EQ(cdrom->ReadInfoSession(&info), 0u);
  EXPECT_EQ(info.uSessionCount, 1u);
  EXPECT_EQ(WordBytes(info.uSession[0]), (Bytes{0x01, 0x00, 0x00, 0x96}));
}

// Track n lands in word n - 1; the last-track and lead-out words take the
// lead-out's control, the first-track word the first track's.
TEST_F(LlaTest, ThreeTracksFromTrack2) {
  drive_.disc = FakeDisc{{{2, 4, 150}, {3, 0, 20000}, {4, 0, 30000}}, 40000, PatternSectors(1, 0)};
  drive_.disc->leadOutControl = 0;
  drive_.disc->adr = 2;
  LlaPtr cdrom = Open();
  const auto toc = Toc(*cdrom);
  EXPECT_EQ(WordBytes(toc->uEntry[1]), (Bytes{0x42, 0x00, 0x00, 0x96}));
  EXPECT_EQ(WordBytes(toc->uEntry[2]), (Bytes{0x02, 0x00, 0x4E, 0x20}));
  EXPECT_EQ(WordBytes(toc->uEntry[3]), (Bytes{0x02, 0x00, 0x75, 0x30}));
  EXPECT_EQ(WordBytes(toc->uFirst), (Bytes{0x42, 0x02, 0x00, 0x00}));
  EXPECT_EQ(WordBytes(toc->uLast), (Bytes{0x02, 0x04, 0x00, 0x00}));
  EXPECT_EQ(WordBytes(toc->uLeadOut), (Bytes{0x02, 0x00, 0x9C, 0x40}));
  ExpectNoTrackExcept(*toc, 1, 3);
}

TEST_F(LlaTest, NoDiscNoTableOfContents) {
  LlaPtr cdrom = Open();
  EXPECT_EQ(cdrom->bTocValid, 0);
  auto toc = std::make_unique<CDrive::TDriveTOC>();
  std::memset(toc.get(), 0x5A, sizeof *toc);
  EXPECT_EQ(cdrom->ReadTOCHW(toc.get()), kNoTableOfContents);
  for (const uint32_t& word : toc->uEntry) EXPECT_EQ(word, 0x5A5A5A5Au);
  EXPECT_EQ(toc->uLeadOut, 0x5A5A5A5Au);
  // The session record starts zeroed.
  CDrive::TInfoSession info;
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(cdrom->ReadInfoSession(&info), 0u);
  EXPECT_EQ(info.uSessionCount, 0u);
  EXPECT_EQ(info.uSession[99], 0u);
}

class SectorTest : public LlaTest {
 protected:
  static void SetUpTestSuite() {
    dir_ = new disc_test::TempDir;
    disc_test::WriteFile(dir_->path / "tree" / "1ST_READ.BIN", disc_test::Pattern(40000, 3));
    disc_test::WriteFile(dir_->path / "tree" / "DATA" / "README.TXT", disc_test::Text("hello"));
    image_ = new Bytes(disc_test::ReadFile(disc_test::MakeIso(dir_->path / "tree", dir_->path / "disc.iso", "-l")));
  }
  static void TearDownTestSuite() {
    delete image_;
    delete dir_;
  }
  void Insert(bool mode2) {
    FakeDisc disc = DataDisc(*image_);
    disc.mode2 = mode2;
    drive_.disc = disc;
  }
  static inline disc_test::TempDir* dir_ = nullptr;
  static inline Bytes* image_ = nullptr;
};

TEST_F(SectorTest, UserDataOfBothLayouts) {
  ASSERT_GT(image_->size(), 30u * 2048);
  for (bool mode2 : {false, true}) {
    SCOPED_TRACE(mode2 ? "Mode 2 Form 1" : "Mode 1");
    Insert(mode2);
    LlaPtr cdrom = Open();
    drive_.readLbas.clear();
    auto dest = std::make_unique<uint8_t[]>(3 * 2048);
    EXPECT_EQ(cdrom->ReadSectors(dest.get(), 166, 3, mode2, true), 3 * 2048);
    EXPECT_EQ(std::memcmp(dest.get(), image_->data() + 16 * 2048, 3 * 2048), 0);
    EXPECT_EQ(std::memcmp(dest.get(), "\x01" "CD001", 6), 0);
    EXPECT_EQ(drive_.readLbas, (std::vector<uint32_t>{16, 17, 18}));
    EXPECT_EQ(cdrom->nLastLba, 16);
    EXPECT_EQ(cdrom->nLastCount, 3);
    EXPECT_EQ(cdrom->pLastDest, dest.get());
    EXPECT_EQ(cdrom->bLastMode2, mode2 ? 1 : 0);
    EXPECT_FALSE(cdrom->IsLastLoadCompleted());
    EXPECT_EQ(TakeErrorBoxes(), 0u);
  }
}

// A sector that fails leaves its part of dest alone, shows one box, and
// makes the whole read fail; the others are still copied.
TEST_F(SectorTest, FailedSectorsFailTheRead) {
  Insert(false);
  drive_.failingLbas = {17};
  LlaPtr cdrom = Open();
  auto dest = std::make_unique<uint8_t[]>(3 * 2048);
  std::memset(dest.get(), 0xEE, 3 * 2048);
  EXPECT_EQ(cdrom->ReadSectors(dest.get(), 166, 3, false, true), -1);
  EXPECT_EQ(TakeErrorBoxes(), 1u);
  EXPECT_EQ(std::memcmp(dest.get(), image_->data() + 16 * 2048, 2048), 0);
  for (size_t i = 2048; i < 4096; ++i) ASSERT_EQ(dest[i], 0xEE) << i;
  EXPECT_EQ(std::memcmp(dest.get() + 4096, image_->data() + 18 * 2048, 2048), 0);

  // An empty drive: two more failed sectors, dest unchanged; the box was
  // shown once this run, so these are only counted, for the line at exit.
  drive_.disc.reset();
  auto empty = std::make_unique<uint8_t[]>(2 * 2048);
  std::memset(empty.get(), 0xEE, 2 * 2048);
  EXPECT_EQ(cdrom->ReadSectors(empty.get(), 150, 2, false, true), -1);
  EXPECT_EQ(TakeErrorBoxes(), 0u);
  EXPECT_EQ(host::RepeatedMessageCounts(), "failed sector read: 2 more times\n");
  for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(empty[i], 0xEE) << i;

  // No sectors asked for: nothing read, 0.
  const size_t commands = drive_.commands.size();
  EXPECT_EQ(cdrom->ReadSectors(nullptr, 150, 0, false, true), 0);
  EXPECT_EQ(cdrom->ReadSectors(nullptr, 150, -4, false, true), 0);
  EXPECT_EQ(drive_.commands.size(), commands);
}

TEST_F(LlaTest, RefreshFollowsTheDisc) {
  const FakeDisc first = DataDisc(PatternSectors(10, 0));
  FakeDisc second = FakeDisc{{{1, 0, 150}, {2, 4, 12000}}, 20000, PatternSectors(1, 0)};
  drive_.disc = first;
  LlaPtr cdrom = Open();
  ASSERT_EQ(cdrom->bTocValid, 1);
  const size_t commands = drive_.commands.size();

  // Valid and still there: nothing reread.
  cdrom->Refresh();
  EXPECT_EQ(cdrom->bTocValid, 1);
  EXPECT_EQ(drive_.commands.size(), commands);

  // Removed: the table goes.
  drive_.disc.reset();
  cdrom->Refresh();
  EXPECT_EQ(cdrom->bTocValid, 0);
  CDrive::TDriveTOC toc;
  EXPECT_EQ(cdrom->ReadTOCHW(&toc), kNoTableOfContents);
  // Still empty: nothing happens.
  cdrom->Refresh();
  EXPECT_EQ(cdrom->bTocValid, 0);
  EXPECT_EQ(drive_.commands.size(), commands);
  EXPECT_EQ(drive_.closes, 0);

  // Inserted: the device is closed, opened again and the table reread.
  drive_.disc = second;
  cdrom->Refresh();
  EXPECT_EQ(cdrom->bTocValid, 1);
  EXPECT_EQ(drive_.closes, 1);
  EXPECT_EQ(drive_.opens.size(), 2u);
  EXPECT_EQ(drive_.openDescriptors.size(), 1u);
  EXPECT_EQ(WordBytes(Toc(*cdrom)->uEntry[1]), (Bytes{0x41, 0x00, 0x2E, 0xE0}));
  CDrive::TInfoSession info;
  cdrom->ReadInfoSession(&info);
  EXPECT_EQ(WordBytes(info.uLeadOut), (Bytes{1, 0x00, 0x4E, 0x20}));

  // Swapped between two refreshes: the drive reports the change once.
  drive_.disc = first;
  drive_.mediaChanged = true;
  cdrom->Refresh();
  EXPECT_EQ(cdrom->bTocValid, 0);
  cdrom->Refresh();
  EXPECT_EQ(cdrom->bTocValid, 1);
  EXPECT_EQ(WordBytes(Toc(*cdrom)->uEntry[1]), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(LlaTest, PauseAndSeekReportNothing) {
  drive_.disc = DataDisc(PatternSectors(4, 0));
  LlaPtr cdrom = Open();
  EXPECT_EQ(cdrom->PauseAudio(), 0u);
  EXPECT_EQ(drive_.pauses, 1);
  EXPECT_EQ(cdrom->seek_audio_msf(0, 2, 0), 0u);
  EXPECT_EQ(cdrom->seek_audio_msf(1, 2, 3), 0u);
  EXPECT_EQ(drive_.seekLbas, (std::vector<uint32_t>{0, (62 * 75 + 3) - 150}));
  EXPECT_EQ(drive_.commands.back(), (Bytes{0x2B, 0, 0x00, 0x00, 0x11, 0x97, 0, 0, 0, 0}));
  cdrom->AbortCommand();
  drive_.disc.reset();  // the drive refuses both
  EXPECT_EQ(cdrom->PauseAudio(), 0u);
  EXPECT_EQ(cdrom->seek_audio_msf(0, 2, 16), 0u);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(LlaTest, Lifecycle) {
  drive_.disc = DataDisc(PatternSectors(4, 0));
  Destroy_lla_cdrom(nullptr);

  // Made zeroed; Init and End.
  Clla_cdrom* cdrom = Create_lla_cdrom();
  ASSERT_NE(cdrom, nullptr);
  EXPECT_FALSE(cdrom->IsOk());
  EXPECT_EQ(cdrom->pDevice, nullptr);
  EXPECT_EQ(cdrom->pTOC, nullptr);
  EXPECT_EQ(cdrom->Init("d:"), E_OK);
  EXPECT_TRUE(cdrom->IsOk());
  EXPECT_EQ(drive_.openDescriptors.size(), 1u);
  cdrom->End();
  EXPECT_FALSE(cdrom->IsOk());
  EXPECT_TRUE(drive_.openDescriptors.empty()) << "End closes the drive";
  CDrive::TDriveTOC toc;
  EXPECT_EQ(cdrom->ReadTOCHW(&toc), kNoTableOfContents);
  cdrom->End();
  Destroy_lla_cdrom(cdrom);

  // Freed while open: the drive is closed too.
  cdrom = Create_lla_cdrom();
  EXPECT_EQ(cdrom->Init("\\\\.\\d:"), E_OK);
  Destroy_lla_cdrom(cdrom);
  EXPECT_TRUE(drive_.openDescriptors.empty());

  // A rejected path: E_NO_DRIVE, and the object can still be used and freed.
  for (const char* path : {"1:", "dd:", ""}) {
    cdrom = Create_lla_cdrom();
    EXPECT_NE(cdrom->Init(path), E_OK) << path;
    EXPECT_EQ(cdrom->pDevice, nullptr);
    EXPECT_EQ(cdrom->ReadTOCHW(&toc), kNoTableOfContents);
    uint8_t sector[2048];
    EXPECT_EQ(cdrom->ReadSectors(sector, 150, 1, false, true), -1);
    cdrom->Refresh();
    EXPECT_EQ(cdrom->PauseAudio(), 0u);
    EXPECT_EQ(cdrom->seek_audio_msf(0, 2, 0), 0u);
    Destroy_lla_cdrom(cdrom);
  }
  EXPECT_EQ(drive_.opens.size(), 2u);
}

}  // namespace
}  // namespace cd_test
