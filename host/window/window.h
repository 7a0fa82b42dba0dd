// The program's one window: an SDL window with an OpenGL 3.3 core context,
// the queue of its events, and the Dear ImGui layer that draws the menu bar
// and the dialogs in it.
#pragma once

#include <cstdint>

namespace host {

struct Window;

// Null when the window or its context cannot be made, or when there is no
// display to show it on (SDL chose a driver that shows nothing without being
// asked to); WindowError() then says why.
Window* CreateWindow(const char* title, int clientWidth, int clientHeight);
const char* WindowError();
void DestroyWindow(Window* window);
void SetWindowTitle(Window* window, const char* title);
// Puts the client area's top-left corner at (x, y) on the screen.
void MoveWindow(Window* window, int x, int y);

// The exit status of a program whose display went away.
constexpr int kDisplayLostExitCode = 1;
// Once the window is up: when the connection to its display breaks (the X
// server ended, a remote session dropped), `save` runs and the process ends
// at once with kDisplayLostExitCode, closing no window. `save` may only
// write files; message boxes go to standard error from then on. A write to
// a closed pipe or socket fails with EPIPE from here on instead of raising
// SIGPIPE.
void OnDisplayLost(void (*save)());

// The SDL_Window behind it, handed to the input plug-in.
void* NativeWindowHandle(Window* window);

// Makes the window's context current and sizes the viewport to the client
// area.
void BeginWindowPaint(Window* window);
// Makes the window's context current; false when it cannot be.
bool MakeWindowCurrent(Window* window);
// The front end keeps the top `height` pixels for its menu bar.
void SetWindowMenuHeight(Window* window, int height);
// The client area below the menu bar, in drawable pixels: where the picture
// is shown.
void WindowPictureSize(Window* window, int* width, int* height);
// Clears the back buffer to black.
void ClearWindow(Window* window);
// Shows the back buffer.
void ShowWindowPaint(Window* window);

// Key codes the front end reacts to (SDL key codes).
extern const int32_t kKeyKeypadPlus;
extern const int32_t kKeyKeypadMinus;
extern const int32_t kKeyEscape;

enum class WindowEventType {
  kQuit,    // the window was closed, or a quit was requested
  kExpose,  // the client area must be drawn again
  kKeyDown,
  kInput,   // pointer, wheel, key release and text: input for the GUI
  kOther,
};

struct WindowEvent {
  WindowEventType type;
  int32_t key;  // SDL key code of kKeyDown
};

// Takes the next queued event without waiting; false when there is none.
// Events reach the GUI layer too once it is up.
bool PollWindowEvent(WindowEvent* event);
// Waits up to `milliseconds` for the next event; false when none came.
bool WaitWindowEvent(WindowEvent* event, int milliseconds);
// Queues a quit event, as closing the window does.
void PostQuit();

// --- gui.cpp: Dear ImGui on the window --------------------------------------
// False when the GUI cannot be set up on the window.
bool InitGui(Window* window);
void ShutdownGui();
// Starts a GUI frame; ImGui calls follow until RenderGui.
void NewGuiFrame();
// Draws the frame's GUI into the back buffer.
void RenderGui();

// An RGBA picture as a texture the GUI can draw (ImTextureID); 0 on failure.
uintptr_t CreateGuiTexture(const uint8_t* rgba, int width, int height);
void DestroyGuiTexture(uintptr_t texture);

}  // namespace host
