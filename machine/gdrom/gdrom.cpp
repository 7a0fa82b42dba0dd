/*
 * Emulates the GD-ROM drive's register file and data port, with its state in g_Gdrom. Connect
 * publishes the handlers as hooks, and Init allocates the buffers that the data port needs. A
 * PACKET command opens the port, WriteWord gathers the packet and hands it to ProcessPacket, and a
 * reply announced by SendBytesToHost is drained by ReadWord, whose last word completes the
 * command. Completion updates the status bits and raises the drive interrupt. RefreshDriveStatus
 * separately tracks whether a disc is present and of which type.
 */
#include "machine/gdrom/gdrom.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "machine/asic/asic_interrupts.h"
#include "machine/asic/asic_links.h"
#include "machine/asic/hw_registers.h"
#include "machine/disc/disc_source.h"
#include "machine/sh4/sh4.h"

GdromState g_Gdrom;

namespace {

constexpr uint32_t kAbortDelayTicks = 20;
constexpr uint32_t kBusyRefreshes = 60;   // a newly found disc reads busy this long
// The data port's index counts 16-bit words, so the table limit is kept in words too.
constexpr uint32_t kModeTableWords = kModeTableSize / 2;

// ATA commands.
constexpr uint8_t kAtaNop = 0x00;  // aborts the command in progress
constexpr uint8_t kAtaSoftReset = 0x08;
constexpr uint8_t kAtaPacket = 0xA0;

// Picks a byte in memory order, for drive-order TOC words: bytes 41 01 00 00 give control/ADR 0x41
// at index 0 and track 1 at index 1.
uint8_t TocByte(const uint32_t& word, int index) { return reinterpret_cast<const uint8_t*>(&word)[index]; }

}  // namespace

void GDROM::Connect() {
  // Assigns the whole table, so a hook missing from this list would take its default value rather
  // than keep its former handler.
  g_GdromHooks = {
      .Init = Init,
      .Free = Free,
      .Tick = Tick,
      .ReadAltStatus = ReadAltStatus,
      .ReadError = ReadError,
      .ReadInterruptReason = ReadInterruptReason,
      .ReadSectorNumber = ReadSectorNumber,
      .ReadByteCountLow = ReadByteCountLow,
      .ReadByteCountHigh = ReadByteCountHigh,
      .ReadDriveSelect = ReadDriveSelect,
      .ReadStatus = ReadStatus,
      .WriteDeviceControl = WriteDeviceControl,
      .WriteFeatures = WriteFeatures,
      .WriteSectorCount = WriteSectorCount,
      .WriteSectorNumber = WriteSectorNumber,
      .WriteByteCountLow = WriteByteCountLow,
      .WriteByteCountHigh = WriteByteCountHigh,
      .WriteDriveSelect = WriteDriveSelect,
      .WriteCommand = WriteCommand,
      .ReadDataWord = GDROM_DATA::ReadWord,
      .WriteDataWord = GDROM_DATA::WriteWord,
      .ReadDma = Read_DMA,
      .IsStagedReadPending = IsStagedReadPending,
      .AbortStagedRead = AbortStagedRead,
  };
}

void GDROM::Disconnect() { g_GdromHooks = StandInGdromHooks(); }

// --- task file ---------------------------------------------------------

uint8_t GDROM::ReadAltStatus() { return g_Gdrom.bStatus; }
uint8_t GDROM::ReadError() { return 0; }
uint8_t GDROM::ReadInterruptReason() { return 0; }
// RefreshDriveStatus fills this byte: drive state in the low four bits, disc type in the high
// four.
uint8_t GDROM::ReadSectorNumber() { return g_Gdrom.bDriveStatus; }
uint8_t GDROM::ReadByteCountLow() { return g_Gdrom.bByteCountLow; }
uint8_t GDROM::ReadByteCountHigh() { return g_Gdrom.bByteCountHigh; }
uint8_t GDROM::ReadDriveSelect() { return 0; }

