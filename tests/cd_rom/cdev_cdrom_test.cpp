// The drive device over the fake drive: paths, opening, the track table and
// sessions from good and malformed replies, raw sectors.
#include "cd_rom/cdev_cdrom.h"

#include <fcntl.h>

#include <cstring>
#include <memory>

#include "cd_rom/cd_fixture.h"

namespace cd_test {
namespace {

using DevicePtr = std::unique_ptr<Cdev_cdrom>;

// Byte b of a record word as it lies in memory.
uint8_t ByteOf(const uint32_t& word, int b) { return reinterpret_cast<const uint8_t*>(&word)[b]; }
Bytes WordBytes(const uint32_t& word) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&word);
  return Bytes(bytes, bytes + 4);
}

// Three tracks from track 2: data, audio, audio.
FakeDisc ThreeTracksFromTrack2() {
  return FakeDisc{{{2, 4, 150}, {3, 0, 20000}, {4, 0, 30000}}, 40000, PatternSectors(8, 1)};
}

using CdevTest = CdTest;

TEST(CdevPath, LetterAndColonOrTheDevicePrefix) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"g:", true},    {"G:", true},        {"\\\\.\\g:", true}, {"d:", true},        {"z:", true},
      {"g", false},    {"gg:", false},      {"1:", false},       {"\\\\.\\1:", false}, {"", false},
      {":", false},    {"g:\\", false},     {"\\\\?\\g:", false}, {"//./g:", false},   {"\\\\.\\gg", false},
      {nullptr, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Cdev_cdrom::IsValidPath(c.text), c.valid) << (c.text ? c.text : "null");
}

TEST_F(CdevTest, CreateOpensTheLettersDevice) {
  drive_.disc = DataDisc(PatternSectors(4, 0));
  drive_.devices = {"/dev/sr0", "/dev/sr2"};
  {
    DevicePtr device(Cdev_cdrom::Create("\\\\.\\F:"));
    ASSERT_NE(device, nullptr);
    EXPECT_STREQ(device->pszPath, "\\\\.\\F:");
    EXPECT_EQ(device->bOpen, 1);
    EXPECT_NE(device->hDevice, -1);
    ASSERT_EQ(drive_.opens.size(), 1u);
    EXPECT_EQ(drive_.opens[0].path, "/dev/sr2");
    EXPECT_EQ(drive_.opens[0].flags & O_ACCMODE, O_RDONLY);
    EXPECT_NE(drive_.opens[0].flags & O_NONBLOCK, 0);
  }
  EXPECT_TRUE(drive_.openDescriptors.empty()) << "freeing the device closes it";

  // A drive that refuses read-only access is opened read-write.
  drive_.opens.clear();
  drive_.refuseReadOnly = true;
  DevicePtr device(Cdev_cdrom::Create("d:"));
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(drive_.opens.size(), 2u);
  EXPECT_EQ(drive_.opens[1].flags & O_ACCMODE, O_RDWR);
  EXPECT_TRUE(device->ReadTrackTable());
}

// A rejected path gives no object (and leaks nothing); a letter with no
// device, or one before 'd', gives an empty drive.
TEST_F(CdevTest, PathsWithoutADevice) {
  drive_.disc = DataDisc(PatternSectors(4, 0));
  for (const char* path : {"1:", "gg:", "d", ""}) EXPECT_EQ(Cdev_cdrom::Create(path), nullptr) << path;
  EXPECT_EQ(Cdev_cdrom::Create(nullptr), nullptr);
  EXPECT_TRUE(drive_.opens.empty());

  for (const char* path : {"e:", "a:", "c:"}) {
    SCOPED_TRACE(path);
    host::ForgetMessageKinds();  // each device's first failure is shown
    DevicePtr device(Cdev_cdrom::Create(path));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->hDevice, -1);
    EXPECT_FALSE(device->ReadTrackTable());
    EXPECT_EQ(device->bTocRead, 0);
    uint8_t raw[2352];
    EXPECT_EQ(device->ReadRawSector(raw, 16), kRawSectorFailed);
    EXPECT_EQ(TakeErrorBoxes(), 1u);
  }
  EXPECT_TRUE(drive_.commands.empty());
}

