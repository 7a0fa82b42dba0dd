// The program's one window: an SDL window with an OpenGL 3.3 core context,
// and the queue of its events.
#pragma once

#include <cstdint>

namespace host {

struct Window;

// Null when the window or its context cannot be made.
Window* CreateWindow(const char* title, int clientWidth, int clientHeight);
void DestroyWindow(Window* window);

// The SDL_Window behind it, handed to the input plug-in.
void* NativeWindowHandle(Window* window);

// Clears the client area to black and shows it.
void PaintWindow(Window* window);

enum class WindowEventType {
  kQuit,    // the window was closed
  kExpose,  // the client area must be drawn again
  kKeyDown,
  kOther,
};

struct WindowEvent {
  WindowEventType type;
  int32_t key;  // SDL key code of kKeyDown
};

// Takes the next queued event without waiting; false when there is none.
bool PollWindowEvent(WindowEvent* event);

}  // namespace host
