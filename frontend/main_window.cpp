/*
 * Owns the window, its splash texture and the painting of each GUI frame. A paint draws the
 * machine's picture or a cleared window, then the splash before a start, the menu and any dialog
 * on top, and shows the result. Menu clicks are gathered in g_chosenCommands while the menu is
 * drawn and run after the frame is shown, so a command may itself paint. CreateMainWindow must
 * succeed before anything is painted.
 */
#include "frontend/main_window.h"

#include <imgui.h>

#include <chrono>
#include <vector>

#include "frontend/menu_commands.h"
#include "frontend/settings.h"
#include "frontend/splash_picture.h"
#include "graphics/render_device.h"

host::Window* g_hMainWnd = nullptr;

namespace {

constexpr int kPaintsAfterActivity = 4;
constexpr auto kIdlePaintInterval = std::chrono::milliseconds(250);

uintptr_t g_hSplashBitmap = 0;
std::vector<uint32_t> g_chosenCommands;  // chosen in this frame, run after it

void DrawMenu(std::span<const MenuEntry> entries) {
  for (const MenuEntry& entry : entries) {
    if (entry.command == kCommandNone) {
      if (ImGui::BeginMenu(entry.text)) {
        DrawMenu(entry.items);
        ImGui::EndMenu();
      }
    } else if (ImGui::MenuItem(entry.text, nullptr, IsMenuItemChecked(entry.command),
                               IsMenuItemEnabled(entry.command))) {
      g_chosenCommands.push_back(entry.command);
    }
  }
}

void DrawMenuBar(bool greyed) {
  if (!ImGui::BeginMainMenuBar()) return;
  ImGui::BeginDisabled(greyed);
  DrawMenu(MainMenu());
  ImGui::EndDisabled();
  ImGui::EndMainMenuBar();
}

// The corner is (60, 120) and the end (700, 600), so the 640 by 500 client area cuts off the right
// and bottom of the picture.
void DrawSplash() {
  const ImVec2 corner(kSplashX, kMenuHeight + kSplashY);
  const ImVec2 end(corner.x + kVideoWidth, corner.y + kVideoHeight);
  ImGui::GetBackgroundDrawList()->AddImage(reinterpret_cast<ImTextureID>(g_hSplashBitmap), corner,
                                           end);
}

}  // namespace

uint32_t CreateMainWindow() {
  g_hMainWnd = host::CreateWindow(IsOldGfx() ? kOldGfxWindowTitle : kMainWindowTitle, kVideoWidth,
                                  kVideoHeight + kMenuHeight);
  if (g_hMainWnd == nullptr) return 0;
  host::SetWindowMenuHeight(g_hMainWnd, kMenuHeight);
  if (!host::InitGui(g_hMainWnd)) {
    host::DestroyWindow(g_hMainWnd);
    g_hMainWnd = nullptr;
    return 0;
  }
  const std::vector<uint8_t> picture = MakeSplashPicture(kVideoWidth, kVideoHeight);
  host::BeginWindowPaint(g_hMainWnd);
  g_hSplashBitmap = host::CreateGuiTexture(picture.data(), kVideoWidth, kVideoHeight);
  PaintMainWindow();
  return 1;
}

// Undoes CreateMainWindow in reverse order; without a window it returns at once, so a second call
// does nothing.
void DestroyMainWindow() {
  if (g_hMainWnd == nullptr) return;
  host::BeginWindowPaint(g_hMainWnd);
  host::DestroyGuiTexture(g_hSplashBitmap);
  g_hSplashBitmap = 0;
  host::ShutdownGui();
  host::DestroyWindow(g_hMainWnd);
  g_hMainWnd = nullptr;
}

uintptr_t SplashTexture() { return g_hSplashBitmap; }

// One event gives four paints on successive turns: its own and the next three. After that a paint
// is due when 250 ms have passed since the last one.
bool PaintDue(bool activity) {
  static int paintsLeft = 0;
  static auto lastPaint = std::chrono::steady_clock::time_point();
  const auto now = std::chrono::steady_clock::now();
  if (activity) paintsLeft = kPaintsAfterActivity;
  if (paintsLeft == 0 && now - lastPaint < kIdlePaintInterval) return false;
  if (paintsLeft > 0) --paintsLeft;
  lastPaint = now;
  return true;
}

void PaintMainWindow(const std::function<void()>& dialog) {
  host::BeginWindowPaint(g_hMainWnd);
  if (g_bStarted && g_pRenderDevice != nullptr)
    g_pRenderDevice->DrawPicture();
  else
    host::ClearWindow(g_hMainWnd);
  host::NewGuiFrame();
  if (!g_bStarted) DrawSplash();
  DrawMenuBar(static_cast<bool>(dialog));
  if (dialog) dialog();
  host::RenderGui();
  host::ShowWindowPaint(g_hMainWnd);

  std::vector<uint32_t> commands;
  // Swapped out before any command runs: a dialog command paints again from inside OnCommand, and
  // that inner paint must not find these commands still waiting.
  commands.swap(g_chosenCommands);
  for (uint32_t command : commands) OnCommand(command);
}
