// Shared by the GUI layers on SDL windows (the program's and a dialog's).
#pragma once

#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>

#include <cstdint>

namespace host {

// SDL falls back to a driver that shows nothing when there is no display; a
// user who names one in SDL_VIDEODRIVER asked for it. A window there would
// wait unseen for an answer.
inline bool VideoShowsNothing() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* named = SDL_getenv("SDL_VIDEODRIVER");
  if (driver == nullptr || (named != nullptr && named[0] != '\0')) return false;
  return SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
}

// The window an event is for; 0 for events of no window.
inline uint32_t EventWindowId(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

// The pointer as the window's own motion events place it. The SDL back end
// asks X for the global position, which a warped pointer does not move.
inline void TakeGuiPointerFromWindow(SDL_Window* window) {
  if (SDL_GetMouseFocus() != window) return;
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  ImGui::GetIO().MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

// A 2D texture of 8-bit pixels, smoothed when scaled; `rowPixels` is the
// source's row length in pixels. Returns the texture name, 0 on failure.
inline uintptr_t MakeGuiTexture(GLint internalFormat, GLenum format, const void* pixels, int width, int height,
                                int rowPixels) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (texture == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return texture;
}

}  // namespace host
