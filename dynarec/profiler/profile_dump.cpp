/*
 * Writes compiled blocks to text files, each with its counters, its guest instructions and the
 * host code made from them. A full dump walks the record list twice, first in list order and then
 * by falling time, while the enabling calls leave a flag set under which single blocks are
 * appended. Both share one stream and one flag: a block is written to whatever file is open, and
 * the append file is opened only when none is.
 */
#include "dynarec/profiler/profile_dump.h"

#include <algorithm>
#include <vector>

#include "debugger/sh4_disassembler.h"
#include "dynarec/analyzer/region_info.h"
#include "dynarec/block_record.h"
#include "dynarec/dynarec.h"
#include "dynarec/profiler/x86_disassembler.h"
#include "machine/sh4/sh4.h"

uint8_t g_bProfileDump = 0;
uint32_t g_uTimeRefresh = 0;
uint8_t g_bProfileDumpRequest = 0;
uint8_t g_bProfileDumpRequestAllowed = 0;

namespace {

FILE* g_pDumpFile = nullptr;
constexpr uint32_t kDumpCodeOffset = 0x1000000;  // forces the flush of CheckSpace
constexpr size_t kLineSize = 512;

// The shared object when there is one, else one of our own over the
// recompiler's CPU.
const Sh4Disassembler& DisassemblerFor(Sh4Cpu* cpu) {
  if (g_pSh4Disassembler != nullptr) return *g_pSh4Disassembler;
  static Sh4Disassembler own;
  // The static object outlives the call, so it is set up again only on first use or when the CPU
  // differs.
  if (own.pCpu != cpu || !own.bInitialized) own.InitUnshared(cpu);
  return own;
}

const char* BlockTypeName(uint32_t type) {
  switch (type & 0xFF) {
    case E_BLOCK_PROFILER: return "E_BLOCK_PROFILER";
    case E_BLOCK_SYSTEM_MEM_ACCESS: return "E_BLOCK_SYSTEM_MEM_ACCESS";
    default: return "E_BLOCK_MULTI_ACCESS";
  }
}

}  // namespace

void ProfileDumpClose() {
  // Clearing the pointer makes a second close harmless and lets the next block dump reopen its
  // file.
  if (g_pDumpFile != nullptr) std::fclose(g_pDumpFile);
  g_pDumpFile = nullptr;
}

// Strictly greater, as the sort requires: records with equal times compare false both ways and
// keep their list order.
bool CompareRecordTime(const BlockRecord* a, const BlockRecord* b) { return a->uTime > b->uTime; }

// A linear sweep; the printed addresses are offsets from the start of the block's code, not host
// addresses.
void DumpX86Code(const uint8_t* code, uint32_t length, FILE* stream) {
  X86Disassembler disassembler;
  char text[kLineSize];
  for (uint32_t offset = 0; offset < length;) {
    uint32_t size = disassembler.Disassemble(32, 64, offset, code + offset, length - offset, text, sizeof text);
    if (size == 0) {
      // Undecodable or cut off: one byte as data, and on.
      size = 1;
      std::snprintf(text, sizeof text, "db 0x%02x", code[offset]);
    }
    std::fprintf(stream, "%08x: ", offset);
    for (uint32_t b = 0; b < size; ++b) std::fprintf(stream, "%02X ", code[offset + b]);
    // The byte column is five wide: 3 bytes get two blank cells and two spaces, while 7 bytes push
    // the text to the right.
    for (uint32_t b = size; b < 5; ++b) std::fprintf(stream, "   ");
    if (size <= 5) std::fprintf(stream, "  ");
    std::fprintf(stream, "%s\n", text);
    offset += size;
  }
  std::fflush(stream);
}

