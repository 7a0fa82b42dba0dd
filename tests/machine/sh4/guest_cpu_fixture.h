// A CPU with a code page, a data page and a recorder on the on-chip register
// page, for tests that execute instructions one at a time.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "common/emulation_settings.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/page_tables.h"
#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

class GuestCpuTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kCode = 0x8C010000;
  static constexpr uint32_t kData = 0x8C020000;

  void SetUp() override {
    Recorded().clear();
    g_Sh4Links = DefaultSh4Links();
    pages_.Map(kCode);
    pages_.Map(kData);
    g_aPageWrite32[0x1F00] = MakeHandlerEntry(RecordOnChipWrite);
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->Init();
    cpu_->PC = kCode;
    g_pSh4Cpu = cpu_.get();
  }

  void TearDown() override {
    g_pSh4Cpu = nullptr;
    g_Sh4Links = DefaultSh4Links();
    g_bBiosHle = 0;
  }

  // Writes opcodes from `at` on.
  void Load(std::initializer_list<uint16_t> opcodes, uint32_t at = kCode) {
    for (uint16_t opcode : opcodes) {
      GuestWrite16(at, opcode);
      at += 2;
    }
  }

  // Places one opcode at PC and steps it (with the branch completion).
  uint32_t Exec(uint16_t opcode) {
    GuestWrite16(cpu_->PC, opcode);
    return cpu_->DebugStep();
  }

  // Sets SR as LDC does, so the register bank and T follow.
  void SetSR(uint32_t value) {
    cpu_->SR = value;
    cpu_->SwitchRegisterBank();
  }

  // Sets FPSCR as LDS does, without touching the host word.
  void SetFpscr(uint32_t value) {
    cpu_->FPSCR = value & kFpscrMask;
    cpu_->uMxcsr = (value & kFpscrRm) ? kMxcsrTruncate : kMxcsrNearest;
    cpu_->SwitchFpuBank();
  }

  // Stores to the on-chip register page (EXPEVT, TRA, INTEVT), in order.
  static std::vector<std::pair<uint32_t, uint32_t>>& Recorded() {
    static std::vector<std::pair<uint32_t, uint32_t>> writes;
    return writes;
  }

  GuestPages pages_;
  std::unique_ptr<Sh4Cpu> cpu_;

 private:
  static void RecordOnChipWrite(uint32_t address, uint32_t value) {
    Recorded().emplace_back(address, value);
  }
};
