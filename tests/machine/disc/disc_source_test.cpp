// The disc source base: finding the data track, mounting, the host-call
// bracket around sector reads, and the drive source without a drive.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dynarec/dynarec.h"
#include "host/sse_control.h"
#include "machine/disc/disc_source.h"
#include "machine/sh4/recompiler_links.h"
#include "support/memory_disc_source.h"

namespace {

using Track = MemoryDiscSource::Track;

// Builds a table of contents in host word order. Entry i describes track i + 1, entries past the
// list stay zero, and the first and last words carry their track number from bit 16 up.
CDrive::TDriveTOC HostToc(const std::vector<Track>& tracks, uint32_t first, uint32_t last) {
  CDrive::TDriveTOC toc{};
  for (size_t i = 0; i < tracks.size(); ++i) toc.uEntry[i] = MemoryDiscSource::HostWord(tracks[i].control, tracks[i].fad);
  toc.uFirst = MemoryDiscSource::HostWord(4, first << 16);
  toc.uLast = MemoryDiscSource::HostWord(4, last << 16);
  return toc;
}

TEST(DiscSource, FindsTheLastDataTrack) {
  std::vector<Track> ninetyNine(99, Track{0, 200});
  // Index 98 is track 99, the highest number the scan accepts.
  ninetyNine[98] = {4, 99999};
  // An expected 0 means that no data track was found or that the track range is invalid. Control 6
  // contains the bit of 4, so a bit test would wrongly pick frame 45150 in that row, while a
  // comparison with 4 gives 150. The row that starts at track 2 must not see the data track before
  // it.
  const struct {
    const char* what;
    std::vector<Track> tracks;
    uint32_t first, last;
    uint32_t expected;
  } cases[] = {
      {"one data track", {{4, 150}}, 1, 1, 150},
      {"audio, then data", {{0, 150}, {4, 11400}}, 1, 2, 11400},
      {"last of several data tracks", {{4, 150}, {0, 600}, {4, 45150}}, 1, 3, 45150},
      {"control 6 is not a data track", {{4, 150}, {6, 45150}}, 1, 2, 150},
      {"only audio", {{0, 150}, {0, 9000}}, 1, 2, 0},
      {"scan starts at the first-track word", {{4, 150}, {0, 600}}, 2, 2, 0},
      {"first track 0", {{4, 150}}, 0, 1, 0},
      {"last track past 99", {{4, 150}}, 1, 100, 0},
      {"last before first", {{4, 150}, {4, 600}}, 2, 1, 0},
      {"track 99", ninetyNine, 1, 99, 99999},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiscSource::FindLastDataTrack(HostToc(c.tracks, c.first, c.last)), c.expected) << c.what;
  }
}

// A sector holding a primary volume descriptor whose root is at block 20.
std::vector<uint8_t> VolumeDescriptor() {
  std::vector<uint8_t> sector(kSectorSize);
  const uint8_t signature[] = {0x01, 'C', 'D', '0', '0', '1'};
  std::memcpy(sector.data(), signature, sizeof signature);
  // The root directory record starts at byte 156 with its own length, 34. Its block number and
  // size are little-endian, so 0x08 in the second byte of the size makes 0x0800.
  sector[156] = 34;
  sector[156 + 2] = 20;
  sector[156 + 11] = 0x08;  // 2,048 bytes
  return sector;
}

TEST(DiscSource, MountFailures) {
  // The volume descriptor is sector 16 of the data track, hence frame 150 + 16 = 166.
  MemoryDiscSource good(VolumeDescriptor(), 166, {{4, 150}});
  ASSERT_EQ(good.IsoMount(), 0);
  EXPECT_EQ(good.uRootExtent, 20u);
  EXPECT_EQ(good.uRootSize, 2048u);
  EXPECT_EQ(good.rootRecord[0], 34);

  // Each of these discs differs from the good one in a single respect, and the mount reports them
  // all with the same 1.
  MemoryDiscSource noToc(VolumeDescriptor(), 166, {{4, 150}});
  noToc.failToc = true;
  MemoryDiscSource readFails(VolumeDescriptor(), 166, {{4, 150}});
  readFails.failReads = true;
  MemoryDiscSource audioOnly(VolumeDescriptor(), 166, {{0, 150}});
  MemoryDiscSource noSector({}, 166, {{4, 150}});
  std::vector<uint8_t> other = VolumeDescriptor();
  other[0] = 0x02;  // a supplementary descriptor
  MemoryDiscSource notPrimary(other, 166, {{4, 150}});
  for (MemoryDiscSource* disc : {&noToc, &readFails, &audioOnly, &noSector, &notPrimary}) {
    EXPECT_EQ(disc->IsoMount(), 1);
  }
}

