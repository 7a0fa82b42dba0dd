// What the window's two files share: the SDL objects behind host::Window.
#pragma once

#include <SDL.h>

namespace host {

struct Window {
  SDL_Window* pWindow;
  SDL_GLContext context;
  int iMenuHeight = 0;  // drawable pixels above the picture
};

// The reason WindowError() gives.
void SetWindowError(const char* reason);

// The program's window; null before it is made.
SDL_Window* MainSdlWindow();

// Before SDL's video starts: an X error about an event sent to a window
// that is gone no longer ends the process, up to SDL's last look at its
// connections.
void FilterStaleWindowErrors();

// Hands an event to the GUI layer once it is up; true when the GUI used it.
bool GuiTakesEvent(const SDL_Event& event);

}  // namespace host
