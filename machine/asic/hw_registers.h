// The system ASIC's register block at guest 0x005F0000-0x005FFFFF: 64 KB of
// plain storage behind the area handlers of pages 0x0040-0x006F and their
// 0xA0 mirrors. Most registers store and read back; the handlers give the
// ones with effects their behaviour (GD-ROM task file, interrupt status,
// DMA starts, soft reset, tile-accelerator control).
//
// The class is a map of the folder: each group of members names the file
// that defines it.
#pragma once

#include <cstdint>

constexpr uint32_t kAsicBase = 0x005F0000;
constexpr uint32_t kAsicSize = 0x10000;
constexpr uint32_t kAsicAreaMask = 0x1FFFFFFF;  // drops the P1-P4 mirror bits

// Registers with a role here, by their hardware names.
enum AsicRegister : uint32_t {
  SB_C2DSTAT = 0x005F6800,  // channel-2 destination; the top byte selects the path
  SB_C2DLEN = 0x005F6804,   // channel-2 length in bytes
  SB_C2DST = 0x005F6808,    // channel-2 start (bit 0)
  SB_SDST = 0x005F6820,     // sort-DMA start (bit 0)
  SB_TFREM = 0x005F6880,    // TA FIFO space left: reads 8
  SB_LMMODE0 = 0x005F6884,  // bit 0: the direct texture path is the 32-bit one
  SB_FFST = 0x005F688C,     // FIFO status: reads alternate 0 and 1
  SB_SFRES = 0x005F6890,    // 0x7611 requests an SH-4 soft reset
  SB_SBREV = 0x005F689C,    // bus revision: reads 0x0B
  ISTNRM = 0x005F6900,      // interrupt status, normal
  ISTEXT = 0x005F6904,      // interrupt status, external
  ISTERR = 0x005F6908,      // interrupt status, error
  IML2NRM = 0x005F6910,     // masks of SH-4 interrupt 0x3A0 (level 2)
  IML4NRM = 0x005F6920,     // masks of SH-4 interrupt 0x360 (level 4)
  IML6NRM = 0x005F6930,     // masks of SH-4 interrupt 0x320 (level 6)
  SB_MDSTAR = 0x005F6C04,   // Maple command list address
  SB_MDST = 0x005F6C18,     // Maple DMA start (bit 0); reads 1 while the transfer runs
  GD_ALTSTAT = 0x005F7018,  // GD-ROM alternate status / device control
  GD_DATA = 0x005F7080,     // GD-ROM 16-bit data port
  GD_ERROR = 0x005F7084,    // error / features
  GD_IREASON = 0x005F7088,  // interrupt reason / sector count
  GD_SECTNUM = 0x005F708C,  // sector number (drive status) / sector number
  GD_BCLOW = 0x005F7090,    // byte count, low
  GD_BCHIGH = 0x005F7094,   // byte count, high
  GD_DRVSEL = 0x005F7098,   // drive select
  GD_STATUS = 0x005F709C,   // status / command
  SB_GDSTAR = 0x005F7404,   // GD-ROM DMA RAM address
  SB_GDLEN = 0x005F7408,    // GD-ROM DMA length
  SB_GDEN = 0x005F7414,     // GD-ROM DMA enable (bit 0)
  SB_GDST = 0x005F7418,     // GD-ROM DMA start (bit 0)
  SB_GDLEND = 0x005F74F8,   // length of the last GD-ROM transfer
  SB_ADSTAG = 0x005F7800,   // G2 channel 0 sound-RAM address; channels follow every 0x20
  PVR_ID = 0x005F8000,      // tile accelerator identification 0x17FD11DB
  PVR_REVISION = 0x005F8004,
  PVR_SOFTRESET = 0x005F8008,
  STARTRENDER = 0x005F8014,
  FB_R_SOF1 = 0x005F8050,       // framebuffer read address
  FB_W_SOF1 = 0x005F8060,       // framebuffer write address of the render
  SPG_VBLANK_INT = 0x005F80CC,  // V-blank-in line (bits 0-9), V-blank-out line (16-25)
  SPG_VBLANK = 0x005F80DC,      // blank start line (bits 0-9), end line (16-25)
  VO_STARTY = 0x005F80F0,       // bits 0-9: line of the sync pulse and the H-blank interrupt
  SPG_STATUS = 0x005F810C,      // current line and sync flags
  TA_OL_BASE = 0x005F8124,
  TA_ISP_BASE = 0x005F8128,
  TA_NEXT_OPB = 0x005F8134,     // computed on read
  TA_ITP_CURRENT = 0x005F8138,  // computed on read
  TA_ALLOC_CTRL = 0x005F8140,   // which lists a list set holds: 2-bit sizes, 4 bits apart
  TA_LIST_INIT = 0x005F8144,    // bit 31 starts a list set; reads 0
  TA_YUV_TEX_BASE = 0x005F8148,
  TA_YUV_TEX_CTRL = 0x005F814C,
  TA_LIST_CONT = 0x005F8160,
  PALETTE_RAM = 0x005F9000,
};

