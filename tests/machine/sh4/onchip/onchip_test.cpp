// The on-chip peripherals as the guest sees them through their area
// handlers: register map, interrupt priorities, timers, DMA end of transfer,
// operand cache and TLB arrays.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/emulation_settings.h"
#include "machine/sh4/onchip/cache_mmu.h"
#include "machine/sh4/onchip/dmac.h"
#include "machine/sh4/onchip/intc.h"
#include "machine/sh4/onchip/mapped_io.h"
#include "machine/sh4/onchip/onchip.h"
#include "machine/sh4/onchip/operand_cache.h"
#include "machine/sh4/onchip/serial.h"
#include "machine/sh4/onchip/store_queue.h"
#include "machine/sh4/onchip/tlb.h"
#include "machine/sh4/onchip/tmu.h"
#include "machine/sh4/sh4.h"

namespace {

// Width is in bytes. Anything other than 1 or 2 becomes a 32-bit access, so a mistyped width in a
// table row tests the long handler instead of failing.
uint32_t Read(uint32_t address, int width) {
  switch (width) {
    case 1: return MappedIo::ReadByte(address);
    case 2: return MappedIo::ReadWord(address);
    default: return MappedIo::ReadDword(address);
  }
}

void Write(uint32_t address, int width, uint32_t value) {
  switch (width) {
    case 1: MappedIo::WriteByte(address, value); break;
    case 2: MappedIo::WriteWord(address, value); break;
    default: MappedIo::WriteLong(address, value); break;
  }
}

// The handlers and TmuTick work on globals, so the fixture owns one CPU, lends it out through
// g_pSh4Cpu and resets the peripherals before each test. Whatever a test may change in the globals
// it touches is put back in TearDown, or it would leak into the next test.
class OnChipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cpu_ = std::make_unique<Sh4Cpu>();
    g_pSh4Cpu = cpu_.get();
    // Must come before the reset, which installs its own GetInterruptPriority link. A copy taken
    // afterwards would make TearDown restore the wired links.
    savedLinks_ = g_Sh4Links;
    ResetOnChipPeripherals();
    // A tick measures its gap from this value. EachTimerChannelRaisesItsOwnCode sets only
    // uFrameCycles and counts on starting from 0.
    g_uTmuLastCycles = 0;
    g_bCapcomHack = 0;
    g_uCableType = 0;
  }
  void TearDown() override {
    ShutdownOnChipPeripherals();
    g_Sh4Links = savedLinks_;
    // cpu_ is destroyed with the fixture, after TearDown, so the borrowed pointer has to be
    // dropped here.
    g_pSh4Cpu = nullptr;
    g_bCapcomHack = 0;
    g_uCableType = 0;
  }

  // Lists the queued event codes in queue order, which puts the highest priority first. Tests
  // compare the whole vector, so an extra or a missing interrupt fails as well as a wrong one.
  std::vector<uint32_t> Pending() const {
    std::vector<uint32_t> codes;
    for (uint32_t i = 0; i < cpu_->pendingIrqs.Size(); ++i) codes.push_back(cpu_->pendingIrqs[i].uIntevt);
    return codes;
  }

  std::unique_ptr<Sh4Cpu> cpu_;
  Sh4Links savedLinks_{};
};

// --- register map --------------------------------------------------------------

