// The serial port with FIFO (SCIF). Nothing is transmitted; reads of the
// receive register walk a fixed cycle of bytes.
#pragma once

#include <cstdint>

constexpr uint32_t kScfsr2ReadValue = 0x62;  // transmit end, FIFO empty, receive ready
constexpr uint32_t kScbrr2Reset = 0xFF;
constexpr uint32_t kScfsr2Reset = 0x60;
constexpr uint32_t kScifReceiveCycle = 20;

struct ScifRegisters {
  uint32_t SCSMR2;   // serial mode
  uint32_t SCBRR2;   // bit rate
  uint32_t SCSCR2;   // serial control
  uint32_t SCFTDR2;  // transmit data, kept
  uint32_t SCFSR2;   // status as written (reads give kScfsr2ReadValue)
  uint32_t SCFCR2;   // FIFO control
  uint32_t SCFDR2;   // FIFO data count
  uint32_t SCSPTR2;  // port
  uint32_t SCLSR2;   // line status
  uint32_t uReceivePosition;  // 0-19 in the receive cycle

  uint32_t ReadReceiveData();
};

extern ScifRegisters g_Scif;
