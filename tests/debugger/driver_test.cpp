// velorund_debug on a private Xvfb server, used as a person would: its
// windows, keys into the SH-4 debugger, a command typed into the input box.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "debugger/debugger_layout.h"
#include "host/window/window.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWait = 30.0;  // seconds; a sanitizer build starts slowly
constexpr const char* kMainTitle = "Velorund Alpha v0.2a";
// Where the driver puts the SH-4 debugger, and the register view's place.
constexpr int kDebuggerLeft = kSh4DebuggerPlace.x, kDebuggerTop = kSh4DebuggerPlace.y;
constexpr int kDebuggerWidth = kSh4DebuggerPlace.width, kDebuggerHeight = kSh4DebuggerPlace.height;
constexpr int kRegistersLeft = kSh4RegistersPlace.x, kRegistersTop = kSh4RegistersPlace.y;
constexpr int kRegistersWidth = kSh4RegistersPlace.width;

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
  void SetUp() override { Start(fs::path(VELORUND_BINARY_DIR) / "guest" / "debugger_walk.bin"); }

  void Start(const fs::path& program, const std::vector<std::string>& extra = {}) {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    fs::copy_file(program, dir_.Path() / "prog.bin");
    std::vector<std::string> argv{fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund_debug", "-file", "prog.bin"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Xlib and Mesa keep allocations to the end of the process.
    child_ = x_.StartProgram(argv, (dir_.Path() / "stderr.txt").string(),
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

  XSession x_{"1280x1024"};
  TempWorkingDir dir_;
  pid_t child_ = -1;
};

TEST_F(DriverTest, APersonStepsTheCpuSetsARegisterAndClosesTheMainWindowWithTheBoxOpen) {
  const unsigned long main = x_.WaitForWindow(kMainTitle, kWait);
  ASSERT_NE(main, 0u) << Errors();
  const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
  ASSERT_NE(debugger, 0u) << Errors();
  // Every window wholly on the 1280 x 1024 screen, none over another.
  const char* const titles[] = {kMainTitle, "DEBUG StepOver (0)", "registers", "memory", "DEBUG Arm7 StepOver",
                                "registers arm7"};
  struct Rect {
    int x, y, width, height;
  };
  std::vector<Rect> rects;
  for (const char* title : titles) {
    const unsigned long window = x_.WaitForWindow(title, kWait);
    ASSERT_NE(window, 0u) << title;
    Rect r{};
    ASSERT_TRUE(x_.WindowPosition(window, &r.x, &r.y)) << title;
    ASSERT_TRUE(x_.WindowSize(window, &r.width, &r.height)) << title;
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= 1280 && r.y + r.height <= 1024) << title;
    for (size_t i = 0; i < rects.size(); ++i) {
      const Rect& o = rects[i];
      EXPECT_TRUE(r.x + r.width <= o.x || o.x + o.width <= r.x || r.y + r.height <= o.y || o.y + o.height <= r.y)
          << title << " over " << titles[i];
    }
    rects.push_back(r);
  }
  EXPECT_EQ(rects[2].x, kRegistersLeft);
  EXPECT_EQ(rects[2].y, kRegistersTop);
  EXPECT_EQ(rects[2].width, kRegistersWidth);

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

  // Enter opens the box, beside the other windows; the command sets R5,
  // whose value turns red.
  EXPECT_FALSE(RegisterRowRed(Shot(), 5, lineHeight));
  x_.PressKey("Return");
  const unsigned long box = x_.WaitForWindow("edit text", kWait);
  ASSERT_TRUE(x_.WaitForFocus(box, kWait)) << Errors();
  Rect boxRect{};
  ASSERT_TRUE(x_.WindowPosition(box, &boxRect.x, &boxRect.y));
  ASSERT_TRUE(x_.WindowSize(box, &boxRect.width, &boxRect.height));
  for (size_t i = 0; i < rects.size(); ++i) {
    const Rect& o = rects[i];
    EXPECT_TRUE(boxRect.x + boxRect.width <= o.x || o.x + o.width <= boxRect.x ||
                boxRect.y + boxRect.height <= o.y || o.y + o.height <= boxRect.y)
        << "the box over " << titles[i];
  }
  for (const char* key : {"r", "space", "5", "space", "f", "f", "Return"}) x_.PressKey(key);
  EXPECT_TRUE(WaitForScreen([&](const Screenshot& s) { return RegisterRowRed(s, 5, lineHeight); })) << Errors();

  // Esc ends the box without text, and the driver goes on.
  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait)) << Errors();
  x_.PressKey("Return");
  ASSERT_TRUE(x_.WaitForFocus(x_.WaitForWindow("edit text", kWait), kWait)) << Errors();
  x_.PressKey("Escape");
  EXPECT_TRUE(WaitGone("edit text")) << Errors();

  // The main window closed while the box waits ends the box and the driver.
  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait)) << Errors();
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

// The demo run by the recompiler (F6) shows its picture in the main window,
// as velorund shows it.
class DriverDemoTest : public DriverTest {
 protected:
  void SetUp() override { Start(fs::path(VELORUND_BINARY_DIR) / "bin" / "demo.bin"); }
};

