/*
 * Carries out a guest's GD-ROM system calls, with arguments taken from SH-4 registers and the
 * result left in R0. SendCommand does the disc work before it returns, then queues the outcome in
 * g_BiosRequests under a fresh id. CheckCommand later looks that id up, reports the outcome and
 * removes the entry, so a read error reaches the guest there and not from SendCommand.
 */
#include <algorithm>
#include <cstring>

#include "cd_rom/cdrive_records.h"
#include "common/debug_log.h"
#include "machine/bios/guest_words.h"
#include "machine/bios/system_bios.h"
#include "machine/disc/disc_source.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

std::list<BiosRequest> g_BiosRequests;

namespace {

uint32_t g_uNextRequestId = 0;

constexpr uint32_t kDriveStatusWord = 0x80;
constexpr uint32_t kSectorModeQuery = 1;
constexpr uint32_t kSectorModeWords[] = {8192, 1024, 2048};

// Reads `count` sectors from `fad` to a destination that must lie wholly
// in RAM; true when every sector arrived.
bool ReadSectorsToRam(uint32_t fad, uint32_t count, uint32_t destination) {
  const uint64_t bytes = uint64_t{count} * kSectorSize;
  // The product is 64 bits wide and is held to the RAM size before the cast below, so a huge guest
  // count cannot wrap into a small length that passes.
  if (g_pDiscSource == nullptr || bytes > kRamSize) return false;
  const GuestSpan out = RamSpan(destination, static_cast<uint32_t>(bytes));
  if (out.pHost == nullptr || out.uLength != bytes) return false;
  const int read = g_pDiscSource->ReadSectorsHostCall(out.pHost, static_cast<int>(fad),
                                                     static_cast<int>(count), false, true);
  // A short read counts as a failure, though the sectors that did arrive may already be in guest
  // RAM.
  return read >= 0 && static_cast<uint64_t>(read) == bytes;
}

// {FAD, count, destination}
bool PioReadCommand(uint32_t parameters) {
  WriteDebugLog("INFO::BIOS_CD_ROM_CMD_PIOREAD");
  uint32_t words[3];
  return LoadGuestWords(parameters, words, 3) && ReadSectorsToRam(words[0], words[1], words[2]);
}

// {area, destination}: the host-order table of contents; the area is not used.
bool GetToc2Command(uint32_t parameters) {
  WriteDebugLog("INFO::BIOS_CD_ROM_CMD_GETTOC2");
  uint32_t words[2];
  if (!LoadGuestWords(parameters, words, 2) || g_pDiscSource == nullptr) return false;
  const GuestSpan out = RamSpan(words[1], sizeof(CDrive::TDriveTOC));
  if (out.uLength != sizeof(CDrive::TDriveTOC)) return false;
  // Read into a local first, so a failed read leaves the guest's buffer untouched.
  CDrive::TDriveTOC toc;
  if (g_pDiscSource->ReadTOC(&toc) != 0) return false;
  std::memcpy(out.pHost, &toc, sizeof toc);
  return true;
}

}  // namespace

uint32_t SystemBIOS::NextRequestId() {
  const uint32_t id = g_uNextRequestId;
  // Ids run from 0 to kBiosRequestIdCount - 1, then start again at 0.
  g_uNextRequestId = (g_uNextRequestId + 1) % kBiosRequestIdCount;
  return id;
}

void SystemBIOS::ResetRequests() {
  g_uNextRequestId = 0;
  g_BiosRequests.clear();
}

void SystemBIOS::SendCommand(Sh4Cpu& cpu) {
  const uint32_t command = cpu.GetR(4);
  const uint32_t parameters = cpu.GetR(5);
  bool failed = false;
  switch (command) {
    case kBiosCmdPioRead:
      failed = !PioReadCommand(parameters);
      break;
    case kBiosCmdGetToc2:
      failed = !GetToc2Command(parameters);
      break;
    case kBiosCmdInit:
    case kBiosCmdInit2:
      WriteDebugLog("INFO::BIOS_CD_ROM_CMD_INIT");
      break;
    case kBiosCmd30:
      WriteDebugLog("INFO::BIOS_CD_ROM_CMD_30");
      break;
    default:
      // An unknown command takes no id and queues nothing.
      cpu.SetR(0, kBiosCallFailed);
      return;
  }
  const uint32_t id = NextRequestId();
  g_BiosRequests.push_back({command, id, failed});
  cpu.SetR(0, id);
}

void SystemBIOS::CheckCommand(Sh4Cpu& cpu) {
  const uint32_t id = cpu.GetR(4);
  const auto request = std::find_if(g_BiosRequests.begin(), g_BiosRequests.end(),
                                    [id](const BiosRequest& r) { return r.uId == id; });
  // An id not in the list reports completed. As the entry is erased below, a failure is told once:
  // a second check of the same id finds nothing and gives completed.
  bool failed = false;
  if (request != g_BiosRequests.end()) {
    failed = request->bFailed;
    g_BiosRequests.erase(request);
  }
  cpu.SetR(0, failed ? kBiosRequestFailed : kBiosRequestCompleted);
}

void SystemBIOS::CheckDrive(Sh4Cpu& cpu) {
  StoreGuestWords(cpu.GetR(4), {kDriveStatusWord, kDriveStatusWord});
  cpu.SetR(0, 0);
}

void SystemBIOS::SetSectorMode(Sh4Cpu& cpu) {
  const uint32_t block = cpu.GetR(4);
  uint32_t words[4];
  // Any other first word leaves the block as it was; R0 is 0 either way.
  if (LoadGuestWords(block, words, 4) && words[0] == kSectorModeQuery)
    StoreGuestWords(block, {kSectorModeQuery, kSectorModeWords[0], kSectorModeWords[1],
                            kSectorModeWords[2]});
  cpu.SetR(0, 0);
}
