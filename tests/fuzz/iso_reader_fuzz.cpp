// libFuzzer target: the ISO9660 reader over a volume taken from the input.
// The input is the volume from its descriptor (block 16) on, so a small
// input reaches the directories.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/disc/disc_source.h"
#include "support/memory_disc_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryDiscSource disc(std::vector<uint8_t>(data, data + size), 166, {{4, 150}});
  if (disc.IsoMount() != 0) return 0;
  static uint8_t dest[0x10000];
  for (const char* path : {"1ST_READ.BIN", "A/B/C/DEEP.TXT", "LongFileName.data", "/a//b/", "IP.BIN"}) {
    disc.IsoLoadFile(path, dest, sizeof dest);
    disc.IsoFileSize(path);
  }
  static uint8_t ip[kIpBinSize];
  disc.IsoLoadIpBin(ip);
  uint8_t record[kIsoRecordSize];
  disc.IsoWalkPath("A/B/", kIsoDirectory, disc.rootRecord, record);
  return 0;
}
