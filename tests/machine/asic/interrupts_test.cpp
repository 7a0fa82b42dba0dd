/*
 * Checks the path from a device cause to an interrupt level in the CPU. A raised code sets one bit
 * in one of three status words, the guest clears bits by writing ones to them, and the mask
 * registers for levels 6, 4 and 2 decide which code is queued. The tests raise causes first, set
 * masks afterwards and call AsicCheckInterrupts before looking at the queue. The CPU runs no code
 * here, so a test that checks twice empties the queue itself.
 */
#include "asic_fixture.h"
#include "machine/asic/asic_interrupts.h"

namespace asic_test {
namespace {

// The order matters: a code's high byte indexes this array and also picks the register within a
// mask group. E_ASIC_GDROM belongs to word 1, so its level 6 mask is at IML6NRM + 4.
constexpr uint32_t kStatusWords[] = {ISTNRM, ISTEXT, ISTERR};

using AsicInterruptTest = AsicTest;

TEST_F(AsicInterruptTest, EachCodeSetsItsBitInItsWord) {
  struct Case {
    uint32_t code;
    uint32_t word;
    uint32_t bit;
  };
  // Bit numbers of the console's interrupt status registers.
  const Case cases[] = {
      {E_ASIC_RENDER_DONE, 0, 2},      {E_ASIC_VBLANK_IN, 0, 3},        {E_ASIC_VBLANK_OUT, 0, 4},
      {E_ASIC_HBLANK, 0, 5},           {E_ASIC_YUV_DONE, 0, 6},         {E_ASIC_OPAQUE_LIST_DONE, 0, 7},
      {E_ASIC_OPAQUE_MOD_DONE, 0, 8},  {E_ASIC_TRANS_LIST_DONE, 0, 9},  {E_ASIC_TRANS_MOD_DONE, 0, 10},
      {E_ASIC_MAPLE_DMA_DONE, 0, 12},  {E_ASIC_GDROM_DMA_DONE, 0, 14},  {E_ASIC_G2_DMA_DONE, 0, 15},
      {E_ASIC_CH2_DMA_DONE, 0, 19},    {E_ASIC_PUNCH_LIST_DONE, 0, 21}, {E_ASIC_GDROM, 1, 0},
      {E_ASIC_AICA, 1, 1},
  };
  for (const Case& c : cases) {
    for (uint32_t address : kStatusWords) SetReg(address, 0);
    AsicRaiseInterrupt(c.code);
    AsicRaiseInterrupt(c.code);  // raising twice is the same as once
    // All three words are compared, so a bit that lands in the wrong word fails as well as one
    // that is missing.
    for (uint32_t word = 0; word < 3; ++word)
      EXPECT_EQ(Reg(kStatusWords[word]), word == c.word ? 1u << c.bit : 0u) << "code " << c.code;
  }
  // Codes naming no status word or bit change nothing.
  for (uint32_t address : kStatusWords) SetReg(address, 0);
  // 0x300 would be word 3, one past the last status word. 0x40 below is bit 64 of word 0, where a
  // shift count cut to five bits would wrongly set bit 0.
  AsicRaiseInterrupt(0x300);
  AsicRaiseInterrupt(0x40);
  for (uint32_t address : kStatusWords) EXPECT_EQ(Reg(address), 0u);
}

TEST_F(AsicInterruptTest, WritingOnesClearsStatusBits) {
  struct Case {
    uint32_t address;
    uint32_t before;
    uint32_t written;
    uint32_t after;
  };
  const Case cases[] = {
      {ISTNRM, 0x0008F03Cu, 0x00000008u, 0x0008F034u},  // only bit 3
      {ISTNRM, 0x0008F03Cu, 0xFFFFFFFFu, 0u},
      {ISTNRM, 0x0008F03Cu, 0u, 0x0008F03Cu},
      {ISTEXT, 0x0000000Fu, 0xFFFFFFFFu, 0x0000000Cu},  // only bits 0 and 1
      {ISTEXT, 0x00000003u, 0x00000002u, 0x00000001u},
      {ISTERR, 0x80000011u, 0x80000001u, 0x00000010u},
  };
  for (const Case& c : cases) {
    // The starting bits go in through SetReg, because WriteLong to these addresses clears bits
    // instead of storing them.
    SetReg(c.address, c.before);
    HWRegisters::WriteLong(c.address | 0xA0000000, c.written);  // through a mirror
    EXPECT_EQ(Reg(c.address), c.after) << std::hex << c.address << " " << c.written;
  }
}

TEST_F(AsicInterruptTest, MasksChooseTheLevelTheCpuSees) {
  struct Case {
    uint32_t code;
    uint32_t maskBase;  // IML6NRM, IML4NRM, IML2NRM or 0 for none
    uint32_t intevt;
    uint32_t level;
  };
  const Case cases[] = {
      {E_ASIC_VBLANK_IN, IML6NRM, 0x320, 6}, {E_ASIC_GDROM, IML4NRM, 0x360, 4},
      {E_ASIC_AICA, IML2NRM, 0x3A0, 2},      {E_ASIC_CH2_DMA_DONE, IML4NRM, 0x360, 4},
      {E_ASIC_MAPLE_DMA_DONE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    cpu_->pendingIrqs.Clear();
    for (uint32_t address : kStatusWords) SetReg(address, 0);
    // With all nine mask registers at zero, the level found can only come from the one mask set
    // below.
    for (uint32_t base : {IML2NRM, IML4NRM, IML6NRM})
      for (uint32_t word = 0; word < 3; ++word) SetReg(base + 4 * word, 0);

    AsicRaiseInterrupt(c.code);
    // The code's high byte selects the mask register and its low byte the bit, the same split as
    // for the status words.
    if (c.maskBase != 0) SetReg(c.maskBase + 4 * (c.code >> 8), 1u << (c.code & 0xFF));
    AsicCheckInterrupts();
    if (c.maskBase == 0) {
      EXPECT_TRUE(cpu_->pendingIrqs.Empty()) << c.code;
      continue;
    }
    ASSERT_EQ(cpu_->pendingIrqs.Size(), 1u) << c.code;
    EXPECT_EQ(cpu_->pendingIrqs[0].uIntevt, c.intevt);
    EXPECT_EQ(cpu_->pendingIrqs[0].uPriority, c.level);
  }
}

TEST_F(AsicInterruptTest, HighestLevelIsQueuedAloneAndClearingStopsIt) {
  AsicRaiseInterrupt(E_ASIC_GDROM);     // ISTEXT bit 0, selected for level 6
  AsicRaiseInterrupt(E_ASIC_VBLANK_IN);  // ISTNRM bit 3, selected for level 2
  SetReg(IML6NRM + 4, 1u << 0);
  SetReg(IML2NRM, 1u << 3);

  // Both causes are set and enabled, yet one check queues only the level 6 code; a queued level 2
  // code would show up second in Pending().
  AsicCheckInterrupts();
  EXPECT_EQ(Pending(), std::vector<uint32_t>{0x320});

  // The guest acknowledges the drive; the V-blank bit is left for level 2.
  cpu_->pendingIrqs.Clear();
  HWRegisters::WriteLong(ISTEXT, 1);
  AsicCheckInterrupts();
  EXPECT_EQ(Pending(), std::vector<uint32_t>{0x3A0});

  // Emptying the queue alone is not enough: the V-blank bit is still set, and another check would
  // queue 0x3A0 again without the write below.
  cpu_->pendingIrqs.Clear();
  HWRegisters::WriteLong(ISTNRM, 1u << 3);
  AsicCheckInterrupts();
  EXPECT_TRUE(cpu_->pendingIrqs.Empty());
}

}  // namespace
}  // namespace asic_test
