/*
 * Shows a message with an OK button in a dialog window and blocks until it is closed.
 * ShowMessageWindow first checks that the video driver can show something, opens the dialog at a
 * guessed size, then alternates between pumping events and drawing frames. The first frame also
 * measures the text and resizes the window to fit.
 */
#include "host/message_window.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/dialog/dialog_window.h"
#include "host/gui_shared.h"
#include "host/sdl_video.h"

namespace host {
namespace {

constexpr int kPollMs = 50;
constexpr float kMargin = 16.0f;
constexpr float kMinTextWidth = 220.0f;
constexpr float kMaxTextWidth = 640.0f;
constexpr float kButtonWidth = 88.0f;

// Fits the window to the text, over its owner's centre, once the font can
// measure it.
void FitBox(DialogWindow* dialog, const char* text) {
  const ImVec2 line = ImGui::CalcTextSize(text);
  const float wrap = std::clamp(line.x, kMinTextWidth, kMaxTextWidth);
  const ImVec2 body = ImGui::CalcTextSize(text, nullptr, false, wrap);
  const ImGuiStyle& style = ImGui::GetStyle();
  const int width = static_cast<int>(std::ceil(wrap + 2 * kMargin));
  const int height = static_cast<int>(std::ceil(body.y + ImGui::GetFrameHeight() + 3 * kMargin +
                                                style.ItemSpacing.y));
  auto* window = static_cast<SDL_Window*>(DialogNativeWindow(dialog));
  int x = 0, y = 0, oldWidth = 0, oldHeight = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &oldWidth, &oldHeight);
  SDL_SetWindowSize(window, width, height);
  // Moves the corner by half the change in size to keep the centre in place: growing from 592 to
  // 672 shifts it 40 left.
  SDL_SetWindowPosition(window, x + (oldWidth - width) / 2, y + (oldHeight - height) / 2);
}

// One frame; true once OK is clicked.
bool DrawBox(DialogWindow* dialog, const char* text, bool fit) {
  BeginDialogFrame(dialog);
  // Done on the first frame alone, so a box the user moves afterwards stays there.
  if (fit) FitBox(dialog, text);
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(kMargin, kMargin));
  ImGui::Begin("##message", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground);
  // Counted from the window's left edge: at 672 wide the text runs from 16 to 656, the 640 that
  // FitBox measured with.
  ImGui::PushTextWrapPos(io.DisplaySize.x - kMargin);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::SetCursorPos(ImVec2((io.DisplaySize.x - kButtonWidth) / 2,
                             io.DisplaySize.y - kMargin - ImGui::GetFrameHeight()));
  const bool ok = ImGui::Button("OK", ImVec2(kButtonWidth, 0));
  ImGui::End();
  ImGui::PopStyleVar();
  EndDialogFrame(dialog);
  return ok;
}

}  // namespace

bool ShowMessageWindow(const char* text, const char* caption) {
  // Without a display the box would wait unseen for an answer.
  if (!StartSdlVideo()) return false;
  const bool unseen = VideoShowsNothing();
  StopSdlVideo();
  if (unseen) return false;
  // A first guess at 7 pixels a byte over at most 80 bytes, so the opening width lies between 260
  // and 592.
  const int estimate = static_cast<int>(std::min<size_t>(std::strlen(text), 80) * 7 + 2 * kMargin);
  DialogWindow* dialog = OpenDialogWindow(caption, std::max(estimate, 260), 120, SDL_GL_GetCurrentWindow());
  if (dialog == nullptr) return false;
  bool done = DrawBox(dialog, text, true);
  while (!done) {
    if (PumpDialogEvents(dialog, kPollMs) != DialogRequest::kNone) break;
    done = DrawBox(dialog, text, false) || DialogKeyPressed(dialog, SDLK_RETURN) ||
           DialogKeyPressed(dialog, SDLK_KP_ENTER) || DialogKeyPressed(dialog, SDLK_ESCAPE) ||
           DialogKeyPressed(dialog, SDLK_SPACE);
  }
  CloseDialogWindow(dialog);
  // True means the box was shown, whether OK, a key or a dialog request ended it.
  return true;
}

}  // namespace host