TEST_F(OnChipTest, RegistersAnswerInTheirOwnWidthsAtBothAddresses) {
  // One write and one read of the same width. readBack differs from written where a register is
  // fixed, write only, read only or clears bits by itself.
  struct Case {
    uint32_t address;
    int width;
    uint32_t written;
    uint32_t readBack;  // through the same width at the P4 form of the address
  };
  const Case cases[] = {
      {0x1F000010, 4, 0x12345601, 0x12345601},  // MMUCR
      {0x1F00001C, 4, 0x000000A9, 0x000000A9},  // CCR
      {0x1F000020, 4, 0x0000003C, 0x0000003C},  // TRA
      {0x1F000024, 4, 0x00000160, 0x00000160},  // EXPEVT
      {0x1F000028, 4, 0x00000320, 0x00000320},  // INTEVT
      {0x1F000038, 4, 0x00000010, 0x00000010},  // QACR0
      {0x1F00003C, 4, 0x0000000C, 0x0000000C},  // QACR1
      {0x1F800010, 4, 0x12345678, 0x07777777},  // WCR3: fixed, writes dropped
      {0x1F80001C, 2, 0x0000A501, 0},           // RTCSR: write only
      {0x1F80002C, 4, 0x000A0000, 0},           // PCTRA: write only
      {0x1FA00000, 4, 0x0C001000, 0x0C001000},  // SAR0
      {0x1FA00024, 4, 0x10000000, 0x10000000},  // DAR2
      {0x1FA00038, 4, 0x00000100, 0x00000100},  // DMATCR3
      {0x1FA0002C, 4, 0x00001245, 0x00001245},  // CHCR2: storage only
      {0x1FA00040, 4, 0x00008201, 0x00008201},  // DMAOR
      {0x1FD00000, 2, 0x00000080, 0x00000080},  // ICR
      {0x1FD00004, 2, 0x00001230, 0x00001230},  // IPRA
      {0x1FD00010, 2, 0x00001111, 0x00001111},  // IPRD
      {0x1FD80000, 1, 0x00000001, 0x00000001},  // TOCR
      {0x1FD80004, 1, 0x00000005, 0x00000005},  // TSTR
      {0x1FD80020, 4, 0x00001000, 0x00001000},  // TCOR2
      {0x1FD80018, 4, 0x00000777, 0x00000777},  // TCNT1
      {0x1FD80010, 2, 0x00000120, 0x00000020},  // TCR0: UNF cleared by every write
      {0x1FE80000, 2, 0x00000003, 0x00000003},  // SCSMR2
      {0x1FE80004, 1, 0x00000012, 0x00000012},  // SCBRR2
      {0x1FE80010, 2, 0x00000000, 0x00000062},  // SCFSR2: always 0x62
      {0x1FE8001C, 2, 0x00000010, 0x00000000},  // SCFDR2: read only
      {0x1FE80024, 2, 0x00000001, 0x00000001},  // SCLSR2
      {0x1F000030, 4, 0x00000055, 0x00000000},  // no register
  };
  // Writes use the 0x1F... form and reads the 0xFF... form, so each row also shows that both reach
  // the same register: 0x1F000010 | 0xE0000000 is 0xFF000010. The registers keep the table's
  // values, and the checks after the loop depend on that.
  for (const Case& c : cases) {
    Write(c.address, c.width, c.written);
    EXPECT_EQ(Read(c.address | 0xE0000000, c.width), c.readBack) << std::hex << c.address;
  }
  // Another width at a served address reads 0 and drops the write.
  EXPECT_EQ(MappedIo::ReadWord(0xFF000028), 0u);
  // INTEVT still holds 0x320 from the table. The value 0x400 differs from it, so a word write that
  // got through would show in the next read.
  MappedIo::WriteWord(0xFF000028, 0x400);
  EXPECT_EQ(MappedIo::ReadDword(0x1F000028), 0x320u);
  EXPECT_EQ(MappedIo::ReadDword(0x1FD00004), 0u) << "IPRA is a 16-bit register";
  MappedIo::WriteLong(0x1FD80004, 0);
  EXPECT_EQ(MappedIo::ReadByte(0xFFD80004), 5u) << "TSTR takes only byte writes";
}

// Each read advances the counter and returns the new value. Starting from 0, the reads give 1 up
// to the limit, the limit itself included, and then 0, so a full cycle is limit + 1 reads.
TEST_F(OnChipTest, RefreshCounterCountsUpAndWrapsAtItsLimit) {
  for (uint32_t limit : {1024u, 512u}) {
    // Bit 0 of the value written to RTCSR selects the limit: set gives 512, clear gives 1024.
    MappedIo::WriteWord(0xFF80001C, limit == 512 ? 0xA501 : 0xA500);
    MappedIo::WriteWord(0xFF800028, 0);
    for (uint32_t expected = 1; expected <= limit; ++expected) {
      ASSERT_EQ(MappedIo::ReadWord(0xFF800028), expected) << limit;
    }
    EXPECT_EQ(MappedIo::ReadWord(0xFF800028), 0u) << limit;
    EXPECT_EQ(MappedIo::ReadWord(0xFF800028), 1u) << limit;
  }
}

