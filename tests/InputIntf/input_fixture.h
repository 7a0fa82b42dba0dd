// A fixture for the input plug-in's tests: SDL's joystick and event
// subsystems with virtual joysticks, synthetic key events, and a fresh
// working directory for the bindings file.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "InputIntf/input_devices.h"
#include "support/temp_dir.h"

// Virtual joysticks opened by the devices in attach order: SDL axis n is
// DIJOYSTATE axis n (X, Y, Z, RX, RY, RZ).
enum SdlAxis : int { kSdlX, kSdlY, kSdlZ, kSdlRx, kSdlRy, kSdlRz };

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Attaches a virtual joystick; attach before the devices open.
  SDL_Joystick* AttachJoystick(int axes = 6, int buttons = 16, int hats = 1);
  // Sets an axis by its DIJOYSTATE value (0 .. 0xFFFF, 0x8000 centred).
  static void SetAxis(SDL_Joystick* joystick, int axis, int value);
  static void SetButton(SDL_Joystick* joystick, int button, bool down);
  static void SetHat(SDL_Joystick* joystick, uint8_t hat);

  static void Key(SDL_Scancode scancode, bool down);
  static void Keys(std::initializer_list<SDL_Scancode> scancodes, bool down);

  static void WriteFile(const std::vector<uint8_t>& bytes) { WriteFileBytes(kBindingsFileName, bytes); }
  static std::vector<uint8_t> ReadFile() { return ReadFileBytes(kBindingsFileName); }
  // A bindings file of these 58 codes and 8 analog-mode bytes.
  static std::vector<uint8_t> BindingsFile(const std::vector<BindingCode>& codes, const std::array<uint8_t, 8>& modes);
  // The default table's codes, in index order.
  static std::vector<BindingCode> DefaultCodes();

 private:
  TempWorkingDir directory;
};
