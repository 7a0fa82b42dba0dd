/*
 * Runs the main window's dialogs as nested event loops that return a button id. RunModal takes
 * window events itself, repaints through PaintMainWindow and calls the dialog's body inside the
 * popup until the body or a cancel gives a nonzero result. The drive dialog first fills the shared
 * letter list, lets the user pick a position in it, and hands button and position to ChooseDrive,
 * which reads the same list. FillDriveList must therefore run before ChooseDrive.
 */
#include "frontend/dialogs.h"

#include <imgui.h>

#include <cstdio>
#include <functional>

#include "frontend/main_window.h"
#include "frontend/menu_commands.h"
#include "frontend/settings.h"
#include "host/cd_drives.h"
#include "host/desktop.h"
#include "host/window/window.h"

char g_uDriveLetters[kMaxDriveLetters] = {};
uint32_t g_uDriveLetterCount = 0;
CdRomProbe g_pfnIsCdRomDrive = host::IsCdRomDrive;

namespace {

constexpr int kModalWaitMs = 15;
constexpr float kAboutPictureScale = 0.5f;

// Runs a dialog until its body returns a button id. Closing the main window
// cancels the dialog and then ends the program as usual.
uint32_t RunModal(const char* title, const std::function<uint32_t()>& body) {
  uint32_t result = 0;
  bool quit = false;
  while (result == 0) {
    host::WindowEvent event;
    bool have = host::WaitWindowEvent(&event, kModalWaitMs);
    // Taken before the queue is drained, since the loop below leaves have false.
    const bool activity = have;
    while (have) {
      if (event.type == host::WindowEventType::kQuit) quit = true;
      if (event.type == host::WindowEventType::kKeyDown && event.key == host::kKeyEscape)
        result = kDialogCancel;
      have = host::PollWindowEvent(&event);
    }
    if (quit) result = kDialogCancel;
    if (!PaintDue(activity)) continue;
    PaintMainWindow([&] {
      if (!ImGui::IsPopupOpen(title)) ImGui::OpenPopup(title);
      const ImVec2 centre(ImGui::GetIO().DisplaySize.x * 0.5f, ImGui::GetIO().DisplaySize.y * 0.5f);
      ImGui::SetNextWindowPos(centre, ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
      if (ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        // After Escape or a close the popup is drawn once more without its body, so a click in
        // that frame cannot replace the cancel.
        if (result == 0) result = body();
        ImGui::EndPopup();
      }
    });
  }
  // The quit event was taken off the queue here, so it is posted again for the main loop to see.
  if (quit) host::PostQuit();
  return result;
}

}  // namespace

int FillDriveList() {
  g_uDriveLetterCount = 0;
  int selected = -1;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (!g_pfnIsCdRomDrive(letter)) continue;
    // With CD drives d and g and g_szDrive at "g:", the list is d, g and the result is 1.
    if (letter == g_szDrive[0]) selected = static_cast<int>(g_uDriveLetterCount);
    g_uDriveLetters[g_uDriveLetterCount++] = letter;
  }
  return selected;
}

void ChooseDrive(uint32_t button, int position) {
  // The sign is tested before the cast: -1 means that nothing is selected.
  if (button != kDialogOk || position < 0 || static_cast<uint32_t>(position) >= g_uDriveLetterCount)
    return;
  std::snprintf(g_szDrive, sizeof g_szDrive, "%c:", g_uDriveLetters[position]);
}

void RunSelectDriveDialog() {
  int selected = FillDriveList();
  const uint32_t button = RunModal("Select Drive", [&]() -> uint32_t {
    if (ImGui::BeginListBox("##drives", ImVec2(160.0f, 120.0f))) {
      for (uint32_t position = 0; position < g_uDriveLetterCount; ++position) {
        const char text[] = {g_uDriveLetters[position], ':', '\0'};
        if (ImGui::Selectable(text, selected == static_cast<int>(position)))
          selected = static_cast<int>(position);
      }
      ImGui::EndListBox();
    }
    if (ImGui::Button("OK")) return kDialogOk;
    ImGui::SameLine();
    if (ImGui::Button("Cancel")) return kDialogCancel;
    return 0;
  });
  ChooseDrive(button, selected);
}

void RunAboutDialog() {
  RunModal("About Velorund", []() -> uint32_t {
    // The part of the picture the window shows before Start, at half size.
    const ImVec2 shown(kSplashShownWidth, kSplashShownHeight);
    const ImVec2 size(shown.x * kAboutPictureScale, shown.y * kAboutPictureScale);
    // The shown part is 580 by 380 of the 640 by 480 texture, so its far corner is at about
    // (0.906, 0.792) and it is drawn 290 by 190.
    ImGui::Image(reinterpret_cast<ImTextureID>(SplashTexture()), size, ImVec2(0.0f, 0.0f),
                 ImVec2(shown.x / kVideoWidth, shown.y / kVideoHeight));
    ImGui::TextUnformatted(kMainWindowTitle);
    if (ImGui::Button("Web page")) host::OpenWithDesktop(kMakerWebPage);  // button 1000: the box stays
    ImGui::SameLine();
    if (ImGui::Button("OK")) return kDialogOk;
    return 0;
  });
}
