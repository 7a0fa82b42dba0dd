// The program as a person meets it, on a private X server: it opens its
// window, quits when the window is closed, stops with a message box when its
// input plug-in cannot be bound, and runs with the real plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWindowWait = 30.0;  // seconds; a sanitizer build starts slowly
constexpr const char* kTitle = "Velorund Alpha v0.2a";

std::string Text(const fs::path& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund", dir_.Path() / "velorund");
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "bin" / "libcd_rom.so", dir_.Path() / "libcd_rom.so");
  }

  // The plug-in sits beside the program, where it is looked for.
  void InstallPlugin(const char* variant) {
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "test_plugins" / variant / "velorund_input.so",
                  dir_.Path() / "velorund_input.so", fs::copy_options::overwrite_existing);
  }
  // The one `make run` uses.
  void InstallRealPlugin() {
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund_input.so", dir_.Path() / "velorund_input.so",
                  fs::copy_options::overwrite_existing);
  }

  void Start() {
    // Xlib and Mesa keep allocations to the end of the process.
    child_ = x_.StartProgram({(dir_.Path() / "velorund").string()},
                             (dir_.Path() / "stderr.txt").string(),
                             {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"}});
  }

  // The exit code, or -1000 when the program did not end in time.
  int WaitForExit(double seconds = 30.0) { return ::WaitForExit(&child_, seconds); }

  void TearDown() override {
    if (child_ > 0) WaitForExit(0);
  }

  XSession x_;
  TempWorkingDir dir_;
  pid_t child_ = -1;
};

TEST_F(ProgramTest, ShowsItsWindowAndQuitsWhenItIsClosed) {
  InstallPlugin("good");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first run, no settings file" : "second run");
    Start();
    const unsigned long window = x_.WaitForWindow(kTitle, kWindowWait);
    ASSERT_NE(window, 0u) << Text(dir_.Path() / "stderr.txt");
    int width = 0, height = 0;
    ASSERT_TRUE(x_.WindowSize(window, &width, &height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 500);
    x_.CloseWindow(window);
    EXPECT_EQ(WaitForExit(), 0) << Text(dir_.Path() / "stderr.txt");
    const std::vector<unsigned char> settings = {1, 0, 0, 0, 'g', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(ReadFileBytes(dir_.Path() / "velorund.cfg"), settings);
  }
  // The configuration dialog opens once, on the run without a settings file.
  EXPECT_EQ(Text(dir_.Path() / "plugin_calls.txt"),
            "InitInput window\nConfigureInput owner\nInitInput window\n");
}

TEST_F(ProgramTest, StopsWithAMessageWhenThePluginCannotBeBound) {
  struct Case {
    const char* variant;  // null: no plug-in at all
    std::string text;
  };
  // Where it looked, as the running program sees its own folder.
  const std::string missing = (fs::canonical(dir_.Path()) / "velorund_input.so").string();
  const Case cases[] = {
      {nullptr, "Velorund couldn't load " + missing + ": cannot open shared object file: No such file or directory"},
      {"no_export", "Velorund couldn't find GetInputInterface in velorund_input.so"},
      {"init_fails", "Velorund couldn't initialize velorund_input.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::remove(dir_.Path() / "velorund_input.so");
    if (c.variant != nullptr) InstallPlugin(c.variant);
    Start();
    const unsigned long box = x_.WaitForWindow("ERROR", kWindowWait);
    ASSERT_NE(box, 0u) << Text(dir_.Path() / "stderr.txt");
    x_.CloseWindow(box);
    EXPECT_EQ(WaitForExit(), 255);
    EXPECT_NE(Text(dir_.Path() / "stderr.txt").find(std::string("ERROR: ") + c.text + "\n"),
              std::string::npos)
        << Text(dir_.Path() / "stderr.txt");
    EXPECT_FALSE(fs::exists(dir_.Path() / "velorund.cfg"));
  }
}

TEST_F(ProgramTest, RunsWithTheRealInputPlugin) {
  InstallRealPlugin();
  Start();  // no settings file: the configuration dialog is asked for first
  const unsigned long window = x_.WaitForWindow(kTitle, kWindowWait);
  ASSERT_NE(window, 0u) << Text(dir_.Path() / "stderr.txt");
  // Mapped into the running program from beside it (the window shows before
  // the plug-in loads), and not the test plug-in, which would log its calls.
  const fs::path maps = fs::path("/proc") / std::to_string(child_) / "maps";
  const std::string plugin = (dir_.Path() / "velorund_input.so").string();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWindowWait);
  while (Text(maps).find(plugin) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_NE(Text(maps).find(plugin), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_.Path() / "plugin_calls.txt"));
  x_.CloseWindow(window);
  EXPECT_EQ(WaitForExit(), 0) << Text(dir_.Path() / "stderr.txt");
  EXPECT_TRUE(fs::exists(dir_.Path() / "velorund.cfg"));
}

// Without a display SDL would fall back to a driver that shows nothing and
// the program would run unseen: it says so and fails instead.
TEST(ProgramWithoutDisplay, SaysThereIsNoDisplay) {
  TempWorkingDir dir;
  const ProcessResult result =
      RunProcess({(fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund").string()}, 60,
                 {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_FALSE(result.timedOut) << "it ran on without a window";
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_NE(result.err.find("can't open a window: no display\n"), std::string::npos) << result.err;
}

// Help is printed on standard output, before any window, and the program
// ends well; it touches no file.
TEST(ProgramWithoutDisplay, HelpPrintsTheUsage) {
  for (const char* program : {"velorund", "velorund_oldgfx"}) {
    for (const char* help : {"-h", "--help"}) {
      SCOPED_TRACE(std::string(program) + " " + help);
      TempWorkingDir dir;
      const ProcessResult result =
          RunProcess({(fs::path(VELORUND_BINARY_DIR) / "bin" / program).string(), "-file", "x.bin", help}, 60,
                     {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"});
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.out.find(std::string("usage: ") + program + " "), 0u) << result.out;
      for (const char* option : {"-file PATH", "-ip_bin 1", "-drive LETTER"})
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
      EXPECT_EQ(result.err, "");
      EXPECT_TRUE(fs::is_empty(dir.Path())) << "a file was written";
    }
  }
}

// Help that cannot be written is said, as the runners say it, with status 2.
TEST(ProgramWithoutDisplay, HelpThatCannotBeWrittenIsSaid) {
  TempWorkingDir dir;
  const fs::path program = fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund";
  const ProcessResult result = RunProcess({"/bin/sh", "-c", "exec \"$0\" -h > /dev/full", program.string()}, 60,
                                          {"DISPLAY", "WAYLAND_DISPLAY", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.err, "velorund: can't write to standard output: No space left on device\n");
}

// A quote without its pair is refused before anything starts, naming the
// option that it would have run to the end of the line.
TEST(ProgramWithoutDisplay, AQuoteWithoutItsPairIsRefused) {
  TempWorkingDir dir;
  const ProcessResult result =
      RunProcess({(fs::path(VELORUND_BINARY_DIR) / "bin" / "velorund").string(), "-file:\"my game.iso", "-ip_bin:1"},
                 60, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ASAN_OPTIONS=detect_leaks=0"});
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_NE(result.err.find("ERROR: -file has a double quote without its pair\n"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_empty(dir.Path())) << "a file was written";
}

}  // namespace
