// A termination signal while the guest makes each frame cost the host many
// seconds (tests/guest/slow_render_loop.S: thousands of renders a frame;
// slow_render_strip.S: one render of a strip that takes seconds): every
// program ends within seconds of it, with its status and its files, instead
// of at the end of the frame or of the render.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frontend/main_window.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuests = fs::path(VELORUND_BINARY_DIR) / "guest";
const fs::path kGuest = kGuests / "slow_render_loop.bin";
// From the signal to the exit. A frame of the guest takes the host well
// over this (tens of seconds), so a program that waits for the frame's end
// misses it; one that notices the signal in the frame ends well within it,
// even pinned to one loaded CPU.
constexpr double kEndSeconds = 5.0;
// Long enough for a start-up window or machine to show.
constexpr double kWait = 60.0;
// The guest runs this long before the signal: it is deep in its first frame.
constexpr auto kRunBeforeSignal = std::chrono::seconds(2);
// The same for the runner, tried in turn until the signal finds a frame.
constexpr int kSecondsBeforeSignal[] = {2, 6, 15};
constexpr size_t kImageBytes = 128 * 1024;

std::string Text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The flash and the card, saved whole at the end.
void ExpectImagesSaved(const fs::path& dir) {
  for (const char* image : {"dc_flash.bin", "vms.bin"})
    EXPECT_EQ(fs::exists(dir / image) ? fs::file_size(dir / image) : 0, kImageBytes) << image;
}

// velorund_headless with either renderer, in a frame of many renders and in
// one long render: the signal's status, the dump and the images.
TEST(SlowFrameSignalTest, VelorundHeadlessEndsWithinSecondsWithItsFiles) {
  struct Case {
    const char* guest;
    const char* signal;
    int status;
    const char* oldGfx;
  };
  const Case cases[] = {
      {"slow_render_loop.bin", "TERM", 128 + SIGTERM, "0"},
      {"slow_render_loop.bin", "INT", 128 + SIGINT, "1"},
      {"slow_render_strip.bin", "HUP", 128 + SIGHUP, "0"},
      {"slow_render_strip.bin", "TERM", 128 + SIGTERM, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.guest) + " " + c.signal + (c.oldGfx[0] == '1' ? " old renderer" : " tile renderer"));
    const std::vector<unsigned char> program = ReadFileBytes(kGuests / c.guest);
    ASSERT_GT(program.size(), 4u);
    TempWorkingDir dir;
    // A loaded machine may still be starting the run when the signal comes,
    // which tells nothing of a slow frame: then again, with more time.
    ProcessResult result;
    for (const int beforeSignal : kSecondsBeforeSignal) {
      const auto started = Clock::now();
      result = RunProcess({"/usr/bin/timeout", "--preserve-status", "-s", c.signal, "-k", "120",
                           std::to_string(beforeSignal), (kBin / "velorund_headless").string(), "-oldgfx",
                           c.oldGfx, "-file", (kGuests / c.guest).string(), "-frames", "1000", "-dump",
                           "0x8C010000:4:ram.bin"},
                          kProcessTimeoutSeconds, {"SDL_AUDIODRIVER=dummy"});
      const double afterSignal =
          std::chrono::duration<double>(Clock::now() - started).count() - beforeSignal;
      EXPECT_EQ(result.exitCode, c.status) << result.err;
      EXPECT_LT(afterSignal, kEndSeconds) << "the run went on to the frame's or the render's end";
      if (result.err.find("stopped by signal") != std::string::npos) break;
    }
    EXPECT_NE(result.err.find("stopped by signal"), std::string::npos) << "never reached a frame: " << result.err;
    EXPECT_EQ(ReadFileBytes("ram.bin"), std::vector<unsigned char>(program.begin(), program.begin() + 4));
    ExpectImagesSaved(dir.Path());
  }
}

class SlowFrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(x_.Ok()) << "Xvfb did not start"; }
  void TearDown() override {
    if (child_ > 0) WaitForExit(&child_, 0);
  }

  void Start(const std::vector<std::string>& argv) {
    child_ = x_.StartProgram(argv, (dir_.Path() / "stderr.txt").string(),
                             {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"},
                              {"SDL_AUDIODRIVER", "dummy"}});
  }

  // Lets the guest sink into its frame, then sends `signal`: the program
  // ends within the bound with `status`.
  void SignalAndExpectEnd(int signal, int status, std::chrono::seconds before = kRunBeforeSignal) {
    std::this_thread::sleep_for(before);
    kill(child_, signal);
    EXPECT_EQ(WaitForExit(&child_, kEndSeconds), status) << "still running, or " << Errors();
  }

  std::string Errors() const { return Text(dir_.Path() / "stderr.txt"); }

  XSession x_{"1280x1024"};
  TempWorkingDir dir_;
  pid_t child_ = -1;
};

