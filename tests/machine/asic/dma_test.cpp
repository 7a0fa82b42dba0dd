#include <cstring>
#include <random>

#include "asic_fixture.h"
#include "machine/asic/asic_interrupts.h"
#include "machine/asic/bus_transfers.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/dmac.h"

namespace asic_test {
namespace {

constexpr uint32_t kRamBase = 0x0C000000;
constexpr uint32_t kCh2DoneBit = 1u << E_ASIC_CH2_DMA_DONE;
constexpr uint32_t kYuvDoneBit = 1u << E_ASIC_YUV_DONE;
constexpr uint32_t kG2DoneBit = 1u << E_ASIC_G2_DMA_DONE;

void FillPattern(uint8_t* p, uint32_t size, uint32_t seed) {
  std::mt19937 random(seed);
  for (uint32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(random());
}

class AsicDmaTest : public AsicTest {
 protected:
  // Starts channel 2 as a guest does: the SH-4 side (source, count of
  // 32-byte units, incrementing source, DE), then destination, length and
  // the start bit.
  void StartChannel2(uint32_t source, uint32_t destination, uint32_t length) {
    g_Dmac.SAR[2] = source;
    g_Dmac.DMATCR[2] = length / 32;
    g_Dmac.CHCR[2] = (1u << 12) | (4u << 4) | 1;
    HWRegisters::WriteLong(SB_C2DSTAT, destination);
    HWRegisters::WriteLong(SB_C2DLEN, length);
    HWRegisters::WriteLong(SB_C2DST, 1);
  }
  // Once its bus time has passed.
  void ExpectChannel2Completed() {
    FinishTransfers();
    EXPECT_EQ(Reg(SB_C2DST), 0u);
    EXPECT_EQ(Reg(SB_C2DLEN), 0u);
    EXPECT_EQ(Reg(ISTNRM) & kCh2DoneBit, kCh2DoneBit);
    EXPECT_EQ(g_Dmac.CHCR[2] & 3, 2u) << "the SH-4 side ends: DE clear, TE set";
    EXPECT_EQ(g_Dmac.DMATCR[2], 0u);
  }
};

TEST_F(AsicDmaTest, Channel2FeedsTheTileAcceleratorInOrder) {
  FillPattern(ram_ + 0x1000, 96, 1);
  StartChannel2(0xAC001000, 0x10000000, 96);
  ASSERT_EQ(rec_.taBlocks.size(), 3u);
  for (uint32_t block = 0; block < 3; ++block)
    EXPECT_EQ(std::memcmp(rec_.taBlocks[block].data(), ram_ + 0x1000 + 32 * block, 32), 0) << block;
  EXPECT_EQ(rec_.Count("WriteTaFifo of 32"), 0u) << "only whole 32-byte blocks";
  ExpectChannel2Completed();
}

// Each transfer would run past the end of system RAM (into the guard page
// after the test's RAM) or wrap round to its start if it were not clipped;
// each still completes.
TEST_F(AsicDmaTest, Channel2TransfersAreClippedToSystemRam) {
  struct Case {
    uint32_t source;
    uint32_t length;
    uint32_t blocks;
  };
  const Case cases[] = {
      {0x0CFFFFC0, 0xFFFFFFE0, 2},             // huge length near the end
      {0x0CFFFFE0, 0x40, 1},                   // would wrap round to RAM's start
      {0x0C000000, 0xFFFFFFFF, kRamSize / 32},  // the whole of RAM, no more
      {0x8FFFFFE0, 0x20, 1},                   // last block through a mirror
      {0x00000000, 0x100, 0},                  // not system RAM
      {0x0C000000, 0x1F, 0},                   // less than one block
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.source << " + " << c.length);
    rec_ = {};
    rec_.keepTaBlocks = false;
    SetReg(ISTNRM, 0);
    StartChannel2(c.source, 0x10000000, c.length);
    EXPECT_EQ(rec_.taBlockCount, c.blocks);
    if (c.blocks != 0) {
      EXPECT_EQ(rec_.lastTaBlock, ram_ + ((c.source & 0xFFFFFF) + 32 * (c.blocks - 1)));
    }
    ExpectChannel2Completed();
  }
}

TEST_F(AsicDmaTest, Channel2DirectTexturePathWritesVideoMemory) {
  FillPattern(ram_ + 0x2000, 0x100, 2);
  StartChannel2(0x0C002000, 0x11000100, 0x60);
  EXPECT_EQ(std::memcmp(vram_ + 0x100, ram_ + 0x2000, 0x60), 0);
  EXPECT_EQ(vram_[0x160], 0) << "only whole blocks of the length";
  EXPECT_EQ(Reg(SB_C2DSTAT), 0x11000160u) << "the destination advances";
  ExpectChannel2Completed();
}

TEST_F(AsicDmaTest, Channel2DirectPathIsClippedToVideoMemory) {
  FillPattern(ram_, 0x100, 3);
  StartChannel2(0x0C000000, 0x118FFFC0, 0x100);  // two blocks before the block's end
  EXPECT_EQ(std::memcmp(vram_ + 0x8FFFC0, ram_, 64), 0);
  ExpectChannel2Completed();

  rec_ = {};
  SetReg(ISTNRM, 0);
  StartChannel2(0x0CFFFFE0, 0x11000000, 0x1000);  // source runs out after 32 bytes
  EXPECT_EQ(std::memcmp(vram_, ram_ + 0xFFFFE0, 32), 0);
  EXPECT_EQ(vram_[32], 0);
  ExpectChannel2Completed();

  rec_ = {};
  StartChannel2(0x0C000000, 0x11F00000, 0x100);  // past video memory altogether
  ExpectChannel2Completed();
}

TEST_F(AsicDmaTest, Channel2WithoutAPathStaysPending) {
  for (uint32_t destination : {0x12000000u, 0x0C000000u, 0x11000000u}) {
    rec_ = {};
    SetReg(ISTNRM, 0);
    SetReg(SB_LMMODE0, destination == 0x11000000u ? 1 : 0);  // the 32-bit texture path
    StartChannel2(0x0C000000, destination, 0x40);
    EXPECT_EQ(Reg(SB_C2DST), 1u) << std::hex << destination;
    EXPECT_EQ(Reg(SB_C2DLEN), 0x40u);
    EXPECT_EQ(Reg(ISTNRM), 0u);
    EXPECT_EQ(g_Dmac.CHCR[2] & 3, 1u) << "the SH-4 side is still enabled";
    EXPECT_TRUE(rec_.calls.empty());
    EXPECT_EQ(rec_.taBlockCount, 0u);
  }
}

// Reference YUV420 to YUV422 conversion, pixel by pixel, from the layout of
// the converter's input: per 16 x 16 macroblock 64 bytes U and 64 bytes V
// (8 x 8, one sample per 2 x 2 pixels), then four 8 x 8 Y blocks (top left,
// top right, bottom left, bottom right); output U Y0 V Y1 per pixel pair.
std::vector<uint8_t> ReferenceYuv422(const uint8_t* input, uint32_t columns, uint32_t rows) {
  const uint32_t width = columns * 16, height = rows * 16;
  std::vector<uint8_t> out(width * height * 2);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* mb = input + 384 * ((y / 16) * columns + x / 16);
      const uint32_t px = x % 16, py = y % 16;
      const uint8_t luma = mb[128 + 64 * ((py / 8) * 2 + px / 8) + (py % 8) * 8 + px % 8];
      const uint32_t chroma = (py / 2) * 8 + px / 2;
      uint8_t* pair = &out[(y * width + (x & ~1u)) * 2];
      pair[0] = mb[chroma];
      pair[2] = mb[64 + chroma];
      pair[(x & 1) ? 3 : 1] = luma;
    }
  }
  return out;
}

