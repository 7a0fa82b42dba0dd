// The GD-ROM drive as the guest sees it: an ATA-style task file in the
// system ASIC's register block, a 16-bit data port for 12-byte packet
// commands and PIO replies, and DMA of sectors into system RAM. Sectors, the
// table of contents and sessions come from g_pDiscSource. There is one
// drive; all of its state is one static record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cd_rom/cdrive_records.h"

// ATA status bits.
enum GdromStatusBit : uint8_t {
  kStatusBusy = 0x80,        // BSY
  kStatusReady = 0x40,       // DRDY
  kStatusSeekDone = 0x10,    // DSC
  kStatusDataRequest = 0x08, // DRQ
  kStatusCheck = 0x01,       // CHECK
};

// Drive states (bits 0-3 of the drive status).
enum GdromDriveState : uint8_t {
  kDriveBusy = 0,
  kDrivePaused = 1,
  kDriveNoDisc = 6,
};

constexpr uint32_t kPacketBufferSize = 0x200000;    // 2 MB: packets and PIO replies
constexpr uint32_t kStagingBufferSize = 0x1000000;  // 16 MB: partial DMA requests
constexpr uint32_t kSenseSize = 10;
constexpr uint32_t kModeTableSize = 32;
constexpr uint32_t kPacketWords = 6;

struct GdromState {
  uint8_t bStatus = 0;          // ATA status
  uint8_t bDriveStatus = 0;     // bits 0-3 state, 4-7 disc type; the sector number register
  uint8_t bFeatures = 0;        // a CD_READ uses DMA when this is exactly 1
  uint8_t bByteCountLow = 0;
  uint8_t bByteCountHigh = 0;
  uint8_t bDeviceControl = 0;   // stored, never read
  uint8_t bSectorCount = 0;     // stored, never read
  uint8_t bDriveSelect = 0;     // stored, never read
  uint8_t uSense[kSenseSize] = {};  // the reply of REQ_ERROR
  uint8_t aModeTable[kModeTableSize] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x19, 0x00, 0x00, 0x08,
                                         'S',  'E',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  'R',  'e',
                                         'v',  ' ',  '6',  '.',  '4',  '2',  '9',  '9',  '0',  '3',
                                         '1',  '6'};  // the drive mode table
  uint8_t* pPacketBuffer = nullptr;
  uint32_t uPioWord = 0;        // 16-bit word index into pPacketBuffer
  int32_t uPioBytesLeft = 0;    // bytes of the PIO reply the guest has not read
  uint8_t bModeDataPhase = 0;   // SET_MODE data words expected
  int32_t uModeBytesLeft = 0;
  uint32_t uReadFad = 0;        // the current CD_READ
  uint32_t uReadCount = 0;      // sectors
  uint8_t bReadMode2 = 0;
  uint8_t* pStagingBuffer = nullptr;
  uint8_t bStagedRead = 0;
  uint32_t uIdx = 0;            // bytes of the staged request already in RAM
  uint32_t uStagedBytes = 0;    // bytes the staged request holds
  uint32_t uAbortWrites = 0;
  uint8_t bAbortPending = 0;    // delayed completion of ATA command 0x00
  uint32_t uAbortTicks = 0;
  uint32_t uBusyRefreshes = 0;
  uint8_t bFirstRefresh = 1;
  uint8_t bLogEnabled = 0;      // the drive's own log; nothing sets it
};

extern GdromState g_Gdrom;

struct GDROM {
  // --- gdrom.cpp: wiring ----------------------------------------------
  // Points the ASIC's drive hooks at the drive (before the memory map is
  // built: the ASIC's Init starts the drive through them), or back at the
  // ASIC's empty drive bay.
  static void Connect();
  static void Disconnect();

  // --- gdrom.cpp: task file -------------------------------------------
  static uint8_t ReadAltStatus();        // 0x005F7018
  static uint8_t ReadError();            // 0x005F7084
  static uint8_t ReadInterruptReason();  // 0x005F7088
  static uint8_t ReadSectorNumber();     // 0x005F708C
  static uint8_t ReadByteCountLow();     // 0x005F7090
  static uint8_t ReadByteCountHigh();    // 0x005F7094
  static uint8_t ReadDriveSelect();      // 0x005F7098
  // Also acknowledges the drive interrupt.
  static uint8_t ReadStatus();           // 0x005F709C
  static void WriteDeviceControl(uint8_t value);
  static void WriteFeatures(uint8_t value);
  static void WriteSectorCount(uint8_t value);
  static void WriteSectorNumber(uint8_t value);
  static void WriteByteCountLow(uint8_t value);
  static void WriteByteCountHigh(uint8_t value);
  static void WriteDriveSelect(uint8_t value);
  static void WriteCommand(uint8_t value);

  // --- gdrom.cpp: life cycle and ticks ---------------------------------
  static void Init();
  static void Free();
  static void Tick();  // every event tick
  static void RefreshDriveStatus();
  // 1 when the first track is data, 2 otherwise (drive-order record).
  static uint8_t GetDiscType(const CDrive::TDriveTOC& toc);

  // --- gdrom.cpp: completion steps -------------------------------------
  static void CompleteCommand();
  // The DMA end: DMA-done, the status, then the drive interrupt; a failed
  // read ends with CHECK and a read-error sense.
  static void CompleteDma(bool readFailed = false);
  // Starts a PIO reply of n bytes from the start of pPacketBuffer.
  static void SendBytesToHost(uint32_t n);
  // Ends the command with CHECK and the given sense.
  static void CompleteWithSense(const uint8_t (&sense)[kSenseSize]);

  // --- gdrom_packets.cpp -----------------------------------------------
  static void ProcessPacket();

  // --- gdrom_dma.cpp ---------------------------------------------------
  static void CdRead(const uint8_t* packet);
  // SB_GDEN or SB_GDST written with bit 0 set.
  static void Read_DMA();
  static void Read_DMA_Pending();
  static bool IsStagedReadPending();
  // SB_GDEN written with bit 0 clear while a staged read is pending.
  static void AbortStagedRead();

  static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

// The 16-bit data port at 0x005F7080.
struct GDROM_DATA {
  static uint16_t ReadWord();
  static void WriteWord(uint16_t word);
};

// Sense replies.
constexpr uint8_t kSenseNone[kSenseSize] = {0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr uint8_t kSenseNoDisc[kSenseSize] = {0xF0, 0, 0x02, 0, 0, 0, 0, 0, 0x3A, 0};
constexpr uint8_t kSenseBecomingReady[kSenseSize] = {0xF0, 0, 0x02, 0, 0, 0, 0, 0, 0x04, 0x01};
constexpr uint8_t kSenseReadError[kSenseSize] = {0xF0, 0, 0x03, 0, 0, 0, 0, 0, 0x11, 0};
constexpr uint8_t kSenseInvalidField[kSenseSize] = {0xF0, 0, 0x05, 0, 0, 0, 0, 0, 0x24, 0};
