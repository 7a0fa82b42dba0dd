// The system-register translators where a random comparison says little:
// SR loads that switch banks under host-held registers, STC SR with T
// folded in, PREF on both sides of the store-queue range with its address
// register held, and the shapes the Parts promise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dynarec/translator_frame.h"
#include "jit_machine.h"
#include "machine/memory/guest_access.h"

namespace {

using namespace x64;

constexpr uint32_t kData = 0x8C020000;

std::vector<uint32_t>& Flushes() {
  static std::vector<uint32_t> flushes;
  return flushes;
}

void RecordFlush(uint32_t address) { Flushes().push_back(address); }

class SystemTranslatorTest : public JitMachine {
 protected:
  void SetUp() override {
    JitMachine::SetUp();
    UseTranslators(
        {translate::TransferTranslators(), translate::ArithmeticTranslators(), translate::SystemTranslators()});
    g_Sh4Links.FlushStoreQueue = RecordFlush;
    Flushes().clear();
  }

  static std::string Cell(const void* address) {
    char text[48];
    std::snprintf(text, sizeof text, "dword ptr [0x%llx]",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
    return text;
  }
};

// LDC Rm,SR and LDC.L @Rm+,SR from either bank into the other: dirty
// registers reach the old bank, the host-held R0-R7 come back from the new
// one for the instructions after, and LDC.L's increment lands in the old
// bank.
TEST_F(SystemTranslatorTest, SrLoadsSwitchHostHeldRegisters) {
  struct Case {
    const char* name;
    uint16_t opcode;
  };
  const Case cases[] = {{"ldc r2,sr", 0x420E}, {"ldc.l @r2+,sr", 0x4207}};
  for (const Case& c : cases) {
    for (uint32_t fromSr : {kSrMd, kSrMd | kSrRb}) {
      SCOPED_TRACE(std::string(c.name) + (fromSr & kSrRb ? " from bank 1" : " from bank 0"));
      const uint32_t toSr = (fromSr ^ kSrRb) | kSrT;
      for (int k = 0; k < 16; ++k) cpu->R[k] = 0x1000u * static_cast<uint32_t>(k + 1);
      for (int k = 0; k < 8; ++k) cpu->R_BANK[k] = 0xB000u + static_cast<uint32_t>(k);
      const bool memory = c.opcode == 0x4207;
      const uint32_t r2 = memory ? kData : toSr;
      GuestWrite32(kData, toSr);
      cpu->SR = fromSr;
      cpu->uGprBank = (fromSr & kSrRb) ? 1 : 0;
      cpu->uT = 0;

      Begin({{1, 3, true, 0xD1}, {2, 12, true, r2}, {9, 13, true, 0xD9}, {5, 14, false, 0x6000}});
      Translate(c.opcode);
      e.add(Gpr32(regs.GetHostReg(1)), 0x10);  // R1 of the new bank
      regs.MarkDirty(1);
      End();
      Run();
      EXPECT_EQ(cpu->SR & ~kSrT, toSr & ~kSrT);
      EXPECT_EQ(cpu->uT, 1u);
      EXPECT_EQ(cpu->uGprBank, (toSr & kSrRb) ? 1u : 0u);
      EXPECT_EQ(cpu->R[1], 0xB011u) << "the new bank's R1, plus 0x10";
      EXPECT_EQ(cpu->R_BANK[1], 0xD1u) << "the old bank keeps the dirty R1";
      EXPECT_EQ(cpu->R_BANK[2], memory ? kData + 4 : r2) << "R2 (incremented) in the old bank";
      EXPECT_EQ(cpu->R[5], 0xB005u);
      EXPECT_EQ(cpu->R[9], 0xD9u);
    }
  }
}

TEST_F(SystemTranslatorTest, StcSrFoldsInT) {
  for (bool memory : {false, true}) {
    cpu->SR = kSrMd | kSrQ;
    cpu->uT = 1;
    cpu->R[4] = kData + 8;
    if (memory) {
      Begin({{4, 15, true, kData + 8}});
      Translate(0x4403);  // stc.l sr,@-r4
    } else {
      Begin({{4, 15, false, 0}});
      Translate(0x0402);  // stc sr,r4
    }
    End();
    Run();
    const uint32_t value = memory ? GuestRead32(kData + 4) : cpu->R[4];
    EXPECT_EQ(value, kSrMd | kSrQ | kSrT) << (memory ? "stc.l" : "stc");
    if (memory) {
      EXPECT_EQ(cpu->R[4], kData + 4);
    }
  }
}

// PREF flushes exactly in 0xE0000000-0xE3FFFFFC, with the address in the
// first argument; its register, held or not, and the others come through.
TEST_F(SystemTranslatorTest, PrefFlushesOnlyStoreQueueAddresses) {
  struct Row {
    uint32_t address;
    bool flushes;
  };
  const Row rows[] = {{0xE3FFFFFC, true}, {0xE0000000, true}, {0xE4000000, false},
                      {0xDFFFFFFF, false}, {0x8C001000, false}};
  for (const Row& row : rows) {
    for (bool held : {true, false}) {
      Flushes().clear();
      cpu->R[6] = row.address;
      std::vector<Placement> placements = {{1, 3, true, 0x11}, {7, 13, true, 0x77}};
      if (held) placements.push_back({6, 5, true, row.address});
      Begin(placements);
      Translate(0x0683);  // pref @r6
      End();
      Run();
      EXPECT_EQ(Flushes(), row.flushes ? std::vector<uint32_t>{row.address} : std::vector<uint32_t>{})
          << std::hex << row.address << (held ? " held" : " in memory");
      EXPECT_EQ(cpu->R[6], row.address);
      EXPECT_EQ(cpu->R[1], 0x11u);
      EXPECT_EQ(cpu->R[7], 0x77u);
    }
  }
}

TEST_F(SystemTranslatorTest, Shapes) {
  // NOP and the cache operations emit nothing.
  for (uint16_t opcode : {0x0009, 0x0593, 0x05A3, 0x05B3}) {
    Restart();
    regs.Clear();
    Translate(opcode);
    EXPECT_EQ(Text(), "") << std::hex << opcode;
    EXPECT_EQ(dynarec.uCompilePc, kCodeAddress + 2);
  }
  // LDS.L @R15+,PR with R15 in memory adds 4 to its cell.
  Restart();
  regs.Clear();
  Translate(0x4F26);
  const std::string listing = Text();
  EXPECT_NE(listing.find("add " + Cell(&cpu->R[15]) + ", 4"), std::string::npos) << listing;
}

}  // namespace
