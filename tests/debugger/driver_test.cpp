// velorund_debug on a private Xvfb server, used as a person would: its
// windows, keys into the SH-4 debugger, a command typed into the input box.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWait = 30.0;  // seconds; a sanitizer build starts slowly
constexpr const char* kMainTitle = "Velorund Alpha v0.2a";
// Where the driver puts the SH-4 debugger, and the register view's place.
constexpr int kDebuggerLeft = 0, kDebuggerTop = 520, kDebuggerWidth = 590, kDebuggerHeight = 240;
constexpr int kRegistersLeft = 600, kRegistersTop = 200, kRegistersWidth = 310, kRegistersHeight = 300;

std::string Text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsGreen(const Screenshot& s, int x, int y) { return s.Red(x, y) < 40 && s.Green(x, y) > 215 && s.Blue(x, y) < 40; }
bool IsRed(const Screenshot& s, int x, int y) { return s.Red(x, y) > 215 && s.Green(x, y) < 40 && s.Blue(x, y) < 40; }

// The top of the green band at the listing's right edge; -1 when none.
int GreenRowTop(const Screenshot& s) {
  const int x = kDebuggerLeft + kDebuggerWidth - 4;
  for (int y = kDebuggerTop; y < kDebuggerTop + kDebuggerHeight; ++y) {
    if (IsGreen(s, x, y)) return y;
  }
  return -1;
}

// Red text in the register view's value column of row `row`.
bool RegisterRowRed(const Screenshot& s, int row, int lineHeight) {
  for (int y = kRegistersTop + row * lineHeight; y < kRegistersTop + (row + 1) * lineHeight; ++y) {
    for (int x = kRegistersLeft + 40; x < kRegistersLeft + kRegistersWidth / 2; ++x) {
      if (IsRed(s, x, y)) return true;
    }
  }
  return false;
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "guest" / "debugger_walk.bin", dir_.Path() / "prog.bin");
    // Xlib and Mesa keep allocations to the end of the process.
    child_ = x_.StartProgram({fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund_debug", "-file", "prog.bin"},
                             (dir_.Path() / "stderr.txt").string(),
                             {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"},
                              {"SDL_AUDIODRIVER", "dummy"}});
  }

  void TearDown() override {
    if (child_ > 0) WaitForExit(&child_, 0);
  }

  // Whether no window has the title any more, within the wait.
  bool WaitGone(const char* title) {
    for (int look = 0; look < 100; ++look) {
      if (x_.WaitForWindow(title, 0.3) == 0) return true;
    }
    return false;
  }

  std::string Errors() { return Text(dir_.Path() / "stderr.txt"); }
  Screenshot Shot() { return x_.TakeScreenshot((dir_.Path() / "shot").string()); }
  bool WaitForScreen(const std::function<bool(const Screenshot&)>& seen) {
    return x_.WaitForScreenshot((dir_.Path() / "shot").string(), kWait, seen);
  }

  XSession x_;
  TempWorkingDir dir_;
  pid_t child_ = -1;
};

TEST_F(DriverTest, APersonStepsTheCpuSetsARegisterAndClosesTheMainWindowWithTheBoxOpen) {
  const unsigned long main = x_.WaitForWindow(kMainTitle, kWait);
  ASSERT_NE(main, 0u) << Errors();
  const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
  ASSERT_NE(debugger, 0u) << Errors();
  const struct {
    const char* title;
    int x, y;
  } placed[] = {{"DEBUG StepOver (0)", kDebuggerLeft, kDebuggerTop},
                {"registers", kRegistersLeft, kRegistersTop},
                {"memory", 600, 400}};
  for (const auto& p : placed) {
    const unsigned long window = x_.WaitForWindow(p.title, kWait);
    ASSERT_NE(window, 0u) << p.title;
    int x = -1, y = -1;
    EXPECT_TRUE(x_.WindowPosition(window, &x, &y));
    EXPECT_EQ(x, p.x) << p.title;
    EXPECT_EQ(y, p.y) << p.title;
  }
  int width = 0, height = 0;
  ASSERT_TRUE(x_.WindowSize(x_.WaitForWindow("registers", kWait), &width, &height));
  EXPECT_EQ(width, kRegistersWidth);
  EXPECT_EQ(height, kRegistersHeight);

  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait));
  // The PC's row is green, in the middle of the listing.
  int centre = -1;
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return (centre = GreenRowTop(s)) >= 0; })) << Errors();
  // Scrolled down three lines, the row moves up; F10 steps and centres it again.
  for (int press = 0; press < 3; ++press) x_.PressKey("Down");
  int scrolled = -1;
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) {
    scrolled = GreenRowTop(s);
    return scrolled >= 0 && scrolled < centre;
  }));
  const int lineHeight = (centre - scrolled) / 3;
  EXPECT_GT(lineHeight, 8);
  x_.PressKey("F10");
  EXPECT_TRUE(WaitForScreen([&](const Screenshot& s) { return GreenRowTop(s) == centre; }));

  // Enter opens the box; the command sets R5, whose value turns red.
  EXPECT_FALSE(RegisterRowRed(Shot(), 5, lineHeight));
  x_.PressKey("Return");
  ASSERT_TRUE(x_.WaitForFocus(x_.WaitForWindow("edit text", kWait), kWait)) << Errors();
  for (const char* key : {"r", "space", "5", "space", "f", "f", "Return"}) x_.PressKey(key);
  EXPECT_TRUE(WaitForScreen([&](const Screenshot& s) { return RegisterRowRed(s, 5, lineHeight); })) << Errors();

  // Esc ends the box without text, and the driver goes on.
  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait));
  x_.PressKey("Return");
  ASSERT_TRUE(x_.WaitForFocus(x_.WaitForWindow("edit text", kWait), kWait)) << Errors();
  x_.PressKey("Escape");
  EXPECT_TRUE(WaitGone("edit text")) << Errors();

  // The main window closed while the box waits ends the box and the driver.
  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait));
  x_.PressKey("Return");
  ASSERT_NE(x_.WaitForWindow("edit text", kWait), 0u) << Errors();
  x_.CloseWindow(main);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Errors();
}

// SIGTERM while the input box waits closes the box, and the driver ends with
// 128 + the signal.
TEST_F(DriverTest, ASignalEndsTheInputBoxAndTheDriver) {
  const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
  ASSERT_NE(debugger, 0u) << Errors();
  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait));
  x_.PressKey("Return");
  ASSERT_NE(x_.WaitForWindow("edit text", kWait), 0u) << Errors();
  kill(child_, SIGTERM);
  EXPECT_EQ(WaitForExit(&child_, 5.0), 128 + SIGTERM) << Errors();
}

}  // namespace
