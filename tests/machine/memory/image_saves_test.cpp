// When the card and flash images reach their files while the machine runs:
// the schedule alone on a fake clock, then the saves through real files.
#include "machine/memory/image_saves.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/atomic_file.h"
#include "host/clock.h"
#include "host/message_box.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "support/file_forms.h"
#include "support/temp_dir.h"

namespace {

constexpr uint64_t kFrameMs = 16;
constexpr uint64_t kIntervalMs = SaveSchedule::kMinIntervalMs;

// Frame ends at which the guest wrote, and the frames run.
struct Pattern {
  const char* label;
  std::vector<bool> writes;
};

std::vector<bool> Frames(std::initializer_list<std::pair<uint32_t, bool>> runs) {
  std::vector<bool> frames;
  for (const auto& [count, written] : runs) frames.insert(frames.end(), count, written);
  return frames;
}

// Every frame end of a pattern, on a clock that starts at an odd time.
TEST(SaveScheduleTest, WritesAreSavedAtTheirFrameEndAtMostOnceASecondAndNoneIsLeft) {
  const Pattern patterns[] = {
      {"one quiet write", Frames({{30, false}, {1, true}, {200, false}})},
      {"two quiet writes, seconds apart", Frames({{5, false}, {1, true}, {150, false}, {1, true}, {150, false}})},
      {"a write every frame for 5 s, then quiet", Frames({{300, true}, {200, false}})},
      {"a write every frame, never quiet", Frames({{400, true}})},
      {"bursts of 40 frames, 30 apart", Frames({{40, true}, {30, false}, {40, true}, {30, false}, {40, true}, {100, false}})},
  };
  for (const Pattern& pattern : patterns) {
    SCOPED_TRACE(pattern.label);
    SaveSchedule schedule;
    std::vector<uint64_t> saves;
    std::vector<uint64_t> writes;
    const uint64_t start = 123457;
    for (size_t frame = 0; frame < pattern.writes.size(); ++frame) {
      const uint64_t now = start + frame * kFrameMs;
      if (pattern.writes[frame]) {
        schedule.MarkChanged();
        writes.push_back(now);
      }
      const bool quiet = saves.empty() || now - saves.back() >= kIntervalMs;
      if (schedule.Due(now)) {
        schedule.MarkSaved(now);
        saves.push_back(now);
      }
      if (pattern.writes[frame] && quiet) {
        EXPECT_EQ(saves.back(), now) << "a write after a quiet second waits for nothing";
      }
    }
    ASSERT_FALSE(saves.empty());
    for (size_t i = 1; i < saves.size(); ++i)
      EXPECT_GE(saves[i] - saves[i - 1], kIntervalMs) << "save " << i;
    const size_t allowed = (writes.back() - writes.front()) / kIntervalMs + 2;
    EXPECT_LE(saves.size(), allowed);
    // Each write lands within a second and a frame of it (those of the
    // last second of a run that never stops writing would land after it).
    const uint64_t end = start + pattern.writes.size() * kFrameMs;
    for (uint64_t write : writes) {
      if (end - write <= kIntervalMs + kFrameMs) continue;
      auto after = std::lower_bound(saves.begin(), saves.end(), write);
      ASSERT_NE(after, saves.end()) << "the write at " << write - start << " ms was never saved";
      EXPECT_LE(*after - write, kIntervalMs + kFrameMs);
    }
    if (pattern.writes.back()) continue;
    EXPECT_FALSE(schedule.Changed()) << "the last write is saved once the writes stop";
  }
}

std::vector<uint8_t> Filled(uint32_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 9));
  return bytes;
}

class ImageSavesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(BuildMemoryMap(), 0u); }
  void TearDown() override {
    host::SetFileWriter(nullptr);
    if (g_pRam != nullptr) ShutdownMemory();
  }
  // What the writer thread has written so far lands before this returns.
  static void Settle() { FinishImageSaves(); }

  void PutCard(uint8_t seed) {
    const auto bytes = Filled(kVmuImageSize, seed);
    std::memcpy(g_pVmuImage, bytes.data(), bytes.size());
    NoteVmuWritten();
  }
  TempWorkingDir dir_;
};

TEST_F(ImageSavesTest, ACardWriteLandsAtTheFrameEndAndTheNextAfterASecond) {
  const uint64_t t = 50000;
  SaveChangedImagesAt(t);
  Settle();
  EXPECT_FALSE(std::filesystem::exists(kVmuFileName)) << "nothing was written";

  PutCard(1);
  SaveChangedImagesAt(t);
  Settle();
  EXPECT_EQ(ReadFileBytes(kVmuFileName), Filled(kVmuImageSize, 1));

  PutCard(2);
  SaveChangedImagesAt(t + kIntervalMs - 1);
  Settle();
  EXPECT_EQ(ReadFileBytes(kVmuFileName), Filled(kVmuImageSize, 1)) << "saved twice within a second";
  SaveChangedImagesAt(t + kIntervalMs);
  Settle();
  EXPECT_EQ(ReadFileBytes(kVmuFileName), Filled(kVmuImageSize, 2));

  // The save at the end is not held back by the schedule.
  PutCard(3);
  SaveVmu();
  EXPECT_EQ(ReadFileBytes(kVmuFileName), Filled(kVmuImageSize, 3));
  EXPECT_TRUE(LeftTemporaries(kVmuFileName).empty());
}

