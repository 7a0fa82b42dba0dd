// A private Xvfb server for program tests, and what a person does with the
// windows on it: find one by its title, read its size, close it.
#pragma once

#include <sys/types.h>

#include <string>

// For a child of the test: it dies with the test process, and its standard
// output goes nowhere, so a test runner waiting on that pipe is never held.
void EndWithTestProcess();

class XSession {
 public:
  XSession();  // starts Xvfb on a free display; Ok() tells whether it runs
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& DisplayName() const { return name_; }

  // The first top-level window with exactly this title, waiting up to
  // `seconds`; 0 when none appeared.
  unsigned long WaitForWindow(const char* title, double seconds);
  bool WindowSize(unsigned long window, int* width, int* height);
  // Sends WM_DELETE_WINDOW, as a window manager does for the close box.
  void CloseWindow(unsigned long window);

 private:
  unsigned long FindWindow(const char* title);

  pid_t server_ = -1;
  std::string name_;
  struct _XDisplay* display_ = nullptr;
};
