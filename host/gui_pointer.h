// Shared by the GUI layers on SDL windows (the program's and a dialog's).
#pragma once

#include <SDL.h>
#include <imgui.h>

namespace host {

// The pointer as the window's own motion events place it. The SDL back end
// asks X for the global position, which a warped pointer does not move.
inline void TakeGuiPointerFromWindow(SDL_Window* window) {
  if (SDL_GetMouseFocus() != window) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

}  // namespace host
