/*
 * Dumps guest memory as lines of an address, four words and their sixteen characters. Create,
 * SetAddress and Scroll choose the first line, and Draw reads memory afresh at each paint.
 * Changing the address through SetAddress repaints at once, while Scroll leaves that to its
 * caller.
 */
#include "debugger/memory_window.h"

#include <algorithm>
#include <cstdio>

#include "common/address_space.h"
#include "machine/memory/guest_access.h"

namespace {

constexpr uint32_t kLineBytes = 16;
constexpr uint32_t kLineAlignMask = 0xFFFFFFF0;
constexpr int kWordColumn = 9;
constexpr int kWordColumnStep = 8;
// The four words take 4 * 8 columns from column 9, so the characters start at 9 + 32 = 41.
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
  // Rounds down to a whole line: 0x8C01001F shows from 0x8C010010. Draw then reads aligned words.
  uAddress = address & kLineAlignMask;
  Update();
}

// The view stops at both ends of the address space: its first line goes no
// lower than 0 and no higher than the space's last line.
void MemoryWindow::Scroll(int32_t lines) {
  // Computed in signed 64 bits so that a step past either end is clamped and does not wrap round.
  const int64_t wanted = int64_t{uAddress} + int64_t{lines} * kLineBytes;
  uAddress = static_cast<uint32_t>(
      std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(kGuestSpaceSize - kLineBytes)));
}

void MemoryWindow::Draw() {
  for (int32_t line = 0; line < Lines(); ++line) {
    const uint64_t next = uAddress + uint64_t{kLineBytes} * static_cast<uint32_t>(line);
    if (next >= kGuestSpaceSize) break;  // lines past the end stay empty
    const uint32_t address = static_cast<uint32_t>(next);
    char text[32];
    std::snprintf(text, sizeof text, "%08X: ", address);
    PutText(0, line, text, kDebugYellow, 0);
    for (uint32_t word = 0; word < 4; ++word) {
      // The characters are printed from the lowest byte up, so 0x44434241 appears as ABCD.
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
