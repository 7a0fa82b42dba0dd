// Where the debugger's windows open: each wholly on a 1280 x 1024 screen,
// none over another's rows, sized for the views' widest lines at a 15-pixel
// monospace font (9-pixel advance, 14-pixel columns). Client areas, in
// screen pixels.
#pragma once

struct WindowPlace {
  int x;
  int y;
  int width;
  int height;
};

constexpr int kLayoutScreenWidth = 1280;
constexpr int kLayoutScreenHeight = 1024;

constexpr WindowPlace kMainWindowPlace = {0, 0, 640, 500};          // the program's window: 640 x 480 and the menu
constexpr WindowPlace kSh4DebuggerPlace = {0, 540, 640, 240};       // 16 lines
constexpr WindowPlace kMemoryPlace = {0, 810, 800, 195};            // address, four words, their characters
constexpr WindowPlace kSh4RegistersPlace = {860, 0, 420, 735};      // 48 rows: R, banks, control, FR/DR and XF
constexpr WindowPlace kArm7RegistersPlace = {670, 0, 170, 245};     // R0-R15
constexpr WindowPlace kArm7DebuggerPlace = {830, 770, 450, 235};    // 15 lines
constexpr WindowPlace kInputBoxPlace = {680, 280, 150, 80};         // between the register views

constexpr WindowPlace kDebuggerLayout[] = {kMainWindowPlace,    kSh4DebuggerPlace,   kMemoryPlace, kSh4RegistersPlace,
                                           kArm7RegistersPlace, kArm7DebuggerPlace, kInputBoxPlace};
