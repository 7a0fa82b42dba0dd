#include "host/window/window.h"

#include <GL/gl.h>
#include <SDL.h>

namespace host {

struct Window {
  SDL_Window* pWindow;
  SDL_GLContext context;
};

Window* CreateWindow(const char* title, int clientWidth, int clientHeight) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window =
      SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                       clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  return new Window{window, context};
}

void DestroyWindow(Window* window) {
  if (window == nullptr) return;
  SDL_GL_DeleteContext(window->context);
  SDL_DestroyWindow(window->pWindow);
  delete window;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void* NativeWindowHandle(Window* window) { return window != nullptr ? window->pWindow : nullptr; }

void PaintWindow(Window* window) {
  SDL_GL_MakeCurrent(window->pWindow, window->context);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window->pWindow);
}

bool PollWindowEvent(WindowEvent* event) {
  SDL_Event sdlEvent;
  if (SDL_PollEvent(&sdlEvent) == 0) return false;
  event->key = 0;
  switch (sdlEvent.type) {
    case SDL_QUIT:
      event->type = WindowEventType::kQuit;
      break;
    case SDL_WINDOWEVENT:
      event->type = sdlEvent.window.event == SDL_WINDOWEVENT_CLOSE     ? WindowEventType::kQuit
                    : sdlEvent.window.event == SDL_WINDOWEVENT_EXPOSED ? WindowEventType::kExpose
                                                                       : WindowEventType::kOther;
      break;
    case SDL_KEYDOWN:
      event->type = WindowEventType::kKeyDown;
      event->key = sdlEvent.key.keysym.sym;
      break;
    default:
      event->type = WindowEventType::kOther;
      break;
  }
  return true;
}

}  // namespace host
