/*
 * Builds the guest memory map and checks it from both sides: through guest reads and writes, and
 * through the host blocks, page tables and address routines behind them. A table of address cases,
 * expanded over three access widths for the plain areas, runs through a read check and then a
 * write check, which tell direct memory, dropped accesses and device handlers apart. The fixture
 * installs a fresh CPU before the map is built, because its status word shows how an access ended.
 * The remaining tests cover mirrors, the entry format, start-up contents, shutdown, address bounds
 * and the real-time clock.
 */
#include "machine/memory/memory_map.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/low_arena.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/page_tables.h"
#include "machine/memory/real_time_clock.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/mapped_io.h"
#include "machine/sh4/onchip/operand_cache.h"
#include "machine/sh4/onchip/store_queue.h"
#include "machine/sh4/onchip/tlb.h"
#include "machine/sh4/sh4.h"
#include "support/temp_dir.h"

namespace {

// An index into the page tables, not an address: 0x1000 << 16 gives 0x10000000. The checks use
// this page's entry as the sample of what an unmapped page holds.
constexpr uint32_t kUnmappedPage = 0x1000;  // 0x10000000: nothing lives there

class MemoryMapTest : public ::testing::Test {
 protected:
  // The links are global and BuildMemoryMap replaces some of them, so they go back to the defaults
  // before and after a test; otherwise one test's build would show in the next.
  void SetUp() override {
    cpu_ = std::make_unique<Sh4Cpu>();
    g_pSh4Cpu = cpu_.get();
    g_Sh4Links = DefaultSh4Links();
  }
  void TearDown() override {
    // Skipped when the build failed or when the test has already shut the memory down itself.
    if (built_) ShutdownMemory();
    g_pSh4Cpu = nullptr;
    g_Sh4Links = DefaultSh4Links();
  }
  void Build() {
    // ASSERT_EQ returns from Build on a failure, so built_ stays false and TearDown leaves
    // ShutdownMemory out.
    ASSERT_EQ(BuildMemoryMap(), 0u);
    built_ = true;
  }

