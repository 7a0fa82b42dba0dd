// The image disc source and the ISO9660 reader over real images made by
// genisoimage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/low_arena.h"
#include "iso_fixture.h"
#include "machine/disc/disc_source.h"
#include "machine/memory/memory_map.h"
#include "support/memory_disc_source.h"

namespace {

using namespace disc_test;

// One file of the source tree: `path` is relative to the tree's root, and `bytes` serve both as
// what is written to the tree and as what a load must return.
struct TreeFile {
  const char* path;
  Bytes bytes;
};

// The images are built once for the suite and shared by its tests, so a test that needs a damaged
// or resized image writes its own under `dir_`. `source_` is new for each test.
class IsoImages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const fs::path plain = dir_->path / "plain";
    for (const TreeFile& file : PlainFiles()) WriteFile(plain / file.path, file.bytes);
    // Enough files to spread one directory over several sectors. A name such as F000.;1 has 7
    // bytes, so its record takes 33 + 7 = 40 bytes and 51 fit in a sector. Two sectors hold at
    // most 102, which puts F119 in the third.
    for (int i = 0; i < 120; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "MANY/F%03d", i);
      // Each file holds its own path, so a lookup that lands on a neighbouring record shows in the
      // content.
      WriteFile(plain / name, Text(name));
    }
    // The option sets the hidden flag in the file's directory record. The file stays on the disc,
    // but a lookup must not find it.
    plainIso_ = MakeIso(plain, dir_->path / "plain.iso", "-hidden HIDDEN.TXT");
    // Same tree, but with extents numbered as if the image began at block 45,000 of a disc. The
    // file itself still starts with its own first sector.
    startIso_ = MakeIso(plain, dir_->path / "start.iso", "-C 0,45000");

    const fs::path rock = dir_->path / "rock";
    WriteFile(rock / "LongFileName.data", Text("long name"));
    WriteFile(rock / "1st_read.bin.old", Text("old binary"));
    WriteFile(rock / "Sub Dir" / "Nested Name.txt", Text("nested"));
    rockIso_ = MakeIso(rock, dir_->path / "rock.iso", "-R");
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Built on first use and kept for the whole run, so the references handed out by PlainFile stay
  // valid.
  static const std::vector<TreeFile>& PlainFiles() {
    static const std::vector<TreeFile> files = {
        {"1ST_READ.BIN", Pattern(50000, 1)},
        {"FILE", Text("abc")},
        {"A/B/C/DEEP.TXT", Text("deep down")},
        {"BIG.DAT", Pattern(300001, 2)},
        {"IP.BIN", Pattern(kIpBinSize, 3)},
        {"HIDDEN.TXT", Text("hidden")},
    };
    return files;
  }
  // Looks up by the exact spelling used in PlainFiles, including case. A path that is not in the
  // table gives empty bytes.
  static const Bytes& PlainFile(const std::string& path) {
    for (const TreeFile& file : PlainFiles()) {
      if (path == file.path) return file.bytes;
    }
    static const Bytes none;
    return none;
  }

  void TearDown() override { source_.Close(); }

  // Loads a file into a buffer with a marked tail; checks the tail.
  static Bytes Load(DiscSource& source, const char* path, int* result) {
    // A file that is not found has size 0. The buffer is then just the 16 marked bytes, and the
    // load is given no room at all.
    const uint32_t size = source.IsoFileSize(path);
    Bytes buffer(size + 16, 0xEE);
    *result = source.IsoLoadFile(path, buffer.data(), size);
    for (size_t i = size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 0xEE) << path;
    // Drops the marked tail so that callers can compare the result directly with the expected
    // bytes.
    buffer.resize(size);
    return buffer;
  }

  static TempDir* dir_;
  static fs::path plainIso_, startIso_, rockIso_;
  ImageDiscSource source_;
};

TempDir* IsoImages::dir_ = nullptr;
fs::path IsoImages::plainIso_, IsoImages::startIso_, IsoImages::rockIso_;

