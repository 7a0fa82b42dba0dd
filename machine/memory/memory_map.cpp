#include "machine/memory/memory_map.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/atomic_file.h"
#include "host/low_arena.h"
#include "host/message_box.h"
#include "host/process.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/areas.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/image_saves.h"
#include "machine/memory/page_tables.h"
#include "machine/memory/real_time_clock.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/onchip.h"
#include "machine/sh4/onchip/tlb.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/soft_reset.h"
#include "sound/aica/aica_area.h"

uint8_t* g_pRam = nullptr;
uint8_t* g_pVram32 = nullptr;
uint8_t* g_pSoundRam = nullptr;
uint8_t* g_pFlash = nullptr;
uint8_t* g_pBios = nullptr;
uint8_t* g_pVmuImage = nullptr;
uint8_t g_bBiosLoaded = 0;

namespace {

constexpr size_t kPageAlignment = 0x10000;  // direct pages are 64 KB
constexpr size_t kSparePage = 4096;

// Every block is followed by one readable, writable spare page before its
// guard page: a wide access at a block's last bytes, direct or through a
// handler, stays inside our own mapping.
uint8_t* AllocateBlock(uint32_t size, size_t alignment = 4096) {
  return static_cast<uint8_t*>(host::LowAlloc(size, alignment, kSparePage));
}

void FreeBlock(uint8_t*& block) {
  host::LowFree(block);
  block = nullptr;
}

// Reads up to `size` bytes of an opened file into the block and closes it;
// true when there was a file. A short file fills the start of the block.
bool ReadImage(std::FILE* file, uint8_t* block, uint32_t size) {
  if (file == nullptr) return false;
  const size_t read = std::fread(block, 1, size, file);
  std::fclose(file);
  (void)read;
  return true;
}

// The boot ROM is only read: a file that is not a regular one is said and
// taken as missing.
bool LoadBios() {
  int error = 0;
  std::FILE* file = host::OpenRegularFile(kBiosFileName, &error);
  if (error != 0 && error != ENOENT)
    std::fprintf(stderr, "%s: can't read %s: %s\n", host::ProgramName(), kBiosFileName,
                 host::FileErrorText(error));
  return ReadImage(file, g_pBios, kBiosSize);
}

void FreeGuestMemories() {
  FreeBlock(g_pRam);
  FreeBlock(g_pVram32);
  FreeBlock(g_pSoundRam);
  FreeBlock(g_pFlash);
  FreeBlock(g_pBios);
  FreeBlock(g_pVmuImage);
}

bool AllocateGuestMemories() {
  g_pVmuImage = AllocateBlock(kVmuImageSize);
  g_pRam = AllocateBlock(kRamSize, kPageAlignment);
  g_pVram32 = AllocateBlock(kVramSize, kPageAlignment);
  g_pSoundRam = AllocateBlock(kSoundRamSize);
  g_pFlash = AllocateBlock(kFlashSize);
  g_pBios = AllocateBlock(kBiosSize);
  return g_pVmuImage && g_pRam && g_pVram32 && g_pSoundRam && g_pFlash && g_pBios;
}

}  // namespace

uint32_t BuildMemoryMap() {
  // The low arena hands out zeroed memory, so blocks whose files are missing
  // or short are zero past the file's end.
  if (!AllocateGuestMemories()) {
    FreeGuestMemories();
    return 1;
  }
  ReadImage(OpenVmuFile(), g_pVmuImage, kVmuImageSize);
  ReadImage(OpenFlashFile(), g_pFlash, kFlashSize);
  g_bBiosLoaded = LoadBios() ? 1 : 0;

  FillPageTablesForBuild();
  FlipPageTables();

  ResetOnChipPeripherals();
  HWRegisters::Init();
  CreateVram64();
  RealTimeClock::Init();
  ClearUtlb();
  g_Sh4Links.TickPeripherals = TickPeripherals;
  g_Sh4Links.RealTimeClockFrameTick = RealTimeClock::FrameTick;
  g_Sh4Links.SaveChangedImages = SaveChangedImages;
  host::SetBeforeMessageBox(HandChangedImages);
  g_Sh4Links.DropTransfers = DropDmaInFlight;
  ForgetSh4Resets();

  WriteBiosCallVectors();
  GuestWrite32(kSoundRamBootAddress, kSoundRamBootWord);
  return 0;
}

void WriteBiosCallVectors() {
  for (uint32_t vector : kBiosCallVectors) GuestWrite32(vector, vector);
}

void ShutdownMemory() {
  host::SetBeforeMessageBox(nullptr);
  FinishImageSaves();
  ShutdownOnChipPeripherals();
  HWRegisters::Shutdown();
  FreeVram64();
  RealTimeClock::Close();
  ShutdownUtlb();
  FreeGuestMemories();
  // Nothing may reach the freed blocks through a stale entry.
  ResetPageTables();
  g_Sh4Links.TickPeripherals = DefaultSh4Links().TickPeripherals;
  g_Sh4Links.RealTimeClockFrameTick = DefaultSh4Links().RealTimeClockFrameTick;
  g_Sh4Links.SaveChangedImages = DefaultSh4Links().SaveChangedImages;
  g_Sh4Links.DropTransfers = DefaultSh4Links().DropTransfers;
  ForgetSh4Resets();
}

void FlipPageTables() {
  for (PageEntry* table : {g_aPageWrite32, g_aPageWrite16, g_aPageWrite8, g_aPageRead32,
                           g_aPageRead16, g_aPageRead8}) {
    for (uint32_t page = 0; page < kPageCount; ++page) table[page] ^= kPageHandlerBit;
  }
}

void TickPeripherals() {
  TmuTick();
  HWRegisters::Tick();
  AICA::Tick();
}

// --- address routines --------------------------------------------------------

namespace {

constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;
constexpr uint32_t kRamMirrorMask = 0x1CFFFFFF;  // folds the four 16 MB RAM views
constexpr uint32_t kRamBase = 0x0C000000;
constexpr uint32_t kRamEnd = 0x10000000;
constexpr uint32_t kRamOffsetMask = kRamSize - 1;
constexpr uint32_t kSoundRamBase = 0x00800000;
constexpr uint32_t kVram32Base = 0x05000000;

bool InRange(uint32_t value, uint32_t first, uint32_t end) { return value >= first && value < end; }

}  // namespace

bool IsRamAddress(uint32_t address) {
  return InRange(address & kRamMirrorMask, kRamBase, kRamEnd);
}

bool IsVram32Address(uint32_t address) {
  return InRange(address & kPhysicalMask, kVram32Base, kVram32Base + kVramSize);
}

uint8_t* GetRamPointer(uint32_t address) {
  return IsRamAddress(address) ? g_pRam + (address & kRamOffsetMask) : nullptr;
}

uint8_t* GetBiosPointer(uint32_t address) {
  const uint32_t physical = address & kPhysicalMask;
  return physical < kBiosSize ? g_pBios + physical : nullptr;
}

uint8_t* GetSoundRamPointer(uint32_t address) {
  const uint32_t physical = address & kPhysicalMask;
  if (!InRange(physical, kSoundRamBase, kSoundRamBase + kSoundRamSize)) return nullptr;
  return g_pSoundRam + (physical - kSoundRamBase);
}

uint8_t* GetVram32Pointer(uint32_t address) {
  return IsVram32Address(address) ? g_pVram32 + ((address & kPhysicalMask) - kVram32Base)
                                  : nullptr;
}

uint8_t* GetRamOrBiosPointer(uint32_t address) {
  if (uint8_t* bios = GetBiosPointer(address)) return bios;
  return GetRamPointer(address);
}
