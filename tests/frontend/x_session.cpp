/*
 * Runs an Xvfb child for the tests, connects to it as an X client, and finds, measures and closes
 * windows on its display. The constructor learns the display number through a pipe and makes from
 * it the name and the connection that the later calls share. WaitForWindow polls FindWindow until
 * the window is viewable, and the id it returns is what WindowSize and CloseWindow take. These
 * calls use the connection unchecked, so Ok() must be true first.
 */
#include "x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Windows come and go while the tests look at them; a request about one that
// has just gone is no failure.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void EndWithTestProcess() {
  // The death signal setting survives exec but is not inherited through fork, so this has to run
  // in the child, between fork and exec.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, STDOUT_FILENO);
}

XSession::XSession() {
  XSetErrorHandler(IgnoreXError);
  int ready[2];
  if (pipe(ready) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    EndWithTestProcess();
    // Must follow EndWithTestProcess: standard error is pointed at whatever standard output is by
    // then.
    dup2(STDOUT_FILENO, STDERR_FILENO);
    close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied from
    // the test process, and ends the child so that the parent's read sees end of file.
    _exit(127);
  }
  // With this copy of the write end open, the read below would block forever if Xvfb died without
  // writing.
  close(ready[1]);
  char number[16] = {};
  size_t length = 0;
  // Reads one byte at a time up to the newline, leaving room for the terminator: "99\n" gives
  // length 2 and the name ":99".
  while (length < sizeof number - 1) {
    const ssize_t got = read(ready[0], number + length, 1);
    if (got <= 0 || number[length] == '\n') break;
    ++length;
  }
  close(ready[0]);
  number[length] = '\0';
  if (length == 0) return;
  name_ = std::string(":") + number;
  display_ = XOpenDisplay(name_.c_str());
}

XSession::~XSession() {
  // Disconnect before the server stops, because Xlib ends the whole process when it finds its
  // connection broken.
  if (display_ != nullptr) XCloseDisplay(display_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
}

unsigned long XSession::FindWindow(const char* title) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  // Only direct children of the root are listed, bottom of the stack first, so of two windows with
  // the same title the lower one is found.
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
    return 0;
  for (unsigned int index = 0; index < count && found == 0; ++index) {
    // Titles come as STRING or UTF8_STRING; an ASCII title is the same bytes in both.
    XTextProperty name{};
    if (XGetWMName(display_, children[index], &name) && name.value != nullptr) {
      // At format 8, nitems counts bytes; comparing lengths first keeps memcmp inside both
      // strings.
      if (name.format == 8 && name.nitems == std::strlen(title) &&
          std::memcmp(name.value, title, name.nitems) == 0)
        found = children[index];
      XFree(name.value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

unsigned long XSession::WaitForWindow(const char* title, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    XSync(display_, False);
    if (const unsigned long window = FindWindow(title)) {
      XWindowAttributes attributes;
      if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable)
        return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

bool XSession::WindowSize(unsigned long window, int* width, int* height) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

// Asks the window's owner to close it. With no event mask the server delivers the event to the
// client that created the window; the window may still exist on return.
void XSession::CloseWindow(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}