TEST_F(IsoImages, FindsAndLoadsFilesByPath) {
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  EXPECT_TRUE(source_.IsOpen());
  // Frame address 150 is block 0 of a disc, so an image file's first sector sits there.
  EXPECT_EQ(source_.uDataTrackFad, 150u);
  // Lookups ignore case, a leading slash and doubled slashes, and need neither the version suffix
  // nor the dot that ends a name without an extension. 1ST_READ.BIN also checks the partial last
  // sector: 50,000 bytes are 24 full sectors and 848 bytes more.
  const struct {
    const char* path;
    Bytes expected;
  } cases[] = {
      {"1ST_READ.BIN", PlainFile("1ST_READ.BIN")},  // disc name 1ST_READ.BIN;1
      {"1st_read.bin", PlainFile("1ST_READ.BIN")},
      {"/1ST_READ.BIN", PlainFile("1ST_READ.BIN")},
      {"FILE", PlainFile("FILE")},                  // disc name FILE.;1
      {"file", PlainFile("FILE")},
      {"A/B/C/DEEP.TXT", PlainFile("A/B/C/DEEP.TXT")},
      {"a//b/c/deep.txt", PlainFile("A/B/C/DEEP.TXT")},
      {"BIG.DAT", PlainFile("BIG.DAT")},            // 147 sectors
      {"IP.BIN", PlainFile("IP.BIN")},
      {"MANY/F000", Text("MANY/F000")},
      {"MANY/F119", Text("MANY/F119")},             // third sector of its directory
  };
  for (const auto& c : cases) {
    EXPECT_EQ(source_.IsoFileSize(c.path), c.expected.size()) << c.path;
    int result = 0;
    const Bytes loaded = Load(source_, c.path, &result);
    EXPECT_EQ(result, static_cast<int>(c.expected.size())) << c.path;
    EXPECT_TRUE(loaded == c.expected) << c.path;
  }
  // IsoLoadIpBin takes no size, so the buffer must hold kIpBinSize bytes. It returns 0 on success,
  // not a byte count as IsoLoadFile does.
  Bytes ip(kIpBinSize);
  EXPECT_EQ(source_.IsoLoadIpBin(ip.data()), 0);
  EXPECT_TRUE(ip == PlainFile("IP.BIN"));
}

TEST_F(IsoImages, NamesThatMustNotBeFound) {
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  // Near misses on both sides of a real name, a hidden file, a directory asked for as a file, a
  // file used as a directory, and the number just after the last one in MANY. "FILE." fails
  // although the disc name has that dot.
  for (const char* path : {"1ST_READ.BI", "1ST_READ.BINX", "1ST_READ", "FILE.", "HIDDEN.TXT", "A",
                           "A/B/", "A/B/C/DEEP.TXT/", "NOPE/FILE", "FILE/X", "MANY/F120", ""}) {
    IsoFile file{};
    // The calls report a missing file differently: IsoOpenFile returns 1, while IsoLoadFile and
    // IsoFileSize give 0.
    EXPECT_EQ(source_.IsoOpenFile(path, &file), 1) << path;
    uint8_t byte = 0xEE;
    EXPECT_EQ(source_.IsoLoadFile(path, &byte, 1), 0) << path;
    EXPECT_EQ(byte, 0xEE) << path;
    EXPECT_EQ(source_.IsoFileSize(path), 0u) << path;
  }
}

// IsoWalkPath returns 0 when the path leads to an entry of the wanted kind and 1 otherwise. A
// directory is found with or without a trailing slash, and the empty path as a directory is the
// starting record itself.
TEST_F(IsoImages, PathKindsForDirectories) {
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  const struct {
    const char* path;
    int kind;
    int expected;
  } cases[] = {
      {"A/B/", kIsoDirectory, 0}, {"A/B/", kIsoFile, 1},        {"A/B", kIsoDirectory, 0},
      {"A/B", kIsoFile, 1},       {"", kIsoDirectory, 0},       {"/", kIsoFile, 1},
      {"FILE", kIsoDirectory, 1}, {"A/B/C/DEEP.TXT", kIsoFile, 0},
  };
  for (const auto& c : cases) {
    uint8_t record[kIsoRecordSize];
    EXPECT_EQ(source_.IsoWalkPath(c.path, c.kind, source_.rootRecord, record), c.expected)
        << c.path << " kind " << c.kind;
  }
  // A found directory's record is the one to walk on from.
  uint8_t record[kIsoRecordSize];
  // The start of a walk is whichever record is passed in, so the second path is relative to A/B
  // and not to the root.
  ASSERT_EQ(source_.IsoWalkPath("A/B", kIsoDirectory, source_.rootRecord, record), 0);
  uint8_t deep[kIsoRecordSize];
  EXPECT_EQ(source_.IsoWalkPath("C/DEEP.TXT", kIsoFile, record, deep), 0);
  // The length field starts at offset 10 with its low byte, and "deep down" has 9 characters.
  EXPECT_EQ(deep[10], 9);  // its data length
}

