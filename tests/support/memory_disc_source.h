// A disc source over sectors held in memory, for tests: any track layout,
// reads that can be made to fail, and a record of the reads made.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "machine/disc/disc_source.h"

class MemoryDiscSource : public DiscSource {
 public:
  struct Track {
    uint8_t control;  // 4 data, 0 audio
    uint32_t fad;
  };
  struct Read {
    int fad;
    int count;
    bool mode2;
  };

  // Sector k of `image` serves FAD firstFad + k; the table of contents
  // lists `tracks` (numbered from 1) and the lead-out.
  MemoryDiscSource(std::vector<uint8_t> sectors, uint32_t first, std::vector<Track> trackList)
      : image(std::move(sectors)), firstFad(first), tracks(std::move(trackList)) {
    bOpen = 1;
  }

  int ReadTOC(CDrive::TDriveTOC* toc) override {
    if (failToc) return -1;
    std::memset(toc, 0, sizeof *toc);
    for (size_t i = 0; i < tracks.size(); ++i) toc->uEntry[i] = HostWord(tracks[i].control, tracks[i].fad);
    toc->uFirst = HostWord(tracks.front().control, 0x010000);
    toc->uLast = HostWord(4, static_cast<uint32_t>(tracks.size()) << 16);
    toc->uLeadOut = HostWord(4, LeadOut());
    return 0;
  }

  int ReadTOCHW(CDrive::TDriveTOC* toc) override {
    const int result = ReadTOC(toc);
    if (result != 0) return result;
    uint32_t* words = &toc->uEntry[0];
    for (size_t i = 0; i < 102; ++i) words[i] = __builtin_bswap32(words[i]);
    for (size_t i = tracks.size(); i < 99; ++i) toc->uEntry[i] = 0xFFFFFFFF;
    return 0;
  }

  int ReadInfoSession(CDrive::TInfoSession* info) override {
    if (!session) return -1;
    *info = *session;
    return 0;
  }

  int ReadSectors(void* dest, int fad, int count, bool mode2, bool /*flag*/) override {
    reads.push_back({fad, count, mode2});
    if (onRead) onRead();
    if (failReads || fad < static_cast<int>(firstFad) || count < 0) return -1;
    const size_t offset = static_cast<size_t>(fad - firstFad) * kSectorSize;
    if (offset >= image.size()) return 0;
    const size_t bytes = std::min(static_cast<size_t>(count) * kSectorSize, image.size() - offset);
    std::memcpy(dest, image.data() + offset, bytes);
    return static_cast<int>(bytes);
  }

  void Refresh() override { ++refreshes; }
  int PauseAudio() override {
    ++pauses;
    return 0;
  }
  void AbortCommand() override { ++aborts; }

  uint32_t LeadOut() const { return firstFad + static_cast<uint32_t>(image.size() / kSectorSize); }

  static uint32_t HostWord(uint8_t control, uint32_t value) {
    return static_cast<uint32_t>(control) << 28 | 1u << 24 | value;
  }

  std::vector<uint8_t> image;
  uint32_t firstFad;
  std::vector<Track> tracks;
  const CDrive::TInfoSession* session = nullptr;
  bool failReads = false;
  bool failToc = false;
  std::vector<Read> reads;
  std::function<void()> onRead;
  int refreshes = 0;
  int pauses = 0;
  int aborts = 0;
};

// Sector contents that tell sectors apart: the FAD in the first four bytes,
// then bytes that vary.
inline std::vector<uint8_t> MarkedSectors(uint32_t firstFad, uint32_t count) {
  std::vector<uint8_t> image(count * kSectorSize);
  for (uint32_t s = 0; s < count; ++s) {
    uint8_t* sector = image.data() + s * kSectorSize;
    const uint32_t fad = firstFad + s;
    for (uint32_t i = 0; i < kSectorSize; ++i) sector[i] = static_cast<uint8_t>(fad * 13 + i);
    std::memcpy(sector, &fad, sizeof fad);
  }
  return image;
}
