// The recompiler's life cycle, its buffers and their flush, and the lookup
// table from guest addresses to compiled code.
#include <algorithm>
#include <cstring>

#include "dynarec/dynarec.h"
#include "dynarec/translator_frame.h"
#include "dynarec/profiler/profile_dump.h"
#include "dynarec/regalloc/reg_allocator.h"
#include "host/low_arena.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

namespace {

// One 32-bit entry for each 2-byte instruction address; zero means that no block is compiled
// there.
constexpr uint32_t kLookupBytes = kLookupEntries * sizeof(uint32_t);
// A region walk goes at most twice this many bytes past its start.
constexpr uint32_t kRegionInstructions = 100;

// The debugger's patch: a SLEEP and a NOP at fixed guest addresses.
constexpr uint32_t kPatchSleepAddress = 0x8C641F9A;
constexpr uint32_t kPatchNopAddress = 0x8C641F9C;
constexpr uint16_t kSleepOpcode = 0x001B;
constexpr uint16_t kNopOpcode = 0x0009;

using translate::TranslatorSlot;

// Form slots of the instructions with their own translators.
constexpr TranslatorSlot kBranchTranslators[] = {
    {102, &Dynarec::CompileBf},   {103, &Dynarec::CompileBfS},  {104, &Dynarec::CompileBt},
    {105, &Dynarec::CompileBtS},  {106, &Dynarec::CompileBra},  {107, &Dynarec::CompileBraf},
    {108, &Dynarec::CompileBsr},  {109, &Dynarec::CompileBsrf}, {110, &Dynarec::CompileJmp},
    {111, &Dynarec::CompileJsr},  {112, &Dynarec::CompileRts},  {143, &Dynarec::CompileRte},
};

}  // namespace

Dynarec::~Dynarec() { Shutdown(); }

// Returns 0, or 1 when a buffer cannot be had. It may be called again: the Shutdown at the top
// first drops the previous buffers and allocators.
uint32_t Dynarec::Init(Sh4Cpu* cpu) {
  Shutdown();
  pCpu = cpu;

  g_LoopRegAllocator.Init(this);
  g_LoopFpuRegAllocator.Init(this);
  pLocalRegAllocator = new LocalRegAllocator;
  pLocalFpuRegAllocator = new LocalFpuRegAllocator;
  pLocalRegAllocator->Init(this);
  pLocalFpuRegAllocator->Init(this);
  pRegAllocator = pLocalRegAllocator;
  pFpuRegAllocator = pLocalFpuRegAllocator;

  // Generated code names all of these with 32-bit absolute addresses.
  pCodeBuffer = static_cast<uint8_t*>(
      host::LowAlloc(kCodeBufferSize, 4096, 0, host::kLowArenaExecutable));
  pRecordBuffer = static_cast<uint8_t*>(host::LowAlloc(kRecordBufferSize));
  pBlockLookup = static_cast<uint32_t*>(host::LowAlloc(kLookupBytes));
  // The dispatcher comes last because its code embeds the address of pBlockLookup; the short
  // circuit keeps it from being generated without a table.
  if (pCodeBuffer == nullptr || pRecordBuffer == nullptr || pBlockLookup == nullptr ||
      !GenerateDispatcher()) {
    g_pfnDynarecMessage("Not enough memory below 2 GB for the recompiler", "ERROR");
    // bInitialized is still 0 here, so Shutdown would release nothing.
    ReleaseState();
    return 1;
  }
  uCodeOffset = 0;
  uRecordOffset = 0;
  uCodeLimit = kCodeLimit;

  pendingExits.clear();
  analyzer.Init(cpu, kRegionInstructions);
  uCompilePc = 0;
  bSavedT = 0;
  pRegion = nullptr;
  pCurrentRecord = nullptr;
  bHostCall = 0;
  bBufferOverrun = 0;

  // Each slot first gets the interpreter call, so an instruction without its own translator still
  // compiles. The tables below overwrite their slots, so the fill must stay ahead of them.
  std::fill(std::begin(CompileTable), std::end(CompileTable), &Dynarec::CompileHandlerCall);
  for (const TranslatorSlot& slot : kBranchTranslators) CompileTable[slot.uSlot] = slot.translator;
  for (const TranslatorSlot& slot : translate::TransferTranslators()) CompileTable[slot.uSlot] = slot.translator;
  for (const TranslatorSlot& slot : translate::ArithmeticTranslators()) CompileTable[slot.uSlot] = slot.translator;
  for (const TranslatorSlot& slot : translate::SystemTranslators()) CompileTable[slot.uSlot] = slot.translator;
  for (const TranslatorSlot& slot : translate::FpuTranslators()) CompileTable[slot.uSlot] = slot.translator;

  bInitialized = 1;
  return 0;
}

