#include "debugger/memory_window.h"

#include <cstdio>

#include "machine/memory/guest_access.h"

namespace {

constexpr uint32_t kLineBytes = 16;
constexpr uint32_t kLineAlignMask = 0xFFFFFFF0;
constexpr int kWordColumn = 9;
constexpr int kWordColumnStep = 8;
constexpr int kCharColumn = 41;
constexpr int kCharColumnStep = 4;

}  // namespace

MemoryWindow::~MemoryWindow() { MemoryWindow::Close(); }

void MemoryWindow::Close() { DebugTextWindow::Close(); }

uint32_t MemoryWindow::Create(void* instance, void* parent, const char* name, int x, int y, int width, int height) {
  const uint32_t result = DebugTextWindow::Create(instance, parent, name, x, y, width, height);
  uAddress = kMemoryWindowStart;
  Update();
  return result;
}

void MemoryWindow::SetAddress(uint32_t address) {
  uAddress = address & kLineAlignMask;
  Update();
}

void MemoryWindow::Scroll(int32_t lines) { uAddress += kLineBytes * static_cast<uint32_t>(lines); }

void MemoryWindow::Draw() {
  uint32_t address = uAddress;
  for (int32_t line = 0; line < Lines(); ++line, address += kLineBytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%08X: ", address);
    PutText(0, line, text, kDebugYellow, 0);
    for (uint32_t word = 0; word < 4; ++word) {
      const uint32_t value = GuestRead32(address + 4 * word);
      std::snprintf(text, sizeof text, "%08X", value);
      PutText(kWordColumn + kWordColumnStep * word, line, text, kDebugYellow, 0);
      // A zero byte ends this group's text.
      std::snprintf(text, sizeof text, "%c%c%c%c", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                    value >> 24);
      PutText(kCharColumn + kCharColumnStep * word, line, text, kDebugYellow, 0);
    }
  }
}