TEST_F(OnChipTest, PortAShowsTheCableAndAnswersTheProbes) {
  struct Case {
    uint32_t pctra;
    uint32_t pdtraWritten;
    uint8_t cable;
    uint32_t expected;
  };
  // With PCTRA at 0 the cable type appears from bit 8 up, so cable 2 reads 0x0200. For 0xB and 0xC
  // the answer depends on the control value and the written data together: 2 reads back 0 under
  // 0xB but 3 under 0xC. The last row has cable 2 and still reads 0, so the cable is not shown
  // under every control value.
  const Case cases[] = {
      {0x0, 0, 2, 0x0200}, {0x0, 0, 0, 0x0000}, {0x0, 0, 3, 0x0300}, {0x8, 0, 0, 3},
      {0xB, 2, 0, 0},      {0xB, 1, 0, 3},      {0xC, 2, 0, 3},      {0xC, 0, 0, 0},
      {0x5, 2, 2, 0},
  };
  for (const Case& c : cases) {
    g_uCableType = c.cable;
    MappedIo::WriteLong(0xFF80002C, c.pctra);
    MappedIo::WriteWord(0xFF800030, c.pdtraWritten);
    EXPECT_EQ(MappedIo::ReadWord(0xFF800030), c.expected) << c.pctra << " " << c.pdtraWritten;
  }
}

// Only the repetition is checked, not the byte values. The second pass must match the first, so
// the number of reads before it matters: an extra read in between would shift the sequence. The
// final word read gets 0 because the register answers byte reads only.
TEST_F(OnChipTest, SerialReceiveRegisterCyclesThroughTwentyBytes) {
  std::vector<uint32_t> first;
  for (int i = 0; i < 20; ++i) first.push_back(MappedIo::ReadByte(0xFFE80014));
  for (int i = 0; i < 20; ++i) EXPECT_EQ(MappedIo::ReadByte(0xFFE80014), first[i]);
  EXPECT_EQ(MappedIo::ReadWord(0xFFE80014), 0u);
}

TEST_F(OnChipTest, ResetGivesTheDocumentedValuesAndWiresThePriorities) {
  // RAM mode has to be on before the next line, or the operand cache write would not be stored and
  // the survival check at the end would have nothing to find.
  MappedIo::WriteLong(0xFF00001C, kCcrOra);
  OperandCacheRam::WriteLong(0x7C000040, 0xDEADBEEF);
  MappedIo::WriteLong(0xFF000010, 1);
  StoreQueue::WriteLong(0xE0000004, 0x11223344);
  // The pointer and the priority link are undone by hand so that the checks below show the reset
  // setting them, not leftovers from SetUp.
  g_pIntc = nullptr;
  g_Sh4Links.GetInterruptPriority = DefaultSh4Links().GetInterruptPriority;

  ResetOnChipPeripherals();
  EXPECT_EQ(g_pIntc, &g_Intc);
  EXPECT_EQ(g_pDmac, &g_Dmac);
  EXPECT_EQ(g_Sh4Links.GetInterruptPriority, &IntcRegisters::GetPriority);
  EXPECT_EQ(MappedIo::ReadWord(0xFFD00010), 0xDA74u);
  EXPECT_EQ(MappedIo::ReadDword(0xFF000010), 0u);
  EXPECT_EQ(MappedIo::ReadByte(0xFFE80004), 0xFFu);
  // Read from the structure because the register's handler always answers 0x62 and would hide the
  // reset value 0x60.
  EXPECT_EQ(g_Scif.SCFSR2, 0x60u);
  // The timer channels lie 12 bytes apart, TCOR first and TCNT 4 bytes after it. Channel 1
  // therefore has TCOR at 0xFFD80014 and TCNT at 0xFFD80018.
  for (uint32_t c = 0; c < 3; ++c) {
    EXPECT_EQ(MappedIo::ReadDword(0xFFD80008 + 12 * c), 0xFFFFFFFFu);
    EXPECT_EQ(MappedIo::ReadDword(0xFFD8000C + 12 * c), 0xFFFFFFFFu);
  }
  for (uint32_t i = 0; i < kStoreQueueBytes; ++i) EXPECT_EQ(StoreQueue::Buffer()[i], 0);
  // With RAM mode off this address reads 0, which would look like lost data, so the mode is
  // switched on again before the read.
  MappedIo::WriteLong(0xFF00001C, kCcrOra);
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7C000040), 0xDEADBEEFu) << "the operand cache survives a reset";
}

// --- interrupt controller ----------------------------------------------------

