// Store-queue flushes through the real memory map: RAM, both video-memory
// paths and the tile accelerator, with and without address translation.
#include "machine/sh4/onchip/store_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/renderer_hooks.h"
#include "machine/memory/guest_access.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "machine/sh4/onchip/tlb.h"
#include "machine/sh4/sh4.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kQacr0 = 0xFF000038;
constexpr uint32_t kQacr1 = 0xFF00003C;
constexpr uint32_t kMmucr = 0xFF000010;

std::vector<std::vector<uint8_t>> g_taBlocks;

void RecordTaFifo(const void* block, uint32_t length) {
  const auto* bytes = static_cast<const uint8_t*>(block);
  g_taBlocks.emplace_back(bytes, bytes + length);
}

class StoreQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cpu_ = std::make_unique<Sh4Cpu>();
    g_pSh4Cpu = cpu_.get();
    savedHooks_ = g_RendererHooks;
    g_RendererHooks.WriteTaFifo = RecordTaFifo;
    g_taBlocks.clear();
    ASSERT_EQ(BuildMemoryMap(), 0u);
    // Queue 0 holds bytes 0x00-0x1F, queue 1 bytes 0x80-0x9F.
    for (uint32_t i = 0; i < 8; ++i) {
      GuestWrite32(0xE0000000 + 4 * i, 0x03020100 + 0x04040404 * i);
      GuestWrite32(0xE0000020 + 4 * i, 0x83828180 + 0x04040404 * i);
    }
  }
  void TearDown() override {
    ShutdownMemory();
    g_RendererHooks = savedHooks_;
    g_pSh4Cpu = nullptr;
    g_Sh4Links = DefaultSh4Links();
  }

  static std::vector<uint8_t> Queue(uint32_t q) {
    std::vector<uint8_t> bytes(32);
    for (uint32_t i = 0; i < 32; ++i) bytes[i] = static_cast<uint8_t>(0x80 * q + i);
    return bytes;
  }
  static std::vector<uint8_t> At(const uint8_t* p, size_t n = 32) { return {p, p + n}; }

  TempWorkingDir dir_;
  std::unique_ptr<Sh4Cpu> cpu_;
  RendererHooks savedHooks_{};
};

TEST_F(StoreQueueTest, FlushToRamLandsAtTheQacrArea) {
  GuestWrite32(kQacr1, 0x0C);  // area 3: system RAM
  StoreQueue::Flush(0xE0123460);
  EXPECT_EQ(At(g_pRam + 0x123460), Queue(1));
  EXPECT_EQ(At(g_pRam + 0x123440), std::vector<uint8_t>(32, 0)) << "nothing before";
  EXPECT_EQ(At(g_pRam + 0x123480), std::vector<uint8_t>(32, 0)) << "nothing after";

  GuestWrite32(kQacr0, 0x0C);
  StoreQueue::Flush(0xE0FFFFC0);  // the last 32 bytes of RAM
  EXPECT_EQ(At(g_pRam + 0xFFFFC0), Queue(0));
  EXPECT_EQ(At(StoreQueue::Buffer(), 64), [] {
    auto both = Queue(0);
    auto one = Queue(1);
    both.insert(both.end(), one.begin(), one.end());
    return both;
  }()) << "a flush leaves the queues as they were";
}

TEST_F(StoreQueueTest, FlushReachesTheTileAcceleratorAndBothVideoPaths) {
  GuestWrite32(kQacr1, 0x10);  // area 4: tile accelerator FIFO
  StoreQueue::Flush(0xE0000020);
  ASSERT_EQ(g_taBlocks.size(), 1u);
  EXPECT_EQ(g_taBlocks[0], Queue(1));

  GuestWrite32(kQacr0, 0x04);  // area 1: 64-bit video memory at 0x04000000
  StoreQueue::Flush(0xE0100040);
  EXPECT_EQ(At(g_pVram64 + 0x100040), Queue(0));
  StoreQueue::Flush(0xE07FFFC0);  // its last block
  EXPECT_EQ(At(g_pVram64 + 0x7FFFC0), Queue(0));

  StoreQueue::Flush(0xE1000080);  // 0x05000080: the 32-bit path
  EXPECT_EQ(At(g_pVram32 + 0x80), Queue(0));

  GuestWrite32(kQacr0, 0x14);  // area 5: nothing answers
  StoreQueue::Flush(0xE0000000);
  GuestWrite32(kQacr0, 0x10);
  StoreQueue::Flush(0xE0800000);  // 0x10800000: past the FIFO's window
  EXPECT_EQ(g_taBlocks.size(), 1u);
}

TEST_F(StoreQueueTest, TranslationTakesTheTargetFromTheUtlb) {
  GuestWrite32(kMmucr, 1);
  GuestWrite32(kQacr0, 0x10);  // ignored while translation is on
  UtlbDataArray::WriteLong(0xF7000200, 0x0C5001FF);  // entry 2 serves the area's second megabyte
  StoreQueue::Flush(0xE0112340);
  EXPECT_EQ(At(g_pRam + 0x512340), Queue(0));

  // The top megabyte would name entry 64, one past the array's end (a guard
  // page follows it); it takes entry 0.
  UtlbDataArray::WriteLong(0xF7000000, 0x0C600000);
  UtlbDataArray::WriteLong(0xF7003F00, 0x0C700000);
  StoreQueue::Flush(0xE3F00020);
  EXPECT_EQ(At(g_pRam + 0x600020), Queue(1));
  EXPECT_EQ(TranslateStoreQueueAddress(0xE3EFFFE0), 0x0C7FFFE0u);
  EXPECT_TRUE(g_taBlocks.empty());
}

TEST_F(StoreQueueTest, OnlyLongWritesReachTheQueues) {
  GuestWrite8(0xE0000000, 0xEE);
  GuestWrite16(0xE0000002, 0xEEEE);
  EXPECT_EQ(At(StoreQueue::Buffer()), Queue(0));
}

}  // namespace
