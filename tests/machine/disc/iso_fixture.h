// ISO9660 images for the disc tests, made by genisoimage from file trees
// written at test time.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace disc_test {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Bytes that differ from sector to sector, so a wrong offset shows.
inline Bytes Pattern(size_t size, uint32_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 11) * 7 + seed);
  return bytes;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline void WriteFile(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A directory removed with everything in it at the end of the test suite.
class TempDir {
 public:
  TempDir() {
    std::string name = (fs::temp_directory_path() / "velorund-disc-XXXXXX").string();
    if (!mkdtemp(name.data())) ADD_FAILURE() << "mkdtemp failed";
    path = name;
  }
  ~TempDir() {
    std::error_code error;
    fs::remove_all(path, error);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  fs::path path;
};

// Runs genisoimage on `tree` with extra options; the image's path.
inline fs::path MakeIso(const fs::path& tree, const fs::path& image, const std::string& options) {
  const std::string command = "genisoimage -quiet " + options + " -o '" + image.string() + "' '" +
                              tree.string() + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return image;
}

// Little-endian 32-bit field of an image.
inline uint32_t Le32(const Bytes& image, size_t offset) {
  return image[offset] | image[offset + 1] << 8 | image[offset + 2] << 16 |
         static_cast<uint32_t>(image[offset + 3]) << 24;
}

// Both-endian 32-bit field, as directory records hold extents and sizes.
inline void SetBoth32(Bytes& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    image[offset + 7 - i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

constexpr size_t kSector = 2048;

// Byte offset in the image of the root directory's first sector.
inline size_t RootDirectory(const Bytes& image) { return Le32(image, 16 * kSector + 156 + 2) * kSector; }

// Byte offset of the directory record named `isoName` in the directory
// sector at `sector`, found by its name bytes.
inline size_t FindRecord(const Bytes& image, size_t sector, const std::string& isoName) {
  for (size_t offset = sector; offset < sector + kSector && image[offset] != 0; offset += image[offset]) {
    if (image[offset + 32] == isoName.size() &&
        std::equal(isoName.begin(), isoName.end(), image.begin() + offset + 33)) {
      return offset;
    }
  }
  ADD_FAILURE() << "no record " << isoName;
  return sector;
}

}  // namespace disc_test