TEST_F(OnChipTest, PrioritiesComeFromTheLevelsAndTheIprRegisters) {
  MappedIo::WriteWord(0xFFD00004, 0x9A50);  // IPRA: TMU0 9, TMU1 10, TMU2 5
  MappedIo::WriteWord(0xFFD0000C, 0x0B00);  // IPRC: DMAC 11
  // Codes from 0x200 to 0x3C0 have a fixed level that falls by one for each step of 0x20: 0x320 is
  // nine steps up, so 15 - 9 = 6. The sequence reaches 0 at 0x3E0. The timer and DMAC codes take
  // the levels written above, and the remaining rows expect 0.
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0x200, 15}, {0x320, 6}, {0x360, 4}, {0x3A0, 2}, {0x3C0, 1}, {0x400, 9}, {0x420, 10},
      {0x440, 5},  {0x640, 11}, {0x660, 11}, {0x6A0, 11}, {0x480, 0}, {0x700, 0}, {0x6C0, 0},
      {0x1E0, 0},  {0x3E0, 0},
  };
  for (auto [code, level] : cases) EXPECT_EQ(IntcRegisters::GetPriority(code), level) << std::hex << code;

  // Through the CPU: a source at level 0 is never queued.
  MappedIo::WriteWord(0xFFD00004, 0x0050);
  // IPRA is now 0x0050, which lowers TMU0 to 0 and keeps TMU2 at 5. Of the three codes only 0x440
  // has a level above 0.
  cpu_->QueueInterrupt(0x400);
  cpu_->QueueInterrupt(0x440);
  cpu_->QueueInterrupt(0x720);
  EXPECT_EQ(Pending(), std::vector<uint32_t>{0x440});
}

// --- timer unit --------------------------------------------------------------

