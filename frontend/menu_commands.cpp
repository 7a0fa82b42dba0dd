/*
 * Holds the menu as constant tables and ties command numbers to an action, a check mark and an
 * enabled state. The window code draws the tables, asks IsMenuItemChecked and IsMenuItemEnabled
 * about each item, and passes a chosen command to OnCommand. Many commands just change a settings
 * global, which the next drawing of the menu reads back as its check mark. Others start or reset
 * the machine, open a dialog or call the input plug-in.
 */
#include "frontend/menu_commands.h"

#include <algorithm>
#include <string>

#include "dynarec/dynarec.h"
#include "frontend/dialogs.h"
#include "frontend/input_plugin.h"
#include "frontend/main_window.h"
#include "frontend/settings.h"
#include "frontend/start_emulation.h"
#include "graphics/renderer_hooks.h"
#include "host/desktop.h"
#include "host/dynamic_library.h"
#include "host/window/window.h"
#include "machine/asic/hw_registers.h"

namespace {

// The spans in kOptionsMenu and kMainMenu point at arrays like this one, so each submenu is
// defined before the table that lists it and has static storage.
constexpr MenuEntry kRunMenu[] = {
    {"Start", kCommandStart, {}},
    {"Pause", kCommandPause, {}},
    {"Reset", kCommandReset, {}},
    {"Exit", kCommandExit, {}},
};
constexpr MenuEntry kVideoMenu[] = {
    {"Use ZWrite", kCommandUseZWrite, {}},
    {"Use AlphaTest ZWrite", kCommandUseAlphaTestZWrite, {}},
    {"Wireframe", kCommandWireframe, {}},
    {"Show stats", kCommandShowStats, {}},
};
constexpr MenuEntry kCableMenu[] = {
    {"VGA", kCommandVga, {}},
    {"NTSC", kCommandNtsc, {}},
};
constexpr MenuEntry kPriorityMenu[] = {
    {"Normal", kCommandPriorityNormal, {}},
    {"Above Normal", kCommandPriorityAboveNormal, {}},
};
constexpr MenuEntry kOptionsMenu[] = {
    {"Drive", kCommandDrive, {}},
    {"Configure Video", kCommandNone, kVideoMenu},
    {"Configure Controls", kCommandConfigureControls, {}},
    {"Cable Type", kCommandNone, kCableMenu},
    {"Priority", kCommandNone, kPriorityMenu},
    {"Capcom Hack", kCommandCapcomHack, {}},
};
constexpr MenuEntry kHelpMenu[] = {
    {"Contents...", kCommandContents, {}},
    {"About ...", kCommandAbout, {}},
};
constexpr MenuEntry kMainMenu[] = {
    {"Run", kCommandNone, kRunMenu},
    {"Options", kCommandNone, kOptionsMenu},
    {"Help", kCommandNone, kHelpMenu},
};

// A nonzero flag of any value becomes 0: a 5 read from the settings file turns into 0, then 1 on
// the next toggle.
void Toggle(uint8_t& flag) { flag = flag ? 0 : 1; }

void OpenManual() {
  const std::string manual = host::ExecutableFolder() + "/" + kManualFileName;
  host::OpenWithDesktop(manual.c_str());  // a failure is not reported
}

}  // namespace

std::span<const MenuEntry> MainMenu() { return kMainMenu; }

bool IsOldGfx() { return g_RendererHooks.IsOldGfx(); }

void OnCommand(uint32_t command) {
  switch (command) {
    case kCommandAbout: RunAboutDialog(); break;
    case kCommandVga: g_uCableType = kCableVga; break;
    case kCommandNtsc: g_uCableType = kCableNtsc; break;
    case kCommandCapcomHack: Toggle(g_bCapcomHack); break;
    // The class is just stored here; RunFrameGuarded applies it after the next emulated frame, so
    // a change made during a pause waits until frames run again.
    case kCommandPriorityNormal: g_uPriorityClass = kPriorityNormal; break;
    case kCommandPriorityAboveNormal: g_uPriorityClass = kPriorityAboveNormal; break;
    case kCommandStart: StartEmulation(); break;
    case kCommandPause: Toggle(g_bPaused); break;
    // Goes through the event queue like closing the window, so the main loop ends by the same
    // path.
    case kCommandExit: host::PostQuit(); break;
    case kCommandReset:
      // g_pDynarec is null until InitRecompiler has run and again after ShutdownRecompiler; a
      // reset chosen then is dropped.
      if (g_bStarted && g_pDynarec != nullptr) RequestSoftReset();
      break;
    case kCommandConfigureControls:
      if (g_pfnConfigureInput != nullptr) g_pfnConfigureInput(host::NativeWindowHandle(g_hMainWnd));
      break;
    case kCommandDrive: RunSelectDriveDialog(); break;
    case kCommandUseZWrite: Toggle(g_bUseZWrite); break;
    case kCommandUseAlphaTestZWrite: Toggle(g_bUseAlphaTestZWrite); break;
    case kCommandContents: OpenManual(); break;
    case kCommandWireframe: Toggle(g_bWireframe); break;
    case kCommandShowStats: Toggle(g_bShowStats); break;
    default: break;
  }
}

void OnKeyDown(int32_t key) {
  if (!g_bStarted) return;
  if (key == host::kKeyKeypadPlus)
    g_uSpeedPercent = std::min(g_uSpeedPercent + 1, kMaxSpeedPercent);
  else if (key == host::kKeyKeypadMinus && g_uSpeedPercent > kMinSpeedPercent)
    --g_uSpeedPercent;
}

bool IsMenuItemChecked(uint32_t command) {
  switch (command) {
    case kCommandVga: return g_uCableType == kCableVga;
    // Any value but kCableVga counts as NTSC, so a file value such as 1 still leaves one of the
    // two items checked.
    case kCommandNtsc: return g_uCableType != kCableVga;
    case kCommandCapcomHack: return g_bCapcomHack != 0;
    case kCommandPriorityNormal: return g_uPriorityClass == kPriorityNormal;
    case kCommandPriorityAboveNormal: return g_uPriorityClass == kPriorityAboveNormal;
    case kCommandPause: return g_bPaused != 0;
    // The old renderer shows the item unchecked while the stored flag keeps its value.
    case kCommandUseZWrite: return g_bUseZWrite != 0 && !IsOldGfx();
    case kCommandUseAlphaTestZWrite: return g_bUseAlphaTestZWrite != 0 && !IsOldGfx();
    case kCommandWireframe: return g_bWireframe != 0;
    case kCommandShowStats: return g_bShowStats != 0;
    default: return false;
  }
}

bool IsMenuItemEnabled(uint32_t command) {
  if (command == kCommandUseZWrite || command == kCommandUseAlphaTestZWrite) return !IsOldGfx();
  return true;
}