TEST_F(AsicDmaTest, YuvConverterWritesWholePicturesIntoVideoMemory) {
  struct Case {
    uint32_t control;
    uint32_t columns, rows;
    uint32_t base;
  };
  const Case cases[] = {
      {0x0000, 1, 1, 0x000100},  // one macroblock: 384 bytes in, 512 out
      {0x0101, 2, 2, 0x200000},
      {0x0203, 4, 3, 0x010040},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.control);
    rec_ = {};
    SetReg(ISTNRM, 0);
    std::memset(vram_, 0, kVram64GuestSize);
    const uint32_t inBytes = c.columns * c.rows * 384;
    FillPattern(ram_ + 0x4000, inBytes, c.control + 7);
    SetReg(TA_YUV_TEX_CTRL, c.control);
    SetReg(TA_YUV_TEX_BASE, 0x05000000 | c.base);
    StartChannel2(0x0C004000, 0x10800000, 32);  // the length does not matter

    const std::vector<uint8_t> expected = ReferenceYuv422(ram_ + 0x4000, c.columns, c.rows);
    EXPECT_EQ(std::memcmp(vram_ + c.base, expected.data(), expected.size()), 0);
    EXPECT_EQ(vram_[c.base + expected.size()], 0);
    EXPECT_EQ(vram_[c.base - 1], 0);
    ExpectChannel2Completed();
    EXPECT_EQ(Reg(ISTNRM) & (kYuvDoneBit | kCh2DoneBit), kYuvDoneBit | kCh2DoneBit);
  }
}

