// The register-use helpers against the handlers themselves: the recompiler
// stores a host-held register before a handler call only when the form says
// the handler reads it, and reloads it only when the form says it is
// modified, so a missing flag loses a value. For every form, opcodes with
// random operands run on random states; a register that changes must be
// named as modified, and changing a register that is not named as read must
// change nothing else (registers, CPU state, memory writes, addresses read).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "machine/memory/page_tables.h"
#include "machine/sh4/sh4.h"

namespace {

constexpr uint32_t kCodeAddress = 0x8C010000;
constexpr int kOpcodesPerForm = 12;

// Every access of the handlers lands here: reads give a value made from the
// address, writes and store-queue flushes are logged.
std::vector<uint64_t> g_accessLog;

uint32_t Scramble(uint32_t address) {
  uint32_t x = address * 0x9E3779B1u;
  return x ^ (x >> 15) ^ 0x5A5A0000u;
}
uint32_t ReadAny(uint32_t address) {
  g_accessLog.push_back(0x100000000ull | address);
  return Scramble(address);
}
void WriteAny(uint32_t address, uint32_t value) {
  g_accessLog.push_back(static_cast<uint64_t>(address) << 32 | value);
}
void FlushAny(uint32_t address) { g_accessLog.push_back(0x200000000ull | address); }

// Handlers that switch register banks or take an exception: the recompiler
// moves the whole register file through the CPU object around them.
bool SwitchesBanks(const InstructionForm& form) {
  const std::string pattern = form.pszPattern;
  return pattern == "0100mmmm00001110" ||  // LDC Rm,SR
         pattern == "0100mmmm00000111" ||  // LDC.L @Rm+,SR
         pattern == "0000000000101011" ||  // RTE
         pattern == "11000011iiiiiiii";    // TRAPA #imm
}

class RegisterUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveTables();
    for (uint32_t page = 0; page < kPageCount; ++page) {
      g_aPageRead8[page] = g_aPageRead16[page] = g_aPageRead32[page] = MakeHandlerEntry(&ReadAny);
      g_aPageWrite8[page] = g_aPageWrite16[page] = g_aPageWrite32[page] = MakeHandlerEntry(&WriteAny);
    }
    savedLinks_ = g_Sh4Links;
    g_Sh4Links.FlushStoreQueue = &FlushAny;
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->Init();
  }

  void TearDown() override {
    cpu_.reset();
    g_Sh4Links = savedLinks_;
    RestoreTables();
  }

  // The architectural and bookkeeping state from R0 up to the interrupt list.
  uint8_t* StateBegin() { return reinterpret_cast<uint8_t*>(cpu_->R); }
  size_t StateSize() { return static_cast<size_t>(reinterpret_cast<uint8_t*>(&cpu_->pendingIrqs) - StateBegin()); }

  struct Outcome {
    std::vector<uint8_t> state;
    std::vector<uint64_t> accesses;
  };

  Outcome Run(const std::vector<uint8_t>& before, uint32_t opcode, const InstructionForm& form) {
    std::memcpy(StateBegin(), before.data(), before.size());
    g_accessLog.clear();
    cpu_->pfnOps[form.uSlot](cpu_.get(), opcode, &form);
    Outcome out{std::vector<uint8_t>(StateBegin(), StateBegin() + StateSize()), g_accessLog};
    return out;
  }

  // A random state: privileged mode in bank 0, any FPU mode but FR bank 0.
  std::vector<uint8_t> RandomState(std::mt19937& random) {
    for (uint32_t& r : cpu_->R) r = random();
    for (uint32_t& r : cpu_->R_BANK) r = random();
    for (uint32_t& r : cpu_->FR) r = random();
    for (uint32_t& r : cpu_->XF) r = random();
    cpu_->PC = kCodeAddress;
    cpu_->GBR = random();
    cpu_->SR = 0x40000000u | (random() & 0x3F2);  // MD, Q, M, IMASK, S
    cpu_->SSR = random();
    cpu_->SPC = random();
    cpu_->SGR = random();
    cpu_->VBR = random();
    cpu_->PR = random();
    cpu_->DBR = random();
    cpu_->MACL = random();
    cpu_->MACH = random();
    cpu_->FPUL = random();
    cpu_->FPSCR = (random() & 0x00180000u) | 0x00040000u;  // SZ, PR; denormals to zero
    cpu_->uGprBank = 0;
    cpu_->uFprBank = 0;
    cpu_->uT = random() & 1;
    cpu_->bDelayPending = 0;
    cpu_->uStatus = 0;
    return std::vector<uint8_t>(StateBegin(), StateBegin() + StateSize());
  }

  // An opcode of the form with random bits where its pattern has letters,
  // or 0 when the decode table gives those bits to another form.
  uint32_t RandomOpcode(const InstructionForm& form, std::mt19937& random) {
    uint32_t opcode = 0;
    for (int bit = 0; bit < 16; ++bit) {
      const char c = form.pszPattern[bit];
      const uint32_t value = c == '1' ? 1 : c == '0' ? 0 : random() & 1;
      opcode |= value << (15 - bit);
    }
    return cpu_->GetInstructionForm(opcode) == &form ? opcode : 0;
  }

  PageEntry saved_[6][kPageCount];
  PageEntry* const tables_[6] = {g_aPageRead8,  g_aPageRead16,  g_aPageRead32,
                                 g_aPageWrite8, g_aPageWrite16, g_aPageWrite32};
  void SaveTables() {
    for (int t = 0; t < 6; ++t) std::memcpy(saved_[t], tables_[t], sizeof saved_[t]);
  }
  void RestoreTables() {
    for (int t = 0; t < 6; ++t) std::memcpy(tables_[t], saved_[t], sizeof saved_[t]);
  }

  Sh4Links savedLinks_{};
  std::unique_ptr<Sh4Cpu> cpu_;
};

