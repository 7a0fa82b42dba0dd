// A modal dialog's own window over the program's: an SDL window with an
// OpenGL context and a Dear ImGui context of its own, fed from SDL's one
// event queue, which it shares with the program's window.
//
// Built position-independent: the input plug-in's configuration dialog uses
// it, with the Dear ImGui copy linked into the plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct DialogWindow;

// How a window opens. The defaults are a modal dialog centred on its owner
// in the dialog font.
struct DialogOptions {
  bool bPlaced = false;  // at (x, y) on the screen instead of centred
  int x = 0;
  int y = 0;
  bool bModal = true;            // tied to its owner as its modal dialog
  void* pQuitWindow = nullptr;   // closing this window (an SDL_Window*) too ends the dialog as a quit
  const char* pFontFamily = nullptr;  // fontconfig family; null for the dialog font
  float fFontPixels = 0.0f;
};

// Opens the window centred over `owner` (an SDL_Window*, or null), with the
// keyboard focus, its context current. Null when it cannot be made (no video
// driver, no OpenGL).
DialogWindow* OpenDialogWindow(const char* title, int width, int height, void* owner);
DialogWindow* OpenDialogWindow(const char* title, int width, int height, void* owner,
                               const DialogOptions& options);
void SetDialogTitle(DialogWindow* dialog, const char* title);

// Closes it: the OpenGL context that was current before it opened is current
// again, the owner gets the focus back, and the events kept for the owner
// and the program are queued again, in their order.
void CloseDialogWindow(DialogWindow* dialog);

// The SDL_Window behind it, for input that must follow its focus.
void* DialogNativeWindow(DialogWindow* dialog);

enum class DialogRequest {
  kNone,
  kClose,  // the dialog's own window was closed
  kQuit,   // the program was asked to end, or its window to close
};

// Takes every queued event, waiting up to `milliseconds` for the first. The
// dialog's own reach its GUI; the program's quit and the owner's window
// events are kept for the program; input meant for other windows is dropped,
// as a modal dialog's owner takes none.
DialogRequest PumpDialogEvents(DialogWindow* dialog, int milliseconds);

// Whether the last PumpDialogEvents took a press of this SDL key code in the
// dialog's window. A press and its release taken together leave no key
// state in the GUI.
bool DialogKeyPressed(const DialogWindow* dialog, int32_t key);

// A GUI frame: ImGui calls go between the two; the end shows it and makes
// the OpenGL and GUI contexts that were current before the frame current again.
void BeginDialogFrame(DialogWindow* dialog);
void EndDialogFrame(DialogWindow* dialog);

// The advance of a glyph of the window's font and its line height, in pixels.
void DialogFontCell(DialogWindow* dialog, int* width, int* height);

// A picture of 24-bit BGR rows as a texture the GUI can draw (ImTextureID),
// freed with the window; 0 on failure.
uintptr_t CreateDialogTexture(DialogWindow* dialog, const uint8_t* bgr, int width, int height, size_t stride);

}  // namespace host
