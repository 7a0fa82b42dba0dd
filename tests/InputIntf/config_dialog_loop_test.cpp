// The dialog's own event loop over a program window, in process: a quit of
// the program or a close of its window ends the dialog as Cancel and stays
// queued for the program, with the program's other events; input meant for
// the program's window while the dialog is up is dropped; the program's
// OpenGL context is current again afterwards.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "InputIntf/config_dialog.h"
#include "InputIntf/input_devices.h"

namespace {

class DialogLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    owner = SDL_CreateWindow("owner", 0, 0, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (owner != nullptr) context = SDL_GL_CreateContext(owner);
    if (context == nullptr) GTEST_SKIP() << "no OpenGL window here: " << SDL_GetError();
    ASSERT_EQ(SDL_GL_MakeCurrent(owner, context), 0);
    for (SDL_Event event; SDL_PollEvent(&event);) {
    }
  }
  void TearDown() override {
    if (context != nullptr) SDL_GL_DeleteContext(context);
    if (owner != nullptr) SDL_DestroyWindow(owner);
    SDL_Quit();
  }

  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

  SDL_Window* owner = nullptr;
  SDL_GLContext context = nullptr;
};

TEST_F(DialogLoopTest, TheProgramsQuitOrCloseEndsTheDialogAndIsKept) {
  const uint32_t ownerId = SDL_GetWindowID(owner);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = ownerId;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  const SDL_Event kEnds[] = {quit, close};
  for (const SDL_Event& end : kEnds) {
    SCOPED_TRACE(end.type == SDL_QUIT ? "quit" : "close of the program's window");
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    user.user.code = 7;
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = ownerId;
    click.button.button = SDL_BUTTON_LEFT;
    Push(user);
    Push(click);
    Push(end);
    const BindingCode start = g_inputDevices.GetBinding(3);

    RunConfigDialog(owner);

    EXPECT_EQ(SDL_GL_GetCurrentContext(), context);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), owner);
    EXPECT_EQ(g_inputDevices.GetBinding(3), start);
    // The dialog's own window events may follow; the program's come in order.
    std::vector<uint32_t> kept;
    for (SDL_Event event; SDL_PollEvent(&event);) {
      if (event.type == SDL_WINDOWEVENT && event.window.windowID != ownerId) continue;
      if (event.type == SDL_WINDOWEVENT && event.window.event != SDL_WINDOWEVENT_CLOSE) continue;
      kept.push_back(event.type);
    }
    EXPECT_EQ(kept, (std::vector<uint32_t>{SDL_USEREVENT, end.type}));
  }
}

}  // namespace
