// The main window: the splash picture until the machine starts, the emulated
// picture afterwards, and the menu bar over both.
#pragma once

#include <cstdint>
#include <functional>

#include "host/window/window.h"

constexpr const char* kMainWindowTitle = "Velorund Alpha v0.2a";
constexpr const char* kOldGfxWindowTitle = "Velorund Alpha v0.2a Old Gfx";
constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 480;
constexpr int kMenuHeight = 20;  // the client area holds the menu bar above the video
// Where the splash picture is drawn in the video area below the menu.
constexpr int kSplashX = 60;
constexpr int kSplashY = 100;
// The part of the splash picture inside the client area.
constexpr int kSplashShownWidth = kVideoWidth - kSplashX;
constexpr int kSplashShownHeight = kVideoHeight - kSplashY;

extern host::Window* g_hMainWnd;

// 1 on success, 0 when the window cannot be created.
uint32_t CreateMainWindow();
void DestroyMainWindow();

// Draws one GUI frame and shows it, then runs the commands chosen in the
// menu. With a `dialog`, the menu is greyed and the dialog drawn over it.
void PaintMainWindow(const std::function<void()>& dialog = {});

// Whether the next loop turn should paint: always after `activity` (an
// event, or an emulated frame) and for a few turns after it, since the GUI
// opens a popup a frame after the click that asks for it; otherwise a few
// times a second.
bool PaintDue(bool activity);

// The splash picture as a GUI texture (the About box shows it too).
uintptr_t SplashTexture();
