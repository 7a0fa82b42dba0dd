// Loading a file from the disc into system RAM (the start-up's
// "1ST_READ.BIN"): the load stops at the end of RAM.
#include "machine/disc/disc_source.h"
#include "machine/memory/guest_span.h"
#include "machine/memory/memory_map.h"

int DiscSource::IsoLoadFile(const char* path, uint32_t guestAddress) {
  const GuestSpan ram = RamSpan(guestAddress, kRamSize);
  return ram.Empty() ? 0 : IsoLoadFile(path, ram.pHost, ram.uLength);
}
