// The render device in the program's window on a private X server: a frame
// with the statistics line presented and painted under the menu bar, at the
// window's own picture size, and stretched when the window grows later.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/main_window.h"
#include "frontend/settings.h"
#include "graphics/render_device.h"
#include "host/window/window.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

constexpr double kWait = 60.0;  // seconds: a sanitizer build on a loaded machine is slow
constexpr const char* kTitle = "Velorund Alpha v0.2a";

class RenderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Ok()) << "Xvfb did not start";
    setenv("DISPLAY", x_.DisplayName().c_str(), 1);
  }

  void TearDown() override {
    g_pRenderDevice = nullptr;
    device_.Release();
    g_bStarted = 0;
    g_bShowStats = 0;
    DestroyMainWindow();
  }

  void OpenWindow() {
    ASSERT_EQ(CreateMainWindow(), 1u);
    window_ = x_.WaitForWindow(kTitle, kWait);
    ASSERT_NE(window_, 0u);
  }

  // Grows the window's client area, as a person dragging its corner.
  void Resize(int width, int height) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(host::NativeWindowHandle(g_hMainWnd)), width, height);
    host::WindowEvent event{};
    while (host::PollWindowEvent(&event)) {
    }
  }

  void StartDevice() {
    ASSERT_EQ(device_.Init(640, 480, g_hMainWnd), 0u);
    g_pRenderDevice = &device_;
    g_bStarted = 1;
  }

  void PresentStatisticsFrame() {
    g_bShowStats = 1;
    device_.BeginFrame(1.0f);
    device_.EndFrame();
    device_.Present();
  }

  // The first and last screen rows of the window holding green, painting
  // before each look; false when no green shows in time.
  bool GreenRows(int* first, int* last) {
    const std::string shot = (dir_.Path() / "shot").string();
    return x_.WaitForScreenshot(shot, kWait, [&](const Screenshot& s) {
      PaintMainWindow();
      int left = 0, top = 0;
      if (!x_.WindowPosition(window_, &left, &top)) return false;
      *first = -1;
      for (int y = 0; y < s.height; ++y)
        for (int x = left; x < left + 200 && x < s.width; ++x)
          if (s.Green(x, y) > 128 && s.Red(x, y) < 64 && s.Blue(x, y) < 64) {
            if (*first < 0) *first = y - top;
            *last = y - top;
          }
      return *first >= 0;
    });
  }

  XSession x_;
  TempWorkingDir dir_;
  RenderDevice device_;
  unsigned long window_ = 0;
};

TEST_F(RenderWindowTest, StatisticsLineUnderTheMenuBar) {
  OpenWindow();
  StartDevice();
  EXPECT_EQ(device_.uWidth, 640u);
  EXPECT_EQ(device_.uHeight, 480u);
  PresentStatisticsFrame();
  int first = 0, last = 0;
  ASSERT_TRUE(GreenRows(&first, &last)) << "no statistics line on the screen";
  EXPECT_GE(first, kMenuHeight + 400);
  EXPECT_LE(last, kMenuHeight + 425);
  // The menu's drawing changed GL's state in between: the next frame is
  // drawn as the first was.
  const std::vector<uint32_t> before = device_.pD3DDevice->ReadPixels();
  device_.BeginFrame(1.0f);
  device_.EndFrame();
  EXPECT_EQ(device_.pD3DDevice->ReadPixels(), before);
}

TEST_F(RenderWindowTest, AWindowGrownBeforeTheStartFramesAtItsPictureSize) {
  OpenWindow();
  Resize(800, 600 + kMenuHeight);
  StartDevice();
  EXPECT_EQ(device_.uWidth, 800u);
  EXPECT_EQ(device_.uHeight, 600u);
  PresentStatisticsFrame();
  int first = 0, last = 0;
  ASSERT_TRUE(GreenRows(&first, &last));
  EXPECT_GE(first, kMenuHeight + 400);
  EXPECT_LE(last, kMenuHeight + 425);
}

TEST_F(RenderWindowTest, AWindowGrownAfterTheStartShowsThePictureStretched) {
  OpenWindow();
  StartDevice();
  PresentStatisticsFrame();
  Resize(960, 720 + kMenuHeight);  // one and a half times the picture
  int first = 0, last = 0;
  ASSERT_TRUE(GreenRows(&first, &last));
  EXPECT_GE(first, kMenuHeight + 600 - 2);
  EXPECT_LE(last, kMenuHeight + 640);
}

}  // namespace
