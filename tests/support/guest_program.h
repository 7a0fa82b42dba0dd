// What the tests that run a program from tests/guest on the whole memory
// map share: the program's bytes, a fresh CPU under the links and frame
// length every such test starts from, and the results it leaves in RAM.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"

// build/guest/<name>.bin; empty when it is missing.
inline std::vector<char> ReadGuestProgram(const std::string& name) {
  std::ifstream in(VELORUND_BINARY_DIR "/guest/" + name + ".bin", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The long at `address` in system RAM.
inline uint32_t RamWord(uint32_t address) {
  uint32_t value;
  std::memcpy(&value, GetRamPointer(address), 4);
  return value;
}

// A fresh CPU as g_pSh4Cpu under the default links and the base frame
// length. The memory map is the test's own to build (after whatever must be
// connected first) and to shut down; on leaving, also after a failed
// assertion, g_pSh4Cpu is cleared and the links are the defaults again.
class MachineCpu {
 public:
  MachineCpu() {
    g_Sh4Links = DefaultSh4Links();
    g_uCyclesPerFrame = kBaseCyclesPerFrame;
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->Init();
    g_pSh4Cpu = cpu_.get();
  }
  ~MachineCpu() {
    g_pSh4Cpu = nullptr;
    g_Sh4Links = DefaultSh4Links();
  }
  MachineCpu(const MachineCpu&) = delete;
  MachineCpu& operator=(const MachineCpu&) = delete;

  Sh4Cpu* operator->() const { return cpu_.get(); }

 private:
  std::unique_ptr<Sh4Cpu> cpu_;
};
