// Damaged ISO9660 images: each is a disc that cannot be read (or read only
// where it is intact), never a read or write outside a buffer. The reader's
// sector buffers are watched by AddressSanitizer in the sanitizer build; the
// load destination lies in the low arena before a guard page.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "host/low_arena.h"
#include "iso_fixture.h"
#include "machine/disc/disc_source.h"

namespace {

using namespace disc_test;

constexpr size_t kFileSize = 50000;
constexpr size_t kRoom = 16 * 4096;  // larger than the file

class CorruptImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteFile(dir_->path / "plain" / "1ST_READ.BIN", Pattern(kFileSize, 9));
    WriteFile(dir_->path / "plain" / "A" / "B" / "DEEP.TXT", Text("deep"));
    WriteFile(dir_->path / "plain" / "ZZ.TXT", Text("last"));
    plain_ = new Bytes(ReadFile(MakeIso(dir_->path / "plain", dir_->path / "plain.iso", "")));
    WriteFile(dir_->path / "rock" / "LongFileName.data", Text("long"));
    rock_ = new Bytes(ReadFile(MakeIso(dir_->path / "rock", dir_->path / "rock.iso", "-R")));
  }
  static void TearDownTestSuite() {
    delete plain_;
    delete rock_;
    delete dir_;
  }

  void SetUp() override {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    blockSize_ = (kRoom + page - 1) / page * page;
    block_ = static_cast<uint8_t*>(host::LowAlloc(blockSize_));
    ASSERT_NE(block_, nullptr);
  }
  void TearDown() override {
    source_.Close();
    host::LowFree(block_);
  }

  // Opens a damaged copy; the open's result.
  int OpenPatched(const Bytes& image) {
    const fs::path path = dir_->path / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".iso");
    WriteFile(path, image);
    return source_.Open(path.c_str());
  }
  int Load(const char* path) { return source_.IsoLoadFile(path, block_ + blockSize_ - kRoom, kRoom); }

  static TempDir* dir_;
  static Bytes* plain_;
  static Bytes* rock_;
  ImageDiscSource source_;
  uint8_t* block_ = nullptr;
  size_t blockSize_ = 0;
};

TempDir* CorruptImages::dir_ = nullptr;
Bytes* CorruptImages::plain_ = nullptr;
Bytes* CorruptImages::rock_ = nullptr;

TEST_F(CorruptImages, IntactImageLoads) {
  ASSERT_EQ(OpenPatched(*plain_), 0);
  EXPECT_EQ(Load("1ST_READ.BIN"), static_cast<int>(kFileSize));
  EXPECT_EQ(Load("A/B/DEEP.TXT"), 4);
  EXPECT_EQ(Load("ZZ.TXT"), 4);
}

TEST_F(CorruptImages, TruncatedImages) {
  const Bytes& image = *plain_;
  const size_t file = Le32(image, FindRecord(image, RootDirectory(image), "1ST_READ.BIN;1") + 2) * kSector;
  // Cut after the volume descriptor: it mounts but holds nothing.
  ASSERT_EQ(OpenPatched(Bytes(image.begin(), image.begin() + 17 * kSector)), 0);
  EXPECT_EQ(Load("1ST_READ.BIN"), 0);
  // Cut inside the file: its load fails.
  ASSERT_EQ(OpenPatched(Bytes(image.begin(), image.begin() + file + 10000)), 0);
  EXPECT_EQ(Load("1ST_READ.BIN"), -1);
}

// One damaged field, then what loading each file gives.
struct Damage {
  const char* what;
  std::function<void(Bytes&)> patch;
  int firstRead;  // 1ST_READ.BIN
  int deep;       // A/B/DEEP.TXT
};

