/*
 * Serves guest reads and writes of on-chip registers from a table that ties each address to a
 * field in the bus, cache, DMA, interrupt, timer or serial records. A MappedIo call passes its
 * width to Read or Write, which finds the entry and then calls its read routine or moves the value
 * to or from the field. The table is built and sorted on first use. An access whose address or
 * width has no match reads as 0 or is dropped.
 */
#include "machine/sh4/onchip/mapped_io.h"

#include <algorithm>
#include <vector>

#include "common/debug_log.h"
#include "machine/sh4/onchip/bus_state.h"
#include "machine/sh4/onchip/cache_mmu.h"
#include "machine/sh4/onchip/dmac.h"
#include "machine/sh4/onchip/intc.h"
#include "machine/sh4/onchip/serial.h"
#include "machine/sh4/onchip/tmu.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kAreaMask = 0x1FFFFFFF;

// One register of the area: the widths it serves (0 = none), where its value
// is kept, and the routines of the registers whose reads are computed.
struct IoRegister {
  // Must be in the form left by kAreaMask, at most 0x1FFFFFFF, or the lookup cannot match it.
  uint32_t uAddress;
  uint8_t uReadWidth;
  uint8_t uWriteWidth;
  // May be null only where uWriteWidth is 0 and pfnRead is set, since Read and Write use it
  // unchecked.
  uint32_t* pValue;
  uint32_t (*pfnRead)();
  uint32_t uWriteMask;
};

// Width 4 is a separate case because shifting a 32-bit 1 by 32 is undefined; 1 and 2 give 0xFF and
// 0xFFFF.
constexpr uint32_t WidthMask(uint32_t width) { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }

IoRegister Plain(uint32_t address, uint8_t width, uint32_t* value) {
  return {address, width, width, value, nullptr, WidthMask(width)};
}

uint32_t ReadWcr3() { return kWcr3Value; }
uint32_t ReadRfcr() { return g_BusState.ReadRfcr(); }
uint32_t ReadPdtra() { return g_BusState.ReadPdtra(); }
uint32_t ReadScfsr2() { return kScfsr2ReadValue; }
uint32_t ReadScfrdr2() { return g_Scif.ReadReceiveData(); }

std::vector<IoRegister> BuildRegisterMap() {
  std::vector<IoRegister> map = {
      Plain(kRegMmucr, 4, &g_CacheMmu.MMUCR),
      Plain(kRegCcr, 4, &g_CacheMmu.CCR),
      Plain(kRegTra, 4, &g_Intc.TRA),
      Plain(kRegExpevt, 4, &g_Intc.EXPEVT),
      Plain(kRegIntevt, 4, &g_Intc.INTEVT),
      Plain(kRegQacr0, 4, &g_CacheMmu.QACR0),
      Plain(kRegQacr1, 4, &g_CacheMmu.QACR1),
      {kRegWcr3, 4, 0, nullptr, ReadWcr3, 0},
      {kRegRtcsr, 0, 2, &g_BusState.RTCSR, nullptr, 0xFFFF},
      {kRegRfcr, 2, 2, &g_BusState.RFCR, ReadRfcr, 0xFFFF},
      {kRegPctra, 0, 4, &g_BusState.PCTRA, nullptr, 0xFFFFFFFF},
      {kRegPdtra, 2, 2, &g_BusState.PDTRA, ReadPdtra, 0xFFFF},
      Plain(kRegDmaor, 4, &g_Dmac.DMAOR),
      Plain(kRegIcr, 2, &g_Intc.ICR),
      Plain(kRegIcr + 0x4, 2, &g_Intc.IPRA),
      Plain(kRegIcr + 0x8, 2, &g_Intc.IPRB),
      Plain(kRegIcr + 0xC, 2, &g_Intc.IPRC),
      Plain(kRegIcr + 0x10, 2, &g_Intc.IPRD),
      Plain(kRegTocr, 1, &g_Tmu.TOCR),
      Plain(kRegTstr, 1, &g_Tmu.TSTR),
      Plain(kRegScsmr2, 2, &g_Scif.SCSMR2),
      Plain(kRegScsmr2 + 0x04, 1, &g_Scif.SCBRR2),
      Plain(kRegScsmr2 + 0x08, 2, &g_Scif.SCSCR2),
      {kRegScsmr2 + 0x0C, 0, 1, &g_Scif.SCFTDR2, nullptr, 0xFF},
      {kRegScsmr2 + 0x10, 2, 2, &g_Scif.SCFSR2, ReadScfsr2, 0xFFFF},
      {kRegScsmr2 + 0x14, 1, 0, nullptr, ReadScfrdr2, 0},
      Plain(kRegScsmr2 + 0x18, 2, &g_Scif.SCFCR2),
      {kRegScsmr2 + 0x1C, 2, 0, &g_Scif.SCFDR2, nullptr, 0},
      Plain(kRegScsmr2 + 0x20, 2, &g_Scif.SCSPTR2),
      Plain(kRegScsmr2 + 0x24, 2, &g_Scif.SCLSR2),
  };
  for (uint32_t c = 0; c < kDmacChannels; ++c) {
    const uint32_t base = kRegDmacChannel + 0x10 * c;
    map.push_back(Plain(base + 0x0, 4, &g_Dmac.SAR[c]));
    map.push_back(Plain(base + 0x4, 4, &g_Dmac.DAR[c]));
    map.push_back(Plain(base + 0x8, 4, &g_Dmac.DMATCR[c]));
    map.push_back(Plain(base + 0xC, 4, &g_Dmac.CHCR[c]));
  }
  for (uint32_t c = 0; c < kTmuChannels; ++c) {
    const uint32_t base = kRegTmuChannel + 12 * c;
    map.push_back(Plain(base + 0, 4, &g_Tmu.TCOR[c]));
    map.push_back(Plain(base + 4, 4, &g_Tmu.TCNT[c]));
    // TCR is the one timer register with a narrower write mask.
    map.push_back({base + 8, 2, 2, &g_Tmu.TCR[c], nullptr, kTcrWriteMask});
  }
  // FindRegister searches by halves, which needs ascending addresses.
  std::sort(map.begin(), map.end(),
            [](const IoRegister& a, const IoRegister& b) { return a.uAddress < b.uAddress; });
  return map;
}