// ReadAltStatus gives the same byte without the acknowledgement.
uint8_t GDROM::ReadStatus() {
  // Reading the status acknowledges the drive interrupt (ISTEXT bit 0).
  HWRegisters::SetDword(ISTEXT, HWRegisters::GetDword(ISTEXT) & ~1u);
  return g_Gdrom.bStatus;
}

void GDROM::WriteDeviceControl(uint8_t value) { g_Gdrom.bDeviceControl = value; }
void GDROM::WriteFeatures(uint8_t value) { g_Gdrom.bFeatures = value; }
void GDROM::WriteSectorCount(uint8_t value) { g_Gdrom.bSectorCount = value; }
void GDROM::WriteSectorNumber(uint8_t value) { g_Gdrom.bDriveStatus = value; }
void GDROM::WriteByteCountLow(uint8_t value) { g_Gdrom.bByteCountLow = value; }
void GDROM::WriteByteCountHigh(uint8_t value) { g_Gdrom.bByteCountHigh = value; }
void GDROM::WriteDriveSelect(uint8_t value) { g_Gdrom.bDriveSelect = value; }

void GDROM::WriteCommand(uint8_t value) {
  GdromState& s = g_Gdrom;
  switch (value) {
    case kAtaPacket:
      s.bStatus = (s.bStatus & ~kStatusCheck) | kStatusDataRequest;
      // The packet's words go into the buffer from its start, whatever transfer came before.
      s.uPioWord = 0;
      break;
    case kAtaSoftReset:
      s.uPioWord = 0;
      s.uPioBytesLeft = 0;
      s.bStagedRead = 0;
      s.uAbortWrites = 0;
      s.bStatus = kStatusReady | kStatusSeekDone;
      RefreshDriveStatus();
      break;
    case kAtaNop:
      // Completes at once with CHECK, and again after a delay (Tick).
      s.bStatus &= ~(kStatusBusy | kStatusDataRequest | kStatusCheck);
      s.bStagedRead = 0;
      s.bAbortPending = 1;
      // A second NOP during the wait starts the delay again.
      s.uAbortTicks = 0;
      if (g_pDiscSource) g_pDiscSource->AbortCommand();
      AsicRaiseInterrupt(E_ASIC_GDROM);
      s.bStatus |= kStatusCheck;
      std::memcpy(s.uSense, kSenseNone, kSenseSize);
      s.uPioWord = 0;
      break;
    default:
      break;
  }
}

// --- data port ---------------------------------------------------------

uint16_t GDROM_DATA::ReadWord() {
  GdromState& s = g_Gdrom;
  // Reads outside a transfer give 0 and change nothing.
  if (s.uPioBytesLeft <= 0 || !s.pPacketBuffer) return 0;
  uint16_t word;
  std::memcpy(&word, s.pPacketBuffer + 2 * s.uPioWord, sizeof word);
  ++s.uPioWord;
  s.uPioBytesLeft -= 2;
  // An odd length steps below zero: 5 bytes take three reads, 5 to 3 to 1 to -1. Hence the test
  // for <= 0 and the reset to 0.
  if (s.uPioBytesLeft <= 0) {
    s.uPioBytesLeft = 0;
    s.uPioWord = 0;
    GDROM::CompleteCommand();
  }
  return word;
}

void GDROM_DATA::WriteWord(uint16_t word) {
  GdromState& s = g_Gdrom;
  if (s.bModeDataPhase) {
    // SET_MODE data fills the table from its start; words past it are dropped.
    if (s.uPioWord < kModeTableWords) std::memcpy(s.aModeTable + 2 * s.uPioWord, &word, sizeof word);
    // The index and the byte count advance even for dropped words, so the phase ends after the
    // announced length and not when the table is full.
    ++s.uPioWord;
    s.uModeBytesLeft -= 2;
    if (s.uModeBytesLeft <= 0) {
      s.bModeDataPhase = 0;
      s.uPioWord = 0;
      s.uModeBytesLeft = 0;
      GDROM::CompleteCommand();
    }
    return;
  }
  if (!s.pPacketBuffer) return;
  // A word that finds the index past the packet (a reply half read) starts
  // a new packet.
  if (s.uPioWord >= kPacketWords) s.uPioWord = 0;
  std::memcpy(s.pPacketBuffer + 2 * s.uPioWord, &word, sizeof word);
  if (++s.uPioWord == kPacketWords) {
    // BUSY replaces the data request before ProcessPacket runs, so the status it leaves behind is
    // not overwritten here.
    s.bStatus = (s.bStatus & ~kStatusDataRequest) | kStatusBusy;
    GDROM::ProcessPacket();
    // Cleared after ProcessPacket, so a data phase started by the packet begins at word 0.
    s.uPioWord = 0;
  }
}