TEST_F(CdevTest, TrackTableOfThreeTracksFromTrack2) {
  drive_.disc = ThreeTracksFromTrack2();
  DevicePtr device(Cdev_cdrom::Create("d:"));
  ASSERT_TRUE(device->ReadTrackTable());
  EXPECT_EQ(device->bTocRead, 1);
  EXPECT_EQ(device->uFirstTrack, 2);
  EXPECT_EQ(device->uTrackCount, 3);
  const struct {
    int32_t lba;
    uint8_t controlAdr;
  } expected[] = {{0, 0x14}, {19850, 0x10}, {29850, 0x10}, {39850, 0x14}};  // the last is the lead-out
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(device->aTracks[i].nLba, expected[i].lba) << i;
    EXPECT_EQ(device->aTracks[i].uControlAdr, expected[i].controlAdr) << i;
  }
  ASSERT_EQ(drive_.commands.size(), 1u);
  EXPECT_EQ(drive_.commands[0], (Bytes{0x43, 0x02, 0x00, 0, 0, 0, 0x00, 0x03, 0x24, 0x00}));
}

// A full table of 99 tracks fills the 804-byte reply exactly.
TEST_F(CdevTest, NinetyNineTracks) {
  FakeDisc disc{{}, 0, PatternSectors(1, 0)};
  for (uint8_t n = 1; n <= 99; ++n) disc.tracks.push_back({n, 0, 150u + (n - 1) * 1000u});
  disc.leadOutFad = 150 + 99 * 1000;
  drive_.disc = disc;
  ASSERT_EQ(FakeCdDrive::TocReply(disc).size(), 804u);
  DevicePtr device(Cdev_cdrom::Create("d:"));
  ASSERT_TRUE(device->ReadTrackTable());
  EXPECT_EQ(device->uTrackCount, 99);
  EXPECT_EQ(device->aTracks[99].nLba, 99 * 1000);
}

// Track numbers and lengths the drive reports are checked before use.
TEST_F(CdevTest, MalformedTrackTablesAreNoTable) {
  const FakeDisc disc = ThreeTracksFromTrack2();
  const Bytes good = FakeCdDrive::TocReply(disc);  // 2 + 2 + 4 x 8 bytes
  auto with = [&](uint8_t first, uint8_t last, int lengthDelta = 0, size_t keep = 0) {
    Bytes reply = good;
    reply[2] = first;
    reply[3] = last;
    const int length = (reply[0] << 8 | reply[1]) + lengthDelta;
    reply[0] = static_cast<uint8_t>(length >> 8);
    reply[1] = static_cast<uint8_t>(length);
    if (keep != 0) reply.resize(keep);
    return reply;
  };
  const struct {
    const char* what;
    Bytes reply;
  } cases[] = {
      {"last before first", with(4, 2)},
      {"track 0", with(0, 3)},
      {"last track 100", with(2, 100)},
      {"tracks up to 255", with(1, 255)},
      {"first track 255", with(255, 255)},
      {"length field a descriptor short", with(2, 4, -8)},
      {"length field below the header", with(2, 4, -34)},
      {"transfer a descriptor short", with(2, 4, 0, good.size() - 8)},
      {"header only", with(2, 4, 0, 4)},
      {"two bytes", with(2, 4, 0, 2)},
  };
  drive_.disc = disc;
  DevicePtr device(Cdev_cdrom::Create("d:"));
  for (const auto& c : cases) {
    drive_.tocBytes = c.reply;
    EXPECT_FALSE(device->ReadTrackTable()) << c.what;
    EXPECT_EQ(device->bTocRead, 0) << c.what;
  }
  drive_.tocBytes = with(2, 4, 0);  // the same bytes, intact
  EXPECT_TRUE(device->ReadTrackTable());
  drive_.disc.reset();  // the command itself fails
  EXPECT_FALSE(DevicePtr(Cdev_cdrom::Create("d:"))->ReadTrackTable());
}