// velorund and velorund_oldgfx, the guest started by Run > Start: the window
// closes as Run > Exit closes it, with the images and settings saved.
TEST_F(SlowFrameWindowTest, VelorundAndVelorundOldGfxEndWithinSecondsWithTheirFiles) {
  struct Case {
    const char* program;
    const char* title;
    int signal;
  };
  const Case cases[] = {{"velorund", "Velorund Alpha v0.2a", SIGTERM},
                        {"velorund_oldgfx", "Velorund Alpha v0.2a Old Gfx", SIGHUP}};
  for (const char* file : {"velorund", "velorund_oldgfx", "libcd_rom.so", "velorund_input.so"})
    fs::copy_file(kBin / file, dir_.Path() / file);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // A loaded machine may not have started the guest when the signal comes
    // (the images are saved only for a started machine): then again, with
    // more time.
    for (const int beforeSignal : kSecondsBeforeSignal) {
      SCOPED_TRACE(beforeSignal);
      for (const char* image : {"dc_flash.bin", "vms.bin"}) fs::remove(dir_.Path() / image);
      // A settings file, so that no first-start dialog shows; dated back, to
      // see it written at the end.
      const fs::path settings = dir_.Path() / "velorund.cfg";
      const unsigned char kSettings[16] = {1, 0, 0, 0, 'g', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
      std::ofstream(settings, std::ios::binary).write(reinterpret_cast<const char*>(kSettings), sizeof kSettings);
      const auto before = fs::last_write_time(settings) - std::chrono::hours(1);
      fs::last_write_time(settings, before);

      Start({(dir_.Path() / c.program).string(), "-file", kGuest.string()});
      const unsigned long window = x_.WaitForWindow(c.title, kWait);
      ASSERT_NE(window, 0u) << Errors();
      int left = 0, top = 0;
      ASSERT_TRUE(x_.WindowPosition(window, &left, &top));
      x_.Click(window, 20, 9);  // Run
      const bool menuOpen = x_.WaitForScreenshot((dir_.Path() / "shot").string(), kWait, [&](const Screenshot& s) {
        const int x = left + 30, y = top + kMenuHeight + 14;
        return s.Red(x, y) + s.Green(x, y) + s.Blue(x, y) != 0;
      });
      ASSERT_TRUE(menuOpen) << "no Run menu\n" << Errors();
      x_.Click(window, 30, 34);  // Start
      SignalAndExpectEnd(c.signal, 0, std::chrono::seconds(beforeSignal));
      EXPECT_GT(fs::last_write_time(settings), before);
      if (fs::exists(dir_.Path() / "vms.bin")) break;
    }
    ExpectImagesSaved(dir_.Path());
  }
}

// velorund_debug, the guest run by the recompiler (F6) and by the
// interpreter (a fast breakpoint run to an address it never reaches): the
// signal's status, the dump and the images.
TEST_F(SlowFrameWindowTest, VelorundDebugEndsWithinSecondsWithItsFiles) {
  struct Case {
    bool fastBreakpoint;
    const char* runTitle;
    int signal;
  };
  const Case cases[] = {{false, "DYNAREC", SIGTERM}, {true, "DEBUG Fast Breakpoint", SIGINT}};
  const std::string program = Text(kGuest);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runTitle);
    for (const char* file : {"dc_flash.bin", "vms.bin", "ram.bin"}) fs::remove(dir_.Path() / file);
    Start({(kBin / "velorund_debug").string(), "-file", kGuest.string(), "-dump", "0x8C010000:4:ram.bin"});
    const unsigned long debugger = x_.WaitForWindow("DEBUG StepOver (0)", kWait);
    ASSERT_NE(debugger, 0u) << Errors();
    ASSERT_TRUE(x_.WaitForFocus(debugger, kWait)) << Errors();
    if (c.fastBreakpoint) {
      x_.PressKey("Return");
      ASSERT_TRUE(x_.WaitForFocus(x_.WaitForWindow("edit text", kWait), kWait)) << Errors();
      for (const char* key : {"f", "space", "8", "c", "0", "0", "0", "0", "0", "0", "Return"}) x_.PressKey(key);
    } else {
      x_.PressKey("F6");
    }
    ASSERT_NE(x_.WaitForWindow(c.runTitle, kWait), 0u) << Errors();
    SignalAndExpectEnd(c.signal, 128 + c.signal);
    EXPECT_EQ(Text(dir_.Path() / "ram.bin"), program.substr(0, 4));
    ExpectImagesSaved(dir_.Path());
  }
}

}  // namespace
