// The input plug-in's configuration dialog as a person uses it, on a private
// X server with the real plug-in: shown at the first start over the
// controller picture, a binding captured and cancelled, then opened from
// Options > Configure Controls, a binding captured and saved into
// "velorund.input", and finally the program closed while the dialog is open;
// a termination signal ends the program while the dialog is open.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "InputIntf/bindings.h"
#include "InputIntf/dialog_layout.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWait = 60.0;  // seconds: a sanitizer build on a loaded machine is slow
constexpr const char* kMainTitle = "Velorund Alpha v0.2a";
constexpr const char* kDialogTitle = "Configure Controls";
// Options > Configure Controls in the main window's menu bar.
constexpr int kOptionsX = 70, kOptionsY = 9;
constexpr int kConfigureControlsX = 80, kConfigureControlsY = 68;
constexpr int kPictureWidth = 480, kPictureHeight = 320;

std::string Text(const fs::path& path) {
  const auto bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

PixelRect RectOf(int control) {
  for (const BindingControl& row : g_bindingControls) {
    if (row.id == control) return ToPixels(row.rect);
  }
  return ToPixels(control == kControlSave ? kSaveRect : kCancelRect);
}

class ControlsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    const fs::path bin = fs::path(VELORUND_BINARY_DIR) / "bin";
    fs::copy_file(bin / "velorund", dir_.Path() / "velorund");
    fs::copy_file(bin / "libcd_rom.so", dir_.Path() / "libcd_rom.so");
    fs::copy_file(bin / "velorund_input.so", dir_.Path() / "velorund_input.so");
  }

  void TearDown() override {
    if (child_ > 0) WaitForExit(&child_, 0);
  }

  std::string Log() const { return (dir_.Path() / "stderr.txt").string(); }

  // Starts the program with no settings file, so the dialog comes up first.
  void Start() {
    child_ = x_.StartProgram({(dir_.Path() / "velorund").string()}, Log(),
                             {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"}});
    main_ = x_.WaitForWindow(kMainTitle, kWait);
    ASSERT_NE(main_, 0u) << Text(Log());
  }

  void WaitForDialog() {
    dialog_ = x_.WaitForWindow(kDialogTitle, kWait);
    ASSERT_NE(dialog_, 0u) << Text(Log());
    ASSERT_TRUE(x_.WindowPosition(dialog_, &left_, &top_));
  }

  void WaitUntilDialogCloses() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
    while (x_.WaitForWindow(kDialogTitle, 0.01) != 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the dialog stayed open";
    }
    dialog_ = 0;
  }

  Screenshot Shot() { return x_.TakeScreenshot((dir_.Path() / "shot").string()); }

  // Takes screenshots until `seen` holds for one; false after kWait seconds.
  bool WaitForScreen(const std::function<bool(const Screenshot&)>& seen) {
    return x_.WaitForScreenshot((dir_.Path() / "shot").string(), kWait, seen);
  }

  // The pixels of a part of the dialog, as a screenshot shows them.
  std::vector<uint8_t> Crop(const Screenshot& shot, const PixelRect& r) const {
    std::vector<uint8_t> pixels;
    for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.Bottom()) - 1; ++y) {
      for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.Right()) - 1; ++x) {
        pixels.push_back(static_cast<uint8_t>(shot.Red(left_ + x, top_ + y)));
        pixels.push_back(static_cast<uint8_t>(shot.Green(left_ + x, top_ + y)));
        pixels.push_back(static_cast<uint8_t>(shot.Blue(left_ + x, top_ + y)));
      }
    }
    return pixels;
  }
  std::vector<uint8_t> LabelNow(int control) { return Crop(Shot(), RectOf(control)); }
  void WaitForLabelChange(int control, const std::vector<uint8_t>& before) {
    ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return Crop(s, RectOf(control)) != before; }))
        << "the text of control " << control << " did not change";
  }

  void ClickControl(int control) {
    const PixelRect r = RectOf(control);
    x_.Click(dialog_, static_cast<int>(r.CentreX()), static_cast<int>(r.CentreY()));
  }

  // Clicks a binding's text, waits for the prompt, presses a key and waits
  // for the key's name.
  void CaptureKey(int control, const char* key) {
    const std::vector<uint8_t> before = LabelNow(control);
    ClickControl(control);
    WaitForLabelChange(control, before);
    const std::vector<uint8_t> prompt = LabelNow(control);
    x_.PressKey(key);
    WaitForLabelChange(control, prompt);
  }

  // The item's place as the screen shows it: the menu's popup lights it up.
  uint32_t ItemBrightness(const Screenshot& s) {
    int x = 0, y = 0;
    if (!x_.WindowPosition(main_, &x, &y)) return 0;
    x += kConfigureControlsX;
    y += kConfigureControlsY;
    return s.Red(x, y) + s.Green(x, y) + s.Blue(x, y);
  }

  // Clicks Options and waits until the popup shows before clicking its item:
  // a loaded machine may draw the menu late.
  void OpenFromMenu() {
    const uint32_t closed = ItemBrightness(Shot());
    x_.Click(main_, kOptionsX, kOptionsY);
    ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return ItemBrightness(s) != closed; }))
        << "the Options menu did not open";
    x_.Click(main_, kConfigureControlsX, kConfigureControlsY);
    WaitForDialog();
  }

  XSession x_;
  TempWorkingDir dir_;
  pid_t child_ = -1;
  unsigned long main_ = 0;
  unsigned long dialog_ = 0;
  int left_ = 0;
  int top_ = 0;
};

