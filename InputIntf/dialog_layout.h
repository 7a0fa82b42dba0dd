// Where the configuration dialog's parts sit. Positions are in dialog units
// (a quarter of the dialog font's average character width across, an eighth
// of its height down) and become pixels at 1.5 across and 1.625 down, the
// units of an 8-point dialog font on a 96-dpi screen. The controller picture
// is drawn to match them.
#pragma once

constexpr float kPixelsPerUnitX = 1.5f;
constexpr float kPixelsPerUnitY = 1.625f;

struct DialogRect {
  int x, y, width, height;  // dialog units
};

struct PixelRect {
  float x, y, width, height;

  float Right() const { return x + width; }
  float Bottom() const { return y + height; }
  float CentreX() const { return x + width / 2; }
  float CentreY() const { return y + height / 2; }
};

constexpr PixelRect ToPixels(DialogRect r) {
  return {r.x * kPixelsPerUnitX, r.y * kPixelsPerUnitY, r.width * kPixelsPerUnitX, r.height * kPixelsPerUnitY};
}

constexpr DialogRect kDialogRect = {0, 0, 324, 196};
// The window's client area in pixels (196 * 1.625 rounded up).
constexpr int kDialogWidth = 486;
constexpr int kDialogHeight = 319;

// Control ids, as the dialog numbers them.
enum DialogControlId : int {
  kControlY = 1001,
  kControlB = 1002,
  kControlA = 1003,
  kControlX = 1004,
  kControlStart = 1005,
  kControlUp = 1006,
  kControlLeft = 1007,
  kControlRight = 1008,
  kControlDown = 1009,
  kControlSave = 1010,
  kControlCancel = 1011,
  kControlStickUp = 1012,
  kControlStickDown = 1013,
  kControlStickLeft = 1014,
  kControlStickRight = 1015,
  kControlPlayer = 1016,
  kControlCaption = 1017,
  kControlLeftTrigger = 1018,
  kControlRightTrigger = 1019,
  kControlRightTriggerCaption = 1020,
  kControlLeftTriggerCaption = 1021,
};

constexpr int kNoAnalog = -1;

// A clickable text naming one binding of the chosen player: the binding's
// index relative to the player's first, and for the stick and trigger rows
// the analog word k (4p + k) that the row can switch to analog mode.
struct BindingControl {
  int id;
  int index;
  int analog;
  DialogRect rect;
};

constexpr int kBindingRows = 15;
constexpr BindingControl g_bindingControls[kBindingRows] = {
    {kControlUp, 4, kNoAnalog, {0, 83, 76, 11}},
    {kControlDown, 5, kNoAnalog, {0, 111, 76, 11}},
    {kControlLeft, 6, kNoAnalog, {0, 97, 76, 11}},
    {kControlRight, 7, kNoAnalog, {0, 125, 76, 11}},
    {kControlA, 2, kNoAnalog, {247, 132, 76, 11}},
    {kControlB, 1, kNoAnalog, {247, 119, 76, 11}},
    {kControlX, 10, kNoAnalog, {247, 146, 76, 11}},
    {kControlY, 9, kNoAnalog, {247, 105, 76, 11}},
    {kControlStart, 3, kNoAnalog, {80, 178, 76, 11}},
    {kControlStickUp, 19, 0, {41, 2, 76, 11}},
    {kControlStickDown, 20, 0, {42, 52, 76, 11}},
    {kControlStickLeft, 21, 1, {1, 27, 56, 11}},
    {kControlStickRight, 22, 1, {101, 27, 56, 11}},
    {kControlLeftTrigger, 23, 2, {245, 51, 76, 11}},
    {kControlRightTrigger, 24, 3, {246, 72, 76, 11}},
};

// The fixed texts and the other controls.
struct DialogCaption {
  int id;
  const char* text;
  DialogRect rect;
};

constexpr DialogCaption kCaptions[] = {
    {kControlCaption, "Configuring controls for", {232, 5, 76, 8}},
    {kControlLeftTriggerCaption, "Left Trigger", {265, 43, 38, 8}},
    {kControlRightTriggerCaption, "Right Trigger", {263, 64, 42, 8}},
};

constexpr DialogRect kPlayerChoiceRect = {232, 18, 77, 39};  // its height includes the open list
constexpr DialogRect kSaveRect = {208, 179, 55, 16};
constexpr DialogRect kCancelRect = {268, 179, 55, 16};
