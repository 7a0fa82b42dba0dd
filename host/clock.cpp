/*
 * Reads the steady clock in milliseconds, which setting the system time does not disturb.
 */
#include "host/clock.h"

#include <chrono>

namespace host {

uint64_t MonotonicMilliseconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace host
