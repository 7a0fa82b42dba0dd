#include "InputIntf/dialog_model.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kPlayerBindings = 25;     // player p's first binding is 25p
constexpr int kFirstAnalogBinding = 50;  // analog binding of word w is 50 + w
constexpr int kPlayerAnalogWords = 4;
constexpr uint32_t kFullRangeLo = 0x00;
constexpr uint32_t kFullRangeHi = 0xFF;

}  // namespace

DialogModel::DialogModel(InputDevices& devices) : devices(devices) {
  for (int index = 0; index < static_cast<int>(devices.pBindingTable->list.size()); ++index) {
    openCodes.push_back(devices.GetBinding(index));
  }
  std::memcpy(openModes, devices.bAnalogMode, sizeof openModes);
}

void DialogModel::ChoosePlayer(int player) {
  if (player >= 0 && player < static_cast<int>(std::size(kPlayerNames))) nPlayer = player;
}

int DialogModel::PlayerBinding(int row) const { return kPlayerBindings * nPlayer + g_bindingControls[row].index; }

int DialogModel::AnalogWord(int row) const {
  const int k = g_bindingControls[row].analog;
  return k == kNoAnalog ? kNoAnalog : kPlayerAnalogWords * nPlayer + k;
}

// The axis an analog binding reads. An axis the devices cannot name (its
// joystick is not attached) still shows its number; a code that names no
// axis shows nothing, as an unbound code does.
std::string DialogModel::AnalogText(int word) const {
  int joystick = -1, axis = 0;
  devices.SplitAxisBinding(devices.GetBinding(kFirstAnalogBinding + word), &joystick, &axis);
  if (joystick < 0) return "";
  char text[64];
  if (const char* name = devices.GetAxisName(joystick, axis)) {
    std::snprintf(text, sizeof text, "Joy %d %s", joystick + 1, name);
  } else {
    std::snprintf(text, sizeof text, "Joy %d Axis %d", joystick + 1, axis + 1);
  }
  return text;
}

std::string DialogModel::RowText(int row) const {
  if (row == nCaptureRow) return kPressKeyText;
  const int word = AnalogWord(row);
  if (word != kNoAnalog && devices.IsAnalogMode(word)) return AnalogText(word);
  return devices.GetBindingName(devices.GetBinding(PlayerBinding(row)));
}

void DialogModel::BeginCapture(int row) {
  if (row < 0 || row >= kBindingRows) return;
  nCaptureRow = row;
  devices.BeginCapture();
}

void DialogModel::StepCapture() {
  if (!Capturing()) return;
  if (const std::optional<BindingCode> code = devices.StepCapture()) {
    const int row = nCaptureRow;
    EndCapture();
    ApplyCapture(row, *code);
  }
}

void DialogModel::ApplyCapture(int row, BindingCode code) {
  if (code == kUnbound || row < 0 || row >= kBindingRows) return;
  const int word = AnalogWord(row);
  if (word == kNoAnalog) {
    devices.SetBinding(PlayerBinding(row), code, -1);
    return;
  }
  int joystick = -1, axis = 0;
  devices.SplitAxisBinding(code, &joystick, &axis);
  if (joystick < 0) {
    // A key, a button or a hat direction drives the row as a key.
    devices.SetBinding(PlayerBinding(row), code, -1);
    devices.bAnalogMode[word] = 0;
    return;
  }
  // An axis moved either way: the whole range of that axis, the row's key
  // binding kept for when the mode goes back.
  const int type = axis >> 1;
  devices.SetBinding(kFirstAnalogBinding + word, AnalogCode(joystick + 1, type, kFullRangeLo, kFullRangeHi), 1);
}

void DialogModel::Save() { devices.SaveBindings(); }

void DialogModel::Cancel() {
  EndCapture();
  for (int index = 0; index < static_cast<int>(openCodes.size()); ++index) {
    devices.SetBinding(index, openCodes[index], -1);
  }
  std::memcpy(devices.bAnalogMode, openModes, sizeof openModes);
}
