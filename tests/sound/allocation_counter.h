// Counts the process's operator new and delete calls while switched on.
#pragma once

#include <cstdint>

namespace sound_test {

struct AllocationCounts {
  uint64_t news = 0;
  uint64_t deletes = 0;
};

// Counts from now on (and from zero) until the object goes.
class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  AllocationCounts Counts() const;
};

}  // namespace sound_test
