/*
 * Runs a dialog in an SDL window with its own OpenGL and ImGui contexts, inside a program that may
 * have contexts of its own. Opening records what was current, and each frame between
 * BeginDialogFrame and EndDialogFrame switches to the dialog's contexts and back. PumpDialogEvents
 * feeds the dialog its own events and sets aside those the program needs; CloseDialogWindow queues
 * them again. Each window that opens holds one StartSdlVideo, which its close gives back through
 * StopSdlVideo.
 */
#include "host/dialog/dialog_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/font/font_file.h"
#include "host/gui_shared.h"
#include "host/sdl_video.h"

namespace host {

// Two sets of saved contexts are kept because they live for different spans: one from open to
// close, the other for a single frame, whose caller may have made something else current in the
// meantime.
struct DialogWindow {
  SDL_Window* pWindow;
  SDL_GLContext context;
  ImGuiContext* pGui;
  SDL_Window* pOwner;
  SDL_Window* pQuitWindow;  // its close ends the dialog as a quit too
  // Current when the dialog opened, current again when it closes.
  SDL_Window* pPreviousWindow;
  SDL_GLContext previousContext;
  ImGuiContext* pPreviousGui;
  // Current when a frame began, current again when it ends.
  SDL_Window* pFrameWindow;
  SDL_GLContext frameContext;
  ImGuiContext* pFrameGui;
  std::vector<SDL_Event> keptEvents;  // for the program, queued again at the close
  std::vector<SDL_Keycode> pressedKeys;  // in its window, during the last pump
};

namespace {

// The dialog font: the metrics of the 8-point dialog font at 96 dpi.
constexpr const char* kFontFamily = "Liberation Sans";
constexpr float kFontPixels = 14.0f;

// Needs the dialog's GL context to be current, as it is right after its creation. On failure it
// undoes its own steps in reverse, and destroying the ImGui context leaves none current, so the
// caller must set the previous one again.
bool StartGui(DialogWindow* dialog, const DialogOptions& options) {
  dialog->pGui = ImGui::CreateContext();
  ImGui::SetCurrentContext(dialog->pGui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file in the working directory
  const bool ownFont = options.pFontFamily != nullptr;
  const std::string font = FindFontFile(ownFont ? options.pFontFamily : kFontFamily);
  ImFontConfig config;
  config.PixelSnapH = ownFont;  // text cells need whole-pixel advances
  const float pixels = ownFont ? options.fFontPixels : kFontPixels;
  // A font that is missing or does not load falls back to the built-in one, so the atlas has a
  // first font for DialogFontCell to measure.
  if (font.empty() || io.Fonts->AddFontFromFileTTF(font.c_str(), pixels, &config) == nullptr)
    io.Fonts->AddFontDefault();
  io.Fonts->Build();  // the metrics are there before the first frame
  ImGui::StyleColorsLight();
  if (!ImGui_ImplSDL2_InitForOpenGL(dialog->pWindow, dialog->context)) {
    ImGui::DestroyContext(dialog->pGui);
    return false;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(dialog->pGui);
    return false;
  }
  return true;
}

void RestorePreviousContext(const DialogWindow* dialog) {
  SDL_GL_MakeCurrent(dialog->pPreviousWindow, dialog->previousContext);
}

// One event: what it asks of the dialog.
DialogRequest TakeEvent(DialogWindow* dialog, const SDL_Event& event) {
  const uint32_t window = EventWindowId(event);
  if (window != 0 && window == SDL_GetWindowID(dialog->pWindow)) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    if (event.type == SDL_KEYDOWN) dialog->pressedKeys.push_back(event.key.keysym.sym);
    const bool closed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE;
    return closed ? DialogRequest::kClose : DialogRequest::kNone;
  }
  if (event.type == SDL_QUIT) {
    // Kept as well as reported, so the program still sees the quit after the dialog has closed.
    dialog->keptEvents.push_back(event);
    return DialogRequest::kQuit;
  }
  if (event.type == SDL_WINDOWEVENT) {
    // All window events of other windows are kept, not just closes, so the program can catch up on
    // moves, resizes and exposures later.
    dialog->keptEvents.push_back(event);
    const bool closed = event.window.event == SDL_WINDOWEVENT_CLOSE;
    const bool ownerClosed = dialog->pOwner != nullptr && window == SDL_GetWindowID(dialog->pOwner);
    const bool quitClosed = dialog->pQuitWindow != nullptr && window == SDL_GetWindowID(dialog->pQuitWindow);
    return closed && (ownerClosed || quitClosed) ? DialogRequest::kQuit : DialogRequest::kNone;
  }
  // The program's own events are kept. Input for other windows is the
  // owner's, which takes none while the dialog is up; joystick and device
  // events have been read by then.
  if (event.type >= SDL_USEREVENT) dialog->keptEvents.push_back(event);
  return DialogRequest::kNone;
}

}  // namespace

DialogWindow* OpenDialogWindow(const char* title, int width, int height, void* owner) {
  return OpenDialogWindow(title, width, height, owner, DialogOptions{});
}

DialogWindow* OpenDialogWindow(const char* title, int width, int height, void* owner,
                               const DialogOptions& options) {
  // The dialog runs inside the plug-in: the host program's signals stay its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!StartSdlVideo()) return nullptr;
  auto* dialog = new DialogWindow{};
  dialog->pOwner = static_cast<SDL_Window*>(owner);
  dialog->pQuitWindow = static_cast<SDL_Window*>(options.pQuitWindow);
  // Must be read before SDL_GL_CreateContext, which makes the new context current.
  dialog->pPreviousWindow = SDL_GL_GetCurrentWindow();
  dialog->previousContext = SDL_GL_GetCurrentContext();
  ImGuiContext* previousGui = ImGui::GetCurrentContext();
  dialog->pPreviousGui = previousGui;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (options.bPlaced) {
    x = options.x;
    y = options.y;
  } else if (dialog->pOwner != nullptr) {
    int ownerX = 0, ownerY = 0, ownerWidth = 0, ownerHeight = 0;
    SDL_GetWindowPosition(dialog->pOwner, &ownerX, &ownerY);
    SDL_GetWindowSize(dialog->pOwner, &ownerWidth, &ownerHeight);
    // Centred over the owner: an owner at x = 100, 800 wide, puts a dialog 300 wide at 100 + 250 =
    // 350.
    x = ownerX + (ownerWidth - width) / 2;
    y = ownerY + (ownerHeight - height) / 2;
  }
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // first.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Hidden until the context and the GUI are ready, so a failed open never flashes a window.
  dialog->pWindow = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (dialog->pWindow != nullptr) dialog->context = SDL_GL_CreateContext(dialog->pWindow);
  if (dialog->context == nullptr || !StartGui(dialog, options)) {
    if (dialog->context != nullptr) SDL_GL_DeleteContext(dialog->context);
    if (dialog->pWindow != nullptr) SDL_DestroyWindow(dialog->pWindow);
    RestorePreviousContext(dialog);
    ImGui::SetCurrentContext(previousGui);
    delete dialog;
    StopSdlVideo();
    return nullptr;
  }
  if (options.bModal) {
    // The swap interval belongs to the current context, so it is set while the dialog's is still
    // current.
    SDL_GL_SetSwapInterval(1);
    if (dialog->pOwner != nullptr) SDL_SetWindowModalFor(dialog->pWindow, dialog->pOwner);
  } else {
    // A window beside the program's paints between its frames and must not wait.
    SDL_GL_SetSwapInterval(0);
  }
  SDL_ShowWindow(dialog->pWindow);
  SDL_RaiseWindow(dialog->pWindow);
  SDL_SetWindowInputFocus(dialog->pWindow);
  // A modal dialog keeps its contexts current between frames; any other hands them back at once,
  // so the program's next GL or ImGui call reaches its own.
  if (!options.bModal) {
    RestorePreviousContext(dialog);
    ImGui::SetCurrentContext(previousGui);
  }
  return dialog;
}

void SetDialogTitle(DialogWindow* dialog, const char* title) { SDL_SetWindowTitle(dialog->pWindow, title); }

// Measures one text cell: the advance of 'M' rounded to the nearest pixel and the font size
// rounded up, so 7.6 by 14.2 gives 8 by 15. The atlas was built at the open, so this works before
// the first frame.
void DialogFontCell(DialogWindow* dialog, int* width, int* height) {
  ImGuiContext* previousGui = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(dialog->pGui);
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  const ImFontGlyph* glyph = font->FindGlyph('M');
  *width = static_cast<int>(std::lround(glyph != nullptr ? glyph->AdvanceX : font->FontSize / 2));
  *height = static_cast<int>(std::ceil(font->FontSize));
  ImGui::SetCurrentContext(previousGui);
}

void CloseDialogWindow(DialogWindow* dialog) {
  if (dialog == nullptr) return;
  // A window closed while another's context is current leaves that one current.
  ImGuiContext* currentGui = ImGui::GetCurrentContext();
  if (SDL_GL_GetCurrentContext() != dialog->context && SDL_GL_GetCurrentContext() != nullptr) {
    dialog->pPreviousWindow = SDL_GL_GetCurrentWindow();
    dialog->previousContext = SDL_GL_GetCurrentContext();
  }
  // The ImGui backends delete their GL objects in whatever context is current, so the dialog's
  // must be current before they shut down.
  SDL_GL_MakeCurrent(dialog->pWindow, dialog->context);
  ImGui::SetCurrentContext(dialog->pGui);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(dialog->pGui);
  // The dialog's ImGui context is gone by now; if it was the current one, the context from before
  // the open takes its place.
  ImGui::SetCurrentContext(currentGui != dialog->pGui ? currentGui : dialog->pPreviousGui);
  SDL_GL_DeleteContext(dialog->context);  // its textures with it
  SDL_DestroyWindow(dialog->pWindow);
  RestorePreviousContext(dialog);
  if (dialog->pOwner != nullptr) {
    SDL_RaiseWindow(dialog->pOwner);
    SDL_SetWindowInputFocus(dialog->pOwner);
  }
  // Queued only after the dialog's window is destroyed, in the order they came. SDL copies each
  // event, so the list can go with the dialog.
  for (SDL_Event& event : dialog->keptEvents) SDL_PushEvent(&event);
  delete dialog;
  StopSdlVideo();
}

void* DialogNativeWindow(DialogWindow* dialog) { return dialog->pWindow; }

// Answers for the last PumpDialogEvents only, since each pump clears the list. Key repeats count
// as presses too.
bool DialogKeyPressed(const DialogWindow* dialog, int32_t key) {
  for (SDL_Keycode pressed : dialog->pressedKeys) {
    if (pressed == key) return true;
  }
  return false;
}

DialogRequest PumpDialogEvents(DialogWindow* dialog, int milliseconds) {
  ImGuiContext* previousGui = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(dialog->pGui);
  DialogRequest request = DialogRequest::kNone;
  dialog->pressedKeys.clear();
  SDL_Event event;
  // Only the first event is waited for, up to the given time; whatever else is queued is then
  // drained without waiting.
  bool have = SDL_WaitEventTimeout(&event, milliseconds) != 0;
  while (have) {
    const DialogRequest taken = TakeEvent(dialog, event);
    // A quit outranks a close, and a later event that asks for nothing does not erase either:
    // kClose, kNone, kQuit ends as kQuit, and kQuit followed by kClose stays kQuit.
    if (taken == DialogRequest::kQuit || request == DialogRequest::kNone) request = taken;
    have = SDL_PollEvent(&event) != 0;
  }
  ImGui::SetCurrentContext(previousGui);
  return request;
}

// Must be paired with EndDialogFrame, which puts back the contexts saved here; a second begin in
// between would overwrite them.
void BeginDialogFrame(DialogWindow* dialog) {
  dialog->pFrameWindow = SDL_GL_GetCurrentWindow();
  dialog->frameContext = SDL_GL_GetCurrentContext();
  dialog->pFrameGui = ImGui::GetCurrentContext();
  SDL_GL_MakeCurrent(dialog->pWindow, dialog->context);
  ImGui::SetCurrentContext(dialog->pGui);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  TakeGuiPointerFromWindow(dialog->pWindow);
  // Comes last because it reads the input and display size that the backends have just set.
  ImGui::NewFrame();
}

void EndDialogFrame(DialogWindow* dialog) {
  ImGui::Render();
  int width = 0, height = 0;
  // The drawable size is in pixels and can exceed the window size on a high-density display, so
  // the viewport uses it.
  SDL_GL_GetDrawableSize(dialog->pWindow, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(dialog->pWindow);
  // With nothing current when the frame began, the dialog's contexts simply stay current.
  if (dialog->frameContext != nullptr) SDL_GL_MakeCurrent(dialog->pFrameWindow, dialog->frameContext);
  if (dialog->pFrameGui != nullptr) ImGui::SetCurrentContext(dialog->pFrameGui);
}

uintptr_t CreateDialogTexture(DialogWindow* dialog, const uint8_t* bgr, int width, int height, size_t stride) {
  // The texture belongs to the dialog's context and goes away with it at the close. The context
  // that was current before is not put back here.
  SDL_GL_MakeCurrent(dialog->pWindow, dialog->context);
  // The row length is passed in pixels of three bytes: a stride of 96 bytes becomes 32.
  return MakeGuiTexture(GL_RGB8, GL_BGR, bgr, width, height, static_cast<int>(stride / 3));
}

}  // namespace host