TEST_F(IsoImages, ReadFileInPiecesAcrossSectors) {
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  IsoFile file{};
  ASSERT_EQ(source_.IsoOpenFile("BIG.DAT", &file), 0);
  const Bytes& expected = PlainFile("BIG.DAT");
  EXPECT_EQ(file.uSize, expected.size());
  EXPECT_EQ(file.uPosition, 0u);
  Bytes got;
  uint8_t chunk[5000];
  // A read of no bytes must leave the position alone, or the pieces that follow would be shifted
  // against the expected data.
  EXPECT_EQ(source_.IsoReadFile(&file, chunk, 0), 0);
  // The sizes place the position around sector boundaries: 1, then 2048 exactly on one, then 4097
  // just past the next, then 9097, 13193 and 13196. No size may exceed `chunk`.
  for (int size : {1, 2047, 2049, 5000, 4096, 3}) {
    ASSERT_EQ(source_.IsoReadFile(&file, chunk, size), size);
    got.insert(got.end(), chunk, chunk + size);
  }
  int n;
  while ((n = source_.IsoReadFile(&file, chunk, sizeof chunk)) > 0) got.insert(got.end(), chunk, chunk + n);
  // The loop also ends on a negative result, so this tells the end of the file from a failed read.
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(got == expected);
  EXPECT_EQ(file.uPosition, file.uSize);
}

// The rooms are six whole sectors, nine sectors and 1,568 bytes, and the full file. A destination
// that is too small is filled and its size returned, without an error.
TEST_F(IsoImages, LoadStopsAtTheEndOfTheDestination) {
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  const Bytes& expected = PlainFile("1ST_READ.BIN");
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // The destination ends at a guard page, so a byte written past it faults.
  for (size_t room : {size_t{12288}, size_t{20000}, expected.size()}) {
    // Rounds up to whole pages and puts the slack in front of the destination. With 4,096-byte
    // pages, a room of 20,000 takes 20,480 bytes and starts 480 bytes in.
    const size_t blockSize = (room + page - 1) / page * page;
    auto* block = static_cast<uint8_t*>(host::LowAlloc(blockSize));
    ASSERT_NE(block, nullptr);
    uint8_t* dest = block + blockSize - room;
    EXPECT_EQ(g_ImageDiscSource.IsoLoadFile("1ST_READ.BIN", dest, room), 0);  // closed
    EXPECT_EQ(source_.IsoLoadFile("1ST_READ.BIN", dest, room), static_cast<int>(room));
    EXPECT_EQ(std::memcmp(dest, expected.data(), room), 0);
    host::LowFree(block);
  }
}

// Loading into system RAM by guest address stops at the end of RAM, where
// a guard page follows the block.
TEST_F(IsoImages, LoadIntoRamStopsAtItsEnd) {
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  const Bytes& expected = PlainFile("1ST_READ.BIN");
  // The guest-address overload writes through this global. It is replaced only once the allocation
  // has succeeded, and put back before the block is freed.
  uint8_t* savedRam = g_pRam;
  auto* ram = static_cast<uint8_t*>(host::LowAlloc(kRamSize));
  ASSERT_NE(ram, nullptr);
  g_pRam = ram;
  EXPECT_EQ(source_.IsoLoadFile("1ST_READ.BIN", 0x8C010000u), static_cast<int>(expected.size()));
  EXPECT_EQ(std::memcmp(ram + 0x10000, expected.data(), expected.size()), 0);
  // The same RAM through its uncached mirror. Only 0x1000 bytes remain from this address, so 4,096
  // of the 50,000 are loaded.
  EXPECT_EQ(source_.IsoLoadFile("1ST_READ.BIN", 0xACFFF000u), 4096);
  EXPECT_EQ(std::memcmp(ram + kRamSize - 4096, expected.data(), 4096), 0);
  EXPECT_EQ(source_.IsoLoadFile("1ST_READ.BIN", 0x80000000u), 0);  // the boot ROM
  g_pRam = savedRam;
  host::LowFree(ram);
}