void Dynarec::AfterInit() {}

// A second call releases nothing, because ReleaseState clears bInitialized; Init and the
// destructor rely on this.
void Dynarec::Shutdown() {
  ProfileDumpClose();
  if (bInitialized) ReleaseState();
}

// Also clears up after an Init that failed halfway. pRegAllocator and pFpuRegAllocator only borrow
// an allocator, and pReturnStub points into the dispatcher's buffer, so these are reset but not
// freed themselves.
void Dynarec::ReleaseState() {
  delete pLocalRegAllocator;
  delete pLocalFpuRegAllocator;
  pLocalRegAllocator = nullptr;
  pLocalFpuRegAllocator = nullptr;
  pRegAllocator = nullptr;
  pFpuRegAllocator = nullptr;
  host::LowFree(pCodeBuffer);
  host::LowFree(pRecordBuffer);
  host::LowFree(pBlockLookup);
  host::LowFree(g_pDispatcher);
  pCodeBuffer = nullptr;
  pRecordBuffer = nullptr;
  pBlockLookup = nullptr;
  g_pDispatcher = nullptr;
  pReturnStub = nullptr;
  pCurrentRecord = nullptr;
  bInitialized = 0;
}

bool Dynarec::CheckSpace() {
  // With a code reserve of 0x10000 below the limit 0x1000000, offset 0xFEFFFF still passes and
  // 0xFF0000 flushes; for records the first offset that flushes is 0x7FE000.
  if (uCodeOffset + kCodeReserve < kCodeLimit && uRecordOffset + kRecordReserve < kRecordBufferSize)
    return false;
  Flush();
  return true;
}

// Rewinds both buffers without erasing them; zeroing the table is what retires the old blocks,
// since the dispatcher compiles anew wherever it reads 0. The dispatcher has its own buffer and
// survives.
void Dynarec::Flush() {
  ProfileDumpClose();
  uRecordOffset = 0;
  uCodeOffset = 0;
  std::memset(pBlockLookup, 0, kLookupBytes);
  pCurrentRecord = nullptr;
}

void Dynarec::DebugPatch() {
  // Blocks compiled from the old opcodes would otherwise go on running after the patch.
  Flush();
  if (uint8_t* host = GetRamPointer(kPatchSleepAddress)) std::memcpy(host, &kSleepOpcode, 2);
  if (uint8_t* host = GetRamPointer(kPatchNopAddress)) std::memcpy(host, &kNopOpcode, 2);
}

uint32_t* Dynarec::GetLookupSlot(uint32_t address) { return &pBlockLookup[BlockLookupIndex(address)]; }

uint32_t Dynarec::ReadLookupSlot(uint32_t address) { return *GetLookupSlot(address); }

// The slot's address is fixed into the generated code, so the table must stay where it is while
// that code can run.
void Dynarec::EmitPrefetchSlot(uint32_t address) { emit.prefetcht0(x64::mem8(GetLookupSlot(address))); }

void Dynarec::InvalidateRange(uint32_t address, uint32_t length) {
  if (pBlockLookup == nullptr) return;
  // Only entries of system RAM, and never past the table's end.
  const uint32_t first = kLookupRamBase + ((address >> 1) & 0x7FFFFF);
  // Two bytes per entry: address 0x8C010000 with length 0x800 clears 0x400 entries from
  // kLookupRamBase + 0x8000.
  const uint32_t count = std::min(length / 2, kLookupEntries - first);
  // Only the entries go; the code and records keep their buffer space until the next Flush.
  std::fill_n(pBlockLookup + first, count, 0u);
}
