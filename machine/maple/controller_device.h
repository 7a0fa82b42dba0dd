// The built-in controller devices. The keyboard controller is opened at
// start-up and kept in g_pController, but the Maple bus reads the input
// plug-in, so nothing polls it.
#pragma once

#include <cstdint>

#include "common/controller_condition.h"

class ControllerDevice {
 public:
  virtual ~ControllerDevice() = default;
  virtual void Close() = 0;
  // Fills `out`; 0 on success.
  virtual int Poll(ControllerCondition* out) = 0;

  // Closes the device first; returns 0.
  int Open();

  uint8_t bOpen = 0;
};

// Keys the keyboard controller reads.
enum class ControllerKey {
  kUpArrow, kDownArrow, kLeftArrow, kRightArrow, kEnter,
  kA, kS, kD, kZ, kX, kC,
  kI, kJ, kK, kL, kW, kE,
  kCount,
};

// The keyboard as the main window sees it. The front end points these at
// its window; the stand-ins report a window without focus.
struct KeyboardView {
  bool (*HasFocus)();  // the main window has the keyboard focus
  bool (*IsKeyDown)(ControllerKey key);
};

extern KeyboardView g_KeyboardView;
const KeyboardView& StandInKeyboardView();

// A controller played on the keyboard while the main window has the focus:
// arrows, Enter = Start, A S D = A B C, Z X C = X Y Z, I J K L the stick,
// W and E the left and right triggers.
class KeyboardController : public ControllerDevice {
 public:
  ~KeyboardController() override { Close(); }
  void Close() override;
  int Poll(ControllerCondition* out) override;
};

extern KeyboardController g_KeyboardController;
extern ControllerDevice* g_pController;  // set by the machine start-up, read nowhere

// Opens g_KeyboardController; returns 0.
int OpenKeyboardController();
