// What the configuration dialog does to the bindings, apart from how it is
// drawn: the chosen player, the texts of the binding rows, the capture of a
// new input for a row, Save and Cancel. Changes act on the live table at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "InputIntf/dialog_layout.h"
#include "InputIntf/input_devices.h"

constexpr const char* kPressKeyText = "Press key or button";
constexpr const char* kPlayerNames[] = {"Player 1", "Player 2"};

class DialogModel {
 public:
  // Notes the codes and analog modes as they are now, for Cancel.
  explicit DialogModel(InputDevices& devices);

  int Player() const { return nPlayer; }
  void ChoosePlayer(int player);

  // The text of a row of g_bindingControls for the chosen player: the
  // binding's name, the analog axis for a stick or trigger row in analog
  // mode, or the prompt while the row is being captured.
  std::string RowText(int row) const;

  // Capture: the row waits for the next input; each step looks at the input
  // once. Escape ends it with nothing changed; a key, button or axis binds.
  void BeginCapture(int row);
  bool Capturing() const { return nCaptureRow >= 0; }
  void StepCapture();
  void EndCapture() { nCaptureRow = -1; }

  // What a captured code does to a row (0: nothing).
  void ApplyCapture(int row, BindingCode code);

  // Save writes the bindings file; Cancel puts back the codes and analog
  // modes noted when the dialog opened.
  void Save();
  void Cancel();

 private:
  int PlayerBinding(int row) const;
  int AnalogWord(int row) const;
  std::string AnalogText(int word) const;

  InputDevices& devices;
  int nPlayer = 0;
  int nCaptureRow = -1;
  std::vector<BindingCode> openCodes;
  uint8_t openModes[kAnalogWords];
};
