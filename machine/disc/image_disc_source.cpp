#include <climits>
#include <cstring>

#include "host/atomic_file.h"
#include "machine/disc/disc_source.h"

namespace {

static_assert(sizeof(long) >= 8, "image offsets need a 64-bit long for fseek");

constexpr uint32_t kMax24 = 0xFFFFFF;
constexpr uint8_t kDataTrackControlAdr = 0x41;  // control 4 (data), ADR 1

// One drive-order word: control/ADR, then a 24-bit value most significant first.
uint32_t DriveOrderWord(uint8_t controlAdr, uint32_t value) {
  const uint8_t bytes[4] = {controlAdr, static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

uint32_t Clamp24(uint64_t value) { return value > kMax24 ? kMax24 : static_cast<uint32_t>(value); }

}  // namespace

ImageDiscSource::~ImageDiscSource() { ImageDiscSource::Close(); }

int ImageDiscSource::Open(const char* path) {
  BeginOpen();
  // Only a regular file: opening a FIFO would block the start.
  int error = 0;
  pFile = host::OpenRegularFile(path, &error);
  long size = -1;
  if (pFile && std::fseek(pFile, 0, SEEK_END) == 0) size = std::ftell(pFile);
  if (size < 0 || std::fseek(pFile, 0, SEEK_SET) != 0) {
    Close();
    return 1;
  }
  uImageSize = static_cast<uint64_t>(size);
  const int result = IsoMount();
  if (result != 0) Close();
  return result;
}

bool ImageDiscSource::Close() {
  if (bOpen && pFile) {
    std::fclose(pFile);
    pFile = nullptr;
  }
  return DiscSource::Close();
}

// One data track at FAD 150; the lead-out is the image's sector count.
int ImageDiscSource::ReadTOC(CDrive::TDriveTOC* toc) {
  if (!bOpen) return DiscSource::ReadTOC(toc);
  std::memset(toc, 0, sizeof *toc);
  toc->uEntry[0] = 0x40000000u | kFadOffset;
  toc->uFirst = 0x00010000;
  toc->uLast = 0x00010000;
  toc->uLeadOut = Clamp24(uImageSize / kSectorSize);
  return 0;
}

// The drive-order lead-out is the size in kilobytes, twice the sector
// count: the drive has always reported it so.
int ImageDiscSource::ReadTOCHW(CDrive::TDriveTOC* toc) {
  if (!bOpen) return DiscSource::ReadTOCHW(toc);
  std::memset(toc->uEntry, 0xFF, sizeof toc->uEntry);
  toc->uEntry[0] = DriveOrderWord(kDataTrackControlAdr, kFadOffset);
  toc->uFirst = DriveOrderWord(kDataTrackControlAdr, 0x010000);
  toc->uLast = DriveOrderWord(kDataTrackControlAdr, 0x010000);
  toc->uLeadOut = DriveOrderWord(kDataTrackControlAdr, Clamp24(uImageSize / 1024));
  return 0;
}

int ImageDiscSource::ReadSectors(void* dest, int fad, int count, bool /*mode2*/, bool /*flag*/) {
  if (!bOpen || !pFile) return DiscSource::ReadSectors(dest, fad, count, false, false);
  if (fad < kFadOffset || count < 0 || count > INT_MAX / static_cast<int>(kSectorSize)) return -1;
  const long offset = static_cast<long>(fad - kFadOffset) * kSectorSize;
  if (std::fseek(pFile, offset, SEEK_SET) != 0) return -1;
  // A read past the end of the image leaves the rest of dest unwritten.
  return static_cast<int>(std::fread(dest, 1, static_cast<size_t>(count) * kSectorSize, pFile));
}