TEST_F(OnChipTest, TimerCountsDownAndReloadsOnUnderflow) {
  struct Case {
    const char* name;
    uint32_t tcor, tcnt, tcr;
    bool fast;
    uint32_t ticks;  // of 2,000 cycles
    uint32_t tcnt_after;
    bool unf;
    bool interrupt;
  };
  // TPSC 0 without the fast rule counts once per 16 cycles, so a tick is 125 counts. On underflow
  // the reload value is added until the result is no longer negative: 99 - 125 = -26, plus 99 is
  // 73; with reload 10, 10 - 125 = -115, plus 12 times 10 is 5. Landing exactly on 0 is not an
  // underflow. TPSC 1 counts per 64 cycles, 31.25 a tick, so two ticks give 62 only if the
  // fraction is carried over.
  const Case cases[] = {
      {"one underflow", 99, 99, 0x20, false, 1, 73, true, true},
      {"fast rule", 99, 99, 0x20, true, 1, 98, true, true},
      {"period shorter than a tick", 10, 10, 0x20, false, 1, 5, true, true},
      {"reload value 0", 0, 0, 0x20, false, 1, 0, true, true},
      {"fast rule, reload value 0", 0, 7, 0x20, true, 3, 0, true, true},
      {"no underflow", 1000, 500, 0x20, false, 1, 375, false, false},
      {"reaches zero exactly", 1000, 125, 0x20, false, 1, 0, false, false},
      {"interrupt disabled", 99, 99, 0x00, false, 1, 73, true, false},
      {"TPSC 1 carries its remainder", 5000, 1000, 0x21, false, 2, 1000 - 62, false, false},
      {"TPSC 4 needs three ticks", 5000, 1000, 0x24, false, 3, 999, false, false},
      {"TPSC 6 counts the peripheral clock", 5000, 1000, 0x26, false, 1, 500, false, false},
      {"fast TPSC 2", 5000, 1000, 0x22, true, 1, 500, false, false},
      {"full-range reload", 0xFFFFFFFF, 10, 0x20, false, 1, 0xFFFFFFFF - 115, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetOnChipPeripherals();
    cpu_->pendingIrqs.Clear();
    // TMU0 needs a level above 0, because a source at level 0 is never queued and the interrupt
    // rows would fail. It follows the reset, which sets the registers anew for each row.
    MappedIo::WriteWord(0xFFD00004, 0x7000);
    MappedIo::WriteLong(0xFFD80008, c.tcor);
    MappedIo::WriteLong(0xFFD8000C, c.tcnt);
    MappedIo::WriteWord(0xFFD80010, c.tcr);
    MappedIo::WriteByte(0xFFD80004, 1);
    g_bCapcomHack = c.fast;
    // Both cycle counters start equal, so the first tick already sees a gap of exactly 2,000
    // cycles.
    cpu_->uFrameCycles = 10000;
    g_uTmuLastCycles = 10000;
    for (uint32_t t = 0; t < c.ticks; ++t) {
      cpu_->uFrameCycles += 2000;
      TmuTick();
    }
    EXPECT_EQ(MappedIo::ReadDword(0xFFD8000C), c.tcnt_after);
    EXPECT_EQ((MappedIo::ReadWord(0xFFD80010) & kTcrUnf) != 0, c.unf);
    // The row with reload value 10 wraps twelve times within one tick and still expects a single
    // queued 0x400.
    EXPECT_EQ(Pending(), c.interrupt ? std::vector<uint32_t>{0x400} : std::vector<uint32_t>{});
  }
}

TEST_F(OnChipTest, TimerTickMeasuresTheGapSinceTheLastTick) {
  // TPSC 5: one count per 4 cycles; channels 1 and 2 run, channel 0 stops.
  for (uint32_t c = 1; c < 3; ++c) {
    MappedIo::WriteLong(0xFFD8000C + 12 * c, 100000);
    MappedIo::WriteWord(0xFFD80010 + 12 * c, 0x0005);
  }
  // Bits 1 and 2 start channels 1 and 2. Bit 0 stays clear, so channel 0 must still hold its reset
  // value at the end.
  MappedIo::WriteByte(0xFFD80004, 6);
  cpu_->uFrameCycles = 5000;
  g_uTmuLastCycles = 4000;
  TmuTick();  // 1,000 cycles
  EXPECT_EQ(MappedIo::ReadDword(0xFFD80018), 100000u - 250);
  cpu_->uFrameCycles = 7301;
  TmuTick();  // 2,301 cycles: more than a slice, counts as 2,000
  EXPECT_EQ(MappedIo::ReadDword(0xFFD80018), 100000u - 250 - 500);
  // 100 is below the 7,301 of the last tick, so the difference cannot be used as a gap and a full
  // slice of 2,000 cycles, 500 counts, is taken.
  cpu_->uFrameCycles = 100;
  TmuTick();  // a new frame began: 2,000
  EXPECT_EQ(MappedIo::ReadDword(0xFFD80018), 100000u - 250 - 1000);
  EXPECT_EQ(MappedIo::ReadDword(0xFFD80024), 100000u - 250 - 1000);
  EXPECT_EQ(MappedIo::ReadDword(0xFFD8000C), 0xFFFFFFFFu);
  EXPECT_EQ(g_uTmuLastCycles, 100u);
}

TEST_F(OnChipTest, EachTimerChannelRaisesItsOwnCode) {
  // The levels rise with the channel number: 1, 2 and 3. The expected queue is thus the reverse of
  // channel order, which shows sorting by priority.
  MappedIo::WriteWord(0xFFD00004, 0x1230);
  for (uint32_t c = 0; c < 3; ++c) {
    MappedIo::WriteLong(0xFFD80008 + 12 * c, 50);
    MappedIo::WriteLong(0xFFD8000C + 12 * c, 0);
    MappedIo::WriteWord(0xFFD80010 + 12 * c, 0x20);
  }
  MappedIo::WriteByte(0xFFD80004, 7);
  cpu_->uFrameCycles = 2000;
  TmuTick();
  EXPECT_EQ(Pending(), (std::vector<uint32_t>{0x440, 0x420, 0x400}));  // by priority
}

// --- DMA controller ----------------------------------------------------------

TEST_F(OnChipTest, DmaTransferSizesAndEnabledChannel) {
  // Indexed by bits 4 to 6 of CHCR, in bytes. The last three encodings give 0.
  const uint32_t sizes[8] = {8, 1, 2, 4, 32, 0, 0, 0};
  for (uint32_t ts = 0; ts < 8; ++ts) {
    MappedIo::WriteLong(0xFFA0000C, ts << 4);
    EXPECT_EQ(g_pDmac->GetTransferSize(0), sizes[ts]) << ts;
  }
  // The loop left channel 0 with its size bits set but bit 0, the enable bit, clear. No channel is
  // enabled, which is reported as -1.
  EXPECT_EQ(g_pDmac->FindEnabledChannel(), -1);
  // Channel 3 is enabled first and channel 2 after it; with both on, the lower number is returned.
  // In 0x3001, bits 12 and 13 hold the source mode 3 and bit 0 enables the channel.
  MappedIo::WriteLong(0xFFA0003C, 1);
  MappedIo::WriteLong(0xFFA0002C, 0x3001);
  EXPECT_EQ(g_pDmac->FindEnabledChannel(), 2);
  EXPECT_EQ(g_pDmac->GetSourceMode(2), 3u);
}

TEST_F(OnChipTest, EndOfTransferUpdatesTheChannelAndInterrupts) {
  MappedIo::WriteWord(0xFFD0000C, 0x0500);
  struct Case {
    uint32_t chcr;
    uint32_t sar_after;
    bool interrupt;
  };
  // 0x1045 combines source mode 1, size code 4 (32 bytes), the interrupt enable in bit 2 and the
  // channel enable in bit 0. Sixteen units of 32 bytes move SAR2 on by 0x200, to 0x0C001200.
  // 0x1041 differs only in the interrupt bit.
  const Case cases[] = {
      {0x1045, 0x0C001000 + 32 * 0x10, true},  // increment, 32-byte units, IE
      {0x1041, 0x0C001000 + 32 * 0x10, false},
      {0x2045, 0x0C001000, true},  // decrement: left as it was
      {0x0005, 0x0C001000, true},  // fixed
  };
  for (const Case& c : cases) {
    cpu_->pendingIrqs.Clear();
    MappedIo::WriteLong(0xFFA00020, 0x0C001000);  // SAR2
    MappedIo::WriteLong(0xFFA00024, 0x10000000);  // DAR2
    MappedIo::WriteLong(0xFFA00028, 0x10);        // DMATCR2
    MappedIo::WriteLong(0xFFA0002C, c.chcr);
    g_pDmac->EndTransfer(2);
    EXPECT_EQ(MappedIo::ReadDword(0xFFA00020), c.sar_after) << std::hex << c.chcr;
    EXPECT_EQ(MappedIo::ReadDword(0xFFA00024), 0x10000000u);
    EXPECT_EQ(MappedIo::ReadDword(0xFFA00028), 0u);
    // The end of a transfer clears the enable bit and sets bit 1, leaving the rest alone: 0x1045
    // becomes 0x1046.
    EXPECT_EQ(MappedIo::ReadDword(0xFFA0002C), (c.chcr & ~1u) | 2u);
    EXPECT_EQ(Pending(), c.interrupt ? std::vector<uint32_t>{0x680} : std::vector<uint32_t>{});
  }
}

// --- operand cache and TLB arrays -----------------------------------------------

TEST_F(OnChipTest, OperandCacheRamFollowsOraAndOix) {
  OperandCacheRam::WriteLong(0x7C000000, 0x11111111);
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7C000000), 0u) << "RAM mode off";

  MappedIo::WriteLong(0xFF00001C, kCcrOra);
  OperandCacheRam::WriteLong(0x7C000000, 0xAAAA0000);
  // Address bit 13 picks the half here, so this write must not disturb the value at 0x7C000000.
  OperandCacheRam::WriteLong(0x7C002000, 0xBBBB0000);
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7C000000), 0xAAAA0000u);
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7C001000), 0xAAAA0000u) << "address bit 12 does not pick the half";
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7C002000), 0xBBBB0000u);
  // Bytes are little-endian: offset 1 is bits 8 to 15, so 0xAAAA0000 becomes 0xAAAA5A00. The index
  // mode check below expects that changed value.
  OperandCacheRam::WriteByte(0x7C000001, 0x5A);
  EXPECT_EQ(OperandCacheRam::ReadWord(0x7C000000), 0x5A00u);

  // Only the address mapping changes, the contents stay. 0x7C002000 has bit 25 clear and now
  // reaches the first half, while 0x7E000000 has it set and reaches the second.
  MappedIo::WriteLong(0xFF00001C, kCcrOra | kCcrOix);
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7C002000), 0xAAAA5A00u) << "index mode takes bit 25";
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7E000000), 0xBBBB0000u);
}

