#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include "host/gui_pointer.h"
#include "host/window/window.h"
#include "host/window/window_internal.h"

namespace host {

namespace {

bool g_bGuiUp = false;
SDL_Window* g_pGuiWindow = nullptr;

}  // namespace

bool GuiTakesEvent(const SDL_Event& event) {
  return g_bGuiUp && ImGui_ImplSDL2_ProcessEvent(&event);
}

bool InitGui(Window* window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // no layout file in the working directory
  if (!ImGui_ImplSDL2_InitForOpenGL(window->pWindow, window->context)) {
    ImGui::DestroyContext();
    return false;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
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
  TakeGuiPointerFromWindow(g_pGuiWindow);
  ImGui::NewFrame();
}

void RenderGui() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

uintptr_t CreateGuiTexture(const uint8_t* rgba, int width, int height) {
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (texture == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return texture;
}

void DestroyGuiTexture(uintptr_t texture) {
  const GLuint name = static_cast<GLuint>(texture);
  if (name != 0) glDeleteTextures(1, &name);
}

}  // namespace host