TEST_F(IsoImages, TablesOfContentsInBothByteOrders) {
  const fs::path floppy = dir_->path / "floppy.iso";
  fs::copy_file(plainIso_, floppy, fs::copy_options::overwrite_existing);
  // A fixed size makes the lead-out known whatever genisoimage produced: 1,474,560 / 2,048 = 720
  // sectors. The change is made on a copy because other tests share the image.
  fs::resize_file(floppy, 1474560);
  ASSERT_EQ(source_.Open(floppy.c_str()), 0);

  CDrive::TDriveTOC toc;
  // The filler differs from both kinds of unused entry, 0 here and 0xFF in the hardware form, so
  // an entry left unwritten shows.
  std::memset(&toc, 0xCC, sizeof toc);
  ASSERT_EQ(source_.ReadTOC(&toc), 0);
  EXPECT_EQ(toc.uEntry[0], 0x40000096u);
  for (int i = 1; i < 99; ++i) EXPECT_EQ(toc.uEntry[i], 0u) << i;
  EXPECT_EQ(toc.uFirst, 0x00010000u);
  EXPECT_EQ(toc.uLast, 0x00010000u);
  EXPECT_EQ(toc.uLeadOut, 720u);

  std::memset(&toc, 0xCC, sizeof toc);
  ASSERT_EQ(source_.ReadTOCHW(&toc), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&toc);
  // The hardware form is big-endian: the frame address 150 (0x96) comes last, after the control
  // byte.
  Bytes expected = {0x41, 0x00, 0x00, 0x96};
  expected.insert(expected.end(), 98 * 4, 0xFF);
  for (uint8_t b : {0x41, 0x01, 0x00, 0x00, 0x41, 0x01, 0x00, 0x00, 0x41, 0x00, 0x05, 0xA0}) {
    expected.push_back(b);
  }
  EXPECT_TRUE(Bytes(bytes, bytes + sizeof toc) == expected);
}

TEST_F(IsoImages, SectorReadsAddressTheImageByFrame) {
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  const Bytes image = ReadFile(plainIso_);
  const int sectors = static_cast<int>(image.size() / kSector);
  Bytes buffer(3 * kSector, 0xEE);
  EXPECT_EQ(source_.ReadSectors(buffer.data(), 150 + 16, 3, false, true), 3 * 2048);
  EXPECT_EQ(std::memcmp(buffer.data(), image.data() + 16 * kSector, 3 * kSector), 0);
  EXPECT_EQ(buffer[0], 0x01);  // the volume descriptor

  // Past the end: what was there, and the rest of the buffer untouched.
  std::fill(buffer.begin(), buffer.end(), 0xEE);
  // Only one of the three sectors exists, so the result counts the bytes read and not those asked
  // for.
  EXPECT_EQ(source_.ReadSectors(buffer.data(), 150 + sectors - 1, 3, false, true), 2048);
  EXPECT_EQ(std::memcmp(buffer.data(), image.data() + (sectors - 1) * kSector, kSector), 0);
  EXPECT_EQ(buffer[kSector], 0xEE);
  EXPECT_EQ(source_.ReadSectors(buffer.data(), 150 + sectors + 5, 1, false, true), 0);
  // A frame before the start of the image is an error, unlike one past its end, which reads 0
  // bytes.
  EXPECT_EQ(source_.ReadSectors(buffer.data(), 149, 1, false, true), -1);
  EXPECT_EQ(source_.ReadSectors(buffer.data(), 150, 0, false, true), 0);
}