  TempWorkingDir dir_;
  std::unique_ptr<Sh4Cpu> cpu_;
  bool built_ = false;
};

// --- the area table ------------------------------------------------------------

// How one access kind behaves at an address.
enum class Access {
  kData,      // reaches the block at the offset
  kUnmapped,  // reads 0 / drops the write, status 2
  kSilent,    // reads 0 / drops the write, no status (a write to the boot ROM leaves it)
  kRouted,    // the entry is the named handler of a device area
  kServed,    // the entry is some handler other than the unmapped one
};

// One address at one width with the outcome expected of a read and of a write. Which of the later
// fields matter depends on the two Access values: block and offset for memory, the handlers for
// kRouted.
struct AreaCase {
  uint32_t address;
  int width;
  Access read;
  Access write;
  // Points at the global pointer (&g_pRam, say) rather than at the block, so the checks pick up
  // whatever address the block has when they run.
  uint8_t** block;  // for kData, and to check that a dropped write changes nothing
  uint32_t offset;
  const void* readHandler = nullptr;
  const void* writeHandler = nullptr;
};

// Builds a device case from its two handlers. A null handler means that this width has no access
// in that direction, so the case then expects the unmapped behaviour instead of a named entry.
AreaCase Routed(uint32_t address, int width, AreaReadHandler read, AreaWriteHandler write) {
  return {address, width, read ? Access::kRouted : Access::kUnmapped,
          write ? Access::kRouted : Access::kUnmapped, nullptr, 0,
          reinterpret_cast<const void*>(read), reinterpret_cast<const void*>(write)};
}

std::string Describe(const AreaCase& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%08X/%d", c.address, c.width);
  return text;
}

PageEntry* ReadTable(int width) {
  return width == 8 ? g_aPageRead8 : width == 16 ? g_aPageRead16 : g_aPageRead32;
}
PageEntry* WriteTable(int width) {
  return width == 8 ? g_aPageWrite8 : width == 16 ? g_aPageWrite16 : g_aPageWrite32;
}

uint32_t Read(uint32_t address, int width) {
  return width == 8 ? GuestRead8(address) : width == 16 ? GuestRead16(address) : GuestRead32(address);
}
void Write(uint32_t address, uint32_t value, int width) {
  if (width == 8) GuestWrite8(address, value);
  else if (width == 16) GuestWrite16(address, value);
  else GuestWrite32(address, value);
}

// The part of the test value that fits the width: 0xD4 for 8, 0xC3D4 for 16 and 0xA1B2C3D4 for 32.
// Width 32 is a case of its own because shifting a 32-bit value by 32 is undefined.
uint32_t Pattern(int width) { return 0xA1B2C3D4u & (width == 32 ? ~0u : (1u << width) - 1); }

// Lists memory areas by a low address, mirrors of it and the last word, so that both a wrong base
// and a wrong size show up. Device areas are listed by the handler expected at chosen pages.
std::vector<AreaCase> AreaCases() {
  using A = Access;
  std::vector<AreaCase> cases;
  for (int w : {8, 16, 32}) {
    // System RAM and its mirrors: direct pages.
    for (uint32_t address : {0x8C010000u, 0x0D010000u, 0xAC010000u, 0x2C010000u, 0x0E010000u})
      cases.push_back({address, w, A::kData, A::kData, &g_pRam, 0x10000});
    // The last word of the 16 MB block seen through the top mirror: 0x8FFFFFFC keeps its low 24
    // bits, 0xFFFFFC.
    cases.push_back({0x8FFFFFFCu, w, A::kData, A::kData, &g_pRam, 0xFFFFFC});
    // Boot ROM: readable everywhere it is mirrored, never written.
    for (uint32_t address : {0x00000100u, 0x80000100u, 0xA0000100u, 0xA1000100u})
      cases.push_back({address, w, A::kData, A::kSilent, &g_pBios, 0x100});
    cases.push_back({0x001FFFFCu, w, A::kData, A::kSilent, &g_pBios, 0x1FFFFC});
    // Flash.
    cases.push_back({0x00200010u, w, A::kData, A::kData, &g_pFlash, 0x10});
    // This address is in the second 64 KB page of flash, so the entry has to carry the offset on
    // from the first page instead of starting again at 0.
    cases.push_back({0xA0210000u, w, A::kData, A::kData, &g_pFlash, 0x10000});
    // The last word of the 128 KB: 0x1FFFC + 4 = 0x20000. The next page, 0x00220000, is among the
    // unmapped addresses below.
    cases.push_back({0x2021FFFCu, w, A::kData, A::kData, &g_pFlash, 0x1FFFC});
    // Video memory: two separate blocks; the 64-bit path has no byte access,
    // the 32-bit path no byte write.
    cases.push_back({0x04000010u, w, w == 8 ? A::kUnmapped : A::kData,
                     w == 8 ? A::kUnmapped : A::kData, &g_pVram64, 0x10});
    // The last word of the 8 MB view, 0x7FFFFC + 4 = 0x800000, reached through the 0xA0000000
    // mirror.
    cases.push_back({0xA47FFFFCu, w, w == 8 ? A::kUnmapped : A::kData,
                     w == 8 ? A::kUnmapped : A::kData, &g_pVram64, 0x7FFFFC});
    cases.push_back({0x05000010u, w, A::kData, w == 8 ? A::kUnmapped : A::kData, &g_pVram32, 0x10});
    cases.push_back({0xA57FFFFCu, w, A::kData, w == 8 ? A::kUnmapped : A::kData, &g_pVram32,
                     0x7FFFFC});
    // Sound RAM: 32-bit reads, 16- and 32-bit writes.
    for (uint32_t address : {0x00800010u, 0xA0800010u, 0x20800010u})
      cases.push_back({address, w, w == 32 ? A::kData : A::kUnmapped,
                       w == 8 ? A::kUnmapped : A::kData, &g_pSoundRam, 0x10});
    cases.push_back({0x009FFFFCu, w, w == 32 ? A::kData : A::kUnmapped,
                     w == 8 ? A::kUnmapped : A::kData, &g_pSoundRam, 0x1FFFFC});
    // Areas that hold nothing.
    for (uint32_t address : {0x05800000u, 0x07FFFFFCu, 0xA6000000u, 0x14000000u, 0x17FFFFFCu})
      cases.push_back({address, w, A::kSilent, A::kSilent, nullptr, 0});
    // Pages no area owns, including the gaps next to owned ones.
    for (uint32_t address : {0x10000000u, 0x00220000u, 0x80200000u, 0xA1200000u, 0x02000000u,
                             0x04800000u, 0x7BFF0000u, 0xE4000000u, 0xF5000000u, 0xFE000000u,
                             0x2C000000u - 0x10000u, 0x00080000u + 0x200000u})
      cases.push_back({address, w, A::kUnmapped, A::kUnmapped, nullptr, 0});
    // The sound chip's registers.
    for (uint32_t address : {0x00700010u, 0xA0700010u})
      cases.push_back({address, w, A::kServed, A::kServed, nullptr, 0});
  }
  // Device areas of the on-chip peripherals and the system ASIC.
  cases.push_back(Routed(0x005F6900u, 32, HWRegisters::ReadDword, HWRegisters::WriteLong));
  // Handler cases only compare table entries. No device register is read or written, so these rows
  // have no side effects on later ones.
  cases.push_back(Routed(0xA05F8000u, 16, HWRegisters::ReadWord, HWRegisters::WriteWord));
  cases.push_back(Routed(0x00400000u, 8, HWRegisters::ReadByte, HWRegisters::WriteByte));
  cases.push_back(Routed(0x1F000000u, 8, MappedIo::ReadByte, MappedIo::WriteByte));
  cases.push_back(Routed(0x1FFF0000u, 16, MappedIo::ReadWord, MappedIo::WriteWord));
  cases.push_back(Routed(0xFF000028u, 32, MappedIo::ReadDword, MappedIo::WriteLong));
  // This row and the next are the two ends of the area, pages 0x7C00 and 0x7FFF. The page just
  // before it, 0x7BFF0000, is listed above as unmapped.
  cases.push_back(Routed(0x7C000000u, 8, OperandCacheRam::ReadByte, OperandCacheRam::WriteByte));
  cases.push_back(Routed(0x7FFF0000u, 32, OperandCacheRam::ReadDword, OperandCacheRam::WriteLong));
  // The store queue area takes writes only, so a read here must act like one from an unmapped
  // page.
  cases.push_back(Routed(0xE0000000u, 32, nullptr, StoreQueue::WriteLong));
  cases.push_back(Routed(0xE3FF0000u, 16, nullptr, nullptr));
  cases.push_back(Routed(0xF2000000u, 32, ItlbAddressArray::ReadDword, ItlbAddressArray::WriteLong));
  cases.push_back(Routed(0xF3000000u, 32, ItlbDataArray::ReadDword, ItlbDataArray::WriteLong));
  cases.push_back(Routed(0xF4000000u, 32, OperandCacheArray::ReadDword, OperandCacheArray::WriteLong));
  cases.push_back(Routed(0xF6FF0000u, 32, UtlbAddressArray::ReadDword, UtlbAddressArray::WriteLong));
  cases.push_back(Routed(0xF7000000u, 32, UtlbDataArray::ReadDword, UtlbDataArray::WriteLong));
  cases.push_back(Routed(0xF4000000u, 8, nullptr, nullptr));
  // The clock answers 32-bit accesses only; the 16- and 8-bit rows below expect the unmapped
  // behaviour on the same page.
  cases.push_back(Routed(0x00710000u, 32, RealTimeClock::ReadDword, RealTimeClock::WriteLong));
  cases.push_back(Routed(0xA07F0000u, 32, RealTimeClock::ReadDword, RealTimeClock::WriteLong));
  cases.push_back(Routed(0x00710000u, 16, nullptr, nullptr));
  cases.push_back(Routed(0x00710000u, 8, nullptr, nullptr));
  return cases;
}

// Checks the read side of a case. Memory cases plant the pattern through the host pointer and
// fetch it through the guest path, which proves that the page leads to that block at that offset;
// handler cases look at the table entry alone.
void CheckRead(const AreaCase& c, Sh4Cpu& cpu) {
  const PageEntry entry = ReadTable(c.width)[c.address >> kPageShift];
  const PageEntry unmapped = ReadTable(c.width)[kUnmappedPage];
  // An unmapped access leaves the stop status set, so it is cleared here or the previous case
  // would decide this one.
  cpu.uStatus = 0;
  switch (c.read) {
    case Access::kData: {
      const uint32_t pattern = Pattern(c.width);
      // Copies the low width / 8 bytes, which are the wanted ones on a little-endian host: for
      // width 16 the bytes D4 C3.
      std::memcpy(*c.block + c.offset, &pattern, c.width / 8);
      EXPECT_EQ(Read(c.address, c.width), pattern);
      EXPECT_EQ(cpu.uStatus, 0u);
      break;
    }
    case Access::kUnmapped:
      EXPECT_EQ(Read(c.address, c.width), 0u);
      EXPECT_EQ(cpu.uStatus, uint32_t{kSh4StatusStop});
      break;
    case Access::kSilent:
      EXPECT_EQ(Read(c.address, c.width), 0u);
      EXPECT_EQ(cpu.uStatus, 0u);
      break;
    case Access::kRouted:
      EXPECT_EQ(entry, MakeHandlerEntry(reinterpret_cast<AreaReadHandler>(c.readHandler)));
      break;
    case Access::kServed:
      // Asks only for some handler that differs from the unmapped page's, without naming it.
      EXPECT_TRUE(IsHandlerEntry(entry));
      EXPECT_NE(entry, unmapped);
      break;
  }
}

// Checks the write side of a case, going the other way round from CheckRead: the store takes the
// guest path and the result is read through the host pointer.
void CheckWrite(const AreaCase& c, Sh4Cpu& cpu) {
  const PageEntry entry = WriteTable(c.width)[c.address >> kPageShift];
  const PageEntry unmapped = WriteTable(c.width)[kUnmappedPage];
  uint8_t before[4] = {};
  if (c.block != nullptr) std::memcpy(before, *c.block + c.offset, sizeof before);
  cpu.uStatus = 0;
  switch (c.write) {
    case Access::kData: {
      // CheckRead has just left the same pattern here. Without clearing it, a write that never
      // arrived would still look stored.
      std::memset(*c.block + c.offset, 0, 4);
      // The full 32-bit value is passed at every width, so narrowing is tested too: an 8-bit write
      // must store just 0xD4.
      Write(c.address, 0xA1B2C3D4u, c.width);
      uint32_t stored = 0;
      std::memcpy(&stored, *c.block + c.offset, c.width / 8);
      EXPECT_EQ(stored, Pattern(c.width));
      EXPECT_EQ(cpu.uStatus, 0u);
      return;
    }
    // Both kinds drop the write and differ only in the status they leave.
    case Access::kUnmapped:
    case Access::kSilent:
      Write(c.address, 0xA1B2C3D4u, c.width);
      EXPECT_EQ(cpu.uStatus, c.write == Access::kUnmapped ? uint32_t{kSh4StatusStop} : 0u);
      if (c.block != nullptr) {
        EXPECT_EQ(std::memcmp(before, *c.block + c.offset, 4), 0);
      }
      return;
    case Access::kRouted:
      EXPECT_EQ(entry, MakeHandlerEntry(reinterpret_cast<AreaWriteHandler>(c.writeHandler)));
      return;
    case Access::kServed:
      EXPECT_TRUE(IsHandlerEntry(entry));
      EXPECT_NE(entry, unmapped);
      return;
  }
}

TEST_F(MemoryMapTest, EveryAreaAnswersAtItsPages) {
  Build();
  for (const AreaCase& c : AreaCases()) {
    // Adds the address and width, such as 8C010000/16, to a failure message, since all cases share
    // the same expectations.
    SCOPED_TRACE(Describe(c));
    CheckRead(c, *cpu_);
    CheckWrite(c, *cpu_);
  }
}

TEST_F(MemoryMapTest, RamMirrorsShareOneBlockAndVideoViewsDoNot) {
  Build();
  GuestWrite32(0x8C010000, 0xCAFEF00D);
  for (uint32_t mirror : {0x0C010000u, 0x0D010000u, 0x0F010000u, 0x2E010000u, 0xAD010000u})
    EXPECT_EQ(GuestRead32(mirror), 0xCAFEF00Du) << std::hex << mirror;
  EXPECT_EQ(GetRamPointer(0x0D010000), g_pRam + 0x10000);

  // The same offset, 0x100, is written through both video views. Two different values surviving
  // shows that the views do not alias.
  GuestWrite32(0x04000100, 0x11111111);
  GuestWrite32(0x05000100, 0x22222222);
  EXPECT_EQ(GuestRead32(0xA4000100), 0x11111111u);
  EXPECT_EQ(GuestRead32(0xA5000100), 0x22222222u);
}

// Generated code decides between a handler and a direct page on bit 31 of
// the entry alone, then adds the low 16 bits of the address.
TEST_F(MemoryMapTest, EntriesFollowTheBit31Rule) {
  Build();
  uint32_t directPages = 0;
  for (PageEntry* table : {g_aPageWrite32, g_aPageWrite16, g_aPageWrite8, g_aPageRead32,
                           g_aPageRead16, g_aPageRead8}) {
    for (uint32_t page = 0; page < kPageCount; ++page) {
      const PageEntry entry = table[page];
      if (entry & 0x80000000u) {
        // With bit 31 removed something must remain, or the entry would mark a handler without
        // saying which.
        EXPECT_NE(entry & 0x7FFFFFFFu, 0u) << std::hex << page;
        continue;
      }
      ++directPages;
      // Any offset inside the page would do; 0x1234 makes page 0x8C01 into address 0x8C011234, so
      // the sum of entry and low 16 bits is tested away from the page start.
      const uint32_t address = (page << 16) | 0x1234;
      ASSERT_TRUE(IsRamAddress(address)) << "direct page outside RAM: " << std::hex << page;
      EXPECT_EQ(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(entry + (address & 0xFFFF))),
                GetRamPointer(address));
    }
  }
  // A 64 MB range holds 1024 pages of 64 KB, so four ranges in six tables make 24576 direct
  // entries.
  EXPECT_EQ(directPages, 6u * 4 * 1024);  // four 64 MB RAM ranges in every table
  // A direct entry is a host address with bit 31 clear, so the whole RAM block has to end below 2
  // GB. A higher block would have its pages taken for handlers.
  EXPECT_LT(reinterpret_cast<uintptr_t>(g_pRam) + kRamSize, 0x80000000u);
}

