// A CPU with a code page and a data page, for the instruction-handler tests:
// Exec places one opcode at PC and steps it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "machine/sh4/sh4.h"
#include "support/guest_pages.h"

class InterpTest : public ::testing::Test {
 public:
  static constexpr uint32_t kCode = 0x8C010000;
  static constexpr uint32_t kData = 0x8C020000;

 protected:
  void SetUp() override {
    code_ = pages_.Map(kCode);
    data_ = pages_.Map(kData);
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->Init();
    cpu_->PC = kCode;
  }

  // Steps one instruction at `pc`; it must not stop the CPU and must move PC
  // to the next instruction.
  void Exec(uint16_t opcode, uint32_t pc = kCode) {
    cpu_->PC = pc;
    std::memcpy(pages_.Host(pc), &opcode, sizeof opcode);
    EXPECT_EQ(cpu_->Step(), kSh4StatusOk) << std::hex << opcode;
    EXPECT_EQ(cpu_->PC, pc + 2) << std::hex << opcode;
  }

  void SetSrBits(uint32_t mask, bool on) {
    cpu_->SR = on ? (cpu_->SR | mask) : (cpu_->SR & ~mask);
  }

  uint8_t* Mem(uint32_t address) { return pages_.Host(address); }
  uint32_t Read32(uint32_t address) {
    uint32_t value;
    std::memcpy(&value, Mem(address), sizeof value);
    return value;
  }
  void Write32(uint32_t address, uint32_t value) { std::memcpy(Mem(address), &value, sizeof value); }
  void Write16(uint32_t address, uint16_t value) { std::memcpy(Mem(address), &value, sizeof value); }

  GuestPages pages_;
  uint8_t* code_ = nullptr;
  uint8_t* data_ = nullptr;
  std::unique_ptr<Sh4Cpu> cpu_;
};

// Names a parameterised case after its row's `text`, e.g. "mov_b__r2_r1_3".
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    std::string name;
    for (const char* c = info.param.text; *c != '\0'; ++c)
      name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name + "_" + std::to_string(info.index);
  }
};
