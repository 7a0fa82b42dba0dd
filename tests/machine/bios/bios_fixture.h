// The boot-ROM calls on a CPU whose registers the tests set as a guest's
// caller would. System RAM and the flash image lie in the low arena, each
// right before a guard page; the disc is in memory, each sector marked with
// its frame address.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/low_arena.h"
#include "machine/bios/system_bios.h"
#include "machine/disc/disc_source.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/guest_ram_test.h"
#include "support/memory_disc_source.h"

namespace bios_test {

constexpr uint32_t kRam = 0x8C000000;
constexpr uint32_t kRamEnd = kRam + kRamSize;
constexpr uint32_t kReturn = 0x8C010100;  // the caller's PR
constexpr uint32_t kUnchanged = 0xDEADBEEF;  // R0 before each call
constexpr uint32_t kFailed = 0xFFFFFFFF;

class BiosTest : public GuestRamTest {
 protected:
  static constexpr uint32_t kScratch = 0x8C020000;
  static constexpr uint32_t kParams = 0x8C030000;

  void SetUp() override {
    GuestRamTest::SetUp();
    if (HasFatalFailure()) return;
    savedFlash_ = g_pFlash;
    flash_ = static_cast<uint8_t*>(host::LowAlloc(kFlashSize));
    ASSERT_NE(flash_, nullptr);
    for (uint32_t i = 0; i < kFlashSize; ++i) flash_[i] = static_cast<uint8_t>(i ^ (i >> 8));
    g_pFlash = flash_;
    cpu_ = std::make_unique<Sh4Cpu>();
    g_pSh4Cpu = cpu_.get();
    disc_ = std::make_unique<MemoryDiscSource>(MarkedSectors(150, 64), 150,
                                               std::vector<MemoryDiscSource::Track>{{4, 150}});
    g_pDiscSource = disc_.get();
    SystemBIOS::ResetRequests();
  }

  void TearDown() override {
    SystemBIOS::ResetRequests();
    g_pDiscSource = nullptr;
    g_pSh4Cpu = nullptr;
    g_pFlash = savedFlash_;
    host::LowFree(flash_);
    GuestRamTest::TearDown();
  }

  // Calls `vector` as a guest's JSR to it would, with R4-R7 as given.
  uint32_t CallBios(uint32_t vector, uint32_t r4, uint32_t r5, uint32_t r6, uint32_t r7) {
    cpu_->SetR(0, kUnchanged);
    cpu_->SetR(4, r4);
    cpu_->SetR(5, r5);
    cpu_->SetR(6, r6);
    cpu_->SetR(7, r7);
    cpu_->PR = kReturn;
    cpu_->PC = vector;
    SystemBIOS::Call(vector);
    return cpu_->GetR(0);
  }
  uint32_t Gdrom(uint32_t selector, uint32_t r4 = 0, uint32_t r5 = 0) {
    return CallBios(E_BIOS_GDROM, r4, r5, 0, selector);
  }
  uint32_t Send(uint32_t command, uint32_t parameters) { return Gdrom(0, command, parameters); }
  uint32_t Check(uint32_t id) { return Gdrom(1, id); }

  std::unique_ptr<Sh4Cpu> cpu_;
  std::unique_ptr<MemoryDiscSource> disc_;
  uint8_t* flash_ = nullptr;

 private:
  uint8_t* savedFlash_ = nullptr;
};

}  // namespace bios_test
