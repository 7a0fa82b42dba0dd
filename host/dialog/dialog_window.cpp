#include "host/dialog/dialog_window.h"

#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <string>
#include <vector>

#include "host/font/font_file.h"
#include "host/gui_shared.h"

namespace host {

struct DialogWindow {
  SDL_Window* pWindow;
  SDL_GLContext context;
  ImGuiContext* pGui;
  SDL_Window* pOwner;
  // Current when the dialog opened, current again when it closes.
  SDL_Window* pPreviousWindow;
  SDL_GLContext previousContext;
  std::vector<SDL_Event> keptEvents;  // for the program, queued again at the close
};

namespace {

// The dialog font: the metrics of the 8-point dialog font at 96 dpi.
constexpr const char* kFontFamily = "Liberation Sans";
constexpr float kFontPixels = 14.0f;

bool StartGui(DialogWindow* dialog) {
  dialog->pGui = ImGui::CreateContext();
  ImGui::SetCurrentContext(dialog->pGui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no layout file in the working directory
  const std::string font = FindFontFile(kFontFamily);
  if (font.empty() || io.Fonts->AddFontFromFileTTF(font.c_str(), kFontPixels) == nullptr) io.Fonts->AddFontDefault();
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

// The window an event is for; 0 for events of no window.
uint32_t WindowOf(const SDL_Event& event) {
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

// One event: what it asks of the dialog.
DialogRequest TakeEvent(DialogWindow* dialog, const SDL_Event& event) {
  const uint32_t window = WindowOf(event);
  if (window != 0 && window == SDL_GetWindowID(dialog->pWindow)) {
    ImGui_ImplSDL2_ProcessEvent(&event);
    const bool closed = event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE;
    return closed ? DialogRequest::kClose : DialogRequest::kNone;
  }
  if (event.type == SDL_QUIT) {
    dialog->keptEvents.push_back(event);
    return DialogRequest::kQuit;
  }
  if (event.type == SDL_WINDOWEVENT) {
    dialog->keptEvents.push_back(event);
    const bool ownerClosed = dialog->pOwner != nullptr && window == SDL_GetWindowID(dialog->pOwner) &&
                             event.window.event == SDL_WINDOWEVENT_CLOSE;
    return ownerClosed ? DialogRequest::kQuit : DialogRequest::kNone;
  }
  // The program's own events are kept. Input for other windows is the
  // owner's, which takes none while the dialog is up; joystick and device
  // events have been read by then.
  if (event.type >= SDL_USEREVENT) dialog->keptEvents.push_back(event);
  return DialogRequest::kNone;
}

}  // namespace

DialogWindow* OpenDialogWindow(const char* title, int width, int height, void* owner) {
  // The dialog runs inside the plug-in: the host program's signals stay its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  auto* dialog = new DialogWindow{};
  dialog->pOwner = static_cast<SDL_Window*>(owner);
  dialog->pPreviousWindow = SDL_GL_GetCurrentWindow();
  dialog->previousContext = SDL_GL_GetCurrentContext();
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  if (dialog->pOwner != nullptr) {
    int ownerX = 0, ownerY = 0, ownerWidth = 0, ownerHeight = 0;
    SDL_GetWindowPosition(dialog->pOwner, &ownerX, &ownerY);
    SDL_GetWindowSize(dialog->pOwner, &ownerWidth, &ownerHeight);
    x = ownerX + (ownerWidth - width) / 2;
    y = ownerY + (ownerHeight - height) / 2;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  dialog->pWindow = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (dialog->pWindow != nullptr) dialog->context = SDL_GL_CreateContext(dialog->pWindow);
  if (dialog->context == nullptr || !StartGui(dialog)) {
    if (dialog->context != nullptr) SDL_GL_DeleteContext(dialog->context);
    if (dialog->pWindow != nullptr) SDL_DestroyWindow(dialog->pWindow);
    RestorePreviousContext(dialog);
    delete dialog;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_GL_SetSwapInterval(1);
  if (dialog->pOwner != nullptr) SDL_SetWindowModalFor(dialog->pWindow, dialog->pOwner);
  SDL_ShowWindow(dialog->pWindow);
  SDL_RaiseWindow(dialog->pWindow);
  SDL_SetWindowInputFocus(dialog->pWindow);
  return dialog;
}

void CloseDialogWindow(DialogWindow* dialog) {
  if (dialog == nullptr) return;
  SDL_GL_MakeCurrent(dialog->pWindow, dialog->context);
  ImGui::SetCurrentContext(dialog->pGui);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(dialog->pGui);
  SDL_GL_DeleteContext(dialog->context);  // its textures with it
  SDL_DestroyWindow(dialog->pWindow);
  RestorePreviousContext(dialog);
  if (dialog->pOwner != nullptr) {
    SDL_RaiseWindow(dialog->pOwner);
    SDL_SetWindowInputFocus(dialog->pOwner);
  }
  for (SDL_Event& event : dialog->keptEvents) SDL_PushEvent(&event);
  delete dialog;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void* DialogNativeWindow(DialogWindow* dialog) { return dialog->pWindow; }

DialogRequest PumpDialogEvents(DialogWindow* dialog, int milliseconds) {
  ImGui::SetCurrentContext(dialog->pGui);
  DialogRequest request = DialogRequest::kNone;
  SDL_Event event;
  bool have = SDL_WaitEventTimeout(&event, milliseconds) != 0;
  while (have) {
    const DialogRequest taken = TakeEvent(dialog, event);
    if (taken == DialogRequest::kQuit || request == DialogRequest::kNone) request = taken;
    have = SDL_PollEvent(&event) != 0;
  }
  return request;
}

void BeginDialogFrame(DialogWindow* dialog) {
  SDL_GL_MakeCurrent(dialog->pWindow, dialog->context);
  ImGui::SetCurrentContext(dialog->pGui);
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  TakeGuiPointerFromWindow(dialog->pWindow);
  ImGui::NewFrame();
}

void EndDialogFrame(DialogWindow* dialog) {
  ImGui::Render();
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(dialog->pWindow, &width, &height);
  glViewport(0, 0, width, height);
  glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(dialog->pWindow);
}

uintptr_t CreateDialogTexture(DialogWindow* dialog, const uint8_t* bgr, int width, int height, size_t stride) {
  SDL_GL_MakeCurrent(dialog->pWindow, dialog->context);
  return MakeGuiTexture(GL_RGB8, GL_BGR, bgr, width, height, static_cast<int>(stride / 3));
}

}  // namespace host