// --- completion steps --------------------------------------------------

void GDROM::CompleteCommand() {
  // The status is final before the interrupt is raised. CHECK is left alone, so an error set by
  // the caller reaches the guest.
  g_Gdrom.bStatus = (g_Gdrom.bStatus & ~(kStatusBusy | kStatusDataRequest)) | kStatusReady;
  AsicRaiseInterrupt(E_ASIC_GDROM);
}

void GDROM::CompleteDma(bool readFailed) {
  GdromState& s = g_Gdrom;
  // The DMA interrupt is raised while the old status bits still stand; the drive interrupt follows
  // once status and sense are settled.
  AsicRaiseInterrupt(E_ASIC_GDROM_DMA_DONE);
  s.bStatus = (s.bStatus & ~(kStatusBusy | kStatusDataRequest | kStatusCheck)) | kStatusReady;
  if (readFailed) {
    s.bStatus |= kStatusCheck;
    std::memcpy(s.uSense, kSenseReadError, kSenseSize);
  }
  AsicRaiseInterrupt(E_ASIC_GDROM);
}

void GDROM::SendBytesToHost(uint32_t n) {
  GdromState& s = g_Gdrom;
  // Caps the reply at the size of the buffer that ReadWord takes it from.
  n = std::min(n, kPacketBufferSize);
  Log("SendBytesToHost %d, %x", static_cast<int>(n), n);
  // The guest reads the length in two halves: 0x198 gives 0x98 low and 0x01 high.
  s.bByteCountLow = static_cast<uint8_t>(n);
  s.bByteCountHigh = static_cast<uint8_t>(n >> 8);
  s.uPioWord = 0;
  s.bStatus &= ~(kStatusBusy | kStatusCheck);
  // ReadWord completes a command only with its last word, so an empty reply would otherwise never
  // complete.
  if (n == 0) {
    // Nothing to transfer: the command is done.
    s.uPioBytesLeft = 0;
    CompleteCommand();
    return;
  }
  s.bStatus |= kStatusDataRequest;
  AsicRaiseInterrupt(E_ASIC_GDROM);
  s.uPioBytesLeft = static_cast<int32_t>(n);
}

// The parameter type accepts only arrays of exactly kSenseSize bytes, so a sense of another length
// does not compile.
void GDROM::CompleteWithSense(const uint8_t (&sense)[kSenseSize]) {
  std::memcpy(g_Gdrom.uSense, sense, kSenseSize);
  g_Gdrom.bStatus |= kStatusCheck;
  CompleteCommand();
}

// --- life cycle, ticks and drive status --------------------------------

void GDROM::Init() {
  GdromState& s = g_Gdrom;
  s.uPioWord = 0;
  s.uPioBytesLeft = 0;
  s.bStagedRead = 0;
  // Allocated only when absent, so a repeated Init keeps the buffers and their contents; new ones
  // start zeroed.
  if (!s.pPacketBuffer) s.pPacketBuffer = new uint8_t[kPacketBufferSize]();
  if (!s.pStagingBuffer) s.pStagingBuffer = new uint8_t[kStagingBufferSize]();
  s.uAbortWrites = 0;
  s.bStatus = kStatusReady | kStatusSeekDone;
  g_Sh4Links.RefreshDriveStatus = RefreshDriveStatus;
  RefreshDriveStatus();
}