class SessionTest : public CdTest {
 protected:
  // The sessions of the drive's disc into a record that starts out dirty,
  // on the heap at exactly its size.
  std::unique_ptr<CDrive::TInfoSession> Sessions() {
    device_.reset(Cdev_cdrom::Create("d:"));
    EXPECT_TRUE(device_->ReadTrackTable());
    auto info = std::make_unique<CDrive::TInfoSession>();
    std::memset(info.get(), 0xCC, sizeof *info);
    EXPECT_TRUE(device_->ReadFullTOC(info.get()));
    return info;
  }
  static void ExpectZeroFrom(const CDrive::TInfoSession& info, size_t session) {
    for (size_t s = session; s < 100; ++s) EXPECT_EQ(info.uSession[s], 0u) << "session " << s + 1;
  }
  DevicePtr device_;
};

TEST_F(SessionTest, OneSession) {
  drive_.disc = DataDisc(PatternSectors(10, 0));
  drive_.disc->leadOutFad = 300150;
  const auto info = Sessions();
  EXPECT_EQ(info->uSessionCount, 1u);
  EXPECT_EQ(WordBytes(info->uLeadOut), (Bytes{1, 0x04, 0x94, 0x76}));
  EXPECT_EQ(WordBytes(info->uSession[0]), (Bytes{1, 0x00, 0x00, 0x96}));
  ExpectZeroFrom(*info, 1);
  ASSERT_EQ(drive_.commands.size(), 2u);
  EXPECT_EQ(drive_.commands[1], (Bytes{0x43, 0x02, 0x02, 0, 0, 0, 0x01, 0x04, 0x45, 0x00}));
}

// The second session starts at track 2: its word holds that track.
TEST_F(SessionTest, TwoSessions) {
  drive_.disc = FakeDisc{{{1, 0, 150, 1}, {2, 4, 45000, 2}}, 90000, PatternSectors(1, 0)};
  const auto info = Sessions();
  EXPECT_EQ(info->uSessionCount, 2u);
  EXPECT_EQ(WordBytes(info->uLeadOut), (Bytes{2, 0x01, 0x5F, 0x90}));
  EXPECT_EQ(WordBytes(info->uSession[0]), (Bytes{1, 0x00, 0x00, 0x96}));
  EXPECT_EQ(ByteOf(info->uSession[1], 0), 2);
  EXPECT_EQ(WordBytes(info->uSession[1]), (Bytes{2, 0x00, 0xAF, 0xC8}));
  ExpectZeroFrom(*info, 2);
}

// No full table, or none that holds up: one session from the track table.
TEST_F(SessionTest, WithoutAUsableFullTableOneSessionFromTheTracks) {
  const FakeDisc disc = ThreeTracksFromTrack2();
  const Bytes good = FakeCdDrive::FullTocReply(disc);
  auto header = [&](uint8_t first, uint8_t last) {
    Bytes reply = good;
    reply[2] = first;
    reply[3] = last;
    return reply;
  };
  // Only the A0-A2 pointer entries: no track descriptor.
  Bytes pointersOnly(good.begin(), good.begin() + 4 + 3 * 11);
  pointersOnly[0] = 0;
  pointersOnly[1] = 2 + 3 * 11;
  Bytes shortLength = good;
  shortLength[0] = 0;
  shortLength[1] = 2 + 3 * 11;  // the length field ends before the tracks
  const struct {
    const char* what;
    bool fail;
    Bytes reply;
  } cases[] = {
      {"request fails", true, {}},
      {"session 0", false, header(0, 1)},
      {"last before first", false, header(2, 1)},
      {"session 101", false, header(1, 101)},
      {"pointers only", false, pointersOnly},
      {"length before the tracks", false, shortLength},
      {"header only", false, Bytes(good.begin(), good.begin() + 4)},
  };
  drive_.disc = disc;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    drive_.failFullToc = c.fail;
    drive_.fullTocBytes = c.reply;
    const auto info = Sessions();
    EXPECT_EQ(info->uSessionCount, 1u);
    EXPECT_EQ(WordBytes(info->uLeadOut), (Bytes{1, 0x00, 0x9C, 0x40}));  // 40,000
    EXPECT_EQ(WordBytes(info->uSession[0]), (Bytes{2, 0x00, 0x00, 0x96}));
    ExpectZeroFrom(*info, 1);
  }
}

