// A controller's condition as the input plug-in reports it and the Maple bus
// copies it into its replies: shared by both, so neither includes the other.
#pragma once

#include <cstdint>

// The data of a Maple get-condition reply after the function word.
struct ControllerCondition {
  uint8_t uButtons[2];    // active low: C B A Start Up Down Left Right; Z Y X
  uint8_t uRightTrigger;  // 0 released .. 255 fully pressed
  uint8_t uLeftTrigger;
  uint8_t uStickX;        // 0 left, 0x80 centre, 0xFF right
  uint8_t uStickY;        // 0 up, 0x80 centre, 0xFF down
  uint8_t uStick2X;       // always 0
  uint8_t uStick2Y;       // always 0
};
static_assert(sizeof(ControllerCondition) == 8, "the record is copied into guest RAM as is");