void ProfileDumpBlock(Dynarec& dynarec, const BlockRecord* record, uint32_t totalTime) {
  if (!g_bProfileDump) return;
  // Appends: a cache flush closes the file in mid-dump, and the blocks
  // written before it stay.
  if (g_pDumpFile == nullptr) g_pDumpFile = std::fopen(kProfileDumpFile, "a");
  if (g_pDumpFile == nullptr) return;
  FILE* const out = g_pDumpFile;
  std::fprintf(out, "begin block\n\n%s\n", BlockTypeName(record->eType));
  // Zero means the total is not known, which also keeps the division below from a zero divisor. A
  // time of 50 in 200 prints 25%.
  if (totalTime == 0) {
    std::fprintf(out, "numExecute:%d, time:%d\n", record->numExecute, record->uTime);
  } else {
    std::fprintf(out, "numExecute:%d, time:%d cpu:%f%%\n", record->numExecute, record->uTime,
                 static_cast<double>(record->uTime) / static_cast<double>(totalTime) * 100.0);
  }
  Sh4Cpu* const cpu = dynarec.pCpu;
  if (record->uFlags & E_RECORD_LOOP) {
    std::fprintf(out, "Loop block\n");
    for (int r = 0; r < 16; ++r) {
      // A mask of 0x12 prints R1 and R4, with the values they hold in the CPU object at dump time.
      if (record->uRamRegMask & (1u << r)) std::fprintf(out, "R%d:%x ", r, cpu->R[r]);
    }
    std::fprintf(out, "\n");
  }
  const Sh4Disassembler& sh4 = DisassemblerFor(cpu);
  char text[kLineSize];
  // uEnd is inclusive. The second test ends the loop if the address wraps from 0xFFFFFFFE to 0,
  // which would still be below uEnd.
  for (uint32_t address = record->uStart; address <= record->uEnd && address >= record->uStart; address += 2) {
    sh4.Disassemble(ReadGuestWord(address), text, sizeof text, address);
    std::fprintf(out, "%8x %s\n", address, text);
  }
  std::fflush(out);
  DumpX86Code(dynarec.pCodeBuffer + record->uCodeStart, record->uCodeLength, out);
  std::fprintf(out, "\nend block\n");
  std::fflush(out);
}

void ProfileDumpAll(Dynarec& dynarec) {
  ProfileDumpClose();
  g_pDumpFile = std::fopen(kProfileSummaryFile, "w");
  if (g_pDumpFile == nullptr) return;
  // Without the flag, ProfileDumpBlock returns at once.
  g_bProfileDump = 1;
  std::vector<const BlockRecord*> records;
  uint32_t totalTime = 0;
  for (const BlockRecord* record = dynarec.pCurrentRecord; record != nullptr; record = record->pPrevious) {
    records.push_back(record);
    totalTime += record->uTime;
    // The total is still being summed, so this pass passes 0 and prints no share.
    ProfileDumpBlock(dynarec, record, 0);
  }
  ProfileDumpClose();
  // Truncates, so blocks appended earlier under EnableProfileDump are replaced.
  g_pDumpFile = std::fopen(kProfileDumpFile, "w");
  if (g_pDumpFile != nullptr) {
    std::fprintf(g_pDumpFile, "uTotalTime:%d, g_uTimeRefresh:%d\n", totalTime, g_uTimeRefresh);
    std::stable_sort(records.begin(), records.end(), CompareRecordTime);
    for (const BlockRecord* record : records) ProfileDumpBlock(dynarec, record, totalTime);
  }
  ProfileDumpClose();
  g_bProfileDump = 0;
}

void DumpRegion(const RegionInfo* region, const Sh4Disassembler* disassembler) {
  FILE* const out = std::fopen(kRegionDumpFile, "w");
  if (out == nullptr) return;
  char text[kLineSize];
  for (uint32_t address = region->uStart; address <= region->uEnd && address >= region->uStart; address += 2) {
    if (!region->IsPresent(address)) continue;
    if (region->IsBlockStart(address)) std::fprintf(out, "Begin Block:\n");
    disassembler->Disassemble(ReadGuestWord(address), text, sizeof text, address);
    std::fprintf(out, "%8X %s\n", address, text);
  }
  std::fclose(out);
}

void Dynarec::EnableProfileDump() {
  // A fresh file: every block compiled from here on is appended to it.
  ProfileDumpClose();
  if (FILE* file = std::fopen(kProfileDumpFile, "w")) std::fclose(file);
  // The offset is only a trigger, so CheckSpace has to follow before any code is emitted.
  uCodeOffset = kDumpCodeOffset;
  CheckSpace();
  g_bProfileDump = 1;
}

void Dynarec::EnableProfileDumpOnRequest() {
  if (!g_bProfileDumpRequest || !g_bProfileDumpRequestAllowed) return;
  // The request stays set; clearing the permission makes this fire once until it is granted again.
  g_bProfileDumpRequestAllowed = 0;
  EnableProfileDump();
}