TEST_F(RegisterUseTest, FlagsNameEveryRegisterTheHandlerReadsOrChanges) {
  std::mt19937 random(20261217);
  std::vector<std::string> problems;
  for (const InstructionForm& form : g_aInstructionForms) {
    if (SwitchesBanks(form)) continue;
    for (int sample = 0; sample < kOpcodesPerForm; ++sample) {
      const uint32_t opcode = RandomOpcode(form, random);
      if (opcode == 0) continue;
      const std::vector<uint8_t> before = RandomState(random);
      const Outcome base = Run(before, opcode, form);
      char where[64];
      std::snprintf(where, sizeof where, "%s (%04X): R", form.pszPattern, opcode);

      for (uint32_t r = 0; r < 16; ++r) {
        uint32_t was, now;
        std::memcpy(&was, &before[4 * r], 4);
        std::memcpy(&now, &base.state[4 * r], 4);
        if (was != now && !form.ModifiesRegister(r, opcode))
          problems.push_back(std::string(where) + std::to_string(r) + " changes but is not named as modified");

        if (form.ReadsRegister(r, opcode)) continue;
        for (int variant = 0; variant < 2; ++variant) {
          std::vector<uint8_t> changed = before;
          const uint32_t other = variant == 0 ? was ^ 0x80000001u : random();
          if (other == was) continue;
          std::memcpy(&changed[4 * r], &other, 4);
          const Outcome moved = Run(changed, opcode, form);
          uint32_t after;
          std::memcpy(&after, &moved.state[4 * r], 4);
          const uint32_t expectedAfter = form.ModifiesRegister(r, opcode) ? now : other;
          std::vector<uint8_t> baseRest = base.state, movedRest = moved.state;
          std::memset(&baseRest[4 * r], 0, 4);
          std::memset(&movedRest[4 * r], 0, 4);
          if (after != expectedAfter || baseRest != movedRest || base.accesses != moved.accesses) {
            problems.push_back(std::string(where) + std::to_string(r) + " is read but not named as read");
            break;
          }
        }
      }
    }
  }
  std::sort(problems.begin(), problems.end());
  problems.erase(std::unique(problems.begin(), problems.end()), problems.end());
  std::string text;
  for (const std::string& p : problems) text += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << text;
}

}  // namespace
