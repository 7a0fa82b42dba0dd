#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "host/atomic_file.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/file_forms.h"
#include "support/temp_dir.h"

namespace {

std::vector<unsigned char> Numbered(size_t size, unsigned char seed) {
  std::vector<unsigned char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 8));
  return bytes;
}

class ImageFilesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (g_pRam != nullptr) ShutdownMemory();
  }
  TempWorkingDir dir_;
};

struct Image {
  const char* name;
  uint8_t** block;
  uint32_t size;
};

const Image kImages[] = {
    {kBiosFileName, &g_pBios, kBiosSize},
    {kFlashFileName, &g_pFlash, kFlashSize},
    {kVmuFileName, &g_pVmuImage, kVmuImageSize},
};

// A missing, short, exact or over-long file fills the start of its block;
// the rest of the block is zero and nothing past the block is touched.
TEST_F(ImageFilesTest, FilesFillTheStartOfTheirBlocks) {
  for (long delta : {-1L, -4096L * 3 - 5, 0L, 5000L}) {
    for (const Image& image : kImages) {
      SCOPED_TRACE(std::string(image.name) + " size delta " + std::to_string(delta));
      std::filesystem::remove(image.name);
      const size_t fileSize = delta == -1 ? 0 : image.size + delta;
      const auto bytes = Numbered(fileSize, static_cast<unsigned char>(image.size >> 12));
      if (delta != -1) WriteFileBytes(image.name, bytes);

      ASSERT_EQ(BuildMemoryMap(), 0u);
      const uint8_t* block = *image.block;
      const size_t filled = std::min<size_t>(fileSize, image.size);
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + filled, block));
      EXPECT_TRUE(std::all_of(block + filled, block + image.size, [](uint8_t b) { return b == 0; }));
      EXPECT_EQ(block[image.size], 0) << "the spare page after the block was written";
      if (image.block == &g_pBios) {
        EXPECT_EQ(g_bBiosLoaded, delta == -1 ? 0 : 1);
      }
      ShutdownMemory();
    }
  }
}

TEST_F(ImageFilesTest, SavesWriteWholeBlocks) {
  ASSERT_EQ(BuildMemoryMap(), 0u);
  const auto card = Numbered(kVmuImageSize, 3);
  const auto flash = Numbered(kFlashSize, 9);
  std::copy(card.begin(), card.end(), g_pVmuImage);
  std::copy(flash.begin(), flash.end(), g_pFlash);
  SaveVmu();
  SaveFlash();
  EXPECT_EQ(ReadFileBytes(kVmuFileName), card);
  EXPECT_EQ(ReadFileBytes(kFlashFileName), flash);
  EXPECT_TRUE(LeftTemporaries(kVmuFileName).empty());
  EXPECT_TRUE(LeftTemporaries(kFlashFileName).empty());
}

// Saves fail as on a full disk while one of these lives.
class FullDisk {
 public:
  FullDisk() : previous_(host::SetFileWriter(Fail)) {}
  ~FullDisk() { host::SetFileWriter(previous_); }

 private:
  static long Fail(int, const void*, size_t) {
    errno = ENOSPC;
    return -1;
  }
  host::FileWriter previous_;
};

// A save that nothing tries again (the one at exit) says each failure; the
// old file is kept, and the next save that is written says so.
TEST_F(ImageFilesTest, AFailedSaveKeepsTheOldFileAndIsSaidEachTime) {
  const auto old = Numbered(kVmuImageSize, 1);
  WriteFileBytes(kVmuFileName, old);
  ASSERT_EQ(BuildMemoryMap(), 0u);
  g_pVmuImage[0] ^= 0xFF;
  auto fullDisk = std::make_unique<FullDisk>();
  testing::internal::CaptureStderr();
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_FALSE(SaveVmu());
    EXPECT_TRUE(LeftTemporaries(kVmuFileName).empty()) << "the temporary file is left behind";
  }
  fullDisk.reset();
  EXPECT_TRUE(SaveVmu());
  const std::string reported = testing::internal::GetCapturedStderr();
  const std::string failure = "could not write vms.bin: No space left on device; the old file is kept\n";
  const size_t first = reported.find(failure);
  ASSERT_NE(first, std::string::npos) << reported;
  EXPECT_NE(reported.find(failure, first + 1), std::string::npos) << "said once: " << reported;
  EXPECT_NE(reported.find("vms.bin is written again\n"), std::string::npos) << reported;
  EXPECT_EQ(ReadFileBytes(kVmuFileName)[0], old[0] ^ 0xFF);
}

// A failed first save says why, and claims no old file where there was none.
TEST_F(ImageFilesTest, AFailedFirstSaveSaysWhyWithoutAnOldFile) {
  ASSERT_EQ(BuildMemoryMap(), 0u);
  const FullDisk fullDisk;
  testing::internal::CaptureStderr();
  SaveFlash();
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("could not write dc_flash.bin: No space left on device\n"), std::string::npos)
      << reported;
  EXPECT_EQ(reported.find("old file"), std::string::npos) << reported;
  EXPECT_FALSE(std::filesystem::exists(kFlashFileName));
  EXPECT_TRUE(LeftTemporaries(kFlashFileName).empty());
}

// A link planted under the name a temporary once had ("<name>.tmp"), to a
// file of the user's, is neither written through nor removed: each save
// makes a temporary of its own.
TEST_F(ImageFilesTest, APlantedTemporaryIsNeitherWrittenThroughNorRemoved) {
  const auto mine = Numbered(5000, 4);
  WriteFileBytes("mine.bin", mine);
  ASSERT_EQ(BuildMemoryMap(), 0u);
  for (const char* name : {kVmuFileName, kFlashFileName}) {
    SCOPED_TRACE(name);
    const std::string temporary = std::string(name) + ".tmp";
    std::filesystem::create_symlink("mine.bin", temporary);
    name == kVmuFileName ? SaveVmu() : SaveFlash();
    EXPECT_EQ(ReadFileBytes("mine.bin"), mine);
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(std::filesystem::file_size(name), name == kVmuFileName ? kVmuImageSize : kFlashSize);
    EXPECT_EQ(std::filesystem::read_symlink(temporary), "mine.bin");
    EXPECT_TRUE(LeftTemporaries(name).empty());
  }
}

}  // namespace
