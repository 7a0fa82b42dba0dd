/*
 * Holds the serial port's registers and supplies received bytes from a constant table, so each
 * read moves the position on.
 */
#include "machine/sh4/onchip/serial.h"

ScifRegisters g_Scif;

namespace {
constexpr uint8_t kReceiveCycle[kScifReceiveCycle] = {'v', 'e', 'l', 'o', 'r', 'u', 'n', 'd', ' ', 's',
                                                      'e', 'r', 'i', 'a', 'l', ' ', 'p', 'o', 'r', 't'};
}

uint32_t ScifRegisters::ReadReceiveData() {
  const uint32_t value = kReceiveCycle[uReceivePosition % kScifReceiveCycle];
  // Position 19 goes back to 0.
  uReceivePosition = (uReceivePosition + 1) % kScifReceiveCycle;
  return value;
}
