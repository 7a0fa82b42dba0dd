// A machine with the ASIC register block, a CPU for the interrupts, guest
// memories in the low arena (each followed by a guard page, so an access past
// its end faults) and recording fakes for every device the block calls.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/message_box.h"
#include "machine/asic/asic_links.h"
#include "machine/asic/hw_registers.h"
#include "machine/sh4/sh4.h"

namespace asic_test {

struct Recorder {
  std::vector<std::string> calls;              // hook names, in call order
  std::vector<std::vector<uint8_t>> taBlocks;  // copies of what reached the TA
  uint32_t taBlockCount = 0;
  const uint8_t* lastTaBlock = nullptr;
  uint32_t polygonCount = 0;
  uint32_t vertexCount = 0;
  bool stagedReadPending = false;
  bool keepTaBlocks = true;
  uint8_t taskFileValue = 0;
  uint16_t dataWord = 0;
  std::string message;
  std::string caption;
  host::MessageIcon messageIcon = host::MessageIcon::kError;

  size_t Count(const std::string& name) const;
};

extern Recorder* g_pRecorder;

// The interrupt controller's levels for the external lines.
uint32_t IrlPriority(uint32_t intevt);

class AsicTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static uint32_t Reg(uint32_t address) { return HWRegisters::GetDword(address); }
  static void SetReg(uint32_t address, uint32_t value) { HWRegisters::SetDword(address, value); }
  // The intevt codes waiting in the CPU, highest priority first.
  std::vector<uint32_t> Pending() const;
  // Lets every transfer in flight reach its end, as a guest that waits does.
  static void FinishTransfers();

  Recorder rec_;
  std::unique_ptr<Sh4Cpu> cpu_;
  uint8_t* ram_ = nullptr;
  uint8_t* soundRam_ = nullptr;
  uint8_t* vram_ = nullptr;  // the video-memory block, 9 MB
  uint8_t* saved_[2] = {};   // the guest memories the test replaced
  host::MessageBoxSink previousSink_ = nullptr;
};

}  // namespace asic_test