TEST_F(AsicDmaTest, YuvConverterStaysInsideBothMemories) {
  // A 1024 x 1024 picture (2 MB out) placed 64 KB before the end of the
  // video-memory block, read from the last 384 bytes of RAM: one macroblock
  // converts.
  const uint32_t base = kVram64BlockSize - 0x10000;
  FillPattern(ram_ + kRamSize - 384, 384, 9);
  SetReg(TA_YUV_TEX_CTRL, 0x3F3F);
  SetReg(TA_YUV_TEX_BASE, base);
  StartChannel2(0x0CFFFE80, 0x10800000, 0);
  const std::vector<uint8_t> one = ReferenceYuv422(ram_ + kRamSize - 384, 1, 1);
  for (uint32_t line = 0; line < 16; ++line)
    EXPECT_EQ(std::memcmp(vram_ + base + line * 2048, one.data() + line * 32, 32), 0);
  ExpectChannel2Completed();

  rec_ = {};
  FillPattern(ram_, kRamSize, 10);
  StartChannel2(0x0C000000, 0x10800000, 0);  // the output runs off the end
  ExpectChannel2Completed();
}

class G2DmaTest : public AsicDmaTest {
 protected:
  static uint32_t G2(uint32_t channel, uint32_t reg) { return SB_ADSTAG + 0x20 * channel + reg; }
};

