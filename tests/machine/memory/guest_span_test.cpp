/*
 * Checks how guest addresses become bounded host spans over main and sound RAM, and how copies
 * between such spans are cut. The fixture points g_pRam and g_pSoundRam at its own blocks, so
 * expected host pointers are plain offsets into them. A span outside its RAM is empty, and one
 * that runs past the end is shortened.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/low_arena.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/guest_span.h"

namespace {

class GuestSpanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ram_ = static_cast<uint8_t*>(host::LowAlloc(kRamSize));
    sound_ = static_cast<uint8_t*>(host::LowAlloc(kSoundRamSize));
    if (ram_ == nullptr || sound_ == nullptr) std::abort();
    saved_[0] = g_pRam;
    saved_[1] = g_pSoundRam;
    g_pRam = ram_;
    g_pSoundRam = sound_;
  }
  // The globals get their old values back before the blocks are freed, so they never point at
  // freed memory.
  void TearDown() override {
    g_pRam = saved_[0];
    g_pSoundRam = saved_[1];
    host::LowFree(ram_);
    host::LowFree(sound_);
  }
  uint8_t* ram_ = nullptr;
  uint8_t* sound_ = nullptr;
  uint8_t* saved_[2] = {};
};

TEST_F(GuestSpanTest, RamSpansFollowTheMirrorsAndStopAtTheEnd) {
  struct Case {
    uint32_t address;
    uint32_t length;
    int64_t offset;  // -1: no RAM there
    uint32_t usable;
  };
  // The 0xFFFFFFFF length catches a 32-bit end computation: 0x0C000010 plus it wraps to
  // 0x0C00000F, below the start.
  const Case cases[] = {
      {0x0C000000, 0x100, 0, 0x100},
      {0x8C010000, 0x20, 0x10000, 0x20},
      {0xAC010000, 0x20, 0x10000, 0x20},
      {0x0D010000, 0x20, 0x10000, 0x20},       // 16 MB repeats inside the area
      {0x0FFFFFF0, 0x100, 0xFFFFF0, 0x10},     // cut at the end, no wrap
      {0x0C000010, 0xFFFFFFFF, 0x10, kRamSize - 0x10},
      {0x0FFFFFFF, 0, 0xFFFFFF, 0},
      {0x10000000, 0x20, -1, 0},
      {0x0BFFFFFF, 0x20, -1, 0},
      {0x00800000, 0x20, -1, 0},
      {0x1C000000, 0x20, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.address);
    const GuestSpan span = RamSpan(c.address, c.length);
    EXPECT_EQ(span.pHost, c.offset < 0 ? nullptr : ram_ + c.offset);
    EXPECT_EQ(span.uLength, c.usable);
  }
  g_pRam = nullptr;  // before the memory map is built
  EXPECT_TRUE(RamSpan(0x0C000000, 4).Empty());
}

TEST_F(GuestSpanTest, SoundRamSpans) {
  EXPECT_EQ(SoundRamSpan(0x00800000, 8).pHost, sound_);
  EXPECT_EQ(SoundRamSpan(0xA0900000, 8).pHost, sound_ + 0x100000);
  // Sound RAM ends at 0x00A00000, which leaves 4 of the 8 bytes.
  EXPECT_EQ(SoundRamSpan(0x009FFFFC, 8).uLength, 4u);
  EXPECT_TRUE(SoundRamSpan(0x00A00000, 8).Empty());
  EXPECT_TRUE(SoundRamSpan(0x007FFFFF, 8).Empty());
}

TEST_F(GuestSpanTest, CopyMovesWhatBothSidesHold) {
  for (uint32_t i = 0; i < 64; ++i) ram_[kRamSize - 64 + i] = static_cast<uint8_t>(i + 1);
  // The destination has 16 bytes left and the source 64, so the shorter side decides: values 1 to
  // 16 fill the end of sound RAM.
  EXPECT_EQ(CopySpan(SoundRamSpan(0x009FFFF0, 64), RamSpan(0x0FFFFFC0, 64)), 16u);
  EXPECT_EQ(sound_[kSoundRamSize - 16], 1);
  EXPECT_EQ(sound_[kSoundRamSize - 1], 16);
  EXPECT_EQ(CopySpan(SoundRamSpan(0x00800000, 64), RamSpan(0x00000000, 64)), 0u);
}

}  // namespace
