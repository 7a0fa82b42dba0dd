// The host's monotonic clock, for the parts of the machine that pace host
// work (file saves) by host time rather than by emulated time.
#pragma once

#include <cstdint>

namespace host {

// Milliseconds since an arbitrary start; never goes back.
uint64_t MonotonicMilliseconds();

}  // namespace host