TEST_F(DriverDemoTest, F6RunsTheDemoIntoTheMainWindow) {
  const unsigned long main = x_.WaitForWindow(kMainTitle, kWait);
  ASSERT_NE(main, 0u) << Errors();
  const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
  ASSERT_NE(debugger, 0u) << Errors();
  int left = 0, top = 0;
  ASSERT_TRUE(x_.WindowPosition(main, &left, &top));
  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait));
  x_.PressKey("F6");
  ASSERT_NE(x_.WaitForWindow("DYNAREC", kWait), 0u) << Errors();
  // The demo's background, 0x102040, at (600, 150) of its picture, below the
  // menu bar.
  constexpr int kMenuBar = 20;
  const bool shown = WaitForScreen([&](const Screenshot& s) {
    const int x = left + 600, y = top + kMenuBar + 150;
    const auto near = [](uint32_t channel, int value) { return std::abs(static_cast<int>(channel) - value) <= 2; };
    return near(s.Red(x, y), 0x10) && near(s.Green(x, y), 0x20) && near(s.Blue(x, y), 0x40);
  });
  EXPECT_TRUE(shown) << "no demo picture in the main window\n" << Errors();
  x_.CloseWindow(main);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Errors();
}

// Ctrl+F5 starts a fast run however late the driver handles it: a pressed
// and released Ctrl+F5 that waits in the queue while the driver is stopped
// (as on a loaded machine) is read with the Ctrl of its own event, though
// Ctrl is up by the time the driver sees the F5.
TEST_F(DriverDemoTest, CtrlF5HandledAfterCtrlIsUpStartsAFastRun) {
  const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
  ASSERT_NE(debugger, 0u) << Errors();
  ASSERT_TRUE(x_.WaitForFocus(debugger, kWait));
  ASSERT_EQ(kill(child_, SIGSTOP), 0);
  x_.PressKey("ctrl+F5");
  ASSERT_EQ(kill(child_, SIGCONT), 0);
  EXPECT_NE(x_.WaitForWindow("DEBUG Fast Breakpoint", kWait), 0u)
      << (x_.WaitForWindow("DEBUG Breakpoint", 0.1) != 0 ? "a breakpoint run instead\n" : "") << Errors();
  x_.CloseWindow(x_.WaitForWindow(kMainTitle, kWait));
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Errors();
}

// The display going away (a logout, a dropped remote session) ends the
// driver within seconds, idle or running the demo, with its dump, the card
// and the flash written and nothing more asked of the dead display.
class DriverDisplayLostTest : public DriverTest {
 protected:
  void SetUp() override {
    Start(fs::path(VELORUND_BINARY_DIR) / "bin" / "demo.bin", {"-dump", "0x8C010000:256:ram.bin"});
  }

  void EndTheDisplay(const char* key) {
    const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
    ASSERT_NE(debugger, 0u) << Errors();
    if (key != nullptr) {
      ASSERT_TRUE(x_.WaitForFocus(debugger, kWait));
      x_.PressKey(key);
      ASSERT_NE(x_.WaitForWindow("DYNAREC", kWait), 0u) << Errors();
    }
    x_.EndServer();
    EXPECT_EQ(WaitForExit(&child_, 5.0), host::kDisplayLostExitCode) << Errors();
    EXPECT_EQ(Text(dir_.Path() / "ram.bin"), Text(dir_.Path() / "prog.bin").substr(0, 256));
    for (const char* image : {"dc_flash.bin", "vms.bin"})
      EXPECT_EQ(fs::exists(dir_.Path() / image) ? fs::file_size(dir_.Path() / image) : 0, 128u * 1024) << image;
  }
};

TEST_F(DriverDisplayLostTest, Idle) { EndTheDisplay(nullptr); }
TEST_F(DriverDisplayLostTest, RunningTheDemo) { EndTheDisplay("F6"); }

// The interpreter performs a guest's soft reset as the recompiler does, in a
// fast run (Ctrl+F5) and in a breakpoint run of single steps (F5). Each run
// goes on until the guest's last boot returns to the boot ROM, where the back
// trace shows; closing the main window then writes the guest's results.
class DriverResetTest : public DriverTest {
 protected:
  void SetUp() override {}

  // Starts the driver on a guest and presses `key` in the SH-4 debugger; the
  // main window, 0 when the debugger never took the keys.
  unsigned long StartAndPress(const char* guest, const std::vector<std::string>& extra, const char* key) {
    Start(fs::path(VELORUND_BINARY_DIR) / "guest" / guest, extra);
    const unsigned long main = x_.WaitForWindow(kMainTitle, kWait);
    const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
    if (main == 0 || debugger == 0 || !x_.WaitForFocus(debugger, kWait)) {
      ADD_FAILURE() << "no debugger\n" << Errors();
      return 0;
    }
    x_.PressKey(key);
    return main;
  }

