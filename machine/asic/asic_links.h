// What the register block calls in devices built elsewhere. Each owner
// points its entries at its own routines in its wiring code; until then the
// stand-ins answer as an empty drive bay and an idle bus. Tests replace them
// to watch the calls.
#pragma once

#include <cstdint>

// The GD-ROM drive: its task file and data port live in the register block,
// and the block's DMA registers start its transfers.
struct GdromHooks {
  void (*Init)();   // from HWRegisters::Init
  void (*Free)();   // from HWRegisters::Shutdown
  void (*Tick)();   // every event tick, after the video timing

  // Task-file byte reads. The block has already stored nothing for these.
  uint8_t (*ReadAltStatus)();        // 0x005F7018
  uint8_t (*ReadError)();            // 0x005F7084
  uint8_t (*ReadInterruptReason)();  // 0x005F7088
  uint8_t (*ReadSectorNumber)();     // 0x005F708C
  uint8_t (*ReadByteCountLow)();     // 0x005F7090
  uint8_t (*ReadByteCountHigh)();    // 0x005F7094
  uint8_t (*ReadDriveSelect)();      // 0x005F7098
  uint8_t (*ReadStatus)();           // 0x005F709C

  // Task-file byte writes; the byte is already stored in the block.
  void (*WriteDeviceControl)(uint8_t value);  // 0x005F7018
  void (*WriteFeatures)(uint8_t value);       // 0x005F7084
  void (*WriteSectorCount)(uint8_t value);    // 0x005F7088
  void (*WriteSectorNumber)(uint8_t value);   // 0x005F708C
  void (*WriteByteCountLow)(uint8_t value);   // 0x005F7090
  void (*WriteByteCountHigh)(uint8_t value);  // 0x005F7094
  void (*WriteDriveSelect)(uint8_t value);    // 0x005F7098
  void (*WriteCommand)(uint8_t value);        // 0x005F709C

  // The 16-bit data port at 0x005F7080 (not stored in the block).
  uint16_t (*ReadDataWord)();
  void (*WriteDataWord)(uint16_t value);

  // SB_GDEN or SB_GDST written with bit 0 set (the value is already stored).
  void (*ReadDma)();
  // SB_GDEN written with bit 0 clear: the block asks whether a staged read
  // is pending and, if so, aborts it.
  bool (*IsStagedReadPending)();
  void (*AbortStagedRead)();
};

extern GdromHooks g_GdromHooks;
const GdromHooks& StandInGdromHooks();

// The other devices the block starts.
struct AsicLinks {
  // Maple bus: SB_MDST written with bit 0 set.
  void (*RunMapleDma)();
};

extern AsicLinks g_AsicLinks;
const AsicLinks& StandInAsicLinks();