// A guest's store to the flash has it saved at the frame's end, in every
// width; the card, unchanged, is not written.
TEST_F(ImageSavesTest, AGuestStoreToTheFlashIsSaved) {
  struct Store {
    const char* label;
    void (*write)(uint32_t address, uint32_t value);
    uint32_t address;
  };
  const Store stores[] = {
      {"long", [](uint32_t a, uint32_t v) { GuestWrite32(a, v); }, 0xA021FF00},
      {"word", [](uint32_t a, uint32_t v) { GuestWrite16(a, v); }, 0x00200102},
      {"byte", [](uint32_t a, uint32_t v) { GuestWrite8(a, v); }, 0x0021C001},
  };
  uint64_t now = 90000;
  for (const Store& store : stores) {
    SCOPED_TRACE(store.label);
    store.write(store.address, 0x5A);
    SaveChangedImagesAt(now);
    Settle();
    const std::vector<unsigned char> file = ReadFileBytes(kFlashFileName);
    ASSERT_EQ(file.size(), kFlashSize);
    EXPECT_EQ(file[store.address & (kFlashSize - 1)], 0x5A);
    now += kIntervalMs;
  }
  EXPECT_FALSE(std::filesystem::exists(kVmuFileName));
}

// The first save's write is held, as on a slow disk, until the test lets
// it go (or ten seconds have passed); later ones go through at once.
std::atomic<int> g_iWrites{0};
std::atomic<bool> g_bReleased{false};
long HeldFirstWrite(int fd, const void* data, size_t size) {
  if (g_iWrites++ == 0) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!g_bReleased && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return write(fd, data, size);
}

// The frame never waits for the disk; a save still on its way when the
// program ends lands before the one of the end, which is the one left.
TEST_F(ImageSavesTest, TheSaveAtTheEndIsTheLastToLand) {
  host::SetFileWriter(HeldFirstWrite);
  PutCard(7);
  const auto begin = std::chrono::steady_clock::now();
  SaveChangedImagesAt(1000);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5))
      << "the frame waited for the disk";
  // The writer thread is in its held write.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (g_iWrites == 0 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  PutCard(8);
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    g_bReleased = true;
  });
  SaveVmu();
  release.join();
  EXPECT_EQ(g_iWrites.load(), 2) << "both images were written";
  Settle();
  EXPECT_EQ(ReadFileBytes(kVmuFileName), Filled(kVmuImageSize, 8));
}

// The disk is full, as when a write fails part-way.
std::atomic<bool> g_bDiskFull{false};
long WriteUnlessFull(int fd, const void* data, size_t size) {
  if (!g_bDiskFull) return write(fd, data, size);
  errno = ENOSPC;
  return -1;
}

// A save that fails while the machine runs leaves the image due: it is
// tried again a second later, not sooner, with no new write of the guest,
// until one is written. The spell is said once, and its end.
TEST_F(ImageSavesTest, AFailedSaveIsTriedAgainEachSecondUntilItIsWritten) {
  host::SetFileWriter(WriteUnlessFull);
  g_bDiskFull = true;
  testing::internal::CaptureStderr();
  PutCard(4);
  uint64_t now = 70000;
  for (int attempt = 0; attempt < 3; ++attempt) {
    SaveChangedImagesAt(now);
    Settle();
    SaveChangedImagesAt(now + kIntervalMs - 1);  // the failure is taken, not yet tried again
    Settle();
    now += kIntervalMs;
  }
  EXPECT_FALSE(std::filesystem::exists(kVmuFileName));
  g_bDiskFull = false;
  SaveChangedImagesAt(now - 1);
  Settle();
  EXPECT_FALSE(std::filesystem::exists(kVmuFileName)) << "tried again within a second";
  SaveChangedImagesAt(now);
  Settle();
  EXPECT_EQ(ReadFileBytes(kVmuFileName), Filled(kVmuImageSize, 4));
  // Written: nothing more is due.
  g_bDiskFull = true;
  SaveChangedImagesAt(now + 5 * kIntervalMs);
  Settle();
  g_bDiskFull = false;
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string failure = "could not write vms.bin: No space left on device";
  const size_t first = said.find(failure);
  ASSERT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(failure, first + 1), std::string::npos) << "the spell was said again: " << said;
  EXPECT_NE(said.find("vms.bin is written again\n"), std::string::npos) << said;
  EXPECT_FALSE(std::filesystem::exists(kFlashFileName)) << "the flash, unchanged, was written";
}

// A box may stay open for long, and nothing saves while it is: what changed
// is handed over before it opens, whenever the last save was.
const std::vector<unsigned char>* g_pCardAtBox = nullptr;
void NoteCardAtBox(const char*, const char*, host::MessageIcon) {
  FinishImageSaves();
  static std::vector<unsigned char> card;
  card = ReadFileBytes(kVmuFileName);
  g_pCardAtBox = &card;
}

TEST_F(ImageSavesTest, ChangesAreHandedOverBeforeABoxOpens) {
  PutCard(5);
  SaveChangedImagesAt(host::MonotonicMilliseconds());
  PutCard(6);
  const host::MessageBoxSink previous = host::SetMessageBoxSink(NoteCardAtBox);
  host::ShowMessageBox("the guest did something", "ERROR");
  host::SetMessageBoxSink(previous);
  ASSERT_NE(g_pCardAtBox, nullptr);
  EXPECT_EQ(*g_pCardAtBox, Filled(kVmuImageSize, 6)) << "the box opened before the card was handed over";
}

}  // namespace
