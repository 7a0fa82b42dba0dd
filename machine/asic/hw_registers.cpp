#include "machine/asic/hw_registers.h"

#include <cstring>

#include "common/debug_log.h"
#include "graphics/renderer_hooks.h"
#include "host/message_box.h"
#include "host/repeated_message.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/asic_links.h"
#include "machine/asic/bus_transfers.h"
#include "machine/sh4/sh4.h"
#include "machine/sh4/soft_reset.h"

AsicRegisterFile g_AsicRegisterFile;
uint32_t g_uFfstToggle = 0;

namespace {

host::MessageKind g_SortDmaMessage{"sort dma"};

constexpr uint32_t kNoByte = 0xFF;
constexpr uint32_t kNoWord = 0xFFFF;

// Offset of `address` inside the block, or kAsicSize when it lies outside.
uint32_t BlockOffset(uint32_t address) {
  const uint32_t offset = (address & kAsicAreaMask) - kAsicBase;
  return offset < kAsicSize ? offset : kAsicSize;
}

uint32_t LoadDword(uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, g_AsicRegisterFile.aBytes + (offset & ~3u), sizeof value);
  return value;
}

void StoreDword(uint32_t offset, uint32_t value) {
  std::memcpy(g_AsicRegisterFile.aBytes + (offset & ~3u), &value, sizeof value);
}

uint32_t Register(uint32_t name) { return LoadDword(name - kAsicBase); }
void SetRegister(uint32_t name, uint32_t value) { StoreDword(name - kAsicBase, value); }

// The GD-ROM task file: each byte register's read and write in the drive.
using TaskFileRead = uint8_t (*)();
using TaskFileWrite = void (*)(uint8_t);

struct TaskFileRegister {
  uint32_t uAddress;
  TaskFileRead GdromHooks::*pRead;
  TaskFileWrite GdromHooks::*pWrite;
};

constexpr TaskFileRegister kTaskFile[] = {
    {GD_ALTSTAT, &GdromHooks::ReadAltStatus, &GdromHooks::WriteDeviceControl},
    {GD_ERROR, &GdromHooks::ReadError, &GdromHooks::WriteFeatures},
    {GD_IREASON, &GdromHooks::ReadInterruptReason, &GdromHooks::WriteSectorCount},
    {GD_SECTNUM, &GdromHooks::ReadSectorNumber, &GdromHooks::WriteSectorNumber},
    {GD_BCLOW, &GdromHooks::ReadByteCountLow, &GdromHooks::WriteByteCountLow},
    {GD_BCHIGH, &GdromHooks::ReadByteCountHigh, &GdromHooks::WriteByteCountHigh},
    {GD_DRVSEL, &GdromHooks::ReadDriveSelect, &GdromHooks::WriteDriveSelect},
    {GD_STATUS, &GdromHooks::ReadStatus, &GdromHooks::WriteCommand},
};

const TaskFileRegister* FindTaskFileRegister(uint32_t masked) {
  for (const TaskFileRegister& entry : kTaskFile)
    if (entry.uAddress == masked) return &entry;
  return nullptr;
}

// G2 DMA channel whose enable or start register sits at `masked`, or
// kG2ChannelCount when it is none of them.
uint32_t G2ChannelStartedBy(uint32_t masked) {
  const uint32_t first = SB_ADSTAG;
  const uint32_t end = first + kG2ChannelCount * kG2ChannelStride;
  if (masked < first || masked >= end) return kG2ChannelCount;
  const uint32_t offset = (masked - first) % kG2ChannelStride;
  if (offset != kG2Enable && offset != kG2Start) return kG2ChannelCount;
  return (masked - first) / kG2ChannelStride;
}

void WriteInterruptStatus(uint32_t masked, uint32_t old, uint32_t value) {
  // ISTEXT holds the drive and sound-chip lines: only bits 0 and 1 clear.
  const uint32_t clearable = masked == ISTEXT ? (value & 3) : value;
  SetRegister(masked, old & ~clearable);
}

// The value of a 32-bit read inside the block: the stored word, or what
// the registers computed or fixed on read give.
uint32_t DwordRead(uint32_t offset) {
  switch ((kAsicBase + offset) & ~3u) {
    case SB_TFREM:
      return 8;
    case SB_FFST: {
      const uint32_t value = g_uFfstToggle;
      g_uFfstToggle ^= 1;
      return value;
    }
    case SB_SBREV:
      return 0x0B;
    case SB_MDST:
      return IsBusTransferBusy(BusTransfer::kMaple) ? 1 : 0;
    case PVR_ID:
      return kPvrIdValue;
    case PVR_REVISION:
      return kPvrRevisionValue;
    case TA_NEXT_OPB:
      return Register(TA_OL_BASE) - 8 * *g_RendererHooks.pTaPolygonCount;
    case TA_ITP_CURRENT:
      return Register(TA_ISP_BASE) + 32 * *g_RendererHooks.pTaVertexCount;
    case TA_LIST_INIT:
      return 0;
    default:
      return LoadDword(offset);
  }
}