TEST_F(MemoryMapTest, BuildWritesVectorsBootWordAndLinks) {
  Build();
  // Each vector word holds its own address.
  for (uint32_t vector : kBiosCallVectors) EXPECT_EQ(GuestRead32(vector), vector);
  // The boot word is read once through the guest path and once straight from the block, so a fault
  // in the mapping can be told from a missing write.
  EXPECT_EQ(GuestRead32(0x00800000), kSoundRamBootWord);
  uint32_t word = 0;
  std::memcpy(&word, g_pSoundRam, 4);
  EXPECT_EQ(word, kSoundRamBootWord);
  EXPECT_EQ(g_Sh4Links.TickPeripherals, &TickPeripherals);
  EXPECT_EQ(g_Sh4Links.RealTimeClockFrameTick, &RealTimeClock::FrameTick);
  EXPECT_EQ(g_uRtcSeconds, kRtcStartSeconds);
  for (const uint8_t* block : {g_pRam, g_pVram32, g_pSoundRam, g_pFlash, g_pBios, g_pVram64})
    EXPECT_TRUE(host::FitsLow32(block));
}

TEST_F(MemoryMapTest, ShutdownFreesBlocksAndUnmapsEverything) {
  Build();
  ShutdownMemory();
  // The test has done the shutdown, so TearDown must not repeat it.
  built_ = false;
  for (const uint8_t* block : {g_pRam, g_pVram32, g_pSoundRam, g_pFlash, g_pBios, g_pVmuImage})
    EXPECT_EQ(block, nullptr);
  cpu_->uStatus = 0;
  // This was a RAM address before the shutdown. It now behaves like an unmapped page, reading 0
  // and stopping the CPU, instead of reaching freed memory.
  EXPECT_EQ(GuestRead32(0x8C0000B0), 0u);
  EXPECT_EQ(cpu_->uStatus, uint32_t{kSh4StatusStop});
  EXPECT_EQ(g_Sh4Links.TickPeripherals, DefaultSh4Links().TickPeripherals);
}

