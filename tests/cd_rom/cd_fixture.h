// A fake drive installed at the device seam, with the library's messages
// recorded, and the discs the tests put in it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cd_rom/cd_messages.h"
#include "cd_rom/fake_cd_drive.h"

namespace cd_test {

struct Message {
  std::string text;
  std::string caption;
  bool operator==(const Message&) const = default;
};
inline std::vector<Message>* g_pMessages = nullptr;
inline void RecordMessage(const char* text, const char* caption) { g_pMessages->push_back({text, caption}); }

// User data that differs from sector to sector.
inline Bytes PatternSectors(uint32_t count, uint8_t seed) {
  Bytes bytes(count * 2048);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 11) * 31 + seed);
  return bytes;
}

// One Mode 1 data track from FAD 150, its lead-out at the end of the data.
inline FakeDisc DataDisc(Bytes sectors) {
  const uint32_t count = static_cast<uint32_t>(sectors.size() / 2048);
  return FakeDisc{{{1, 4, 150}}, 150 + count, std::move(sectors)};
}

class CdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_pMessages = &messages_;
    previousSink_ = SetCdMessageSink(RecordMessage);
    host::ForgetMessageKinds();
  }
  void TearDown() override {
    SetCdMessageSink(previousSink_);
    g_pMessages = nullptr;
  }
  // Counts the "error"/"ioControl" boxes shown and forgets them.
  size_t TakeErrorBoxes() {
    size_t n = 0;
    for (const Message& message : messages_) {
      EXPECT_EQ(message, (Message{"error", "ioControl"}));
      ++n;
    }
    messages_.clear();
    return n;
  }

  FakeCdDrive drive_;
  std::vector<Message> messages_;
  CdMessageSink previousSink_ = nullptr;
};

}  // namespace cd_test
