/*
 * Runs a private Xvfb server as a child process and drives the windows on it from outside the
 * program under test. Window queries and close requests go over this session's own Xlib
 * connection, while screenshots, mouse and keys go through command-line tools that are given the
 * display name. That name comes from the server itself, so the constructor has to read it before
 * it can connect. The waiting methods poll against a steady-clock deadline.
 */
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/process.h"

namespace {

// Windows come and go while the tests look at them; a request about one that
// has just gone is no failure.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void EndWithTestProcess() {
  // This has to run in the child: fork clears the parent-death signal, but an ordinary exec keeps
  // it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int quiet = open("/dev/null", O_WRONLY);
  dup2(quiet, STDOUT_FILENO);
}

int WaitForExit(pid_t* child, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  // The value lies outside both other ranges: exit codes are 0 to 255, and a child ended by
  // SIGTERM gives -15.
  int result = -1000;
  for (;;) {
    // The child is checked before the deadline, so even `seconds` of 0 looks once.
    if (waitpid(*child, &status, WNOHANG) == *child) {
      result = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(*child, SIGKILL);
      // Reaps the killed child so that no zombie stays. The result is left at -1000, which keeps a
      // timeout apart from a child that died of SIGKILL by itself (-9).
      waitpid(*child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  *child = -1;
  return result;
}

uint32_t Screenshot::Channel(int x, int y, int channel) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0;
  // Rows follow each other without padding, three bytes to a pixel. On a screen 1024 wide, green
  // at (2, 1) is byte (1024 + 2) * 3 + 1 = 3079.
  return rgb[(static_cast<size_t>(y) * width + x) * 3 + channel];
}

XSession::XSession() : XSession("1024x768") {}

XSession::XSession(const char* screenSize) {
  const std::string screen = std::string(screenSize) + "x24";
  // The handler holds for the whole process. Xlib's default one would end the test on the first
  // request about a vanished window.
  XSetErrorHandler(IgnoreXError);
  int ready[2];
  if (pipe(ready) != 0) return;
  server_ = fork();
  if (server_ == 0) {
    EndWithTestProcess();
    // Standard output already points to /dev/null here, so this silences the server's error output
    // too.
    dup2(STDOUT_FILENO, STDERR_FILENO);
    close(ready[0]);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent has to drop its copy of the write end; otherwise read would never see end of file
  // when the server dies without writing a number.
  close(ready[1]);
  char number[16] = {};
  size_t length = 0;
  // Takes one byte at a time up to the newline and keeps the last place for the terminator: "99"
  // and a newline become the name ":99". If nothing arrives, display_ stays null and Ok() is
  // false.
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

XSession::~XSession() { EndServer(); }

void XSession::EndServer() {
  // Xlib ends the process when it finds its connection broken, so the connection goes before the
  // server does.
  if (display_ != nullptr) XCloseDisplay(display_);
  display_ = nullptr;
  // The test for a positive id matters: kill with -1 would signal every process the test may
  // signal. Resetting both members lets the destructor run after an explicit EndServer.
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  server_ = -1;
}

unsigned long XSession::FindWindow(const char* title) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  unsigned long found = 0;
  // Looks at the direct children of the root window, from the bottom of the stacking order up, and
  // stops at the first match.
  if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
    return 0;
  for (unsigned int index = 0; index < count && found == 0; ++index) {
    // Titles come as STRING or UTF8_STRING; an ASCII title is the same bytes in both.
    XTextProperty name{};
    if (XGetWMName(display_, children[index], &name) && name.value != nullptr) {
      // The lengths must agree as well as the bytes, so "Setup" does not match "Setup 2".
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
      // A window can have its title before it is mapped, so a match is returned once it is
      // viewable and polled again until then.
      if (XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable)
        return window;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

bool XSession::WaitForFocus(unsigned long window, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == window) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool XSession::WindowSize(unsigned long window, int* width, int* height) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return false;
  *width = attributes.width;
  *height = attributes.height;
  return true;
}

bool XSession::WindowPosition(unsigned long window, int* x, int* y) {
  ::Window child = 0;
  // Maps the window's own point (0, 0) to the root, because the position in its attributes is
  // relative to its parent.
  return XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, x, y, &child);
}

void XSession::CloseWindow(unsigned long window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

bool XSession::CloseBox(unsigned long window, double seconds) {
  CloseWindow(window);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    XSync(display_, False);
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    bool shown = false;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned int index = 0; index < count && !shown; ++index) {
        XWindowAttributes attributes;
        // The window is first looked up among the root's children, so its attributes are not
        // requested once it is destroyed. Unmapping it counts as closed too.
        shown = children[index] == window && XGetWindowAttributes(display_, window, &attributes) &&
                attributes.map_state == IsViewable;
      }
      if (children != nullptr) XFree(children);
    }
    if (!shown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

pid_t XSession::StartProgram(const std::vector<std::string>& argv, const std::string& errorLog,
                             const std::vector<std::pair<std::string, std::string>>& environment) {
  const pid_t child = fork();
  if (child == 0) {
    EndWithTestProcess();
    if (std::freopen(errorLog.c_str(), "w", stderr) == nullptr) _exit(126);
    // DISPLAY is set before the caller's variables, so an entry in `environment` can still replace
    // it.
    setenv("DISPLAY", name_.c_str(), 1);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // execv does not search PATH, so the first argument has to be a path. A failed start shows as
    // exit code 127, a log that could not be opened as 126.
    execv(args[0], args.data());
    _exit(127);
  }
  return child;
}

bool XSession::RunTool(std::vector<std::string> argv) {
  // timeout ends a hanging tool after 20 seconds, which then counts as failure; env sets DISPLAY
  // for the tool alone and finds it through PATH.
  argv.insert(argv.begin(), {"/usr/bin/timeout", "20", "/usr/bin/env", "DISPLAY=" + name_});
  return RunProcess(argv).exitCode == 0;
}

namespace {

// The next number of a PPM header, past blanks and comments.
bool ReadHeaderNumber(std::istream& in, int* value) {
  // At end of file peek returns neither '#' nor a blank, so the loop ends and the extraction below
  // fails.
  for (;;) {
    const int c = in.peek();
    if (c == '#') {
      std::string comment;
      std::getline(in, comment);
    } else if (std::isspace(c)) {
      in.get();
    } else {
      break;
    }
  }
  return static_cast<bool>(in >> *value);
}

}  // namespace

bool XSession::WaitForScreenshot(const std::string& path, double seconds,
                                 const std::function<bool(const Screenshot&)>& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    // The deadline is checked between captures, so the last capture can run past it.
    const Screenshot shot = TakeScreenshot(path);
    if (shot.Ok() && seen(shot)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

Screenshot XSession::TakeScreenshot(const std::string& path) {
  Screenshot shot;
  const std::string file = path + ".ppm";
  if (!RunTool({"import", "-window", "root", "-depth", "8", file})) return shot;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  // Accepts binary PPM with a maximum of 255, where each channel is one byte, as Channel expects.
  if (!(in >> magic) || magic != "P6" || !ReadHeaderNumber(in, &width) ||
      !ReadHeaderNumber(in, &height) || !ReadHeaderNumber(in, &maximum) || maximum != 255)
    return shot;
  in.get();  // the one blank after the header
  shot.rgb.resize(static_cast<size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size())))
    return Screenshot();
  // The size is set last, so Ok() holds only when the full pixel data was read.
  shot.width = width;
  shot.height = height;
  return shot;
}

void XSession::MoveMouse(unsigned long window, int x, int y) {
  RunTool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x),
           std::to_string(y)});
}

void XSession::Click(unsigned long window, int x, int y) {
  MoveMouse(window, x, y);
  // The GUI takes the pointer's place from a frame drawn before the click.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  RunTool({"xdotool", "click", "1"});
}

void XSession::PressKey(const char* key) { RunTool({"xdotool", "key", key}); }
void XSession::KeyDown(const char* key) { RunTool({"xdotool", "keydown", key}); }
void XSession::KeyUp(const char* key) { RunTool({"xdotool", "keyup", key}); }