// --- address routines ------------------------------------------------------------

TEST_F(MemoryMapTest, AddressRoutinesAtTheirBounds) {
  Build();
  struct Case {
    uint8_t* (*routine)(uint32_t);
    const char* name;
    uint32_t address;
    uint8_t* expected;
  };
  // The rows pair the first or last valid byte with the address just outside, such as 0x0C000000
  // with 0x0BFFFFFF. 0xAD123456 shows the folding, keeping its low 24 bits as offset 0x123456.
  // 0x1C000000 differs from the RAM base only in bit 28 and must still be refused.
  const Case cases[] = {
      {GetRamPointer, "ram", 0x0C000000, g_pRam},
      {GetRamPointer, "ram", 0x8C000000, g_pRam},
      {GetRamPointer, "ram", 0x0FFFFFFF, g_pRam + 0xFFFFFF},
      {GetRamPointer, "ram", 0xAD123456, g_pRam + 0x123456},
      {GetRamPointer, "ram", 0x10000000, nullptr},
      {GetRamPointer, "ram", 0x0BFFFFFF, nullptr},
      {GetRamPointer, "ram", 0x1C000000, nullptr},
      {GetBiosPointer, "bios", 0xA01FFFFF, g_pBios + 0x1FFFFF},
      {GetBiosPointer, "bios", 0x00200000, nullptr},
      {GetSoundRamPointer, "sound", 0x009FFFFF, g_pSoundRam + 0x1FFFFF},
      {GetSoundRamPointer, "sound", 0xA0800000, g_pSoundRam},
      {GetSoundRamPointer, "sound", 0x00A00000, nullptr},
      {GetSoundRamPointer, "sound", 0x007FFFFF, nullptr},
      {GetVram32Pointer, "vram32", 0x057FFFFF, g_pVram32 + 0x7FFFFF},
      {GetVram32Pointer, "vram32", 0xA5000000, g_pVram32},
      {GetVram32Pointer, "vram32", 0x05800000, nullptr},
      {GetVram32Pointer, "vram32", 0x04FFFFFF, nullptr},
      // RAM mirrors fold into the block; every other area answers none.
      {GetRamOrBiosPointer, "ram-or-bios", 0xA0000010, g_pBios + 0x10},
      {GetRamOrBiosPointer, "ram-or-bios", 0x8C000010, g_pRam + 0x10},
      {GetRamOrBiosPointer, "ram-or-bios", 0x8D000010, g_pRam + 0x10},
      {GetRamOrBiosPointer, "ram-or-bios", 0x0FFFFFFC, g_pRam + 0xFFFFFC},
      {GetRamOrBiosPointer, "ram-or-bios", 0x00200000, nullptr},
      {GetRamOrBiosPointer, "ram-or-bios", 0x00800000, nullptr},
      {GetRamOrBiosPointer, "ram-or-bios", 0x05000000, nullptr},
      {GetRamOrBiosPointer, "ram-or-bios", 0x10000000, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.routine(c.address), c.expected) << c.name << " " << std::hex << c.address;

  EXPECT_TRUE(IsRamAddress(0x2FFFFFFF));
  EXPECT_FALSE(IsRamAddress(0x30000000));
  EXPECT_TRUE(IsVram32Address(0xA57FFFFF));
  EXPECT_FALSE(IsVram32Address(0x05800000));
}

// --- real-time clock -------------------------------------------------------------

TEST_F(MemoryMapTest, ClockHalvesReadAndWriteSeparately) {
  Build();
  EXPECT_EQ(GuestRead32(0x00710000), kRtcStartSeconds >> 16);
  EXPECT_EQ(GuestRead32(0x00710004), kRtcStartSeconds & 0xFFFF);
  // Only the low 16 bits of a write count, and they become the upper half of the seconds:
  // 0x12345678 leaves 0x5678 there.
  GuestWrite32(0x00710000, 0x12345678);
  EXPECT_EQ(GuestRead32(0x00710000), 0x00005678u);
  EXPECT_EQ(GuestRead32(0xA0710004), kRtcStartSeconds & 0xFFFF);
  // The lower half is set through the mirror and its upper bits are dropped, so 0x5678 and 0x9ABC
  // join to 0x56789ABC.
  GuestWrite32(0xA0710004, 0xFFFF9ABC);
  EXPECT_EQ(g_uRtcSeconds, 0x56789ABCu);
  // The word after the two halves ignores writes and reads 0.
  GuestWrite32(0x00710008, 0x1111);
  EXPECT_EQ(g_uRtcSeconds, 0x56789ABCu);
  EXPECT_EQ(GuestRead32(0x00710008), 0u);
}

TEST_F(MemoryMapTest, ClockAdvancesOneSecondPerSixtyFrames) {
  Build();
  for (int frame = 0; frame < 59; ++frame) cpu_->FrameTick();
  EXPECT_EQ(g_uRtcSeconds, kRtcStartSeconds);
  cpu_->FrameTick();
  EXPECT_EQ(g_uRtcSeconds, kRtcStartSeconds + 1);
  // 600 more frames are 10 seconds, which with the first one makes 11.
  for (int frame = 0; frame < 600; ++frame) cpu_->FrameTick();
  EXPECT_EQ(g_uRtcSeconds, kRtcStartSeconds + 11);
  EXPECT_EQ(GuestRead32(0x00710004), (kRtcStartSeconds + 11) & 0xFFFF);
}

}  // namespace
