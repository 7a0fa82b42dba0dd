// Whole-file replacement: a file is old or new at every moment, never cut,
// and no temporary outlives the save that made it.
#include "host/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_forms.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr size_t kImageSize = 128 * 1024;

Bytes Filled(size_t size, unsigned char seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7 + (i >> 10));
  return bytes;
}

// Programs saving one file side by side (two tests of a script in one
// folder): every save lands, the file is always one of them whole, and no
// save removes another's temporary.
TEST(AtomicFileTest, SavesFromSeveralProcessesAtOnceAllLandWhole) {
  TempWorkingDir dir;
  constexpr int kProcesses = 4;
  constexpr int kSaves = 150;
  std::vector<Bytes> images;
  for (int p = 0; p < kProcesses; ++p) images.push_back(Filled(kImageSize, static_cast<unsigned char>(p * 50)));
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int failures = 0;
      for (int save = 0; save < kSaves; ++save)
        failures += host::ReplaceFile("shared.bin", images[p].data(), images[p].size()) != 0;
      _exit(failures > 0 ? 1 : 0);
    }
    children.push_back(child);
  }
  // Meanwhile the file reads whole, as one of them, whenever it is there.
  std::vector<int> statuses(children.size(), -1);
  for (size_t ended = 0; ended < children.size();) {
    for (size_t c = 0; c < children.size(); ++c) {
      int status = 0;
      if (statuses[c] == -1 && waitpid(children[c], &status, WNOHANG) == children[c]) {
        statuses[c] = status;
        ++ended;
      }
    }
    if (!fs::exists("shared.bin")) continue;
    const Bytes seen = ReadFileBytes("shared.bin");
    ASSERT_NE(std::find(images.begin(), images.end(), seen), images.end())
        << "a cut or mixed file, " << seen.size() << " bytes";
  }
  for (int status : statuses) EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  EXPECT_NE(std::find(images.begin(), images.end(), ReadFileBytes("shared.bin")), images.end());
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"shared.bin"});
}

long g_budget = 0;  // bytes the failing writer takes before the disk is full

long WriteUntilFull(int fd, const void* data, size_t size) {
  if (g_budget <= 0) {
    errno = ENOSPC;
    return -1;
  }
  const long taken = write(fd, data, std::min<size_t>(size, static_cast<size_t>(g_budget)));
  if (taken > 0) g_budget -= taken;
  return taken;
}

// A disk that fills part-way through, or before the first byte: the error
// comes back, the older file is kept byte for byte, and nothing is left.
TEST(AtomicFileTest, AWriteThatFailsPartWayKeepsTheOlderFile) {
  TempWorkingDir dir;
  const Bytes older = Filled(5000, 1);
  WriteFileBytes("ram.bin", older);
  const Bytes newer = Filled(65536, 2);
  const host::FileWriter previous = host::SetFileWriter(WriteUntilFull);
  for (long budget : {0L, 1L, 16384L, 65535L}) {
    SCOPED_TRACE(budget);
    g_budget = budget;
    EXPECT_EQ(host::ReplaceFile("ram.bin", newer.data(), newer.size()), ENOSPC);
    EXPECT_EQ(ReadFileBytes("ram.bin"), older);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"ram.bin"});
  }
  g_budget = 1 << 20;
  EXPECT_EQ(host::ReplaceFile("ram.bin", newer.data(), newer.size()), 0);
  EXPECT_EQ(ReadFileBytes("ram.bin"), newer);
  host::SetFileWriter(previous);
}

// What already bears a temporary's name is never opened: a link planted
// there (to a file of the user's) stays as it was, target and all.
TEST(AtomicFileTest, ANamePlantedBesideTheFileIsLeftAlone) {
  TempWorkingDir dir;
  const Bytes mine = Filled(300, 3);
  WriteFileBytes("mine.bin", mine);
  fs::create_symlink("mine.bin", "vms.bin.tmp");
  const Bytes image = Filled(kImageSize, 4);
  for (int save = 0; save < 20; ++save) ASSERT_EQ(host::ReplaceFile("vms.bin", image.data(), image.size()), 0);
  EXPECT_EQ(ReadFileBytes("mine.bin"), mine);
  EXPECT_EQ(fs::read_symlink("vms.bin.tmp"), "mine.bin");
  EXPECT_EQ(ReadFileBytes("vms.bin"), image);
  EXPECT_TRUE(LeftTemporaries("vms.bin").empty());
}

}  // namespace
