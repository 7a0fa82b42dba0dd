// The frame pacer on an injected clock: no real waiting.
#include "frontend/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks after which frames the pacer sleeps and where that leaves the clock. Now and Sleep share
// g_now: Frame adds the work time, then Sleep moves the clock on by just what the pacer asked, so
// marks can be compared to 1e-9. Both globals outlive the fixture, so SetUp resets them for each
// test.
double g_now = 0.0;
std::vector<double> g_sleeps;

double Now() { return g_now; }
void Sleep(double seconds) {
  g_sleeps.push_back(seconds);
  g_now += seconds;
}

constexpr double kFrame = 1.0 / 60.0;

class FramePacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000.0;
    g_sleeps.clear();
  }
  // A frame that takes `seconds` of host time, then the pacer.
  void Frame(double seconds) {
    g_now += seconds;
    pacer_.AfterFrame();
  }
  FramePacer pacer_{Now, Sleep};
};

TEST_F(FramePacerTest, ShortFramesWaitForTheNextSixtiethMark) {
  Frame(0.001);
  const double start = g_now;
  EXPECT_TRUE(g_sleeps.empty()) << "the first frame sets the first mark";
  for (int k = 1; k <= 120; ++k) {
    Frame(0.001);
    EXPECT_NEAR(g_now, start + k * kFrame, 1e-9) << "frame " << k;
  }
  ASSERT_EQ(g_sleeps.size(), 120u);
  EXPECT_NEAR(g_sleeps.back(), kFrame - 0.001, 1e-9);
}

TEST_F(FramePacerTest, AStallRestartsTheDeadlineInsteadOfABurst) {
  Frame(0.001);
  Frame(0.001);
  g_sleeps.clear();
  Frame(0.100);  // six frames' time
  EXPECT_TRUE(g_sleeps.empty()) << "late: runs on at once";
  const double restart = g_now;
  for (int k = 1; k <= 6; ++k) {
    Frame(0.001);
    EXPECT_NEAR(g_now, restart + k * kFrame, 1e-9) << "frame " << k << " after the stall waits its mark";
  }
  EXPECT_EQ(g_sleeps.size(), 6u);
}

TEST_F(FramePacerTest, UpToThreeFramesBehindAreCaughtUpWithoutWaiting) {
  Frame(0.001);
  const double start = g_now;
  // Mark 1 is missed by 1.5 frames. One frame later the clock is at 42.7 ms, past mark 2 at 33.3
  // ms; the next reaches 43.7 ms and sleeps 6.3 ms to mark 3.
  Frame(2.5 * kFrame);  // 1.5 frames late: the next frames catch up
  EXPECT_TRUE(g_sleeps.empty());
  Frame(0.001);
  EXPECT_TRUE(g_sleeps.empty()) << "still behind the second mark";
  Frame(0.001);
  EXPECT_NEAR(g_now, start + 3 * kFrame, 1e-9);
}

TEST_F(FramePacerTest, AResetStartsANewRunOfMarks) {
  Frame(0.001);
  Frame(0.001);
  pacer_.Reset();
  g_now += 5.0;  // paused
  // Drops the second frame's sleep, so only those after the reset count.
  g_sleeps.clear();
  Frame(0.001);
  EXPECT_TRUE(g_sleeps.empty());
  Frame(0.001);
  ASSERT_EQ(g_sleeps.size(), 1u);
  EXPECT_NEAR(g_sleeps[0], kFrame - 0.001, 1e-9);
}

}  // namespace
