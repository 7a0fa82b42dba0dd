// Messages a guest can cause in a loop: the first of each kind reaches the
// box, the rest are counted for the lines printed at exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/repeated_message.h"

namespace {

std::vector<std::string> g_shown;

void Record(const char* text, const char* caption, host::MessageIcon) {
  g_shown.push_back(std::string(caption) + ": " + text);
}

class RepeatedMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::ForgetMessageKinds();
    g_shown.clear();
    previous_ = host::SetMessageBoxSink(Record);
  }
  void TearDown() override {
    host::SetMessageBoxSink(previous_);
    host::ForgetMessageKinds();
  }
  host::MessageBoxSink previous_ = nullptr;
};

host::MessageKind g_Dma{"sort dma"};
host::MessageKind g_Command{"unsupported gd-rom command"};
host::MessageKind g_Once{"once"};

TEST_F(RepeatedMessageTest, FirstOfEachKindIsShownAndTheRestCounted) {
  host::ShowMessageOnce(g_Command, "gd-rom command 99 not supported", "ERROR");
  host::ShowMessageOnce(g_Once, "only", "once");
  for (int k = 0; k < 1235; ++k) host::ShowMessageOnce(g_Dma, "ormild", "sort dma");
  host::ShowMessageOnce(g_Command, "gd-rom command 98 not supported", "ERROR");
  EXPECT_EQ(g_shown, (std::vector<std::string>{"ERROR: gd-rom command 99 not supported", "once: only",
                                               "sort dma: ormild"}));
  // In the order first seen; a kind seen once has no line.
  EXPECT_EQ(host::RepeatedMessageCounts(),
            "unsupported gd-rom command: 1 more time\nsort dma: 1,234 more times\n");

  host::ForgetMessageKinds();
  EXPECT_EQ(host::RepeatedMessageCounts(), "");
  host::ShowMessageOnce(g_Dma, "ormild", "sort dma");
  EXPECT_EQ(g_shown.size(), 4u) << "a forgotten kind is shown again";
}

TEST_F(RepeatedMessageTest, LargeCountsAreGroupedByThousands) {
  for (uint64_t k = 0; k < 1000001; ++k) g_Dma.First();
  EXPECT_EQ(host::RepeatedMessageCounts(), "sort dma: 1,000,000 more times\n");
}

}  // namespace
