/*
 * Answers a guest program's boot-ROM calls in host code. Connect puts Call into the CPU's link
 * table; Call picks a service by vector address, and the service picks its action by R7, with R6
 * choosing a group first for the GD-ROM vector. Results go to R0, and PC is set from PR for every
 * vector but E_BIOS_RESET. An unknown selector leaves R0 as the guest had it.
 */
#include "machine/bios/system_bios.h"

#include <cstring>

#include "common/debug_log.h"
#include "host/sse_control.h"
#include "machine/bios/guest_words.h"
#include "machine/memory/guest_span.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

namespace {


struct FlashPartition {
  uint32_t uOffset;
  uint32_t uSize;
};

// Indexed by the partition number in R4, not sorted by offset. The rows cover 0x00000-0x1FFFF
// without gap or overlap: row 0, for instance, ends at 0x1C000, where row 2 begins.
constexpr FlashPartition kFlashPartitions[kFlashPartitionCount] = {
    {0x1A000, 0x2000}, {0x18000, 0x2000}, {0x1C000, 0x4000}, {0x10000, 0x8000}, {0x00000, 0x10000},
};

struct SysInfoRow {
  uint32_t uSelector;  // R7
  const char* pszLog;
  uint32_t uResult;    // R0
};

constexpr SysInfoRow kSysInfoRows[] = {
    {0, "INFO::BIOS_SYS_INFO_INIT", 0},
    {1, "INFO::BIOS_SYS_INFO_1_UNKNOWN", 0},
    {2, "INFO::BIOS_SYS_INFO_ICON", 0},
    {3, "INFO::BIOS_SYS_INFO_ID", kBiosSystemId},
};

void SysInfo(Sh4Cpu& cpu) {
  for (const SysInfoRow& row : kSysInfoRows) {
    if (row.uSelector != cpu.GetR(7)) continue;
    WriteDebugLog("%s", row.pszLog);
    cpu.SetR(0, row.uResult);
  }
}

void FlashRom(Sh4Cpu& cpu) {
  switch (cpu.GetR(7)) {
    case 0:
      WriteDebugLog("INFO::BIOS_FLASHROM_INFO");
      SystemBIOS::FlashRomInfo(cpu);
      break;
    case 1:
      WriteDebugLog("INFO::BIOS_FLASHROM_READ");
      SystemBIOS::FlashRomRead(cpu);
      break;
    default:
      break;
  }
}

// The GD-ROM vector with R6 = 0, by R7.
struct GdromRow {
  uint32_t uSelector;
  const char* pszLog;
  void (*pfnCall)(Sh4Cpu& cpu);  // null: nothing to do, R0 unchanged
};

constexpr GdromRow kGdromRows[] = {
    {0, nullptr, SystemBIOS::SendCommand},  // logs per command
    {1, "INFO::BIOS_CDROM_CHECK_COMMAND", SystemBIOS::CheckCommand},
    {2, "INFO::BIOS_CDROM_MAIN_LOOP", nullptr},
    {3, "INFO::BIOS_INIT_CD-ROM", nullptr},
    {4, "INFO::BIOS_CDROM_CHECK_DRIVE", SystemBIOS::CheckDrive},
    {10, "INFO::BIOS_CDROM_SECTOR_MODE", SystemBIOS::SetSectorMode},
};

constexpr uint32_t kGdromSelectCommand = 0;
constexpr uint32_t kGdromSelectMisc = 0xFFFFFFFF;
constexpr uint32_t kMiscInit = 1;

void Gdrom(Sh4Cpu& cpu) {
  // Both registers are copied before a handler runs, so the rest of the loop still compares with
  // the guest's selector if the handler changes R7.
  const uint32_t group = cpu.GetR(6);
  const uint32_t selector = cpu.GetR(7);
  if (group == kGdromSelectMisc) {
    if (selector != kMiscInit) return;
    WriteDebugLog("INFO::BIOS_MISC_INIT");
    cpu.SetR(0, 0);
    return;
  }
  if (group != kGdromSelectCommand) return;
  for (const GdromRow& row : kGdromRows) {
    if (row.uSelector != selector) continue;
    if (row.pszLog) WriteDebugLog("%s", row.pszLog);
    if (row.pfnCall) row.pfnCall(cpu);
  }
}

// Returns to the caller. PC is set outright: a return address that is
// itself a vector would otherwise be served again, without end when PR
// holds the vector just called.
void Return(Sh4Cpu& cpu) { cpu.PC = cpu.PR; }

}  // namespace

void SystemBIOS::Connect() { g_Sh4Links.BiosCall = static_cast<void (*)(uint32_t)>(Call); }

void SystemBIOS::Disconnect() { g_Sh4Links.BiosCall = DefaultSh4Links().BiosCall; }

void SystemBIOS::Call(uint32_t vector) {
  // Without a CPU the call is dropped.
  if (g_pSh4Cpu) Call(*g_pSh4Cpu, vector);
}

void SystemBIOS::Call(Sh4Cpu& cpu, uint32_t vector) {
  // Disc and file reads are host code: keep the guest's SSE word away.
  host::HostSseScope hostWord;
  switch (vector) {
    case E_BIOS_RESET:
      return;
    case E_BIOS_GDROM:
      // PC is set before the service here, so a PC written by a GD-ROM handler would stand; the
      // other services have it set after them.
      Return(cpu);
      Gdrom(cpu);
      return;
    case E_BIOS_SYS_INFO:
      SysInfo(cpu);
      break;
    case E_BIOS_FLASHROM:
      FlashRom(cpu);
      break;
    case E_BIOS_MENU:
      WriteDebugLog("INFO::SystemBIOS::Call menu");
      break;
    // Also takes E_BIOS_VECTOR_B4: a plain return with R0 unchanged.
    default:
      break;
  }
  Return(cpu);
}

void SystemBIOS::FlashRomInfo(Sh4Cpu& cpu) {
  const uint32_t partition = cpu.GetR(4);
  // The range test must come first, as it guards the table index in the store. R4 = 3 stores
  // 0x10000 and 0x8000 at R5.
  if (partition >= kFlashPartitionCount ||
      !StoreGuestWords(cpu.GetR(5), {kFlashPartitions[partition].uOffset,
                                     kFlashPartitions[partition].uSize})) {
    cpu.SetR(0, kBiosCallFailed);
    return;
  }
  cpu.SetR(0, 0);
}

void SystemBIOS::FlashRomRead(Sh4Cpu& cpu) {
  const uint32_t offset = cpu.GetR(4);
  const uint32_t count = cpu.GetR(6);
  // The sum is taken in 64 bits because 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and pass.
  if (uint64_t{offset} + count > kFlashSize || g_pFlash == nullptr) {
    cpu.SetR(0, kBiosCallFailed);
    return;
  }
  // A zero count skips the destination check and succeeds with R0 = 0.
  if (count != 0) {
    const GuestSpan out = RamSpan(cpu.GetR(5), count);
    // All or nothing: a span cut short copies no bytes.
    if (out.uLength != count) {
      cpu.SetR(0, kBiosCallFailed);
      return;
    }
    std::memcpy(out.pHost, g_pFlash + offset, count);
  }
  cpu.SetR(0, count);
}