uint32_t GuestPc() { return g_pSh4Cpu != nullptr ? g_pSh4Cpu->PC : 0; }

// A start register reads 1 until its transfer ends: a write to it while the
// transfer is in flight changes nothing and starts nothing, as on the
// console. True when `which` is busy and the write was undone.
bool KeepWhileBusy(BusTransfer which, uint32_t offset, uint32_t old) {
  if (!IsBusTransferBusy(which)) return false;
  StoreDword(offset, old);
  return true;
}

// A G2 channel's enable or start register was written. While the channel's
// transfer runs the enable is stored and the start stays set.
void WriteG2Control(uint32_t channel, uint32_t masked, uint32_t offset, uint32_t old) {
  const bool isStart = (masked - SB_ADSTAG) % kG2ChannelStride == kG2Start;
  if (isStart && KeepWhileBusy(G2Transfer(channel), offset, old)) return;
  if (!IsBusTransferBusy(G2Transfer(channel))) RunG2Dma(channel);
}

void WriteGdromEnable(uint32_t value) {
  if (value & 1) {
    g_GdromHooks.ReadDma();
  } else if (g_GdromHooks.IsStagedReadPending()) {
    g_GdromHooks.AbortStagedRead();
  }
}

}  // namespace

void RequestSoftReset() {
  // Dropped at once too, so that no end of the old boot's transfers lands
  // before the reset is performed.
  DropDmaInFlight();
  RequestSh4Reset();
}

// --- area handlers -----------------------------------------------------------

uint32_t HWRegisters::ReadByte(uint32_t address) {
  const TaskFileRegister* entry = FindTaskFileRegister(address & kAsicAreaMask);
  const uint32_t value = entry != nullptr ? (g_GdromHooks.*(entry->pRead))() : kNoByte;
  WriteDebugLog("WARNING_L1::HWRegisters::ReadByte (%x)[%08X] at %8x", value, address, GuestPc());
  return value;
}

uint32_t HWRegisters::ReadWord(uint32_t address) {
  if ((address & kAsicAreaMask) == GD_DATA) {
    const uint32_t value = g_GdromHooks.ReadDataWord();
    WriteDebugLog("INFO::GDROM_DATA::ReadWord (%x)[%08X] at %8x", value, address, GuestPc());
    return value;
  }
  WriteDebugLog("WARNING_L1::HWRegisters::ReadWord (%x)[%08X] at %8x", kNoWord, address, GuestPc());
  return kNoWord;
}

uint32_t HWRegisters::ReadDword(uint32_t address) {
  const uint32_t offset = BlockOffset(address);
  const uint32_t value = offset == kAsicSize ? 0 : DwordRead(offset);
  WriteDebugLog("WARNING_L1::HWRegisters::ReadDword (%x)[%08X] at %8x", value, address, GuestPc());
  return value;
}

void HWRegisters::WriteByte(uint32_t address, uint32_t value) {
  WriteDebugLog("WARNING_L1::HWRegisters::WriteByte %02X at %08X at %08X", value, address, GuestPc());
  const uint32_t offset = BlockOffset(address);
  if (offset == kAsicSize) return;
  g_AsicRegisterFile.aBytes[offset] = static_cast<uint8_t>(value);
  const TaskFileRegister* entry = FindTaskFileRegister(kAsicBase + offset);
  if (entry != nullptr) (g_GdromHooks.*(entry->pWrite))(static_cast<uint8_t>(value));
}

void HWRegisters::WriteWord(uint32_t address, uint32_t value) {
  // Only the data port takes 16-bit writes; the rest are dropped unstored.
  if ((address & kAsicAreaMask) == GD_DATA) {
    WriteDebugLog("INFO::GDROM_DATA::WriteWord %04X at %08X at %08X", value, address, GuestPc());
    g_GdromHooks.WriteDataWord(static_cast<uint16_t>(value));
    return;
  }
  WriteDebugLog("WARNING_L1::HWRegisters::WriteWord %04X at %08X at %08X", value, address, GuestPc());
}

