// The Maple bus behind the real ASIC register block, over system RAM with a
// guard page after it (a reply or a frame read past its end faults); the
// memory-card image is exactly 128 KB on the heap, where the
// sanitizer build catches any access past it. The input plug-in is a pair of
// fake entry points that count polls and report known conditions. The
// working directory is a fresh temporary folder, where "vms.bin" lands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "host/low_arena.h"
#include "machine/asic/asic_links.h"
#include "machine/asic/bus_transfers.h"
#include "machine/asic/hw_registers.h"
#include "machine/maple/maple.h"
#include "machine/memory/memory_map.h"
#include "machine/sh4/sh4.h"
#include "support/guest_ram_test.h"
#include "support/temp_dir.h"

namespace maple_test {

constexpr uint32_t kRam = 0x8C000000;
constexpr uint32_t kRamEnd = kRam + kRamSize;
constexpr uint32_t kMapleDoneBit = 1u << 12;  // ISTNRM
constexpr uint32_t kP2 = 0xA0000000;

// The conditions the fake plug-in reports, per port.
constexpr ControllerCondition kPortConditions[2] = {
    {{0xFB, 0xFE}, 0x40, 0x10, 0x00, 0xFF, 0, 0},  // A and Z pressed, stick left-down
    {{0x7F, 0xFD}, 0xFF, 0x00, 0x9C, 0x21, 0, 0},  // Right and Y pressed
};

struct PlugIn {
  int updates = 0;
  std::vector<int> statePorts;  // GetInputState calls
};
inline PlugIn* g_pPlugIn = nullptr;

inline void FakeUpdateInput() { ++g_pPlugIn->updates; }
inline void FakeGetInputState(int port, ControllerCondition* out) {
  g_pPlugIn->statePorts.push_back(port);
  *out = kPortConditions[port & 1];
}

// A command frame as the guest writes it.
struct FrameSpec {
  uint32_t port;
  uint8_t code;
  uint8_t destination;
  uint8_t source;
  uint32_t reply;               // guest address
  std::vector<uint32_t> data;   // after the command word
  int lengthByte = -1;          // the command word's length; -1: data.size()
};

inline uint32_t CommandWord(const FrameSpec& frame) {
  const uint32_t length =
      frame.lengthByte >= 0 ? static_cast<uint32_t>(frame.lengthByte) : static_cast<uint32_t>(frame.data.size());
  return frame.code | frame.destination << 8 | frame.source << 16 | length << 24;
}

// The words of a list; the last frame gets bit 31.
inline std::vector<uint32_t> ListWords(const std::vector<FrameSpec>& frames) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameSpec& frame = frames[i];
    uint32_t header = static_cast<uint32_t>(frame.data.size()) | frame.port << 16;
    if (i + 1 == frames.size()) header |= kMapleLastFrame;
    words.push_back(header);
    words.push_back(frame.reply);
    words.push_back(CommandWord(frame));
    words.insert(words.end(), frame.data.begin(), frame.data.end());
  }
  return words;
}

// Location word of a block: partition and phase 0, block number big-endian.
inline uint32_t Location(uint32_t block) { return (block >> 8 & 0xFF) << 16 | (block & 0xFF) << 24; }

class MapleTest : public GuestRamTest {
 protected:
  static constexpr uint32_t kList = 0x8C100000;
  static constexpr uint32_t kReplies = 0x8C200000;

  void SetUp() override {
    GuestRamTest::SetUp();
    if (HasFatalFailure()) return;
    savedCard_ = g_pVmuImage;
    card_ = std::make_unique<uint8_t[]>(kVmuImageSize);
    for (uint32_t i = 0; i < kVmuImageSize; ++i) card_[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
    g_pVmuImage = card_.get();
    cpu_ = std::make_unique<Sh4Cpu>();
    cpu_->uFrameCount = 1;
    g_pSh4Cpu = cpu_.get();
    g_pPlugIn = &plugIn_;
    g_InputLinks = {.UpdateInput = FakeUpdateInput, .GetInputState = FakeGetInputState};
    g_uLastInputFrame = 0xFFFFFFFF;
    HWRegisters::Init();
    ConnectMapleBus();
  }

  void TearDown() override {
    DisconnectMapleBus();
    HWRegisters::Shutdown();
    g_InputLinks = StandInInputLinks();
    g_pPlugIn = nullptr;
    g_pSh4Cpu = nullptr;
    g_pVmuImage = savedCard_;
    GuestRamTest::TearDown();
  }

  std::vector<uint8_t> Bytes(uint32_t address, uint32_t count) {
    return std::vector<uint8_t>(Host(address), Host(address) + count);
  }
  std::vector<uint8_t> CardBlock(uint32_t block) {
    return std::vector<uint8_t>(card_.get() + block * 512, card_.get() + block * 512 + 512);
  }

  // --- the guest's side of a transfer ------------------------------------------
  // Starts a transfer of the list at `list` as the guest does, through the
  // ASIC's registers, and waits out its time on the bus.
  void StartDma(uint32_t list) {
    HWRegisters::WriteLong(kP2 | SB_MDSTAR, list);
    HWRegisters::WriteLong(kP2 | SB_MDST, 1);
    AdvanceBusTransfers(UINT64_MAX);
  }
  void Run(const std::vector<FrameSpec>& frames, uint32_t list = kList) {
    PutWords(list, ListWords(frames));
    StartDma(list);
  }
  // Takes the Maple DMA end bit; true when it was set.
  bool TakeDoneInterrupt() {
    const bool set = (HWRegisters::GetDword(ISTNRM) & kMapleDoneBit) != 0;
    HWRegisters::SetDword(ISTNRM, HWRegisters::GetDword(ISTNRM) & ~kMapleDoneBit);
    return set;
  }

  // A frame and the first word of its reply.
  struct FirstWordCase {
    const char* what;
    FrameSpec frame;
    uint32_t reply;
  };
  // Runs each frame alone, its reply at kReplies over a marker word: the
  // reply starts with the expected word and the transfer still ends with
  // its interrupt.
  void ExpectFirstWords(const std::vector<FirstWordCase>& cases) {
    for (const FirstWordCase& c : cases) {
      SCOPED_TRACE(c.what);
      FrameSpec frame = c.frame;
      frame.reply = kReplies;
      PutWords(kReplies, {0x12345678});
      Run({frame});
      EXPECT_EQ(Word(kReplies), c.reply);
      EXPECT_TRUE(TakeDoneInterrupt());
    }
  }

  TempWorkingDir dir_;
  PlugIn plugIn_;
  std::unique_ptr<Sh4Cpu> cpu_;
  std::unique_ptr<uint8_t[]> card_;

 private:
  uint8_t* savedCard_ = nullptr;
};

}  // namespace maple_test
