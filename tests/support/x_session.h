// A private Xvfb server for program tests, and what a person does with the
// windows on it: find one by its title, read its size, close it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// For a child of the test: it dies with the test process, and its standard
// output goes nowhere, so a test runner waiting on that pipe is never held.
void EndWithTestProcess();

// Waits for a child: its exit code, minus its signal, or -1000 when it did
// not end within `seconds` (it is killed then). Clears `*child`.
int WaitForExit(pid_t* child, double seconds);

// The whole screen, as `import -window root` captures it.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  bool Ok() const { return width > 0; }
  // Red, green and blue of a screen pixel; black outside the screen.
  uint32_t Red(int x, int y) const { return Channel(x, y, 0); }
  uint32_t Green(int x, int y) const { return Channel(x, y, 1); }
  uint32_t Blue(int x, int y) const { return Channel(x, y, 2); }

 private:
  uint32_t Channel(int x, int y, int channel) const;
};

class XSession {
 public:
  XSession();  // starts Xvfb on a free display; Ok() tells whether it runs
  explicit XSession(const char* screenSize);  // "1280x1024": a screen of that size
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ok() const { return display_ != nullptr; }
  // Ends the server under its clients, as a logout or a dropped remote
  // session does; this session's own connection is closed first.
  void EndServer();
  const std::string& DisplayName() const { return name_; }

  // The first top-level window with exactly this title, waiting up to
  // `seconds`; 0 when none appeared.
  unsigned long WaitForWindow(const char* title, double seconds);
  // Whether `window` has the keyboard focus, waiting up to `seconds`: keys
  // sent before it has go to the window that had it.
  bool WaitForFocus(unsigned long window, double seconds);
  bool WindowSize(unsigned long window, int* width, int* height);
  // The window's top-left corner on the screen.
  bool WindowPosition(unsigned long window, int* x, int* y);
  // Sends WM_DELETE_WINDOW, as a window manager does for the close box.
  void CloseWindow(unsigned long window);
  // Closes a modal box as CloseWindow does and waits up to `seconds` until
  // it no longer shows: while it does, the program takes no input for its
  // other windows, so a click sent before then is lost. False when it stayed.
  bool CloseBox(unsigned long window, double seconds);

  // Runs `argv` on this display as a child that dies with the test, in the
  // working directory, its standard error written to `errorLog`; `environment`
  // adds or replaces variables.
  pid_t StartProgram(const std::vector<std::string>& argv, const std::string& errorLog,
                     const std::vector<std::pair<std::string, std::string>>& environment = {});

  // What a person does, through xdotool and ImageMagick (each bounded in time).
  Screenshot TakeScreenshot(const std::string& path);
  // Takes screenshots at `path` until `seen` holds for one; false after
  // `seconds`.
  bool WaitForScreenshot(const std::string& path, double seconds,
                         const std::function<bool(const Screenshot&)>& seen);
  void MoveMouse(unsigned long window, int x, int y);
  void Click(unsigned long window, int x, int y);  // moves there first
  void PressKey(const char* key);
  // Holds a key down until KeyUp, as a person holding it.
  void KeyDown(const char* key);
  void KeyUp(const char* key);

 private:
  unsigned long FindWindow(const char* title);
  bool RunTool(std::vector<std::string> argv);

  pid_t server_ = -1;
  std::string name_;
  struct _XDisplay* display_ = nullptr;
};