TEST_F(IsoImages, FailedOpensLeaveTheSourceClosed) {
  const Bytes image = ReadFile(plainIso_);
  const fs::path shortImage = dir_->path / "short.iso";
  // Cut 100 bytes into sector 16, so the volume descriptor is there but incomplete.
  WriteFile(shortImage, Bytes(image.begin(), image.begin() + 16 * kSector + 100));
  Bytes unsigned_ = image;
  // The signature CD001 starts at the descriptor's second byte, after its type.
  unsigned_[16 * kSector + 1] = 'X';  // "CX001"
  const fs::path noSignature = dir_->path / "nosignature.iso";
  WriteFile(noSignature, unsigned_);
  const fs::path empty = dir_->path / "empty.iso";
  WriteFile(empty, Bytes());

  for (const fs::path& path : {dir_->path / "missing.iso", shortImage, noSignature, empty}) {
    // Each bad image is opened over a good one, which shows that a failed open also lets go of the
    // image held before.
    ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
    EXPECT_EQ(source_.Open(path.c_str()), 1) << path;
    EXPECT_FALSE(source_.IsOpen()) << path;
    EXPECT_EQ(source_.pFile, nullptr) << path;
    // A closed source has no disc and reads nothing.
    CDrive::TDriveTOC toc{};
    uint8_t sector[kSector];
    EXPECT_EQ(source_.ReadTOC(&toc), -1);
    EXPECT_EQ(source_.ReadTOCHW(&toc), -1);
    EXPECT_EQ(source_.ReadSectors(sector, 166, 1, false, true), -1);
    EXPECT_EQ(source_.IsoFileSize("1ST_READ.BIN"), 0u);
  }
  ASSERT_EQ(source_.Open(plainIso_.c_str()), 0);
  // Close returns true only if there was an open image to close.
  EXPECT_TRUE(source_.Close());
  EXPECT_FALSE(source_.Close());
  EXPECT_EQ(source_.pFile, nullptr);
}

// Where a record carries an alternate name, that name alone is compared, again without regard to
// case.
TEST_F(IsoImages, RockRidgeNames) {
  ASSERT_EQ(source_.Open(rockIso_.c_str()), 0);
  const struct {
    const char* path;
    const char* expected;  // null: not found
  } cases[] = {
      {"LongFileName.data", "long name"},
      {"longfilename.DATA", "long name"},
      {"Sub Dir/Nested Name.txt", "nested"},
      // Alternate names match by the component's length: the documented
      // behaviour, so a longer name that begins with the component is found.
      {"1ST_READ.BIN", "old binary"},
      {"LongFile", "long name"},
      {"LongFileName.data.x", nullptr},
      {"LONGFILE.DAT", nullptr},  // the ISO name is hidden by the alternate one
  };
  for (const auto& c : cases) {
    int result = 0;
    const Bytes loaded = Load(source_, c.path, &result);
    if (c.expected) {
      EXPECT_EQ(result, static_cast<int>(std::strlen(c.expected))) << c.path;
      EXPECT_TRUE(loaded == Text(c.expected)) << c.path;
    } else {
      EXPECT_EQ(result, 0) << c.path;
    }
  }
}

// A volume made for a session that starts at block 45,000, as on the
// high-density area of a GD-ROM: its extents are whole-disc block numbers,
// and the reader mounts the last data track.
TEST_F(IsoImages, VolumeOfALaterSessionAtItsFrameAddress) {
  const Bytes image = ReadFile(startIso_);
  // The extent of the root directory's record in the volume descriptor. It confirms that the image
  // really carries whole-disc block numbers.
  EXPECT_GE(Le32(image, 16 * kSector + 156 + 2), 45000u);
  // Each track is a control value, 4 for data, and a start frame. Block 45,000 lies at frame
  // 45,000 + 150. The first read must be at 45,166, sector 16 of the last data track, and not at
  // 166 in the first.
  MemoryDiscSource disc(image, 45150, {{4, 150}, {0, 600}, {4, 45150}});
  ASSERT_EQ(disc.IsoMount(), 0);
  EXPECT_EQ(disc.uDataTrackFad, 45150u);
  EXPECT_EQ(disc.reads.front().fad, 45166);
  for (const char* path : {"1ST_READ.BIN", "A/B/C/DEEP.TXT", "BIG.DAT"}) {
    int result = 0;
    const Bytes loaded = Load(disc, path, &result);
    EXPECT_EQ(result, static_cast<int>(PlainFile(path).size())) << path;
    EXPECT_TRUE(loaded == PlainFile(path)) << path;
  }
  // Read as if it started at block 0, the same volume finds nothing.
  ImageDiscSource asImage;
  // The open succeeds because the descriptor is still at sector 16 of the file. The root's extent
  // then points far past the file's end, so lookups find nothing.
  ASSERT_EQ(asImage.Open(startIso_.c_str()), 0);
  EXPECT_EQ(asImage.IsoFileSize("1ST_READ.BIN"), 0u);
}

}  // namespace
