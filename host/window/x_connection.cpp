// What the program's X connections need beyond SDL: an event sent to a
// window that is already gone ends nothing, and a display that goes away
// ends the program with its files saved.
#include "host/window/window.h"
#include "host/window/window_internal.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/message_box.h"
#include "host/process.h"

namespace host {
namespace {

XErrorHandler g_pfnNextErrorHandler = nullptr;
void (*g_pfnSaveOnDisplayLost)() = nullptr;

bool UsesX() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// SDL wakes its own waiting event loop by sending an event to the newest
// window through a second connection. The server may take that request
// after the window's destruction on the first one, and Xlib's default
// handler would end the process on the BadWindow that comes back, one key
// press later. An event for a window that is gone has nothing left to do.
int FilterXError(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_pfnNextErrorHandler != nullptr ? g_pfnNextErrorHandler(display, error) : 0;
}

// Xlib's own handler calls exit(): the destructors that run then close
// windows on the dead connection and wait on it for ever. Nothing here
// touches the display: the program's files are written, and the process
// ends at once.
[[noreturn]] int DisplayLost(Display* display) {
  std::fprintf(stderr, "%s: the connection to display %s broke; saving and ending\n", ProgramName(),
               DisplayString(display));
  SetMessageBoxSink(PrintMessageBox);  // a box would need the display
  if (g_pfnSaveOnDisplayLost != nullptr) g_pfnSaveOnDisplayLost();
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(kDisplayLostExitCode);
}

}  // namespace

void FilterStaleWindowErrors() {
  // Once, and before SDL's video starts: SDL's own handler then passes
  // errors on to this one, and SDL puts this one back when its video ends,
  // just before it closes its connections and reads what errors remain.
  static bool installed = false;
  if (installed) return;
  installed = true;
  g_pfnNextErrorHandler = XSetErrorHandler(FilterXError);
}

void OnDisplayLost(void (*save)()) {
  g_pfnSaveOnDisplayLost = save;
  // Only an X display is a connection that can break under the program.
  if (!UsesX()) return;
  XSetIOErrorHandler(DisplayLost);
  // A request written after the server has gone would raise SIGPIPE and end
  // the process before Xlib sees the broken connection; the write fails
  // instead, and Xlib calls the handler above.
  FailWritesToBrokenPipes();
}

}  // namespace host