void HWRegisters::WriteLong(uint32_t address, uint32_t value) {
  WriteDebugLog("WARNING_L1::HWRegisters::WriteLong %08X at %08X at %08X", value, address, GuestPc());
  const uint32_t offset = BlockOffset(address);
  if (offset == kAsicSize) return;
  const uint32_t masked = (kAsicBase + offset) & ~3u;
  const uint32_t old = LoadDword(offset);
  StoreDword(offset, value);

  switch (masked) {
    case SB_C2DST:
      if (KeepWhileBusy(BusTransfer::kChannel2, offset, old)) return;
      if (value & 1) RunChannel2Dma();
      return;
    case SB_SDST:
      // Sort DMA is not emulated; the guest is told and carries on. A guest
      // that starts it in a loop is told once.
      if (value & 1) host::ShowMessageOnce(g_SortDmaMessage, "ormild", "sort dma", host::MessageIcon::kNone);
      return;
    case SB_SFRES:
      if (value == kSoftResetKey) RequestSoftReset();
      return;
    case ISTNRM:
    case ISTEXT:
    case ISTERR:
      WriteInterruptStatus(masked, old, value);
      return;
    case SB_MDST:
      if ((value & 1) && !IsBusTransferBusy(BusTransfer::kMaple)) g_AsicLinks.RunMapleDma();
      return;
    case SB_GDEN:
      WriteGdromEnable(value);
      return;
    case SB_GDST:
      if (value & 1) g_GdromHooks.ReadDma();
      return;
    case PVR_SOFTRESET:
      if (value & 1) g_RendererHooks.SoftReset();
      return;
    case STARTRENDER:
      if (value != 0) g_RendererHooks.StartRender();
      return;
    case FB_R_SOF1:
      g_RendererHooks.SetFbReadAddress();
      return;
    case TA_LIST_INIT:
      if (value & 0x80000000u) g_RendererHooks.ListInit();
      return;
    case TA_LIST_CONT:
      g_RendererHooks.ListCont();
      return;
    default:
      break;
  }
  const uint32_t channel = G2ChannelStartedBy(masked);
  if (channel < kG2ChannelCount) WriteG2Control(channel, masked, offset, old);
}

// --- life cycle ----------------------------------------------------------------

void HWRegisters::Init() {
  std::memset(g_AsicRegisterFile.aBytes, 0, sizeof g_AsicRegisterFile.aBytes);
  DropBusTransfers();
  InitVblankInterrupt();
  ResetVideoTimingFlags();
  g_Sh4Links.ResetVideoTimingFlags = ResetVideoTimingFlags;
  g_RendererHooks.Init();
  g_GdromHooks.Init();
}

void HWRegisters::Shutdown() {
  DropBusTransfers();
  g_GdromHooks.Free();
  g_RendererHooks.Shutdown();
  g_Sh4Links.ResetVideoTimingFlags = DefaultSh4Links().ResetVideoTimingFlags;
}

void HWRegisters::Tick() {
  UpdateVideoTiming();
  g_GdromHooks.Tick();
  TickBusTransfers();
}

// --- plain access ----------------------------------------------------------------

uint8_t* HWRegisters::GetPointer(uint32_t address) {
  const uint32_t offset = BlockOffset(address);
  if (offset == kAsicSize) return nullptr;
  return g_AsicRegisterFile.aBytes + (offset & ~3u);
}

uint32_t HWRegisters::GetField(uint32_t address, uint32_t mask, uint32_t shift) {
  const uint32_t offset = BlockOffset(address);
  if (offset == kAsicSize) return 0;
  return (LoadDword(offset) & mask) >> (shift & 31);
}

uint32_t HWRegisters::GetDword(uint32_t address) {
  const uint32_t offset = BlockOffset(address);
  return offset == kAsicSize ? 0 : LoadDword(offset);
}

void HWRegisters::SetDword(uint32_t address, uint32_t value) {
  const uint32_t offset = BlockOffset(address);
  if (offset != kAsicSize) StoreDword(offset, value);
}

uint8_t HWRegisters::GetByte(uint32_t address) {
  const uint32_t offset = BlockOffset(address);
  return offset == kAsicSize ? 0 : g_AsicRegisterFile.aBytes[offset];
}

void HWRegisters::SetByte(uint32_t address, uint8_t value) {
  const uint32_t offset = BlockOffset(address);
  if (offset != kAsicSize) g_AsicRegisterFile.aBytes[offset] = value;
}

uint8_t* HWRegisters::GetPaletteRam() { return g_AsicRegisterFile.aBytes + (PALETTE_RAM - kAsicBase); }
