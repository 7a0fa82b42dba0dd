#include <algorithm>
#include <cstdint>

#include "graphics/renderer_hooks.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/bus_transfers.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/guest_span.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/dmac.h"

namespace {

constexpr uint32_t kTaBlockSize = 32;
constexpr uint32_t kChannel2 = 2;  // the SH-4 DMA channel that feeds the ASIC
constexpr uint32_t kG2Alignment = 0x1F;
constexpr uint32_t kG2LengthMask = 0x7FFFFFE0;
constexpr uint32_t kG2DisableAtEnd = 0x80000000;

// Channel-2 destinations: the top byte picks the path.
constexpr uint32_t kPathTileAccelerator = 0x10;  // TA input below 0x800000, YUV converter above
constexpr uint32_t kPathDirectTexture = 0x11;
constexpr uint32_t kYuvConverterOffset = 0x800000;
constexpr uint32_t kDestinationOffsetMask = 0xFFFFFF;

// YUV420 macroblocks: 16 x 16 pixels from 64 bytes U, 64 bytes V and four
// 8 x 8 Y blocks; out as YUV422 (U Y V Y), 32 bytes per macroblock line.
constexpr uint32_t kMacroblockPixels = 16;
constexpr uint32_t kMacroblockBytes = 384;
constexpr uint32_t kMacroblockLineBytes = kMacroblockPixels * 2;
constexpr uint32_t kUOffset = 0;
constexpr uint32_t kVOffset = 64;
constexpr uint32_t kYOffset = 128;
static_assert(kMacroblockLineBytes == kVram64BlockBytes, "a macroblock line is one video-memory block");

// What the end of a transfer in flight still has to do.
bool g_bYuvInFlight = false;                    // channel 2 also raises the converter's end
bool g_abG2DisableAtEnd[kG2ChannelCount] = {};  // length bit 31 was set

uint32_t G2Register(uint32_t channel, uint32_t reg) {
  return SB_ADSTAG + channel * kG2ChannelStride + reg;
}

uint32_t G2ChannelOf(BusTransfer which) {
  return static_cast<uint32_t>(which) - static_cast<uint32_t>(BusTransfer::kG2Channel0);
}

void ConvertMacroblock(const uint8_t* block, uint8_t (&lines)[kMacroblockPixels][kMacroblockLineBytes]) {
  for (uint32_t j = 0; j < kMacroblockPixels; ++j) {
    for (uint32_t k = 0; k < kMacroblockPixels; k += 2) {
      const uint32_t chroma = (j / 2) * 8 + k / 2;
      const uint8_t* yBlock = block + kYOffset + 64 * (2 * (j / 8) + k / 8);
      const uint32_t y = (k & 7) + 8 * (j & 7);
      uint8_t* out = lines[j] + 2 * k;
      out[0] = block[kUOffset + chroma];
      out[1] = yBlock[y];
      out[2] = block[kVOffset + chroma];
      out[3] = yBlock[y + 1];
    }
  }
}

// Converts the picture that TA_YUV_TEX_CTRL describes from guest RAM into
// video memory at TA_YUV_TEX_BASE. Macroblocks the RAM does not hold in
// full are not converted; output beyond video memory is dropped. Returns
// the picture's size in bytes.
uint32_t ConvertYuv420(uint32_t source) {
  const uint32_t control = HWRegisters::GetDword(TA_YUV_TEX_CTRL);
  const uint32_t columns = (control & 0x3F) + 1;
  const uint32_t rows = ((control >> 8) & 0x3F) + 1;
  const uint32_t pitch = columns * kMacroblockPixels * 2;
  const uint32_t destination = HWRegisters::GetDword(TA_YUV_TEX_BASE) & kDestinationOffsetMask;
  const GuestSpan input = RamSpan(source, columns * rows * kMacroblockBytes);
  const uint32_t available = input.uLength / kMacroblockBytes;

  uint8_t lines[kMacroblockPixels][kMacroblockLineBytes];
  for (uint32_t index = 0; index < available; ++index) {
    const uint32_t row = index / columns;
    const uint32_t column = index % columns;
    ConvertMacroblock(input.pHost + index * kMacroblockBytes, lines);
    const uint32_t origin = destination + row * kMacroblockPixels * pitch + column * kMacroblockLineBytes;
    for (uint32_t j = 0; j < kMacroblockPixels; ++j) WriteVram64(origin + j * pitch, lines[j], 1);
  }
  return columns * rows * kMacroblockBytes;
}

// Hands the tile accelerator whole 32-byte parameters from guest RAM.
void FeedTileAccelerator(uint32_t source, uint32_t length) {
  const GuestSpan input = RamSpan(source, length);
  for (uint32_t done = 0; done + kTaBlockSize <= input.uLength; done += kTaBlockSize)
    g_RendererHooks.WriteTaFifo(input.pHost + done, kTaBlockSize);
}

void WriteTextureDirect(uint32_t source, uint32_t offset, uint32_t length) {
  const GuestSpan input = RamSpan(source, length);
  WriteVram64(offset, input.pHost, input.uLength / kVram64BlockBytes);
}

void EndG2Dma(BusTransfer which) {
  const uint32_t channel = G2ChannelOf(which);
  if (g_abG2DisableAtEnd[channel]) HWRegisters::SetDword(G2Register(channel, kG2Enable), 0);
  HWRegisters::SetDword(G2Register(channel, kG2Start), 0);
  AsicRaiseInterrupt(E_ASIC_G2_DMA_DONE);
}

void EndChannel2Dma(BusTransfer) {
  HWRegisters::SetDword(SB_C2DST, 0);
  g_pDmac->EndTransfer(kChannel2);
  if (g_bYuvInFlight) AsicRaiseInterrupt(E_ASIC_YUV_DONE);
  AsicRaiseInterrupt(E_ASIC_CH2_DMA_DONE);
}

}  // namespace

