// The bus-state controller's refresh counter and port A: the port tells the
// guest which video cable is plugged in.
#pragma once

#include <cstdint>

constexpr uint32_t kRtcsrShortRefresh = 0x01;  // RFCR wraps after 512, not 1024

struct BusStateRegisters {
  uint32_t RTCSR;  // refresh timer control (16-bit)
  uint32_t RFCR;   // refresh count (16-bit)
  uint32_t PCTRA;  // port A control
  uint32_t PDTRA;  // port A data as last written (16-bit)

  // Each read advances the refresh count.
  uint32_t ReadRfcr();
  // What the port's pins show for the current PCTRA setting.
  uint32_t ReadPdtra() const;
};

extern BusStateRegisters g_BusState;
