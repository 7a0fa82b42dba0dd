// The boot ROM's system calls in high-level form, for programs booted
// straight from a file: a guest branch to a vector in 0x8C000000-0x8C0000FF
// lands in SystemBIOS::Call, which reads its arguments from R4-R7, answers
// in R0 and returns to PR.
#pragma once

#include <cstdint>
#include <list>

class Sh4Cpu;

enum BiosVector : uint32_t {
  E_BIOS_RESET = 0x8C000004,  // passed through: the branch goes on there
  E_BIOS_SYS_INFO = 0x8C0000B0,
  E_BIOS_VECTOR_B4 = 0x8C0000B4,
  E_BIOS_FLASHROM = 0x8C0000B8,
  E_BIOS_GDROM = 0x8C0000BC,
  E_BIOS_MENU = 0x8C0000E0,
};

// GD-ROM commands of SendCommand.
enum BiosGdromCommand : uint32_t {
  kBiosCmdPioRead = 16,   // {FAD, count, destination}
  kBiosCmdGetToc2 = 19,   // {area, destination}
  kBiosCmdInit = 22,
  kBiosCmdInit2 = 24,
  kBiosCmd30 = 30,
};

// CheckCommand answers.
constexpr uint32_t kBiosRequestCompleted = 2;
constexpr uint32_t kBiosRequestFailed = 0xFFFFFFFF;
constexpr uint32_t kBiosCallFailed = 0xFFFFFFFF;  // R0 of a refused call

constexpr uint32_t kBiosSystemId = 0x8C000068;  // R0 of BIOS_SYS_INFO_ID
constexpr uint32_t kBiosRequestIdCount = 65536;
constexpr uint32_t kFlashPartitionCount = 5;

struct BiosRequest {
  uint32_t uCommand;
  uint32_t uId;
  bool bFailed;  // its disc read failed or its target was not RAM
};

// Accepted GD-ROM requests in the order they came; CheckCommand takes them
// out.
extern std::list<BiosRequest> g_BiosRequests;

struct SystemBIOS {
  // --- system_bios.cpp ------------------------------------------------
  // Points the CPU's boot-ROM call link here, or back at its stand-in.
  static void Connect();
  static void Disconnect();

  // The service of the vector a guest branch reached, on g_pSh4Cpu.
  static void Call(uint32_t vector);
  static void Call(Sh4Cpu& cpu, uint32_t vector);

  // R4 = partition (0-4), R5 = where its offset and size go.
  static void FlashRomInfo(Sh4Cpu& cpu);
  // R4 = flash offset, R5 = destination, R6 = byte count.
  static void FlashRomRead(Sh4Cpu& cpu);

  // --- bios_gdrom.cpp -------------------------------------------------
  // The current id, then advances it (wrapping after 65,535).
  static uint32_t NextRequestId();
  // Back to id 0 and no requests.
  static void ResetRequests();
  // R4 = command, R5 = parameter block. Requests complete at once.
  static void SendCommand(Sh4Cpu& cpu);
  // R4 = request id; 2 when it completed, -1 when it failed.
  static void CheckCommand(Sh4Cpu& cpu);
  // R4 = where the drive status words go.
  static void CheckDrive(Sh4Cpu& cpu);
  // R4 = a sector-mode block; a query (first word 1) gets the mode words.
  static void SetSectorMode(Sh4Cpu& cpu);
};