void GDROM::Free() {
  delete[] g_Gdrom.pPacketBuffer;
  delete[] g_Gdrom.pStagingBuffer;
  // Null pointers make ReadWord return 0 and let a later Init allocate again.
  g_Gdrom.pPacketBuffer = nullptr;
  g_Gdrom.pStagingBuffer = nullptr;
  g_Sh4Links.RefreshDriveStatus = DefaultSh4Links().RefreshDriveStatus;
}

void GDROM::Tick() {
  GdromState& s = g_Gdrom;
  if (!s.bAbortPending) return;
  // The count starts at 0 in WriteCommand and is raised before the test, so the 21st tick after
  // the NOP gets through.
  if (++s.uAbortTicks > kAbortDelayTicks) {
    // Unlike the first completion, this one leaves CHECK clear.
    s.bStatus &= ~(kStatusBusy | kStatusDataRequest | kStatusCheck);
    AsicRaiseInterrupt(E_ASIC_GDROM);
    s.bAbortPending = 0;
  }
}

void GDROM::RefreshDriveStatus() {
  GdromState& s = g_Gdrom;
  DiscSource* source = g_pDiscSource;
  if (!source) {
    // bFirstRefresh is left as it is, so a source set later can still count as there from the
    // start.
    s.bDriveStatus = kDriveNoDisc;
    return;
  }
  source->Refresh();
  CDrive::TDriveTOC toc;
  if (source->ReadTOCHW(&toc) != 0) {
    s.bDriveStatus = kDriveNoDisc;
    // The next disc found gets its full busy period.
    s.uBusyRefreshes = 0;
    s.bFirstRefresh = 0;
    return;
  }
  // A disc found after start-up reads busy for a while, as a real drive
  // spins up; one there from the start is ready at once.
  const uint8_t state = s.bDriveStatus & 0x0F;
  // From a count of 0, the first refresh that finds the disc makes it 1 and the 60th makes it 60,
  // all reading busy; the 61st fails the test and goes on to the ready state.
  if (!s.bFirstRefresh &&
      (state == kDriveNoDisc || (state == kDriveBusy && s.uBusyRefreshes < kBusyRefreshes))) {
    ++s.uBusyRefreshes;
    s.bDriveStatus = kDriveBusy;
    s.bStatus = kStatusReady | kStatusSeekDone;
    s.bFirstRefresh = 0;
    return;
  }
  // The shift binds tighter than the OR: type 2 puts 0x20 above the state bits.
  s.bDriveStatus = static_cast<uint8_t>(kDrivePaused | GetDiscType(toc) << 4);
  s.bFirstRefresh = 0;
}

// Counts tracks up to and including the first data track. The answer is 1 when that count is one,
// so when the first track is data or the only track, and 2 otherwise: audio track 1 before data
// track 2 counts two. An empty range counts none and also gives 2.
uint8_t GDROM::GetDiscType(const CDrive::TDriveTOC& toc) {
  const uint32_t first = TocByte(toc.uFirst, 1);
  // With the limit of 99 and the refusal of first = 0, the index track - 1 stays within 0-98.
  const uint32_t last = std::min<uint32_t>(TocByte(toc.uLast, 1), 99);
  if (first < 1) return 2;
  uint32_t counted = 0;
  for (uint32_t track = first; track <= last; ++track) {
    ++counted;
    if (TocByte(toc.uEntry[track - 1], 0) & 0x40) break;  // control bit 2: data
  }
  return counted == 1 ? 1 : 2;
}

void GDROM::Log(const char* format, ...) {
  if (!g_Gdrom.bLogEnabled) return;
  // Opened once, by the first call with logging enabled. If that fails, the null stays and later
  // calls return without another try.
  static std::FILE* file = std::fopen("gdrom.txt", "a");
  if (!file) return;
  char line[3000];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 2,999 characters and a terminator.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(file, "%s\n\r", line);
  std::fflush(file);
}
