// An ARM7 on an exactly 2 MB sound RAM of its own (a low-arena block with no
// readable spare page, so an access past its end faults at once), reached
// through the machine's own memory map.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "host/low_arena.h"
#include "machine/memory/memory_map.h"
#include "sound/arm7/arm7_cpu.h"
#include "sound/arm7/arm7_memory.h"

class Arm7Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ram_ = static_cast<uint8_t*>(host::LowAlloc(kArm7SoundRamSize, 4096, 0));
    ASSERT_NE(ram_, nullptr);
    savedRam_ = g_pSoundRam;
    g_pSoundRam = ram_;
    g_Arm7MemoryLinks = DefaultArm7MemoryLinks();
    cpu_.Init();
    g_pArm7 = &cpu_;
  }
  void TearDown() override {
    g_pArm7 = nullptr;
    g_Arm7MemoryLinks = DefaultArm7MemoryLinks();
    g_pSoundRam = savedRam_;
    host::LowFree(ram_);
  }

  // ARM words from `address` on.
  void Put(uint32_t address, std::initializer_list<uint32_t> words) {
    for (uint32_t word : words) {
      std::memcpy(ram_ + address, &word, 4);
      address += 4;
    }
  }
  // Thumb halfwords from `address` on.
  void Put16(uint32_t address, std::initializer_list<uint16_t> halves) {
    for (uint16_t half : halves) {
      std::memcpy(ram_ + address, &half, 2);
      address += 2;
    }
  }
  uint32_t Word(uint32_t address) const {
    uint32_t value;
    std::memcpy(&value, ram_ + address, 4);
    return value;
  }

  // Next instruction at `address` in the current state.
  void GoTo(uint32_t address) {
    cpu_.uPC = address;
    regs().R[15] = address + (regs().bArmState ? 4 : 2);
  }
  void SetFlags(bool n, bool z, bool c, bool v) {
    regs().bN = n;
    regs().bZ = z;
    regs().bC = c;
    regs().bV = v;
  }
  uint32_t Cpsr() {
    cpu_.PackCpsr();
    return regs().CPSR;
  }
  void Steps(int count) {
    for (int i = 0; i < count; ++i) cpu_.Step();
  }
  static Arm7Registers& regs() { return g_Arm7Regs; }

  Arm7Cpu cpu_;
  uint8_t* ram_ = nullptr;
  uint8_t* savedRam_ = nullptr;
};
