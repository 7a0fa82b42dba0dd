// The program's X connection beside SDL, on a private Xvfb server: an event
// sent to a window that has just gone (as SDL's wakeup of its own event
// loop does, from a second connection) ends nothing, even once SDL's video
// has ended, while any other X error still reaches Xlib's own handler.
#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros would rename some of its names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/window/window.h"
#include "support/x_session.h"

namespace {

// In a forked child of the test: an X error that reaches Xlib's own
// handler ends it with 1.
void SendToAWindowThatHasGone(const std::string& display, bool alsoAnotherError) {
  XSetErrorHandler(nullptr);  // Xlib's own, not the session's forgiving one
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  host::Window* window = host::CreateWindow("program", 64, 64);
  if (window == nullptr) std::exit(3);
  SDL_Window* gone = SDL_CreateWindow("gone", 0, 0, 16, 16, SDL_WINDOW_SHOWN);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (gone == nullptr || !SDL_GetWindowWMInfo(gone, &info)) std::exit(4);
  const ::Window id = info.info.x11.window;
  SDL_DestroyWindow(gone);
  XSync(info.info.x11.display, False);  // gone for the server too

  Display* other = XOpenDisplay(display.c_str());
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.format = 8;
  XSendEvent(other, id, False, NoEventMask, &event);
  if (alsoAnotherError) {
    XSync(other, False);
    XMapWindow(other, id);  // BadWindow of another request
  } else {
    // The error comes back after SDL's video has ended, as it does when the
    // window was the last thing to go before the program closed.
    XFlush(other);
    host::DestroyWindow(window);
  }
  XSync(other, False);
  _exit(0);  // a forked child leaves the parent's state alone
}

TEST(XConnectionTest, AnEventSentToAWindowThatHasGoneEndsNothing) {
  XSession x;
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  GTEST_FLAG_SET(death_test_style, "fast");  // the child keeps the parent's server
  EXPECT_EXIT(SendToAWindowThatHasGone(x.DisplayName(), false), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(SendToAWindowThatHasGone(x.DisplayName(), true), testing::ExitedWithCode(1), "BadWindow");
}

}  // namespace
