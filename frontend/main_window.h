// The main window.
#pragma once

#include <cstdint>

#include "host/window/window.h"

constexpr const char* kMainWindowTitle = "Velorund Alpha v0.2a";
constexpr int kVideoWidth = 640;
constexpr int kVideoHeight = 480;
constexpr int kMenuHeight = 20;  // the client area holds the menu bar above the video

extern host::Window* g_hMainWnd;

// 1 on success, 0 when the window cannot be created.
uint32_t CreateMainWindow();
void DestroyMainWindow();
