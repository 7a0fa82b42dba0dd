// The test area behind every page: a sparse byte map (unlisted bytes read
// 0) that records each write.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tools/sh4run/run_case.h"

namespace sh4run {

class SparseArea {
 public:
  explicit SparseArea(const std::vector<MemoryBlock>& blocks) : blocks_(blocks) {}

  uint8_t Read(uint32_t address) const;
  // Little-endian access of 1, 2 or 4 bytes; addresses wrap at 4 GB.
  uint32_t Read(uint32_t address, uint32_t size) const;
  void Write(uint32_t address, uint32_t size, uint32_t value);

  const std::vector<WriteRecord>& Writes() const { return writes_; }

  // Points every entry of the six page tables at the area's handlers, which
  // act on the area made current by Use.
  static void MapAllPages();
  static void Use(SparseArea* area);

 private:
  const std::vector<MemoryBlock>& blocks_;
  std::unordered_map<uint32_t, uint8_t> written_;
  std::vector<WriteRecord> writes_;
};

}  // namespace sh4run