// G2 DMA channel registers: offsets from SB_ADSTAG + 0x20 x channel.
enum G2DmaRegister : uint32_t {
  kG2SoundAddress = 0x00,   // SB_ADSTAG
  kG2RamAddress = 0x04,     // SB_ADSTAR
  kG2Length = 0x08,         // SB_ADLEN; bit 31 disables the channel at the end
  kG2Enable = 0x14,         // SB_ADEN
  kG2Start = 0x18,          // SB_ADST
};
constexpr uint32_t kG2ChannelCount = 4;
constexpr uint32_t kG2ChannelStride = 0x20;

constexpr uint32_t kPvrIdValue = 0x17FD11DB;
constexpr uint32_t kPvrRevisionValue = 0x11;
constexpr uint32_t kSoftResetKey = 0x7611;

// Storage of the block: byte k holds guest 0x005F0000 + k, little-endian.
struct AsicRegisterFile {
  alignas(4) uint8_t aBytes[kAsicSize];
};

extern AsicRegisterFile g_AsicRegisterFile;
extern uint32_t g_uFfstToggle;  // what the next SB_FFST read returns

struct HWRegisters {
  // --- hw_registers.cpp: area handlers (guest address in, value in or out)
  static uint32_t ReadByte(uint32_t address);
  static uint32_t ReadWord(uint32_t address);
  static uint32_t ReadDword(uint32_t address);
  static void WriteByte(uint32_t address, uint32_t value);
  static void WriteWord(uint32_t address, uint32_t value);
  static void WriteLong(uint32_t address, uint32_t value);

  // --- hw_registers.cpp: life cycle -------------------------------------
  // Zeroes the block, sets the V-blank lines and starts the renderer and
  // the drive; called by BuildMemoryMap.
  static void Init();
  static void Shutdown();
  // Video timing, the drive, then the transfers in flight; every 2,000
  // SH-4 cycles.
  static void Tick();

  // --- hw_registers.cpp: plain access for the other devices -------------
  // Accesses wider than a byte are aligned down to their own size, so even
  // the block's last addresses stay inside it.
  // Host address of the 32-bit register holding `address` (mirrors allowed),
  // or null outside the block.
  static uint8_t* GetPointer(uint32_t address);
  // (register AND mask) >> shift; 0 outside the block.
  static uint32_t GetField(uint32_t address, uint32_t mask, uint32_t shift);
  static uint32_t GetDword(uint32_t address);
  static void SetDword(uint32_t address, uint32_t value);
  static uint8_t GetByte(uint32_t address);
  static void SetByte(uint32_t address, uint8_t value);
  static uint8_t* GetPaletteRam();
};

// --- video_timing.cpp ----------------------------------------------------
// Advances SPG_STATUS to the current line, fires the per-frame line events
// and passes pending status bits on to the SH-4.
void UpdateVideoTiming();
// Re-arms every line event; called at the end of each emulated frame.
void ResetVideoTimingFlags();
void InitVblankInterrupt();

// --- asic_dma.cpp --------------------------------------------------------
// Each moves its data at once and leaves its start bit set until the bus
// time of the transfer has passed (bus_transfers.h).
void RunG2Dma(uint32_t channel);
void RunChannel2Dma();
// Forgets every DMA in flight (channel 2, G2, Maple) and clears the start
// bits: no end interrupt follows. For a reset of the machine.
void DropDmaInFlight();
// A reset of the SH-4, as 0x7611 written to SB_SFRES asks: the DMA in flight
// is dropped and the reset waits for the engine running the CPU to perform it
// (machine/sh4/soft_reset.h).
void RequestSoftReset();
