// The recompiler on a whole machine: a CPU, the memory map (in a temporary
// working directory, without images) and g_Dynarec initialised on them.
// Stub blocks written with the emitter can be put into the lookup table by
// hand; guest programs are loaded into RAM.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dynarec/dynarec.h"
#include "frontend/settings.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/temp_dir.h"

// Returns (RSP at the call instruction) & 15, which System V wants 0.
extern "C" uint64_t VelorundStackProbe();

class RecompilerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kCode = 0x8C010000;

  void SetUp() override;
  void TearDown() override;

  // Emits `body` followed by ret as a stub block (entered with RSP aligned,
  // or with `entrySlots` 1 as a function called from C++) and returns its
  // host address.
  uint32_t Stub(const std::function<void(x64::Emitter&)>& body, int entrySlots = 0);
  // Puts a stub block into the lookup entry of a guest address.
  void Publish(uint32_t address, uint32_t code) { *dynarec().GetLookupSlot(address) = code; }

  // A fresh CPU, memory map and recompiler, as after SetUp.
  void RebuildMachine();
  // Writes opcodes into guest memory from `at` on.
  void Load(const std::vector<uint16_t>& opcodes, uint32_t at = kCode);
  // Loads build/guest/<name>.bin at 0x8C010000; false when it is missing.
  bool LoadProgram(const std::string& name);

  Dynarec& dynarec() { return g_Dynarec; }
  Sh4Cpu& cpu() { return *cpu_; }
  x64::Emitter& emit() { return g_Dynarec.emit; }
  uint32_t Ram32(uint32_t address) {
    uint32_t value;
    std::memcpy(&value, GetRamPointer(address), 4);
    return value;
  }

  // Messages the recompiler showed, as "caption: text".
  static std::vector<std::string>& Messages();

 private:
  TempWorkingDir dir_;
  std::unique_ptr<Sh4Cpu> cpu_;
};
