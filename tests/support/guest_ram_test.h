// A test of machine code over system RAM: 16 MB in the low arena, right
// before a guard page, so a guest access run past the end faults. SetUp
// installs it as g_pRam and TearDown gives the previous RAM back; fixtures
// that derive from it call both around their own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "host/low_arena.h"
#include "machine/memory/memory_map.h"

class GuestRamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRam_ = g_pRam;
    ram_ = static_cast<uint8_t*>(host::LowAlloc(kRamSize));
    ASSERT_NE(ram_, nullptr);
    g_pRam = ram_;
  }

  void TearDown() override {
    g_pRam = savedRam_;
    host::LowFree(ram_);
  }

  // The host byte behind a guest RAM address, through any of its mirrors.
  uint8_t* Host(uint32_t address) { return ram_ + (address & (kRamSize - 1)); }
  uint32_t Word(uint32_t address) {
    uint32_t value;
    std::memcpy(&value, Host(address), 4);
    return value;
  }
  void PutWords(uint32_t address, const std::vector<uint32_t>& words) {
    std::memcpy(Host(address), words.data(), words.size() * 4);
  }

  uint8_t* ram_ = nullptr;

 private:
  uint8_t* savedRam_ = nullptr;
};
