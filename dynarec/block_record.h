// What the recompiler keeps per compiled block: the record in the record
// buffer, the header in front of the block's code, and the lookup table that
// maps guest addresses to code.
#pragma once

#include <cstddef>
#include <cstdint>

enum RecordFlags : uint32_t {
  E_RECORD_LOOP = 1,
  // The block's first instruction was replaced by the marker; nothing sets
  // it but the marker pass itself.
  E_RECORD_MARKED = 2,
};

// One per compiled block, taken in order from the record buffer, each at a
// multiple of 16.
struct BlockRecord {
  uint32_t uStartLow;   // start address & 0xFFFFFF
  uint32_t uMiddleLow;  // (uStartLow + uEndLow) / 2, even
  uint32_t uEndLow;     // end address & 0xFFFFFF
  uint32_t uStartOpcode;
  uint32_t uMiddleOpcode;
  uint32_t uEndOpcode;
  uint16_t wSavedCode[3];
  uint32_t uStart;  // first instruction of the region
  uint32_t uEnd;    // last instruction of the region
  uint32_t uFlags;  // RecordFlags
  uint32_t uTime;
  uint32_t uCodeStart;  // offset of the block's code in the code buffer
  uint32_t numExecute;  // runs counted by a profiling block (low byte)
  uint32_t uCodeLength;
  BlockRecord* pPrevious;  // the record made before this one
  uint32_t eType;          // the BlockType (low byte read and written by generated code)
  uint32_t uRamRegMask;    // registers known to hold RAM addresses on entry
};

constexpr uint32_t kRecordStride = (sizeof(BlockRecord) + 15) & ~15u;

// The 32 bytes in front of a block's code: the record's host address.
struct BlockHeader {
  uint32_t uRecord;
  uint8_t reserved[28];
};
static_assert(sizeof(BlockHeader) == 32, "block code follows its 32-byte header");

// One entry per 16-bit slot: the boot ROM's 2 MB, then system RAM's 16 MB,
// onto which every other area folds by its low 24 bits.
constexpr uint32_t kLookupEntries = 0x900000;
constexpr uint32_t kLookupRamBase = 0x100000;
constexpr uint32_t kLookupMirrorMask = 0x1CFFFFFF;
constexpr uint32_t kBootRomSize = 0x200000;

constexpr uint32_t BlockLookupIndex(uint32_t address) {
  const uint32_t folded = address & kLookupMirrorMask;
  if (folded < kBootRomSize) return folded >> 1;
  return kLookupRamBase + ((folded & 0xFFFFFF) >> 1);
}