TEST(DiscSource, SectorReadsRunUnderTheHostCallBracket) {
  MemoryDiscSource disc(VolumeDescriptor(), 166, {{4, 150}});
  uint32_t mxcsrInRead = 0;
  uint8_t hostCallInRead = 0;
  // Runs inside the sector read, the only moment when the bracket's effect can be seen, as the
  // state is put back before the call returns.
  disc.onRead = [&] {
    mxcsrInRead = host::ReadSseControl();
    hostCallInRead = g_Dynarec.bHostCall;
  };
  constexpr uint32_t kGuestMxcsr = 0x7F80;  // round towards zero
  uint8_t sector[kSectorSize];
  const RecompilerLinks saved = g_RecompilerLinks;

  g_RecompilerLinks = StandInRecompilerLinks();  // the machine being built: no bracket
  host::LoadSseControl(kGuestMxcsr);
  EXPECT_EQ(disc.ReadSectorsHostCall(sector, 166, 1, false, true), 2048);
  EXPECT_EQ(mxcsrInRead, kGuestMxcsr);
  EXPECT_EQ(hostCallInRead, 0);

  // With the recompiler linked, the read must see the host's floating-point control and the
  // host-call flag set, and the guest's rounding mode must be back afterwards.
  g_RecompilerLinks = DynarecLinks();
  EXPECT_EQ(disc.ReadSectorsHostCall(sector, 166, 1, true, true), 2048);
  EXPECT_EQ(mxcsrInRead, host::kHostMxcsr);
  EXPECT_EQ(hostCallInRead, 1);
  EXPECT_EQ(host::ReadSseControl(), kGuestMxcsr);
  EXPECT_EQ(g_Dynarec.bHostCall, 0);
  EXPECT_TRUE(disc.reads.back().mode2);

  // The reader's own reads take the same path.
  mxcsrInRead = 0;
  EXPECT_EQ(disc.IsoMount(), 0);
  EXPECT_EQ(mxcsrInRead, host::kHostMxcsr);
  EXPECT_EQ(host::ReadSseControl(), kGuestMxcsr);

  // The control register and the links outlive this test, so both are put back. The checks above
  // are all EXPECTs, so a failed one does not skip this.
  host::LoadSseControl(host::kHostMxcsr);
  g_RecompilerLinks = saved;
}

// A drive path the library rejects fails the open and the source behaves as
// closed: nothing reaches the library object it freed (AddressSanitizer
// watches for that).
TEST(DriveDiscSource, NoDriveFailsCleanly) {
  DriveDiscSource source;
  // The second pass shows that a failed open and a close leave the source fit for another attempt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_NE(source.Open("1:"), 0);
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.pCdrom, nullptr);
    CDrive::TDriveTOC toc;
    // A pattern no call here writes, so the entry checked below shows that failed table reads
    // leave the caller's buffer alone.
    std::memset(&toc, 0xCC, sizeof toc);
    CDrive::TInfoSession info{};
    uint8_t sector[kSectorSize];
    source.Refresh();
    source.AbortCommand();
    EXPECT_EQ(source.ReadTOC(&toc), -1);
    EXPECT_EQ(source.ReadTOCHW(&toc), -1);
    EXPECT_EQ(toc.uEntry[0], 0xCCCCCCCCu);
    EXPECT_EQ(source.ReadInfoSession(&info), -1);
    EXPECT_EQ(source.ReadSectorsHostCall(sector, 150, 1, false, true), -1);
    // Without a drive, reads fail with -1, but pausing succeeds and the last load counts as
    // completed, so a caller that waits for completion does not hang.
    EXPECT_EQ(source.PauseAudio(), 0);
    EXPECT_TRUE(source.IsLastLoadCompleted());
    EXPECT_EQ(source.IsoMount(), 1);
    EXPECT_FALSE(source.Close());
  }
}

}  // namespace