TEST_F(G2DmaTest, CopiesSystemRamToSoundRamWhenEnabledAndStarted) {
  for (uint32_t channel = 0; channel < 4; ++channel) {
    SCOPED_TRACE(channel);
    SetReg(ISTNRM, 0);
    std::memset(soundRam_, 0, kSoundRamSize);
    FillPattern(ram_ + 0x10000, 0x100, channel);
    HWRegisters::WriteLong(G2(channel, kG2SoundAddress), 0x00801010);  // low bits ignored
    HWRegisters::WriteLong(G2(channel, kG2RamAddress), 0x0C01001F);
    HWRegisters::WriteLong(G2(channel, kG2Length), 0x8000005F);       // 0x40 bytes, then disable

    HWRegisters::WriteLong(G2(channel, kG2Start), 1);  // not enabled yet
    EXPECT_EQ(soundRam_[0x1000], 0);
    EXPECT_EQ(Reg(ISTNRM), 0u);
    HWRegisters::WriteLong(G2(channel, kG2Enable), 1);

    EXPECT_EQ(std::memcmp(soundRam_ + 0x1000, ram_ + 0x10000, 0x40), 0);
    EXPECT_EQ(soundRam_[0x1040], 0);
    FinishTransfers();
    EXPECT_EQ(Reg(G2(channel, kG2SoundAddress)), 0x00801050u);
    EXPECT_EQ(Reg(G2(channel, kG2RamAddress)), 0x0C01005Fu);
    EXPECT_EQ(Reg(G2(channel, kG2Start)), 0u);
    EXPECT_EQ(Reg(G2(channel, kG2Length)), 0u);
    EXPECT_EQ(Reg(G2(channel, kG2Enable)), 0u) << "length bit 31 disables the channel";
    EXPECT_EQ(Reg(ISTNRM), kG2DoneBit);
  }

  // Without bit 31 the channel stays enabled; the start alone runs it again.
  HWRegisters::WriteLong(G2(1, kG2Enable), 1);
  HWRegisters::WriteLong(G2(1, kG2Length), 0x20);
  HWRegisters::WriteLong(G2(1, kG2Start), 1);
  FinishTransfers();
  EXPECT_EQ(Reg(G2(1, kG2Enable)), 1u);
  EXPECT_EQ(Reg(G2(1, kG2SoundAddress)), 0x00801070u);
}

TEST_F(G2DmaTest, TransfersAreClippedToBothMemories) {
  struct Case {
    uint32_t soundAddress, ramAddress, length;
    uint32_t copied;  // bytes that land at the sound address
  };
  const Case cases[] = {
      {0x009FFFC0, 0x0C000000, 0x7FFFFFE0, 0x40},  // sound RAM ends
      {0x00800000, 0x0CFFFFE0, 0x100, 0x20},       // system RAM ends, no wrap
      {0x00A00000, 0x0C000000, 0x100, 0},          // past sound RAM
      {0x00800000, 0x04000000, 0x100, 0},          // not system RAM
  };
  FillPattern(ram_, kRamSize, 11);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.soundAddress << " " << c.ramAddress);
    SetReg(ISTNRM, 0);
    std::memset(soundRam_, 0, kSoundRamSize);
    SetReg(G2(0, kG2SoundAddress), c.soundAddress);
    SetReg(G2(0, kG2RamAddress), c.ramAddress);
    SetReg(G2(0, kG2Length), c.length);
    SetReg(G2(0, kG2Enable), 1);
    HWRegisters::WriteLong(G2(0, kG2Start), 1);
    FinishTransfers();
    if (c.copied != 0) {
      const uint32_t at = c.soundAddress - 0x00800000;
      EXPECT_EQ(std::memcmp(soundRam_ + at, ram_ + (c.ramAddress & 0xFFFFFF), c.copied), 0);
      if (at + c.copied < kSoundRamSize) {
        EXPECT_EQ(soundRam_[at + c.copied], 0);
      }
    }
    EXPECT_EQ(Reg(G2(0, kG2Start)), 0u);
    EXPECT_EQ(Reg(G2(0, kG2SoundAddress)), c.soundAddress + (c.length & 0x7FFFFFE0));
    EXPECT_EQ(Reg(ISTNRM), kG2DoneBit);
  }
}

// --- the time a transfer takes ----------------------------------------------

class DmaTimingTest : public G2DmaTest {
 public:
  void StartTileAccelerator() { StartChannel2(0x0C000000, 0x10000000, 0x100000); }  // 1 MB at 800 MB/s
  void StartYuv() {  // 64 x 64 macroblocks (1.5 MB) at 800 MB/s, whatever the length says
    SetReg(TA_YUV_TEX_CTRL, 0x3F3F);
    SetReg(TA_YUV_TEX_BASE, 0);
    StartChannel2(0x0C000000, 0x10800000, 32);
  }
  void StartDirect() { StartChannel2(0x0C000000, 0x11000000, 0x1000); }  // 4 KB at 800 MB/s
  void StartG2() {  // 64 KB at 50 MB/s on channel 3
    SetReg(G2(3, kG2SoundAddress), 0x00800000);
    SetReg(G2(3, kG2RamAddress), 0x0C000000);
    SetReg(G2(3, kG2Length), 0x10000);
    HWRegisters::WriteLong(G2(3, kG2Enable), 1);
    HWRegisters::WriteLong(G2(3, kG2Start), 1);
  }
  static void Advance(uint64_t cycles) { AdvanceBusTransfers(cycles); }
};

