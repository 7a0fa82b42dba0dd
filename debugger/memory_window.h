// Guest memory as the SH-4 reads it: 16 bytes a line, four words and their
// characters, read through the 32-bit read page table (a view on device
// registers calls their read handlers).
#pragma once

#include "debugger/debug_text_window.h"

constexpr uint32_t kMemoryWindowStart = 0xA5267630;

class MemoryWindow : public DebugTextWindow {
 public:
  ~MemoryWindow() override;
  void Close() override;
  void Draw() override;
  void Scroll(int32_t lines) override;

  uint32_t Create(void* instance, void* parent, const char* name, int x, int y, int width, int height);
  void SetAddress(uint32_t address);

  uint32_t uAddress = 0;  // guest address of the first line
};
