/*
 * Makes the program's main SDL window with its OpenGL context and turns SDL's queued events into
 * WindowEvents. CreateWindow starts SDL's video and records the window's id, by which events and
 * MainSdlWindow find the window until DestroyWindow clears it. PollWindowEvent and WaitWindowEvent
 * share one path: text windows are offered an event first, then the GUI, and only then is it
 * classified for the caller. When creation fails, the reason is kept for WindowError.
 */
#include "host/window/window.h"
#include "host/window/text_window.h"
#include "host/window/window_internal.h"
#include "host/gui_shared.h"
#include "host/sdl_video.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstring>
#include <string>

namespace host {

const int32_t kKeyKeypadPlus = SDLK_KP_PLUS;
const int32_t kKeyKeypadMinus = SDLK_KP_MINUS;
const int32_t kKeyEscape = SDLK_ESCAPE;

namespace {

Uint32 g_uMainWindowId = 0;  // close events of other windows are not ours
std::string g_sWindowError;

Window* Refuse(const char* reason) {
  SetWindowError(reason);
  return nullptr;
}

WindowEventType Classify(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      return WindowEventType::kQuit;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != g_uMainWindowId) return WindowEventType::kOther;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return WindowEventType::kQuit;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) return WindowEventType::kExpose;
      return WindowEventType::kOther;
    case SDL_KEYDOWN:
      return WindowEventType::kKeyDown;
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      return WindowEventType::kInput;
    default:
      return WindowEventType::kOther;
  }
}

void Translate(const SDL_Event& sdlEvent, WindowEvent* event) {
  // A text window's events are its own: the GUI and the key handler never see them.
  if (DispatchTextWindowEvent(&sdlEvent)) {
    *event = WindowEvent{WindowEventType::kOther, 0};
    return;
  }
  // The result is ignored: an event the GUI used is still classified, so the caller also sees a
  // key typed into a dialog as kKeyDown.
  GuiTakesEvent(sdlEvent);
  event->type = Classify(sdlEvent);
  event->key = sdlEvent.type == SDL_KEYDOWN ? sdlEvent.key.keysym.sym : 0;
}

}  // namespace

// The pointer holds only until the next SetWindowError changes the string.
const char* WindowError() { return g_sWindowError.c_str(); }
// SDL gives no window the id 0, so 0 stands for no main window.
SDL_Window* MainSdlWindow() { return g_uMainWindowId != 0 ? SDL_GetWindowFromID(g_uMainWindowId) : nullptr; }
void SetWindowError(const char* reason) { g_sWindowError = reason; }

Window* CreateWindow(const char* title, int clientWidth, int clientHeight) {
  // The program handles SIGINT, SIGTERM and SIGHUP itself.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  FilterStaleWindowErrors();
  if (!StartSdlVideo()) return Refuse(SDL_GetError());
  if (VideoShowsNothing()) {
    StopSdlVideo();
    return Refuse("no display");
  }
  // SDL applies these attributes when it creates the window and context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_Window* window =
      SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, clientWidth,
                       clientHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    // Copied before StopSdlVideo, since SDL's shutdown can change its error text.
    SetWindowError(SDL_GetError());
    StopSdlVideo();
    return nullptr;
  }
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (context == nullptr) {
    SetWindowError(SDL_GetError());
    SDL_DestroyWindow(window);
    StopSdlVideo();
    return nullptr;
  }
  // The emulator paces itself; the swap must not wait for the display.
  SDL_GL_SetSwapInterval(0);
  // Recorded only once window and context both exist, so the failure paths above have no id to
  // undo.
  g_uMainWindowId = SDL_GetWindowID(window);
  return new Window{window, context};
}

// Takes things down in the reverse order of CreateWindow: the context before its window, and SDL's
// video last.
void DestroyWindow(Window* window) {
  if (window == nullptr) return;
  SDL_GL_DeleteContext(window->context);
  SDL_DestroyWindow(window->pWindow);
  delete window;
  g_uMainWindowId = 0;
  StopSdlVideo();
}

void SetWindowTitle(Window* window, const char* title) { SDL_SetWindowTitle(window->pWindow, title); }

void MoveWindow(Window* window, int x, int y) { SDL_SetWindowPosition(window->pWindow, x, y); }

void* NativeWindowHandle(Window* window) { return window != nullptr ? window->pWindow : nullptr; }

void BeginWindowPaint(Window* window) {
  SDL_GL_MakeCurrent(window->pWindow, window->context);
  int width = 0, height = 0;
  // Asked again at each paint, so the viewport follows a resize without an event handler.
  SDL_GL_GetDrawableSize(window->pWindow, &width, &height);
  glViewport(0, 0, width, height);
}

bool MakeWindowCurrent(Window* window) {
  return SDL_GL_MakeCurrent(window->pWindow, window->context) == 0;
}

void SetWindowMenuHeight(Window* window, int height) { window->iMenuHeight = height; }

// With a menu height of 20, an 800 x 600 drawable gives 800 x 580; one only 15 high gives height
// 0, never a negative one.
void WindowPictureSize(Window* window, int* width, int* height) {
  SDL_GL_GetDrawableSize(window->pWindow, width, height);
  *height = *height > window->iMenuHeight ? *height - window->iMenuHeight : 0;
}

// Clears whichever context is current, so BeginWindowPaint or MakeWindowCurrent must come first.
// The viewport does not limit glClear, so the menu strip is cleared too.
void ClearWindow(Window*) {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void ShowWindowPaint(Window* window) { SDL_GL_SwapWindow(window->pWindow); }

bool PollWindowEvent(WindowEvent* event) {
  SDL_Event sdlEvent;
  if (SDL_PollEvent(&sdlEvent) == 0) return false;
  Translate(sdlEvent, event);
  return true;
}

// A text window's event also ends the wait, as kOther, so true can come back early with nothing
// for the caller to do.
bool WaitWindowEvent(WindowEvent* event, int milliseconds) {
  SDL_Event sdlEvent;
  if (SDL_WaitEventTimeout(&sdlEvent, milliseconds) == 0) return false;
  Translate(sdlEvent, event);
  return true;
}

void PostQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  // SDL copies the event into its queue, so the local may go out of scope; it comes back through
  // Classify as kQuit.
  SDL_PushEvent(&event);
}

}  // namespace host
