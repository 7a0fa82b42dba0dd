// Area handlers of the guest address space and the table that places them.
#include "machine/memory/areas.h"

#include <cstring>

#include "host/low_arena.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/page_tables.h"
#include "machine/memory/real_time_clock.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/mapped_io.h"
#include "machine/sh4/onchip/operand_cache.h"
#include "machine/sh4/onchip/store_queue.h"
#include "machine/sh4/onchip/tlb.h"
#include "machine/sh4/sh4.h"
#include "sound/aica/aica_area.h"

namespace {

// Clearing the top three address bits gives the mirrors of an area one offset: 0xA0800010 and
// 0x20800010 both become 0x00800010.
constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;  // the 29-bit physical address
// Narrower than the physical mask because the ROM also answers at pages 0xA100 to 0xA11F.
// 0xA1000004 has to reach offset 4, where the physical mask would leave 0x01000004, far past the 2
// MB those pages cover.
constexpr uint32_t kBiosMask = 0x1FFFFF;
constexpr uint32_t kFlashBase = 0x00200000;
constexpr uint32_t kAicaBase = 0x00700000;
constexpr uint32_t kSoundRamBase = 0x00800000;
constexpr uint32_t kVram64Base = 0x04000000;
constexpr uint32_t kVram32Base = 0x05000000;
constexpr uint32_t kRamPageMask = 0x00FF;

// --- unmapped, null ---------------------------------------------------------

// An access the map does not serve: the interpreter loop stops on status 2.
uint32_t UnmappedRead(uint32_t) {
  // The access itself still completes and yields 0; only the status tells the loop to stop. With
  // no CPU set up there is no status to change, hence the test.
  if (g_pSh4Cpu != nullptr) g_pSh4Cpu->uStatus = kSh4StatusStop;
  return 0;
}

void UnmappedWrite(uint32_t, uint32_t) {
  if (g_pSh4Cpu != nullptr) g_pSh4Cpu->uStatus = kSh4StatusStop;
}

// Areas that exist but hold nothing: no status.
uint32_t NullRead(uint32_t) { return 0; }
void NullWrite(uint32_t, uint32_t) {}

// --- memory blocks behind handlers ------------------------------------------

// `kBase` names the block's base pointer; the offset into it is
// (address AND kMask) - kStart. Every block has a spare page after it, so an
// access at its last bytes stays inside our own mapping.
template <typename T, uint8_t** kBase, uint32_t kMask, uint32_t kStart>
uint32_t ReadBlock(uint32_t address) {
  T value;
  // The base pointer is fetched at each access, so the handler tables can be constants although
  // the blocks are placed at run time. The copy also allows an unaligned address.
  std::memcpy(&value, *kBase + ((address & kMask) - kStart), sizeof value);
  return value;
}

template <typename T, uint8_t** kBase, uint32_t kMask, uint32_t kStart>
void WriteBlock(uint32_t address, uint32_t value) {
  // Bits above the access width are dropped: a byte write of 0x1234 stores 0x34 and leaves the
  // neighbouring bytes alone.
  const T narrowed = static_cast<T>(value);
  std::memcpy(*kBase + ((address & kMask) - kStart), &narrowed, sizeof narrowed);
}

// For ROM: the write is dropped and the status stays as it was, so the guest carries on, unlike
// after UnmappedWrite.
void IgnoreWrite(uint32_t, uint32_t) {}

// The flash is saved while the machine runs once the guest changes it.
template <typename T>
void WriteFlash(uint32_t address, uint32_t value) {
  WriteBlock<T, &g_pFlash, kPhysicalMask, kFlashBase>(address, value);
  // Marks the image changed even when the value stored equals the old one. This sets a flag only;
  // the save schedule decides later when the file is written.
  NoteFlashWritten();
}

// --- sound chip registers -----------------------------------------------------

uint32_t AicaOffset(uint32_t address) { return (address & kPhysicalMask) - kAicaBase; }
// The chip's functions take offsets from the start of its registers, so 0xA0702C00 is passed on as
// 0x2C00.
uint32_t AicaReadByte(uint32_t address) { return AICA::ReadByte(AicaOffset(address)); }
uint32_t AicaReadWord(uint32_t address) { return AICA::ReadWord(AicaOffset(address)); }
uint32_t AicaReadDword(uint32_t address) { return AICA::ReadDword(AicaOffset(address)); }
void AicaWriteByte(uint32_t address, uint32_t value) {
  AICA::WriteByte(AicaOffset(address), static_cast<uint8_t>(value));
}
void AicaWriteWord(uint32_t address, uint32_t value) {
  AICA::WriteWord(AicaOffset(address), static_cast<uint16_t>(value));
}
void AicaWriteDword(uint32_t address, uint32_t value) {
  AICA::WriteDword(AicaOffset(address), value);
}

// --- the area table -----------------------------------------------------------

// A null member leaves that access kind at the unmapped default.
struct AreaHandlers {
  // The tables below fill these members by position: reads of 8, 16 and 32 bits, then writes in
  // the same order. Reordering them would put handlers under the wrong width.
  AreaReadHandler pfnRead8;
  AreaReadHandler pfnRead16;
  AreaReadHandler pfnRead32;
  AreaWriteHandler pfnWrite8;
  AreaWriteHandler pfnWrite16;
  AreaWriteHandler pfnWrite32;
};

// Page numbers are the top 16 bits of an address, and both ends are included: 0x0020 to 0x0021 is
// two pages, 128 KB.
struct PageRange {
  uint32_t uFirst;
  uint32_t uLast;
};

struct Area {
  AreaHandlers handlers;
  PageRange aRanges[4];
  // Counts the ranges in use. The unused ones are zero-filled and would read as page 0, which
  // belongs to the BIOS, so loops must stop at this count.
  uint32_t uRangeCount;
};

// Serves one block at all three widths, with the same offset rule for reads and writes. Areas that
// differ in a single access kind start from this set and replace members.
template <uint8_t** kBase, uint32_t kMask, uint32_t kStart>
constexpr AreaHandlers BlockHandlers() {
  return {ReadBlock<uint8_t, kBase, kMask, kStart>,   ReadBlock<uint16_t, kBase, kMask, kStart>,
          ReadBlock<uint32_t, kBase, kMask, kStart>,  WriteBlock<uint8_t, kBase, kMask, kStart>,
          WriteBlock<uint16_t, kBase, kMask, kStart>, WriteBlock<uint32_t, kBase, kMask, kStart>};
}

constexpr AreaHandlers kBiosRom = {ReadBlock<uint8_t, &g_pBios, kBiosMask, 0>,
                                   ReadBlock<uint16_t, &g_pBios, kBiosMask, 0>,
                                   ReadBlock<uint32_t, &g_pBios, kBiosMask, 0>,
                                   IgnoreWrite,
                                   IgnoreWrite,
                                   IgnoreWrite};
// Reads go straight to the block, while each write width is replaced by the form that also notes
// the change for saving.
constexpr AreaHandlers kFlash = [] {
  AreaHandlers handlers = BlockHandlers<&g_pFlash, kPhysicalMask, kFlashBase>();
  handlers.pfnWrite8 = WriteFlash<uint8_t>;
  handlers.pfnWrite16 = WriteFlash<uint16_t>;
  handlers.pfnWrite32 = WriteFlash<uint32_t>;
  return handlers;
}();
// Byte accesses and 16-bit reads are left unmapped here, so they stop the interpreter; 16-bit
// writes are served.
constexpr AreaHandlers kSoundRam = {
    nullptr, nullptr, ReadBlock<uint32_t, &g_pSoundRam, kPhysicalMask, kSoundRamBase>,
    nullptr, WriteBlock<uint16_t, &g_pSoundRam, kPhysicalMask, kSoundRamBase>,
    WriteBlock<uint32_t, &g_pSoundRam, kPhysicalMask, kSoundRamBase>};
constexpr AreaHandlers kVram64 = {
    nullptr, ReadBlock<uint16_t, &g_pVram64, kPhysicalMask, kVram64Base>,
    ReadBlock<uint32_t, &g_pVram64, kPhysicalMask, kVram64Base>,
    nullptr, WriteBlock<uint16_t, &g_pVram64, kPhysicalMask, kVram64Base>,
    WriteBlock<uint32_t, &g_pVram64, kPhysicalMask, kVram64Base>};
// Byte reads work, but a byte write falls through to the unmapped default and stops the
// interpreter.
constexpr AreaHandlers kVram32 = [] {
  AreaHandlers handlers = BlockHandlers<&g_pVram32, kPhysicalMask, kVram32Base>();
  handlers.pfnWrite8 = nullptr;
  return handlers;
}();
// Unlike null members, these handlers replace the unmapped default, so the guest reads 0 and runs
// on.
constexpr AreaHandlers kNull = {NullRead, NullRead, NullRead, NullWrite, NullWrite, NullWrite};
constexpr AreaHandlers kAica = {AicaReadByte,  AicaReadWord,  AicaReadDword,
                                AicaWriteByte, AicaWriteWord, AicaWriteDword};
constexpr AreaHandlers kRealTimeClock = {nullptr, nullptr, RealTimeClock::ReadDword,
                                         nullptr, nullptr, RealTimeClock::WriteLong};
constexpr AreaHandlers kHwRegisters = {HWRegisters::ReadByte,  HWRegisters::ReadWord,
                                       HWRegisters::ReadDword, HWRegisters::WriteByte,
                                       HWRegisters::WriteWord, HWRegisters::WriteLong};
constexpr AreaHandlers kMappedIo = {MappedIo::ReadByte,  MappedIo::ReadWord,
                                    MappedIo::ReadDword, MappedIo::WriteByte,
                                    MappedIo::WriteWord, MappedIo::WriteLong};
constexpr AreaHandlers kOperandCacheRam = {OperandCacheRam::ReadByte,  OperandCacheRam::ReadWord,
                                           OperandCacheRam::ReadDword, OperandCacheRam::WriteByte,
                                           OperandCacheRam::WriteWord, OperandCacheRam::WriteLong};

// For on-chip arrays reached by 32-bit accesses alone; the narrower widths stay unmapped.
template <typename Array>
constexpr AreaHandlers LongOnly() {
  return {nullptr, nullptr, Array::ReadDword, nullptr, nullptr, Array::WriteLong};
}

// Only 32-bit writes are served; a read of any width through these pages is unmapped.
constexpr AreaHandlers kStoreQueue = {nullptr, nullptr, nullptr,
                                      nullptr, nullptr, StoreQueue::WriteLong};

// In the order the map is filled; no two areas share a page. System RAM
// comes first and is mapped directly.
const Area kAreas[] = {
    {kMappedIo, {{0x1F00, 0x1FFF}, {0xFF00, 0xFFFF}}, 2},
    {kOperandCacheRam, {{0x7C00, 0x7FFF}}, 1},
    {LongOnly<OperandCacheArray>(), {{0xF400, 0xF4FF}}, 1},
    {LongOnly<ItlbAddressArray>(), {{0xF200, 0xF2FF}}, 1},
    {LongOnly<ItlbDataArray>(), {{0xF300, 0xF3FF}}, 1},
    {kHwRegisters, {{0x0040, 0x006F}, {0xA040, 0xA06F}}, 2},
    {kAica, {{0x0070, 0x0070}, {0xA070, 0xA070}}, 2},
    {kRealTimeClock, {{0x0071, 0x007F}, {0xA071, 0xA07F}}, 2},
    {kVram32, {{0x0500, 0x057F}, {0xA500, 0xA57F}}, 2},
    {kSoundRam, {{0x0080, 0x009F}, {0xA080, 0xA09F}, {0x2080, 0x209F}}, 3},
    {kBiosRom, {{0x0000, 0x001F}, {0x8000, 0x801F}, {0xA000, 0xA01F}, {0xA100, 0xA11F}}, 4},
    {kStoreQueue, {{0xE000, 0xE3FF}}, 1},
    {kNull, {{0x0580, 0x07FF}, {0xA580, 0xA7FF}}, 2},
    {kVram64, {{0x0400, 0x047F}, {0xA400, 0xA47F}}, 2},
    {kNull, {{0x1400, 0x17FF}}, 1},  // area 5
    {LongOnly<UtlbAddressArray>(), {{0xF600, 0xF6FF}}, 1},
    {LongOnly<UtlbDataArray>(), {{0xF700, 0xF7FF}}, 1},
    {kFlash, {{0x0020, 0x0021}, {0xA020, 0xA021}, {0x2020, 0x2021}}, 3},
};

// Each range spans 1024 pages, or 64 MB, so the 16 MB block appears four times in a row within it.
constexpr PageRange kRamRanges[] = {
    {0x0C00, 0x0FFF}, {0x2C00, 0x2FFF}, {0x8C00, 0x8FFF}, {0xAC00, 0xAFFF}};

// MapRam stores one identical entry in all six tables, so their order here has no effect.
PageEntry* const kTables[] = {g_aPageWrite32, g_aPageWrite16, g_aPageWrite8,
                              g_aPageRead32,  g_aPageRead16,  g_aPageRead8};

// Build form of a handler: its plain address.
PageEntry HandlerAddress(const void* handler) { return host::HostAddress32(handler); }

void SetPage(uint32_t page, const AreaHandlers& handlers) {
  const auto set = [page](PageEntry* table, const void* handler) {
    // Skipping null keeps the entry FillAll stored, which is how an unserved width ends up at the
    // unmapped handler.
    if (handler != nullptr) table[page] = HandlerAddress(handler);
  };
  set(g_aPageRead8, reinterpret_cast<const void*>(handlers.pfnRead8));
  set(g_aPageRead16, reinterpret_cast<const void*>(handlers.pfnRead16));
  set(g_aPageRead32, reinterpret_cast<const void*>(handlers.pfnRead32));
  set(g_aPageWrite8, reinterpret_cast<const void*>(handlers.pfnWrite8));
  set(g_aPageWrite16, reinterpret_cast<const void*>(handlers.pfnWrite16));
  set(g_aPageWrite32, reinterpret_cast<const void*>(handlers.pfnWrite32));
}

// One entry serves all three widths because handlers share a signature whatever the access size.
void FillAll(PageEntry readEntry, PageEntry writeEntry) {
  for (uint32_t page = 0; page < kPageCount; ++page) {
    g_aPageRead8[page] = g_aPageRead16[page] = g_aPageRead32[page] = readEntry;
    g_aPageWrite8[page] = g_aPageWrite16[page] = g_aPageWrite32[page] = writeEntry;
  }
}

void MapRam() {
  for (const PageRange& range : kRamRanges) {
    for (uint32_t page = range.uFirst; page <= range.uLast; ++page) {
      // Page 0x0D05 keeps 0x05 and maps to offset 0x050000, the same host bytes as page 0x0C05.
      uint8_t* host = g_pRam + ((page & kRamPageMask) << kPageShift);
      // In build form this bit marks a direct RAM page, while handlers are stored plain. The host
      // address must therefore leave bit 31 clear.
      const PageEntry entry = host::HostAddress32(host) | kPageHandlerBit;
      for (PageEntry* table : kTables) table[page] = entry;
    }
  }
}

}  // namespace

void FillPageTablesForBuild() {
  // The defaults must go in first: a later fill would wipe out RAM and the areas, and SetPage
  // relies on them for null handlers. RAM and the areas share no page, so either may follow.
  FillAll(HandlerAddress(reinterpret_cast<const void*>(UnmappedRead)),
          HandlerAddress(reinterpret_cast<const void*>(UnmappedWrite)));
  MapRam();
  for (const Area& area : kAreas) {
    for (uint32_t index = 0; index < area.uRangeCount; ++index) {
      const PageRange& range = area.aRanges[index];
      // The last page is included, and the 32-bit counter can step past 0xFFFF to end the loop.
      for (uint32_t page = range.uFirst; page <= range.uLast; ++page) SetPage(page, area.handlers);
    }
  }
}

void ResetPageTables() {
  // MakeHandlerEntry yields the final form directly, so these entries need no flip afterwards.
  FillAll(MakeHandlerEntry(UnmappedRead), MakeHandlerEntry(UnmappedWrite));
}
