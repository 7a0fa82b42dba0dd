// CD_READ: sectors by PIO through the packet buffer, or by DMA into system
// RAM, straight when the guest's DMA length covers the whole request and in
// pieces through the staging buffer otherwise.
#include <algorithm>
#include <cstring>

#include "machine/asic/asic_interrupts.h"
#include "machine/disc/disc_source.h"
#include "machine/gdrom/gdrom.h"
#include "machine/asic/hw_registers.h"
#include "machine/memory/guest_span.h"
#include "machine/sh4/recompiler_links.h"

namespace {

constexpr uint32_t kSbMagic = 0x005F74B8;  // shown in the drive log only
constexpr uint32_t kAbortWriteLimit = 100;
constexpr uint32_t kMaxPioSectors = kPacketBufferSize / kSectorSize;
constexpr uint32_t kMaxStagedSectors = kStagingBufferSize / kSectorSize;
constexpr uint8_t kMode2Form1 = 4;  // CD_READ data type

void InvalidateRam(uint32_t address, uint32_t length) {
  if (length) g_RecompilerLinks.InvalidateRange(address, length);
}

bool ReadSectors(uint8_t* dest, uint32_t fad, uint32_t count, bool mode2) {
  if (!g_pDiscSource) return false;
  const int expected = static_cast<int>(count * kSectorSize);
  return g_pDiscSource->ReadSectorsHostCall(dest, static_cast<int>(fad), static_cast<int>(count), mode2,
                                            true) == expected;
}

// Reads the request (as much as the staging buffer holds) for piecewise
// or clipped transfers.
bool ReadIntoStaging() {
  GdromState& s = g_Gdrom;
  const uint32_t count = std::min(s.uReadCount, kMaxStagedSectors);
  s.uStagedBytes = count * kSectorSize;
  return ReadSectors(s.pStagingBuffer, s.uReadFad, count, s.bReadMode2);
}

uint32_t Register(uint32_t address) { return HWRegisters::GetDword(address); }

}  // namespace

void GDROM::CdRead(const uint8_t* packet) {
  GdromState& s = g_Gdrom;
  const uint32_t fad = packet[2] << 16 | packet[3] << 8 | packet[4];
  const uint32_t count = packet[8] << 16 | packet[9] << 8 | packet[10];
  const uint8_t dataType = (packet[1] >> 1) & 7;
  const bool mode2 = dataType == kMode2Form1;
  if (s.bFeatures != 1) {
    // PIO replies come from the 2 MB packet buffer.
    const uint32_t sectors = std::min(count, kMaxPioSectors);
    if (!ReadSectors(s.pPacketBuffer, fad, sectors, mode2)) {
      CompleteWithSense(kSenseReadError);
      return;
    }
    SendBytesToHost(sectors * kSectorSize);
    return;
  }
  Log("Read_DMA: sector:%x, count:%x uDataFmt:%x", fad, count, dataType);
  s.bStatus = (s.bStatus & ~kStatusDataRequest) | kStatusBusy;
  s.uReadFad = fad;
  s.uReadCount = count;
  s.bReadMode2 = mode2;
  s.uIdx = 0;
  s.uAbortWrites = 0;
  Read_DMA();
}

void GDROM::Read_DMA() {
  GdromState& s = g_Gdrom;
  if (!(Register(SB_GDEN) & 1) || !(Register(SB_GDST) & 1)) return;
  if (s.bStagedRead) {
    Read_DMA_Pending();
    return;
  }
  const uint32_t length = Register(SB_GDLEN);
  const uint32_t address = Register(SB_GDSTAR);
  const uint64_t total = uint64_t{s.uReadCount} * kSectorSize;
  Log("Read_DMA: uBytesDMA:%x, uBytesGD:%x, dstAddress:%x magic:%x", length,
      static_cast<uint32_t>(total), address, Register(kSbMagic));
  if (length != total) {
    // A piece at a time: the whole request is read once, then copied out
    // as the guest starts each piece.
    if (!ReadIntoStaging()) {
      HWRegisters::SetDword(SB_GDST, 0);
      CompleteDma(true);
      return;
    }
    s.uIdx = 0;
    s.bStagedRead = 1;
    s.uAbortWrites = 0;
    Read_DMA_Pending();
    return;
  }
  HWRegisters::SetDword(SB_GDLEND, length);
  const GuestSpan target = RamSpan(address, length);
  InvalidateRam(address, target.uLength);
  bool ok;
  if (target.uLength == length) {
    ok = ReadSectors(target.pHost, s.uReadFad, s.uReadCount, s.bReadMode2);
  } else {
    // The destination runs out of RAM: only what fits is written.
    ok = ReadIntoStaging();
    if (ok && target.pHost) std::memcpy(target.pHost, s.pStagingBuffer, std::min(target.uLength, s.uStagedBytes));
  }
  HWRegisters::SetDword(SB_GDST, 0);
  CompleteDma(!ok);
}

void GDROM::Read_DMA_Pending() {
  GdromState& s = g_Gdrom;
  const uint32_t address = Register(SB_GDSTAR);
  // A piece never runs past the request.
  const uint32_t length = std::min(Register(SB_GDLEN), s.uStagedBytes - s.uIdx);
  Log("Read_DMA_Pending: uBytesDMA:%x, dstAddress:%x magic:%x uIdx:%x", length, address,
      Register(kSbMagic), s.uIdx);
  HWRegisters::SetDword(SB_GDLEND, length);
  const GuestSpan target = RamSpan(address, length);
  InvalidateRam(address, target.uLength);
  if (target.pHost) std::memcpy(target.pHost, s.pStagingBuffer + s.uIdx, target.uLength);
  s.uIdx += length;
  HWRegisters::SetDword(SB_GDST, 0);
  if (s.uIdx >= s.uStagedBytes) {
    s.bStagedRead = 0;
    CompleteDma();
  } else {
    AsicRaiseInterrupt(E_ASIC_GDROM_DMA_DONE);
  }
}

bool GDROM::IsStagedReadPending() { return g_Gdrom.bStagedRead != 0; }

void GDROM::AbortStagedRead() {
  GdromState& s = g_Gdrom;
  if (++s.uAbortWrites <= kAbortWriteLimit) return;
  s.uAbortWrites = 0;
  HWRegisters::SetByte(GD_ALTSTAT, 0x50);
  HWRegisters::SetByte(GD_STATUS, 0x50);
  s.bStagedRead = 0;
  if (g_pDiscSource) g_pDiscSource->AbortCommand();
}