const IoRegister* FindRegister(uint32_t address) {
  static const std::vector<IoRegister> map = BuildRegisterMap();
  // Folds the mirrors together: 0xFF000024 and 0x1F000024 find the same entry.
  address &= kAreaMask;
  auto it = std::lower_bound(map.begin(), map.end(), address,
                             [](const IoRegister& r, uint32_t a) { return r.uAddress < a; });
  return it != map.end() && it->uAddress == address ? &*it : nullptr;
}

uint32_t Read(uint32_t address, uint32_t width) {
  const IoRegister* reg = FindRegister(address);
  // The width must match exactly, so a 4-byte read of a 2-byte register gives 0 and does not run
  // its read routine.
  if (reg == nullptr || reg->uReadWidth != width) return 0;
  return (reg->pfnRead != nullptr ? reg->pfnRead() : *reg->pValue) & WidthMask(width);
}

void Write(uint32_t address, uint32_t value, uint32_t width) {
  const IoRegister* reg = FindRegister(address);
  // Bits outside the mask are then stored as 0; their old values are not kept.
  if (reg == nullptr || reg->uWriteWidth != width) return;
  *reg->pValue = value & WidthMask(width) & reg->uWriteMask;
}

uint32_t GuestPc() { return g_pSh4Cpu != nullptr ? g_pSh4Cpu->PC : 0; }

}  // namespace

// Every access, served or not, goes to the debug log.
uint32_t MappedIo::ReadByte(uint32_t address) {
  // Read just once and logged from the copy, because some reads, such as RFCR's, change state.
  const uint32_t value = Read(address, 1);
  WriteDebugLog("WARNING_L1::MappedIo::ReadByte(%x) at %08X at %08X", value, address, GuestPc());
  return value;
}

uint32_t MappedIo::ReadWord(uint32_t address) {
  const uint32_t value = Read(address, 2);
  WriteDebugLog("WARNING_L1::MappedIo::ReadWord(%x) at %08X at %08X", value, address, GuestPc());
  return value;
}

uint32_t MappedIo::ReadDword(uint32_t address) {
  const uint32_t value = Read(address, 4);
  WriteDebugLog("WARNING_L1::MappedIo::ReadDword(%x) at %08X at %08x", value, address, GuestPc());
  return value;
}

void MappedIo::WriteByte(uint32_t address, uint32_t value) {
  // Logs the value as the guest gave it, before any mask is applied.
  WriteDebugLog("WARNING_L1::MappedIo::WriteByte %02X at %08X at %08X", value, address, GuestPc());
  Write(address, value, 1);
}

void MappedIo::WriteWord(uint32_t address, uint32_t value) {
  WriteDebugLog("WARNING_L1::MappedIo::WriteWord %02X at %08X at %08X", value, address, GuestPc());
  Write(address, value, 2);
}

void MappedIo::WriteLong(uint32_t address, uint32_t value) {
  WriteDebugLog("WARNING_L1::MappedIo::WriteLong %02X at %08X at %08X", value, address, GuestPc());
  Write(address, value, 4);
}