// A way to start a transfer, and what the guest watches of it.
struct TimedPath {
  const char* what;
  void (DmaTimingTest::*start)();
  uint32_t status;   // the register whose bit 0 is set while it runs
  uint32_t endBits;  // ISTNRM bits raised at its end
  // Its bus time in SH-4 cycles: bytes / rate x 60 frames of 1,800,000
  // cycles a second at 100 % speed, twice that at 200 %, rounded up.
  uint64_t cycles100, cycles200;
};

constexpr uint32_t kG2Channel3Start = SB_ADSTAG + 3 * kG2ChannelStride + kG2Start;

const TimedPath kPaths[] = {
    {"tile accelerator", &DmaTimingTest::StartTileAccelerator, SB_C2DST, kCh2DoneBit, 141558, 283116},
    {"YUV converter", &DmaTimingTest::StartYuv, SB_C2DST, kCh2DoneBit | kYuvDoneBit, 212337, 424674},
    {"direct texture path", &DmaTimingTest::StartDirect, SB_C2DST, kCh2DoneBit, 553, 1106},
    {"G2", &DmaTimingTest::StartG2, kG2Channel3Start, kG2DoneBit, 141558, 283116},
};

// The guest sees the transfer running until its bus time has passed, then
// its end, whatever the emulated CPU's speed.
TEST_F(DmaTimingTest, ATransferEndsWhenItsBusTimeHasPassed) {
  for (const TimedPath& path : kPaths) {
    for (const uint32_t percent : {100u, 200u}) {
      SCOPED_TRACE(::testing::Message() << path.what << " at " << percent << " %");
      g_uCyclesPerFrame = kBaseCyclesPerFrame / 100 * percent;
      const uint64_t cycles = percent == 100 ? path.cycles100 : path.cycles200;
      g_Dmac = {};
      SetReg(ISTNRM, 0);
      (this->*path.start)();
      const bool channel2 = path.status == SB_C2DST;

      EXPECT_EQ(HWRegisters::ReadDword(path.status), 1u) << "running";
      Advance(cycles - 1);
      EXPECT_EQ(HWRegisters::ReadDword(path.status), 1u) << "a cycle short";
      EXPECT_EQ(Reg(ISTNRM), 0u);
      EXPECT_TRUE(Pending().empty());
      if (channel2) {
        EXPECT_EQ(g_Dmac.CHCR[2] & 3, 1u) << "the SH-4 side runs too";
        EXPECT_NE(g_Dmac.DMATCR[2], 0u);
      }

      Advance(1);
      EXPECT_EQ(HWRegisters::ReadDword(path.status), 0u) << "ended";
      EXPECT_EQ(Reg(ISTNRM), path.endBits);
      if (channel2) {
        EXPECT_EQ(g_Dmac.CHCR[2] & 3, 2u);
        EXPECT_EQ(g_Dmac.DMATCR[2], 0u);
      }
    }
  }
}