// Session numbers and the walk stay inside the record and the reply.
TEST_F(SessionTest, WalkIsBounded) {
  drive_.disc = DataDisc(PatternSectors(4, 0));
  // Sessions 100 to 198, one track each, in a reply whose length field
  // claims more than the 1,093 bytes asked for.
  Bytes reply = {0xFF, 0xFF, 100, 100};
  for (int i = 0; i < 99; ++i) {
    const uint8_t d[11] = {static_cast<uint8_t>(100 + i), 0x14, 0, 1, 0, 0, 0, 0, 0, 2, 0};
    reply.insert(reply.end(), d, d + 11);
  }
  reply.resize(1200, 0x01);  // more than the drive may send
  drive_.fullTocBytes = reply;
  auto info = Sessions();
  EXPECT_EQ(info->uSessionCount, 1u);
  EXPECT_EQ(WordBytes(info->uSession[99]), (Bytes{1, 0x00, 0x00, 0x96}));
  ExpectZeroFrom(*info, 0 + 100);
  for (size_t s = 0; s < 99; ++s) EXPECT_EQ(info->uSession[s], 0u);

  // 99 sessions of one track each fill the reply to its last byte.
  reply = {0x04, 0x43, 1, 99};
  for (int i = 0; i < 99; ++i) {
    const uint8_t d[11] = {static_cast<uint8_t>(1 + i), 0x14, 0, static_cast<uint8_t>(1 + i), 0, 0, 0, 0, 0, 2, 0};
    reply.insert(reply.end(), d, d + 11);
  }
  ASSERT_EQ(reply.size(), 1093u);
  drive_.fullTocBytes = reply;
  info = Sessions();
  EXPECT_EQ(info->uSessionCount, 99u);
  EXPECT_EQ(WordBytes(info->uSession[98]), (Bytes{99, 0x00, 0x00, 0x96}));
  EXPECT_EQ(info->uSession[99], 0u);
}

TEST_F(CdevTest, RawSectorsInTheirLayouts) {
  const Bytes data = PatternSectors(20, 9);
  for (bool mode2 : {false, true}) {
    SCOPED_TRACE(mode2 ? "Mode 2 Form 1" : "Mode 1");
    host::ForgetMessageKinds();
    FakeDisc disc = DataDisc(data);
    disc.mode2 = mode2;
    drive_.disc = disc;
    drive_.failingLbas = {7};
    DevicePtr device(Cdev_cdrom::Create("d:"));
    auto raw = std::make_unique<uint8_t[]>(2352);
    EXPECT_EQ(device->ReadRawSector(raw.get(), 16), kRawSectorOk);
    EXPECT_EQ(TakeErrorBoxes(), 0u);
    EXPECT_EQ(raw[15], mode2 ? 2 : 1);
    EXPECT_EQ(std::memcmp(raw.get() + (mode2 ? 24 : 16), data.data() + 16 * 2048, 2048), 0);
    EXPECT_EQ(drive_.commands.back(), (Bytes{0xBE, 0, 0, 0, 0, 16, 0, 0, 1, 0xF8, 0, 0}));
    EXPECT_EQ(device->ReadRawSector(raw.get(), 7), kRawSectorFailed);
    EXPECT_EQ(TakeErrorBoxes(), 1u);
  }
}

}  // namespace
}  // namespace cd_test
