// A Dynarec with an executable code buffer in the low arena, for tests that
// emit code, decode it with capstone or run it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dynarec/dynarec.h"
#include "host/low_arena.h"
#include "x64_disasm.h"

class CodeFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kBufferSize = 0x10000;

  void SetUp() override {
    pBuffer = static_cast<uint8_t*>(host::LowAlloc(kBufferSize, 4096, 0, host::kLowArenaExecutable));
    ASSERT_NE(pBuffer, nullptr);
    dynarec.pCodeBuffer = pBuffer;
    dynarec.uCodeLimit = kBufferSize - 0x1000;
  }
  void TearDown() override { host::LowFree(pBuffer); }

  // Starts again at offset 0.
  void Restart() {
    dynarec.uCodeOffset = 0;
    dynarec.bBufferOverrun = 0;
    dynarec.labelFixups.clear();
    dynarec.pendingExits.clear();
    e.SetStackSlots(0);
  }
  std::string Text(uint32_t from = 0) const {
    return DisassembleX64(pBuffer + from, dynarec.uCodeOffset - from,
                          reinterpret_cast<uintptr_t>(pBuffer + from));
  }
  std::string Bytes(uint32_t from = 0) const {
    return HexBytes(pBuffer + from, dynarec.uCodeOffset - from);
  }
  template <typename Function>
  Function Entry(x64::Mark start) const {
    return reinterpret_cast<Function>(pBuffer + start.offset);
  }

  uint8_t* pBuffer = nullptr;
  Dynarec dynarec;
  x64::Emitter& e = dynarec.emit;
};
