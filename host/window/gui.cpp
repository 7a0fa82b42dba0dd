/*
 * Runs the Dear ImGui layer of a window. InitGui makes the context and then its SDL and OpenGL
 * backends, and ShutdownGui takes them down in reverse. In between, a frame is NewGuiFrame, the
 * caller's widgets, then RenderGui, and events are offered to GuiTakesEvent.
 */
#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "host/gui_shared.h"
#include "host/window/window.h"
#include "host/window/window_internal.h"

namespace host {

namespace {

bool g_bGuiUp = false;
SDL_Window* g_pGuiWindow = nullptr;

}  // namespace

bool GuiTakesEvent(const SDL_Event& event) {
  // The flag is tested first because the backend needs a live ImGui context.
  return g_bGuiUp && ImGui_ImplSDL2_ProcessEvent(&event);
}

bool InitGui(Window* window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no layout file in the working directory
  // Keyboard navigation: Escape closes an open menu, as in every desktop program.
  ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  if (!ImGui_ImplSDL2_InitForOpenGL(window->pWindow, window->context)) {
    ImGui::DestroyContext();
    SetWindowError("the GUI layer could not start on it");
    return false;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    // Only what was already started is undone, newest first, and the flag stays false, so
    // ShutdownGui does nothing afterwards.
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SetWindowError("OpenGL 3.3 is needed for its GUI");
    return false;
  }
  g_bGuiUp = true;
  g_pGuiWindow = window->pWindow;
  return true;
}

void ShutdownGui() {
  if (!g_bGuiUp) return;
  g_bGuiUp = false;
  g_pGuiWindow = nullptr;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void NewGuiFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // Comes after the SDL backend has gathered its input and before ImGui::NewFrame takes that input
  // for the frame.
  TakeGuiPointerFromWindow(g_pGuiWindow);
  ImGui::NewFrame();
}

void RenderGui() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

uintptr_t CreateGuiTexture(const uint8_t* rgba, int width, int height) {
  return MakeGuiTexture(GL_RGBA, GL_RGBA, rgba, width, height, width);
}

void DestroyGuiTexture(uintptr_t texture) {
  const GLuint name = static_cast<GLuint>(texture);
  if (name != 0) glDeleteTextures(1, &name);
}

}  // namespace host