  std::vector<unsigned char> RunUntilTheBackTrace(const char* guest, const char* key) {
    const unsigned long main = StartAndPress(guest, {"-dump", "0x8C0E0000:56:found.bin"}, key);
    if (main == 0) return {};
    EXPECT_NE(x_.WaitForWindow("DEBUG BackTrace", kWait), 0u) << "the run did not stop\n" << Errors();
    x_.CloseWindow(main);
    EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Errors();
    return ReadFileBytes(dir_.Path() / "found.bin");
  }

  static uint32_t Word(const std::vector<unsigned char>& bytes, size_t offset) {
    uint32_t word = 0;
    if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
    return word;
  }

  // tests/guest/reset_three_times.S: four boots, each in the state Start gave.
  void ExpectFourBoots(const char* key) {
    const std::vector<unsigned char> found = RunUntilTheBackTrace("reset_three_times.bin", key);
    ASSERT_EQ(found.size(), 56u);
    EXPECT_EQ(Word(found, 0), 4u) << "boots";
    for (uint32_t boot = 1; boot <= 4; ++boot) {
      EXPECT_EQ(Word(found, 8 * boot), 0x700000F0u) << "SR of boot " << boot;
      EXPECT_EQ(Word(found, 8 * boot + 4), 0x8C00F400u) << "R15 of boot " << boot;
    }
  }
};

TEST_F(DriverResetTest, AFastRunBootsAgainAtEachReset) { ExpectFourBoots("ctrl+F5"); }
TEST_F(DriverResetTest, ABreakpointRunBootsAgainAtEachReset) { ExpectFourBoots("F5"); }

// tests/guest/reset_leaves_nothing.S: the second boot finds none of the
// first boot's DMA, and the SH-4's DMA controller, timer unit and interrupt
// priorities as their reset leaves them (the timer's count at its reset value).
TEST_F(DriverResetTest, AFastRunLeavesNothingOfTheOldBoot) {
  const std::vector<unsigned char> found = RunUntilTheBackTrace("reset_leaves_nothing.bin", "ctrl+F5");
  ASSERT_EQ(found.size(), 56u);
  EXPECT_EQ(Word(found, 0), 2u) << "boots";
  for (size_t offset = 4; offset < 52; offset += 4) EXPECT_EQ(Word(found, offset), 0u) << "word at " << offset;
  EXPECT_EQ(Word(found, 52), 0xFFFFFFFFu) << "TCNT0";
}

// tests/guest/reset_in_loop.S asks for its reset inside a loop: in both
// engines, the interpreter's run (Ctrl+F5) and the recompiler's (F6), the
// old boot runs no pass after the one that asked. The recompiler's run shows
// no stop; its second boot's note in the flash, saved as the machine runs,
// says when it is done.
TEST_F(DriverResetTest, AResetInsideALoopEndsThatPassInBothEngines) {
  const std::vector<unsigned char> interpreted = RunUntilTheBackTrace("reset_in_loop.bin", "ctrl+F5");
  ASSERT_EQ(interpreted.size(), 56u);
  EXPECT_EQ(Word(interpreted, 0), 2u) << "boots";
  EXPECT_EQ(Word(interpreted, 4), 1u) << "passes of the first boot's loop";

  for (const char* file : {"prog.bin", "found.bin", "dc_flash.bin"}) fs::remove(dir_.Path() / file);
  const unsigned long main = StartAndPress("reset_in_loop.bin", {}, "F6");
  ASSERT_NE(main, 0u);
  uint32_t note = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(2 * kWait);
  while (note == 0 && std::chrono::steady_clock::now() < deadline) {
    note = Word(ReadFileBytes(dir_.Path() / "dc_flash.bin"), 0x1FF00);
    if (note == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  x_.CloseWindow(main);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Errors();
  EXPECT_EQ(note, 0x5EED0001u) << "the second boot's note: 0x5EED0000 + the passes";
}

// The driver reads its options as velorund_headless does: a malformed number
// or a quote without its pair ends it with its usage, before any window.
TEST(DriverCommandLine, RefusesMalformedNumbersAndUnpairedQuotes) {
  TempWorkingDir dir;
  struct Case {
    std::vector<std::string> arguments;
    const char* line;
  };
  const Case cases[] = {
      {{"-dump", "0x0x8C010000:4:a.bin"}, "velorund_debug: -dump needs ADDRESS:LENGTH:FILE, not \"0x0x8C010000:4:a.bin\"\n"},
      {{"-dump", "0x8C010000:+4:a.bin"}, "velorund_debug: -dump needs ADDRESS:LENGTH:FILE, not \"0x8C010000:+4:a.bin\"\n"},
      {{"-file:\"my prog.bin"}, "velorund_debug: -file has a double quote without its pair\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv{(fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund_debug").string()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result =
        RunProcess(argv, 60, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(result.exitCode, 2) << c.line;
    EXPECT_EQ(result.err.find(c.line), 0u) << result.err;
    EXPECT_NE(result.err.find("usage: velorund_debug"), std::string::npos) << result.err;
  }
}

}  // namespace
