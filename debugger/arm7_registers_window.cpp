/*
 * Draws the ARM7's sixteen registers and colours red each one that differs from a stored snapshot.
 * Snapshot must run before a step, since Draw compares the live g_Arm7Regs with it at every
 * repaint.
 */
#include "debugger/arm7_registers_window.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kValueColumn = 6;

}  // namespace

// The base destructor calls Close again, which does nothing once bOpen is clear.
Arm7RegistersWindow::~Arm7RegistersWindow() { Arm7RegistersWindow::Close(); }

void Arm7RegistersWindow::Close() { DebugTextWindow::Close(); }

uint32_t Arm7RegistersWindow::Create(void* instance, void* parent, const char* name, int x, int y, int width,
                                     int height) {
  const uint32_t result = DebugTextWindow::Create(instance, parent, name, x, y, width, height);
  // Snapshotting at once makes the first paint show every register as unchanged.
  Snapshot();
  return result;
}

void Arm7RegistersWindow::Snapshot() {
  static_assert(offsetof(Arm7Registers, R) + sizeof aSnapshot == sizeof(Arm7Registers));
  std::memcpy(aSnapshot, &g_Arm7Regs.R[0], sizeof aSnapshot);
}

void Arm7RegistersWindow::Draw() {
  char text[32];
  for (int k = 0; k < 16; ++k) {
    std::snprintf(text, sizeof text, "R%d: ", k);
    PutText(0, k, text, kDebugCyan, 0);
    std::snprintf(text, sizeof text, "%08X", g_Arm7Regs.R[k]);
    PutText(kValueColumn, k, text, g_Arm7Regs.R[k] != aSnapshot[k] ? kDebugRed : kDebugCyan, 0);
  }
}
