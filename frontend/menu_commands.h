// The main window's menu: its items with their command numbers, what each
// command does, the check marks (read from the settings globals, so menu and
// state never disagree) and the speed keys of the numeric keypad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

enum MenuCommand : uint32_t {
  kCommandNone = 0,
  kCommandAbout = 104,
  kCommandVga = 32777,
  kCommandNtsc = 32778,
  kCommandCapcomHack = 32780,
  kCommandPriorityNormal = 32782,
  kCommandPriorityAboveNormal = 32783,
  kCommandStart = 32785,
  kCommandPause = 32786,
  kCommandExit = 32787,
  kCommandReset = 32788,
  kCommandConfigureControls = 32789,
  kCommandDrive = 32790,
  kCommandUseZWrite = 32792,
  kCommandUseAlphaTestZWrite = 32793,
  kCommandContents = 32794,
  kCommandWireframe = 32795,
  kCommandShowStats = 32796,
};

// An item runs `command`; a submenu (command kCommandNone) lists `items`.
struct MenuEntry {
  const char* text;
  MenuCommand command;
  std::span<const MenuEntry> items;
};

// "Run", "Options", "Help".
std::span<const MenuEntry> MainMenu();

constexpr const char* kManualFileName = "velorund_manual.html";
constexpr const char* kMakerWebPage = "https://velorund.example/";

constexpr uint8_t kCableVga = 0;
constexpr uint8_t kCableNtsc = 2;

void OnCommand(uint32_t command);
// Key-down in the main window (host key codes).
void OnKeyDown(int32_t key);
bool IsMenuItemChecked(uint32_t command);
// Only the two ZWrite items are ever greyed: the old renderer ignores them.
bool IsMenuItemEnabled(uint32_t command);
// The renderer of this build is the old one (its title ends in " Old Gfx").
bool IsOldGfx();