TEST_F(ControlsDialogTest, APersonCancelsThenSavesABinding) {
  Start();
  WaitForDialog();
  int width = 0, height = 0;
  ASSERT_TRUE(x_.WindowSize(dialog_, &width, &height));
  EXPECT_EQ(width, kDialogWidth);
  EXPECT_EQ(height, kDialogHeight);

  // The picture fills the dialog: paper and a good deal of line drawing; the
  // fifteen binding texts are panels over it.
  std::vector<uint8_t> upAtOpen;
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) {
    int ink = 0, paper = 0;
    for (int y = 0; y < kPictureHeight; y += 2) {
      for (int x = 0; x < kPictureWidth; x += 2) {
        const uint32_t sum = s.Red(left_ + x, top_ + y) + s.Green(left_ + x, top_ + y) + s.Blue(left_ + x, top_ + y);
        ink += sum < 250;
        paper += sum == 765;
      }
    }
    int panels = 0;
    for (const BindingControl& row : g_bindingControls) {
      const PixelRect r = ToPixels(row.rect);
      const int x = left_ + static_cast<int>(r.Right()) - 4, y = top_ + static_cast<int>(r.CentreY());
      panels += s.Red(x, y) == 212 && s.Green(x, y) == 208 && s.Blue(x, y) == 200;
    }
    upAtOpen = Crop(s, RectOf(kControlUp));
    return ink > 500 && paper > 5000 && panels == kBindingRows;
  })) << "no picture with the binding texts";

  // A capture, then Cancel: nothing is written and the binding is back.
  CaptureKey(kControlUp, "g");
  ClickControl(kControlCancel);
  WaitUntilDialogCloses();
  EXPECT_FALSE(fs::exists(dir_.Path() / "velorund.input"));

  // From the menu: the cancelled capture is gone; Start takes G and Save
  // writes the file.
  OpenFromMenu();
  ASSERT_TRUE(WaitForScreen([&](const Screenshot& s) { return Crop(s, RectOf(kControlUp)) == upAtOpen; }))
      << "the cancelled binding shows";
  CaptureKey(kControlStart, "g");
  ClickControl(kControlSave);
  WaitUntilDialogCloses();
  const std::vector<uint8_t> file = ReadFileBytes(dir_.Path() / "velorund.input");
  ASSERT_EQ(file.size(), 240u);
  auto code = [&](int index) {
    return file[4 * index] | file[4 * index + 1] << 8 | file[4 * index + 2] << 16 | file[4 * index + 3] << 24;
  };
  EXPECT_EQ(code(3), 0x22) << "player 1 Start on G";
  EXPECT_EQ(code(4), kKeyUp) << "player 1 Up as before the cancelled capture";
  EXPECT_EQ(code(1), kKeyS);
  EXPECT_EQ(code(0), kUnbound) << "C stays unbound";

  // Closing the program's window while the dialog is open cancels the dialog
  // and ends the program as usual.
  OpenFromMenu();
  CaptureKey(kControlA, "h");
  x_.CloseWindow(main_);
  EXPECT_EQ(WaitForExit(&child_, kWait), 0) << Text(Log());
  EXPECT_EQ(ReadFileBytes(dir_.Path() / "velorund.input"), file);
  EXPECT_TRUE(fs::exists(dir_.Path() / "velorund.cfg"));
}

// SIGTERM or SIGINT with the first-start dialog open: the dialog closes as
// Cancel does and the program ends as for the signal, settings written.
TEST_F(ControlsDialogTest, ASignalClosesTheFirstStartDialogAndEndsTheProgram) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    fs::remove(dir_.Path() / "velorund.cfg");
    Start();
    WaitForDialog();
    kill(child_, signal);
    EXPECT_EQ(WaitForExit(&child_, 5.0), 0) << Text(Log());
    EXPECT_TRUE(fs::exists(dir_.Path() / "velorund.cfg"));
    EXPECT_FALSE(fs::exists(dir_.Path() / "velorund.input")) << "the dialog was cancelled";
  }
}

}  // namespace
