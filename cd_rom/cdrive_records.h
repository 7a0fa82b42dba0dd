// Records that cross between the CD-ROM library and the emulator.
#pragma once

#include <cstdint>

namespace CDrive {

// Table of contents, 102 words. In drive order each word is byte 0 =
// control << 4 | ADR, bytes 1-3 = FAD most significant first; an absent
// track is 0xFFFFFFFF. The first-track and last-track words hold the track
// number in byte 1 and zeros after.
struct TDriveTOC {
  uint32_t uEntry[99];  // track n at uEntry[n - 1]
  uint32_t uFirst;      // control/ADR of the first track, first track number
  uint32_t uLast;       // control/ADR of the lead-out, last track number
  uint32_t uLeadOut;    // control/ADR and FAD of the lead-out
};

// Session list, 102 words.
struct TInfoSession {
  uint32_t uSessionCount;  // complete sessions, a plain number
  uint32_t uLeadOut;       // byte 0 session count, bytes 1-3 lead-out FAD
  uint32_t uSession[100];  // session s at uSession[s - 1]: first track, start FAD
};

static_assert(sizeof(TDriveTOC) == 408);
static_assert(sizeof(TInfoSession) == 408);

}  // namespace CDrive