TEST_F(OnChipTest, OperandCacheAddressArraySharesTheStoreAndStaysInside) {
  MappedIo::WriteLong(0xFF00001C, kCcrOra);
  OperandCacheArray::WriteLong(0xF4000010, 0x01020304);
  EXPECT_EQ(OperandCacheRam::ReadDword(0x7C000010), 0x01020304u);
  // The array repeats every 0x4000 bytes, so this address names the same long as 0xF4000010.
  EXPECT_EQ(OperandCacheArray::ReadDword(0xF4004010), 0x01020304u);

  // The store ends at a guard page: a 32-bit access at its last bytes
  // continues at its start.
  OperandCacheArray::WriteLong(0xF4003FFC, 0xA1A2A3A4);
  // Bytes B4 and B3 land at 0x3FFE and 0x3FFF, then B2 and B1 at offsets 0 and 1. The long at
  // 0x3FFC keeps A4 and A3 in its low half and reads 0xB3B4A3A4.
  OperandCacheArray::WriteLong(0xF4003FFE, 0xB1B2B3B4);
  EXPECT_EQ(OperandCacheArray::ReadDword(0xF4003FFC), 0xB3B4A3A4u);
  EXPECT_EQ(OperandCacheArray::ReadDword(0xF4003FFF), OperandCacheStore()[0x3FFF] |
                                                          (uint32_t{OperandCacheStore()[0]} << 8) |
                                                          (uint32_t{OperandCacheStore()[1]} << 16) |
                                                          (uint32_t{OperandCacheStore()[2]} << 24));
  EXPECT_EQ(OperandCacheStore()[0], 0xB2);
  EXPECT_EQ(OperandCacheStore()[1], 0xB1);
}