// On the console a start written while the channel is busy begins nothing:
// the start bit stays set, and one end interrupt follows, when the first
// transfer ends. A write of 0 does not stop it either.
TEST_F(DmaTimingTest, AStartWhileATransferRunsBeginsNothing) {
  for (const TimedPath& path : kPaths) {
    SCOPED_TRACE(path.what);
    SetReg(ISTNRM, 0);
    rec_ = {};
    rec_.keepTaBlocks = false;
    (this->*path.start)();
    const uint32_t blocks = rec_.taBlockCount;
    const uint32_t soundAddress = Reg(G2(3, kG2SoundAddress));

    Advance(path.cycles100 / 2);
    HWRegisters::WriteLong(path.status, 0);
    EXPECT_EQ(HWRegisters::ReadDword(path.status), 1u);
    HWRegisters::WriteLong(path.status, 1);
    if (path.status != SB_C2DST) HWRegisters::WriteLong(G2(3, kG2Enable), 1);
    EXPECT_EQ(rec_.taBlockCount, blocks) << "no second transfer into the tile accelerator";
    EXPECT_EQ(Reg(G2(3, kG2SoundAddress)), soundAddress) << "no second G2 copy";

    Advance(path.cycles100 - path.cycles100 / 2 - 1);
    EXPECT_EQ(Reg(ISTNRM), 0u) << "the first transfer's time runs on";
    Advance(1);
    EXPECT_EQ(Reg(ISTNRM), path.endBits);
    EXPECT_EQ(HWRegisters::ReadDword(path.status), 0u);
    SetReg(ISTNRM, 0);
    Advance(UINT64_MAX);
    EXPECT_EQ(Reg(ISTNRM), 0u) << "one end only";

    // Once it has ended, the next start runs a transfer of its own.
    (this->*path.start)();
    EXPECT_EQ(HWRegisters::ReadDword(path.status), 1u);
    Advance(path.cycles100);
    EXPECT_EQ(Reg(ISTNRM), path.endBits);
  }
}

// The peripherals' tick lets the cycles run since the previous tick pass,
// across the end of a frame too: 64 KB into the tile accelerator take 8,848
// cycles, so the fifth 2,000-cycle slice ends them.
TEST_F(DmaTimingTest, TheTickEndsTransfersAcrossAFrameEnd) {
  for (const uint32_t startCycles : {0u, kBaseCyclesPerFrame - 3000}) {
    SCOPED_TRACE(startCycles);
    cpu_->uFrameCycles = startCycles;
    HWRegisters::Tick();
    SetReg(ISTNRM, 0);
    StartChannel2(0x0C000000, 0x10000000, 0x10000);
    uint32_t slices = 0;
    while (slices < 10 && (Reg(ISTNRM) & kCh2DoneBit) == 0) {
      // As the interpreter's slice does.
      cpu_->uFrameCycles += kSliceCycles;
      if (cpu_->uFrameCycles >= g_uCyclesPerFrame) cpu_->uFrameCycles -= g_uCyclesPerFrame;
      HWRegisters::Tick();
      ++slices;
    }
    EXPECT_EQ(slices, 5u);
    EXPECT_EQ(Reg(SB_C2DST), 0u);
  }
}

// A reset of the machine forgets what is in flight: the start bits clear and
// no end interrupt comes afterwards; the next start runs normally.
TEST_F(DmaTimingTest, AResetDropsTheTransfersInFlight) {
  const struct {
    const char* what;
    void (*reset)();
  } resets[] = {
      {"soft reset", [] { HWRegisters::WriteLong(SB_SFRES, kSoftResetKey); }},
      {"machine build", [] { HWRegisters::Init(); }},
      {"drop", DropDmaInFlight},
  };
  for (const auto& reset : resets) {
    SCOPED_TRACE(reset.what);
    SetReg(ISTNRM, 0);
    StartTileAccelerator();
    StartG2();
    reset.reset();
    EXPECT_EQ(Reg(SB_C2DST), 0u);
    EXPECT_EQ(Reg(G2(3, kG2Start)), 0u);
    Advance(UINT64_MAX);
    EXPECT_EQ(Reg(ISTNRM), 0u);
    EXPECT_EQ(g_Dmac.CHCR[2] & 2, 0u) << "the SH-4 side never saw an end";

    StartTileAccelerator();
    EXPECT_EQ(Reg(SB_C2DST), 1u);
    FinishTransfers();
    EXPECT_EQ(Reg(ISTNRM), kCh2DoneBit);
  }
}

}  // namespace
}  // namespace asic_test
