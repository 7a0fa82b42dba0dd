// The demo (demo/demo.c, build/bin/demo.bin): its first picture through the
// headless runner, and in velorund's window on a private X server, with the
// real plug-in, started by Run > Start and moved by a held Right key.
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "frontend/main_window.h"
#include "host/window/window.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
constexpr double kWait = 60.0;  // seconds: a sanitizer build on a loaded machine is slow
constexpr const char* kTitle = "Velorund Alpha v0.2a";

// Places in the demo's 640 x 480 picture.
struct Place {
  int x, y;
  uint32_t rgb;
};
constexpr Place kBackground{600, 150, 0x102040};
constexpr Place kLetterBlock{44, 66, 0xFF8000};  // the V's top-left block
constexpr Place kObjectAtStart{320, 270, 0xFFFF40};

// The Run menu and its Reset item, in the window; a place in the lit item,
// in the picture below the menu bar.
struct Point {
  int x, y;
};
constexpr Point kRunMenu{20, 9};
constexpr Point kResetItem{30, 68};
constexpr Point kResetLit{50, 48};

// The blue of a menu item under the pointer, which nothing in the demo is.
bool Lit(uint32_t rgb) { return (rgb & 0xFF) > 160 && (rgb >> 16) < 120; }

bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

TEST(DemoTest, TheFirstPictureHeadless) {
  TempWorkingDir dir;
  const ProcessResult result = RunProcess({(kBin / "velorund_headless").string(), "-file",
                                           (kBin / "demo.bin").string(), "-frames", "3", "-screenshot",
                                           "demo.png"},
                                          120.0, {"SDL_AUDIODRIVER=dummy"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  int width = 0, height = 0, channels = 0;
  unsigned char* data = stbi_load("demo.png", &width, &height, &channels, 3);
  ASSERT_NE(data, nullptr);
  const auto at = [&](Place p) {
    const unsigned char* q = data + (static_cast<size_t>(p.y) * width + p.x) * 3;
    return static_cast<uint32_t>(q[0]) << 16 | q[1] << 8 | q[2];
  };
  for (const Place& p : {kBackground, kLetterBlock, kObjectAtStart})
    EXPECT_TRUE(Near(at(p), p.rgb, 1)) << std::hex << at(p) << " at " << std::dec << p.x << "," << p.y;
  stbi_image_free(data);
}

class DemoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    for (const char* file : {"velorund", "velorund_oldgfx", "libcd_rom.so", "velorund_input.so", "demo.bin"})
      fs::copy_file(kBin / file, dir_.Path() / file);
    // A settings file: no first-start dialog.
    const unsigned char settings[16] = {1, 0, 0, 0, 'g', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(dir_.Path() / "velorund.cfg", std::ios::binary)
        .write(reinterpret_cast<const char*>(settings), sizeof settings);
  }
  void TearDown() override {
    if (child_ > 0) WaitForExit(&child_, 0);
  }

  // Starts `program` on the demo, chooses Run > Start and waits for the picture.
  void StartAndShowTheDemo(const char* program, const char* title) {
    child_ = x_.StartProgram({(dir_.Path() / program).string(), "-file", (dir_.Path() / "demo.bin").string()},
                             (dir_.Path() / "stderr.txt").string(),
                             {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"}, {"SDL_AUDIODRIVER", "dummy"}});
    window_ = x_.WaitForWindow(title, kWait);
    ASSERT_NE(window_, 0u) << Log();
    ASSERT_TRUE(x_.WindowPosition(window_, &left_, &top_));
    x_.Click(window_, kRunMenu.x, kRunMenu.y);
    ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return Pixel(s, 30, 14) != 0; })) << "no Run menu";
    x_.Click(window_, 30, 34);
    ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) {
      return Near(Pixel(s, kBackground.x, kBackground.y), kBackground.rgb, 2) &&
             Near(Pixel(s, kLetterBlock.x, kLetterBlock.y), kLetterBlock.rgb, 2) &&
             Near(Pixel(s, kObjectAtStart.x, kObjectAtStart.y), kObjectAtStart.rgb, 2);
    })) << "the demo's picture did not show\n" << Log();
  }

  // Ends the running demo by `end`: the program ends within seconds with
  // `status`, having written what Run > Exit writes.
  void EndTheDemo(const char* program, const char* title, const std::function<void()>& end, int status) {
    const fs::path settings = dir_.Path() / "velorund.cfg";
    const auto before = fs::last_write_time(settings) - std::chrono::hours(1);
    fs::last_write_time(settings, before);
    StartAndShowTheDemo(program, title);
    if (HasFatalFailure()) return;
    end();
    EXPECT_EQ(WaitForExit(&child_, 5.0), status) << Log();
    for (const char* image : {"dc_flash.bin", "vms.bin"}) {
      ASSERT_TRUE(fs::exists(dir_.Path() / image)) << image;
      EXPECT_EQ(fs::file_size(dir_.Path() / image), 128u * 1024) << image;
    }
    EXPECT_GT(fs::last_write_time(settings), before);
  }

  // Ends the X server under the running demo, as a logout or a dropped
  // remote session does; the program waits on the dead display for nothing.
  void EndTheDisplayUnderTheDemo(const char* program, const char* title) {
    EndTheDemo(program, title, [&] { x_.EndServer(); }, host::kDisplayLostExitCode);
    EXPECT_NE(Log().find("the connection to display"), std::string::npos) << Log();
  }

  // Right held: the square's left edge moves 80 pixels on and more. It
  // stops at the picture's right edge, so a screenshot slowed by a loaded
  // machine cannot miss it passing.
  void MoveTheSquareRight() {
    const auto squareLeft = [&](const Screenshot& s) {
      for (int x = 0; x < 640; ++x) {
        if (Near(Pixel(s, x, kObjectAtStart.y), kObjectAtStart.rgb, 2)) return x;
      }
      return -1;
    };
    x_.MoveMouse(window_, 320, 200);
    x_.KeyDown("Right");
    const bool moved = WaitForScreen([&](const Screenshot& s) { return squareLeft(s) >= kObjectAtStart.x + 80; });
    x_.KeyUp("Right");
    EXPECT_TRUE(moved) << "the square did not move right\n" << Log();
  }

  uint32_t Pixel(const Screenshot& s, int x, int y) const {
    const int sx = left_ + x, sy = top_ + kMenuHeight + y;
    return s.Red(sx, sy) << 16 | s.Green(sx, sy) << 8 | s.Blue(sx, sy);
  }
  bool WaitForScreen(const std::function<bool(const Screenshot&)>& seen) {
    return x_.WaitForScreenshot((dir_.Path() / "shot").string(), kWait, seen);
  }
  std::string Log() const {
    std::ifstream in(dir_.Path() / "stderr.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  XSession x_;
  TempWorkingDir dir_;
  pid_t child_ = 0;
  unsigned long window_ = 0;
  int left_ = 0, top_ = 0;
};

TEST_F(DemoWindowTest, RunStartShowsTheDemoAndRightMovesTheSquare) {
  StartAndShowTheDemo("velorund", kTitle);
  if (HasFatalFailure()) return;
  MoveTheSquareRight();
  x_.CloseWindow(window_);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Log();
}

// Run > Reset boots the demo again: its square is back where it starts, and
// the arrows move it again.
TEST_F(DemoWindowTest, RunResetBootsTheDemoAgain) {
  StartAndShowTheDemo("velorund", kTitle);
  if (HasFatalFailure()) return;
  MoveTheSquareRight();
  if (HasFailure()) return;
  // Run, then Reset: the item under the pointer is lit once the menu shows.
  x_.Click(window_, kRunMenu.x, kRunMenu.y);
  x_.MoveMouse(window_, kResetItem.x, kResetItem.y);
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return Lit(Pixel(s, kResetLit.x, kResetLit.y)); }))
      << "no Run menu";
  x_.Click(window_, kResetItem.x, kResetItem.y);
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) {
    return Near(Pixel(s, kObjectAtStart.x, kObjectAtStart.y), kObjectAtStart.rgb, 2);
  })) << "the square did not come back\n" << Log();
  MoveTheSquareRight();
  x_.CloseWindow(window_);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Log();
}

TEST_F(DemoWindowTest, TheDisplayGoingAwayEndsVelorundWithItsFilesSaved) {
  EndTheDisplayUnderTheDemo("velorund", kTitle);
}

TEST_F(DemoWindowTest, TheDisplayGoingAwayEndsVelorundOldGfxWithItsFilesSaved) {
  EndTheDisplayUnderTheDemo("velorund_oldgfx", "Velorund Alpha v0.2a Old Gfx");
}

// The terminal that started it closed: SIGHUP saves and ends as SIGTERM does.
TEST_F(DemoWindowTest, AHangUpEndsVelorundWithItsFilesSaved) {
  EndTheDemo("velorund", kTitle, [&] { kill(child_, SIGHUP); }, 0);
}

// The old renderer's program shows the same picture after Run > Start.
TEST_F(DemoWindowTest, RunStartShowsTheDemoInVelorundOldGfx) {
  StartAndShowTheDemo("velorund_oldgfx", "Velorund Alpha v0.2a Old Gfx");
  if (HasFatalFailure()) return;
  x_.CloseWindow(window_);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Log();
}

}  // namespace