TEST_F(OnChipTest, TlbArrays) {
  UtlbAddressArray::WriteLong(0xF6000300, 0xAAAA);
  UtlbDataArray::WriteLong(0xF7000300, 0xDDDD);
  EXPECT_EQ(UtlbAddressArray::ReadDword(0xF6000300), 0xAAAAu);
  // The entry number is address bits 8 to 13: 0x4380 gives 0x43, and its low six bits are 3, as
  // for 0x0300.
  UtlbAddressArray::WriteLong(0xF6004380, 0xBBBB);  // the same entry; bit 7 is ignored
  EXPECT_EQ(UtlbAddressArray::ReadDword(0xF6000300), 0xBBBBu);
  EXPECT_EQ(UtlbDataArray::ReadDword(0xF7000300), 0xDDDDu);
  UtlbDataArray::WriteLong(0xF7003F00, 0x77);  // entry 63, the array's last
  EXPECT_EQ(UtlbDataArray::Entry(63), 0x77u);

  // The instruction TLB arrays keep nothing: after a write of 5 both still read 0.
  ItlbAddressArray::WriteLong(0xF2000100, 5);
  ItlbDataArray::WriteLong(0xF3000100, 5);
  EXPECT_EQ(ItlbAddressArray::ReadDword(0xF2000100), 0u);
  EXPECT_EQ(ItlbDataArray::ReadDword(0xF3000100), 0u);

  ClearUtlb();
  EXPECT_EQ(UtlbAddressArray::ReadDword(0xF6000300), 0u);
  EXPECT_EQ(UtlbDataArray::ReadDword(0xF7003F00), 0u);
}

TEST_F(OnChipTest, StoreQueueWritesLandInTheirQueue) {
  // Each byte written equals its offset in the buffer, so a misplaced byte is easy to spot. Only
  // the low six address bits count: 0xE0000024 falls in the second 32-byte queue, and 0xE3FFFFFC
  // lands at 0x3C.
  StoreQueue::WriteLong(0xE0000000, 0x03020100);
  StoreQueue::WriteLong(0xE0000024, 0x27262524);
  StoreQueue::WriteLong(0xE3FFFFFC, 0x3F3E3D3C);
  EXPECT_EQ(StoreQueue::Buffer()[0], 0x00);
  EXPECT_EQ(StoreQueue::Buffer()[3], 0x03);
  EXPECT_EQ(StoreQueue::Buffer()[0x24], 0x24);
  EXPECT_EQ(StoreQueue::Buffer()[0x3F], 0x3F);
  // The buffer ends at a guard page; an unaligned store at its end wraps.
  StoreQueue::WriteLong(0xE000003E, 0xD3D2D1D0);
  EXPECT_EQ(StoreQueue::Buffer()[0x3E], 0xD0);
  EXPECT_EQ(StoreQueue::Buffer()[0x3F], 0xD1);
  EXPECT_EQ(StoreQueue::Buffer()[0x00], 0xD2);
}

}  // namespace