void RunG2Dma(uint32_t channel) {
  if (channel >= kG2ChannelCount) return;
  const auto reg = [channel](uint32_t name) { return G2Register(channel, name); };
  if (!(HWRegisters::GetDword(reg(kG2Start)) & 1) || !(HWRegisters::GetDword(reg(kG2Enable)) & 1))
    return;

  const uint32_t length = HWRegisters::GetDword(reg(kG2Length));
  const uint32_t count = length & kG2LengthMask;
  const uint32_t soundAddress = HWRegisters::GetDword(reg(kG2SoundAddress));
  const uint32_t ramAddress = HWRegisters::GetDword(reg(kG2RamAddress));
  // Always system RAM to sound RAM; whatever lies outside either is skipped.
  CopySpan(SoundRamSpan(soundAddress & ~kG2Alignment, count), RamSpan(ramAddress & ~kG2Alignment, count));

  // The counters show the data moved; the start bit, the enable and the
  // interrupt wait for the bus.
  HWRegisters::SetDword(reg(kG2SoundAddress), soundAddress + count);
  HWRegisters::SetDword(reg(kG2RamAddress), ramAddress + count);
  HWRegisters::SetDword(reg(kG2Length), 0);
  g_abG2DisableAtEnd[channel] = (length & kG2DisableAtEnd) != 0;
  BeginBusTransfer(G2Transfer(channel), count, kG2BusBytesPerSecond, EndG2Dma);
}

void RunChannel2Dma() {
  const uint32_t destination = HWRegisters::GetDword(SB_C2DSTAT);
  const uint32_t length = HWRegisters::GetDword(SB_C2DLEN);
  const uint32_t path = destination >> 24;
  const uint32_t offset = destination & kDestinationOffsetMask;
  const uint32_t source = g_pDmac->SAR[kChannel2];

  // The converter works through its whole picture whatever the length says,
  // so its bus time is the larger of the two.
  uint32_t busBytes = length;
  g_bYuvInFlight = false;
  if (path == kPathTileAccelerator && offset < kYuvConverterOffset) {
    FeedTileAccelerator(source, length);
  } else if (path == kPathTileAccelerator) {
    busBytes = std::max(length, ConvertYuv420(source));
    g_bYuvInFlight = true;
  } else if (path == kPathDirectTexture && !(HWRegisters::GetDword(SB_LMMODE0) & 1)) {
    WriteTextureDirect(source, offset, length);
    HWRegisters::SetDword(SB_C2DSTAT, destination + length);
  } else {
    return;  // no path: nothing moves and the transfer stays pending
  }

  // The length counts down as the data moves; the start bit, the SH-4 side's
  // end and the interrupts wait for the bus.
  HWRegisters::SetDword(SB_C2DLEN, 0);
  BeginBusTransfer(BusTransfer::kChannel2, busBytes, kSh4BusBytesPerSecond, EndChannel2Dma);
}

void DropDmaInFlight() {
  if (IsBusTransferBusy(BusTransfer::kChannel2)) HWRegisters::SetDword(SB_C2DST, 0);
  for (uint32_t channel = 0; channel < kG2ChannelCount; ++channel) {
    if (IsBusTransferBusy(G2Transfer(channel))) HWRegisters::SetDword(G2Register(channel, kG2Start), 0);
  }
  DropBusTransfers();
}
