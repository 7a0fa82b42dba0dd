#include "asic_fixture.h"
#include "common/emulation_settings.h"
#include "machine/asic/asic_interrupts.h"

namespace asic_test {
namespace {

constexpr uint32_t kHblankBit = 1u << E_ASIC_HBLANK;
constexpr uint32_t kVblankInBit = 1u << E_ASIC_VBLANK_IN;
constexpr uint32_t kVblankOutBit = 1u << E_ASIC_VBLANK_OUT;

struct TickRecord {
  uint32_t frame;
  uint32_t frameCycles;
  uint32_t status;      // SPG_STATUS after the tick
  uint32_t interrupts;  // ISTNRM bits the tick raised
  bool rendererVblank;
};

std::vector<TickRecord>* g_pTicks = nullptr;

// The peripherals' tick as the memory map runs it; the guest side of the
// test acknowledges every status bit at once, so each record shows what its
// own tick raised.
void TickAndRecord() {
  const size_t vblanksBefore = g_pRecorder->Count("VBlank");
  HWRegisters::Tick();
  const uint32_t raised = HWRegisters::GetDword(ISTNRM);
  HWRegisters::WriteLong(ISTNRM, raised);
  g_pTicks->push_back({g_pSh4Cpu->uFrameCount, g_pSh4Cpu->uFrameCycles, HWRegisters::GetDword(SPG_STATUS),
                       raised, g_pRecorder->Count("VBlank") != vblanksBefore});
}

class VideoTimingTest : public AsicTest {
 protected:
  void SetUp() override {
    AsicTest::SetUp();
    g_pTicks = &ticks_;
    g_Sh4Links.TickPeripherals = TickAndRecord;
    cpu_->bSleeping = 1;  // slices run no guest code, only the event tick
  }
  void TearDown() override {
    g_uSpeedPercent = kDefaultSpeedPercent;
    g_pTicks = nullptr;
    AsicTest::TearDown();
  }

  // Runs whole emulated frames at a speed; the first frame still runs at
  // the speed in force before, as the frame length changes at frame ends.
  void RunFrames(uint32_t speedPercent, uint32_t frames) {
    g_uSpeedPercent = speedPercent;
    g_uCyclesPerFrame = CyclesPerFrameFor(speedPercent);
    const uint32_t last = cpu_->uFrameCount + frames;
    while (cpu_->uFrameCount < last) ASSERT_EQ(cpu_->RunSlice(), kSh4StatusOk);
  }

  static uint32_t LineOf(const TickRecord& tick) {
    return static_cast<uint32_t>(uint64_t{tick.frameCycles} * 524 / g_uCyclesPerFrame);
  }

  // Frame cycles of the ticks of `frame` that raised `bit`.
  std::vector<uint32_t> Raised(uint32_t frame, uint32_t bit) const {
    std::vector<uint32_t> at;
    for (const TickRecord& tick : ticks_)
      if (tick.frame == frame && (tick.interrupts & bit)) at.push_back(tick.frameCycles);
    return at;
  }
  std::vector<uint32_t> RendererVblanks(uint32_t frame) const {
    std::vector<uint32_t> at;
    for (const TickRecord& tick : ticks_)
      if (tick.frame == frame && tick.rendererVblank) at.push_back(tick.frameCycles);
    return at;
  }

  std::vector<TickRecord> ticks_;
};

TEST_F(VideoTimingTest, EachLineEventFiresOncePerFrameAtItsLine) {
  SetReg(VO_STARTY, 256);
  struct Case {
    uint32_t speedPercent;
    // First tick (frame cycles) at or past lines 20, 270, 256 and 522.
    uint32_t vblankIn, vblankOut, hblank, renderer;
  };
  const Case cases[] = {
      {100, 70000, 928000, 880000, 1794000},
      {50, 36000, 464000, 440000, 898000},
      // 18,000,000 cycles a frame: x 524 no longer fits 32 bits.
      {1000, 688000, 9276000, 8794000, 17932000},
  };
  for (const Case& c : cases) {
    ticks_.clear();
    RunFrames(c.speedPercent, 1);  // settles the frame length
    const uint32_t first = cpu_->uFrameCount;
    RunFrames(c.speedPercent, 3);
    for (uint32_t frame = first; frame < first + 3; ++frame) {
      SCOPED_TRACE(::testing::Message() << c.speedPercent << " %, frame " << frame);
      EXPECT_EQ(Raised(frame, kVblankInBit), std::vector<uint32_t>{c.vblankIn});
      EXPECT_EQ(Raised(frame, kVblankOutBit), std::vector<uint32_t>{c.vblankOut});
      EXPECT_EQ(Raised(frame, kHblankBit), std::vector<uint32_t>{c.hblank});
      EXPECT_EQ(RendererVblanks(frame), std::vector<uint32_t>{c.renderer});
    }
  }
}

TEST_F(VideoTimingTest, StatusFollowsTheLineAndTheSyncFlags) {
  SetReg(VO_STARTY, 256);
  SetReg(SPG_VBLANK, (40u << 16) | 520);  // blank from line 520 to line 40 of the next frame
  RunFrames(100, 1);
  const uint32_t frame = cpu_->uFrameCount;
  RunFrames(100, 1);

  uint32_t index = 0;
  for (const TickRecord& tick : ticks_) {
    if (tick.frame != frame) continue;
    ++index;
    const uint32_t line = LineOf(tick);
    SCOPED_TRACE(::testing::Message() << "tick " << index << " line " << line);
    EXPECT_EQ(tick.status & 0x3FF, line);
    EXPECT_EQ((tick.status >> 11) & 1, (line >= 520 || line < 40) ? 1u : 0u) << "blank";
    EXPECT_EQ((tick.status >> 12) & 1, index % 3 == 0 ? 1u : 0u) << "H-sync, every third tick";
    EXPECT_EQ((tick.status >> 13) & 1, (line >= 256 && line < 259) ? 1u : 0u) << "sync pulse";
  }
  EXPECT_EQ(index, 900u);
}

TEST_F(VideoTimingTest, AnEventReArmsWhenTheLineFallsBelowIt) {
  const uint32_t cyclesPerLine = kBaseCyclesPerFrame / 524 + 1;
  auto tickAtLine = [&](uint32_t line) {
    cpu_->uFrameCycles = line * cyclesPerLine;
    TickAndRecord();
    return ticks_.back().interrupts & kVblankInBit;
  };
  EXPECT_NE(tickAtLine(30), 0u);
  EXPECT_EQ(tickAtLine(31), 0u);
  EXPECT_EQ(tickAtLine(10), 0u);
  EXPECT_NE(tickAtLine(25), 0u);
  ResetVideoTimingFlags();
  EXPECT_NE(tickAtLine(26), 0u);
}

TEST_F(VideoTimingTest, TheTickPassesRaisedBitsToTheCpu) {
  SetReg(IML6NRM, kVblankInBit);
  cpu_->uFrameCycles = 100000;  // past line 20
  HWRegisters::Tick();
  EXPECT_EQ(Pending(), std::vector<uint32_t>{0x320});
}

}  // namespace
}  // namespace asic_test
