#include "frontend/main_window.h"

host::Window* g_hMainWnd = nullptr;

uint32_t CreateMainWindow() {
  g_hMainWnd = host::CreateWindow(kMainWindowTitle, kVideoWidth, kVideoHeight + kMenuHeight);
  return g_hMainWnd != nullptr ? 1 : 0;
}

void DestroyMainWindow() {
  host::DestroyWindow(g_hMainWnd);
  g_hMainWnd = nullptr;
}