TEST_F(CorruptImages, DamagedDirectoryRecords) {
  const auto record = [](Bytes& image, const char* name) {
    return FindRecord(image, RootDirectory(image), name);
  };
  const Damage cases[] = {
      {"record length 0 ends the directory sector",
       [&](Bytes& i) { i[record(i, "1ST_READ.BIN;1")] = 0; }, 0, 0},
      {"record length below a record's size",
       [&](Bytes& i) { i[record(i, "1ST_READ.BIN;1")] = 20; }, 0, 0},
      {"name longer than its record",
       [&](Bytes& i) { i[record(i, "1ST_READ.BIN;1") + 32] = 200; }, 0, 0},
      {"record running past the sector's end",
       [&](Bytes& i) {
         // Records of 254 bytes up to 2,032, then one of 48 bytes whose name
         // (the file's) would end past the sector.
         const size_t root = RootDirectory(i);
         const Bytes file(i.begin() + record(i, "1ST_READ.BIN;1"),
                          i.begin() + record(i, "1ST_READ.BIN;1") + 48);
         std::fill(i.begin() + root, i.begin() + root + kSector, 0);
         for (size_t at = root; at < root + 2032; at += 254) {
           i[at] = 254;
           i[at + 32] = 1;
           i[at + 33] = 'X';
         }
         std::copy(file.begin(), file.begin() + 16, i.begin() + root + 2032);
         i[root + 2032] = 48;
         i[root + 2032 + 32] = 14;
       },
       0, 0},
      {"file extent past the image",
       [&](Bytes& i) { SetBoth32(i, record(i, "1ST_READ.BIN;1") + 2, 0x00FFFFFF); }, -1, 4},
      {"file extent at the largest block",
       [&](Bytes& i) { SetBoth32(i, record(i, "1ST_READ.BIN;1") + 2, 0xFFFFFFFF); }, -1, 4},
      {"file size larger than the destination",
       [&](Bytes& i) { SetBoth32(i, record(i, "1ST_READ.BIN;1") + 10, 0x7FFFFFFF); },
       static_cast<int>(kRoom), 4},
      {"file running past the image's end",
       [&](Bytes& i) {
         SetBoth32(i, record(i, "1ST_READ.BIN;1") + 2, static_cast<uint32_t>(i.size() / kSector - 2));
         SetBoth32(i, record(i, "1ST_READ.BIN;1") + 10, 0x7FFFFFFF);
       },
       -1, 4},
      {"directory extent past the image",
       [&](Bytes& i) { SetBoth32(i, record(i, "A") + 2, 0x7FFFFFF0); }, static_cast<int>(kFileSize), 0},
      {"directory size of 2 GB and more",
       [&](Bytes& i) { SetBoth32(i, record(i, "A") + 10, 0x80000000); }, static_cast<int>(kFileSize), 0},
      {"directory size past the image",
       [&](Bytes& i) { SetBoth32(i, record(i, "A") + 10, 0x7FFFF800); }, static_cast<int>(kFileSize), 4},
      {"root size 0", [&](Bytes& i) { SetBoth32(i, 16 * kSector + 156 + 10, 0); }, 0, 0},
  };
  for (const Damage& c : cases) {
    Bytes image = *plain_;
    c.patch(image);
    ASSERT_EQ(OpenPatched(image), 0) << c.what;
    EXPECT_EQ(Load("1ST_READ.BIN"), c.firstRead) << c.what;
    EXPECT_EQ(Load("A/B/DEEP.TXT"), c.deep) << c.what;
  }
}

// Name bytes of 0 (or '/') match the end of a component; the comparison
// must stop there rather than run on past the component's text.
TEST_F(CorruptImages, NameWithZeroBytes) {
  Bytes image = *plain_;
  const size_t zz = FindRecord(image, RootDirectory(image), "ZZ.TXT;1");
  std::fill(image.begin() + zz + 33 + 2, image.begin() + zz + 33 + 8, 0);
  ASSERT_EQ(OpenPatched(image), 0);
  // Exactly three bytes on the heap, watched by AddressSanitizer.
  const std::unique_ptr<char[]> component(new char[3]{'Z', 'Z', '\0'});
  EXPECT_EQ(source_.IsoLoadFile(component.get(), block_, kRoom), 0);
  EXPECT_EQ(Load("1ST_READ.BIN"), static_cast<int>(kFileSize));
}

// A directory whose record points back at the root: every path through it
// is a finite walk, one component at a time.
TEST_F(CorruptImages, DirectoryLoop) {
  Bytes image = *plain_;
  const size_t root = RootDirectory(image);
  const size_t a = FindRecord(image, root, "A");
  SetBoth32(image, a + 2, Le32(image, 16 * kSector + 156 + 2));
  SetBoth32(image, a + 10, Le32(image, 16 * kSector + 156 + 10));
  ASSERT_EQ(OpenPatched(image), 0);
  EXPECT_EQ(Load("A/A/A/A/A/A/A/A/1ST_READ.BIN"), static_cast<int>(kFileSize));
  EXPECT_EQ(Load("A/B/DEEP.TXT"), 0);
  uint8_t record[kIsoRecordSize];
  EXPECT_EQ(source_.IsoWalkPath("A/A/A/", kIsoDirectory, source_.rootRecord, record), 0);
}

TEST_F(CorruptImages, DamagedRockRidgeEntries) {
  const auto nameEntry = [](Bytes& image) {
    const size_t root = RootDirectory(image);
    const size_t at = FindRecord(image, root, "LONGFILE.DAT;1");
    const auto it = std::search(image.begin() + at, image.begin() + at + image[at],
                                std::begin("NM"), std::end("NM") - 1);
    EXPECT_NE(it, image.begin() + at + image[at]);
    return static_cast<size_t>(it - image.begin());
  };
  const struct {
    const char* what;
    std::function<void(Bytes&)> patch;
    int longName;  // LongFileName.data
    int isoName;   // LONGFILE.DAT
  } cases[] = {
      {"intact", [](Bytes&) {}, 4, 0},
      {"entry length 0 ends the walk", [&](Bytes& i) { i[nameEntry(i) + 2] = 0; }, 0, 4},
      {"name entry shorter than its header", [&](Bytes& i) { i[nameEntry(i) + 2] = 3; }, 0, 4},
      {"name entry without a name", [&](Bytes& i) { i[nameEntry(i) + 2] = 5; }, 0, 0},
      {"name entry past the record", [&](Bytes& i) { i[nameEntry(i) + 2] = 250; }, 0, 4},
      {"unknown entry version ends the walk", [&](Bytes& i) { i[nameEntry(i) + 3] = 7; }, 0, 4},
  };
  for (const auto& c : cases) {
    Bytes image = *rock_;
    c.patch(image);
    ASSERT_EQ(OpenPatched(image), 0) << c.what;
    EXPECT_EQ(Load("LongFileName.data"), c.longName) << c.what;
    EXPECT_EQ(Load("LONGFILE.DAT"), c.isoName) << c.what;
  }
}

}  // namespace
