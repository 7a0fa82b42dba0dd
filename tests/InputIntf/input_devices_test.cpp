// The devices as the bindings see them: axis values, which codes are active,
// names, axis codes, binding capture and focus.
#include "InputIntf/input_devices.h"

#include "input_fixture.h"

namespace {

class DevicesTest : public InputTest {
 protected:
  void Open() { ASSERT_EQ(devices.Open(&window, &table), 1); }

  void* window = nullptr;
  BindingTable table;
  InputDevices devices;
};

TEST(PovAxis, AnglesMapOntoBothAxes) {
  const struct {
    uint32_t pov;
    int horizontal, vertical;
  } kCases[] = {
      {0xFFFFFFFF, 0x8000, 0x8000}, {0x1234FFFF, 0x8000, 0x8000},  // only the low 16 bits count
      {0, 0x8000, 0},               {2999, 0x8000, 0},             {3000, 0xF000, 0},
      {4500, 0xF000, 0},            {6000, 0xF000, 0},             {6001, 0xF000, 0x8000},
      {11999, 0xF000, 0x8000},      {12000, 0xF000, 0xF000},       {15000, 0xF000, 0xF000},
      {15001, 0x8000, 0xF000},      {20999, 0x8000, 0xF000},       {21000, 0, 0xF000},
      {24000, 0, 0xF000},           {24001, 0, 0x8000},            {27000, 0, 0x8000},
      {29999, 0, 0x8000},           {30000, 0, 0},                 {33000, 0, 0},
      {33001, 0x8000, 0},           {35999, 0x8000, 0},            {36000, 0x8000, 0x8000},
  };
  for (const auto& entry : kCases) {
    EXPECT_EQ(PovAxis(entry.pov, false), entry.horizontal) << entry.pov;
    EXPECT_EQ(PovAxis(entry.pov, true), entry.vertical) << entry.pov;
  }
}

TEST_F(DevicesTest, CodesAreActiveByKeyButtonAndAxisDirection) {
  SDL_Joystick* pad = AttachJoystick(6, 16, 1);
  SDL_Joystick* stick = AttachJoystick(2, 2, 0);
  Open();
  SetAxis(pad, kSdlY, 0x3FFF);
  SetAxis(pad, kSdlX, 0x4000);
  SetAxis(pad, kSdlZ, 0xC001);   // type 3
  SetAxis(pad, kSdlRz, 0xC000);  // type 2
  SetAxis(pad, kSdlRx, 0xFFFF);  // type 4
  SetButton(pad, 2, true);
  SetButton(pad, 15, true);
  SetHat(pad, SDL_HAT_RIGHTUP);
  SetAxis(stick, kSdlX, 0);
  SetButton(stick, 1, true);
  Key(SDL_SCANCODE_A, true);
  devices.Poll();

  const struct {
    BindingCode code;
    bool active;
  } kCases[] = {
      {kKeyA, true},
      {kKeyS, false},
      {JoyButton(1, 3), true},
      {JoyButton(1, 16), true},
      {JoyButton(1, 1), false},
      {JoyButton(2, 2), true},
      {JoyAxis(1, kAxisTypeY, 0), true},  // 0x3FFF is below 0x4000
      {JoyAxis(1, kAxisTypeY, 1), false},
      {JoyAxis(1, kAxisTypeX, 0), false},  // 0x4000 is not
      {JoyAxis(1, kAxisTypeX, 1), false},
      {JoyAxis(1, kAxisTypeZ, 1), true},   // 0xC001 is above 0xC000
      {JoyAxis(1, kAxisTypeRz, 1), false},  // 0xC000 is not
      {JoyAxis(1, kAxisTypeRx, 1), true},
      {JoyAxis(1, kAxisTypeRy, 0), false},  // centred
      {JoyAxis(1, kAxisTypePovHorizontal, 1), true},
      {JoyAxis(1, kAxisTypePovVertical, 0), true},
      {JoyAxis(1, kAxisTypePovVertical, 1), false},
      {JoyAxis(2, kAxisTypeX, 0), true},
      // What does not exist is never active, even where the zeroed state of
      // an absent axis would read as its low end.
      {kUnbound, false},
      {JoyAxis(2, kAxisTypeRz, 0), false},  // the stick has two axes
      {JoyAxis(2, kAxisTypePovVertical, 0), false},  // and no hat
      {JoyButton(2, 3), false},                        // and two buttons
      {JoyButton(1, 33), false},
      {JoyButton(1, 255), false},
      {JoyButton(3, 1), false},  // empty slot
      {JoyAxis(3, kAxisTypeX, 0), false},
      {0x5010, false},  // joystick 5
      {0x7002, false},  // joystick 7
      {0x8010, false},  // joystick field without a number
      {0x8000 | kKeyA, false},
      {0x100, false},  // keys above 255
      {0x1001E, false},
      {kPlaceholder, false},
      {static_cast<BindingCode>(0x80000000u | kKeyA), false},
  };
  for (const auto& entry : kCases) {
    EXPECT_EQ(devices.IsPressed(entry.code), entry.active) << std::hex << "code 0x" << entry.code;
  }
}

TEST_F(DevicesTest, AxesThatDoNotExistHaveNoValue) {
  AttachJoystick(2, 2, 0);
  Open();
  devices.Poll();
  EXPECT_EQ(devices.GetAxis(0, kAxisTypeY), 0x8000);
  EXPECT_EQ(devices.GetAxis(0, kAxisTypeRz), kNoAxis);
  EXPECT_EQ(devices.GetAxis(0, kAxisTypePovHorizontal), kNoAxis);
  EXPECT_EQ(devices.GetAxis(0, kAxisTypes), kNoAxis);
  EXPECT_EQ(devices.GetAxis(0, -1), kNoAxis);
  EXPECT_EQ(devices.GetAxis(1, kAxisTypeX), kNoAxis);
  EXPECT_EQ(devices.GetAxis(-1, kAxisTypeX), kNoAxis);
  EXPECT_EQ(devices.GetAxis(4, kAxisTypeX), kNoAxis);
}

TEST_F(DevicesTest, NamesOfCodesAndAxes) {
  AttachJoystick(6, 4, 1);
  AttachJoystick(2, 4, 0);
  Open();
  const struct {
    BindingCode code;
    const char* name;
  } kCodes[] = {
      {JoyButton(1, 2), "Joy 1 Button 2"},
      {JoyAxis(2, kAxisTypePovVertical, 0), "Joy 2 POV Up"},
      {JoyAxis(1, kAxisTypeY, 1), "Joy 1 Down"},
      {JoyAxis(3, kAxisTypeRy, 1), "Joy 3 Down 3"},
      {kKeyA, "A"},
      {kKeyUp, "Up"},
      {kKeyReturn, "Return"},
      {kUnbound, ""},
      {0x54, ""},
      {0x100, ""},
      {kPlaceholder, "Joy 7 Button 255"},  // a name, even for a code from a hostile file
  };
  for (const auto& entry : kCodes) EXPECT_STREQ(devices.GetBindingName(entry.code), entry.name) << entry.code;

  EXPECT_STREQ(devices.GetAxisName(0, kAxisTypeX), "X Axis");
  EXPECT_STREQ(devices.GetAxisName(0, kAxisTypeRz), "Z Rotation");
  EXPECT_STREQ(devices.GetAxisName(0, kAxisTypeZ), "Z Axis");
  EXPECT_STREQ(devices.GetAxisName(0, kAxisTypeRy), "Y Rotation");
  EXPECT_STREQ(devices.GetAxisName(0, kAxisTypePovVertical), "POV Up/Down");
  EXPECT_STREQ(devices.GetAxisName(1, kAxisTypeY), "Y Axis");
  EXPECT_EQ(devices.GetAxisName(1, kAxisTypeRz), nullptr);
  EXPECT_EQ(devices.GetAxisName(1, kAxisTypePovHorizontal), nullptr);
  EXPECT_EQ(devices.GetAxisName(2, kAxisTypeX), nullptr);
  EXPECT_EQ(devices.GetAxisName(4, kAxisTypeX), nullptr);
  EXPECT_EQ(devices.GetAxisName(-1, kAxisTypeX), nullptr);
  EXPECT_EQ(devices.GetAxisName(0, kAxisTypes), nullptr);
}

TEST_F(DevicesTest, SplitAxisBinding) {
  const struct {
    BindingCode code;
    int joystick, axis;
  } kCases[] = {
      {0x1009, 0, 9},  // lRy, high direction
      {0x4000, 3, 0},
      {AnalogCode(2, kAxisTypeRx, 0x10, 0xF0), 1, kAxisTypeRx},
      {0x100B, 0, 11},
      {0x100C, -1, 0},  // a POV direction
      {0x1020, -1, 0},  // a button
      {0x001E, -1, 0},  // a key
      {0x5001, -1, 0},  // joystick 5
      {0x8001, -1, 0},  // no joystick number
      {kPlaceholder, -1, 0},
  };
  for (const auto& entry : kCases) {
    int joystick = 99, axis = 0;
    devices.SplitAxisBinding(entry.code, &joystick, &axis);
    EXPECT_EQ(joystick, entry.joystick) << std::hex << entry.code;
    if (entry.joystick >= 0) {
      EXPECT_EQ(axis, entry.axis) << std::hex << entry.code;
    }
  }
}

TEST_F(DevicesTest, CaptureWaitsForTheFirstInputAndEscapeCancels) {
  Open();
  devices.BeginCapture();
  EXPECT_EQ(devices.StepCapture(), std::nullopt);
  EXPECT_EQ(devices.StepCapture(), std::nullopt);
  Keys({SDL_SCANCODE_S, SDL_SCANCODE_RETURN}, true);
  EXPECT_EQ(devices.StepCapture(), kKeyReturn);  // the lowest code held
  Key(SDL_SCANCODE_RETURN, false);
  EXPECT_EQ(devices.StepCapture(), kKeyS);
  Key(SDL_SCANCODE_ESCAPE, true);
  EXPECT_EQ(devices.StepCapture(), kUnbound);
}

// The dialog steps once per frame: a key pressed and released between two
// steps is still the input, but one tapped before the capture began is not.
TEST_F(DevicesTest, CaptureTakesAKeyTappedBetweenTwoSteps) {
  Open();
  Key(SDL_SCANCODE_S, true);
  Key(SDL_SCANCODE_S, false);
  devices.BeginCapture();
  EXPECT_EQ(devices.StepCapture(), std::nullopt);
  Key(SDL_SCANCODE_G, true);
  Key(SDL_SCANCODE_G, false);
  EXPECT_EQ(devices.StepCapture(), 0x22);
  EXPECT_EQ(devices.StepCapture(), std::nullopt) << "a tap counts once";
}

TEST_F(DevicesTest, CaptureTakesButtonsAndAxesThatLeaveTheirRest) {
  SDL_Joystick* first = AttachJoystick(6, 8, 1);
  SDL_Joystick* second = AttachJoystick(6, 8, 1);
  Open();
  SetAxis(first, kSdlZ, 0xFFFF);  // a trigger resting at its ends
  SetAxis(first, kSdlRx, 0);
  devices.BeginCapture();
  EXPECT_EQ(devices.StepCapture(), std::nullopt);
  SetAxis(first, kSdlZ, 0);
  SetAxis(first, kSdlRx, 0xFFFF);
  EXPECT_EQ(devices.StepCapture(), std::nullopt);

  SetButton(second, 2, true);
  EXPECT_EQ(devices.StepCapture(), 0x2030);
  SetButton(second, 2, false);
  SetAxis(second, kSdlY, 0x3000);
  EXPECT_EQ(devices.StepCapture(), JoyAxis(2, kAxisTypeY, 0));
  SetAxis(first, kSdlRz, 0xD000);  // joystick 1 comes first
  EXPECT_EQ(devices.StepCapture(), JoyAxis(1, kAxisTypeRz, 1));
  SetAxis(first, kSdlRz, 0x8000);
  SetHat(first, SDL_HAT_UP);
  EXPECT_EQ(devices.StepCapture(), JoyAxis(1, kAxisTypePovVertical, 0));
  Key(SDL_SCANCODE_Q, true);  // keys come before joysticks
  EXPECT_EQ(devices.StepCapture(), kKeyQ);
}

TEST_F(DevicesTest, OnlyTheBoundWindowWithTheFocusGetsInput) {
  SDL_Joystick* pad = AttachJoystick(2, 2, 0);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  Open();
  SetButton(pad, 0, true);
  devices.Poll();  // no window yet: SDL drops joystick input while the program has windows but no focus

  SDL_Window* owner = SDL_CreateWindow("owner", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(owner, nullptr) << SDL_GetError();
  ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);  // offscreen windows never get the focus
  window = owner;
  devices.SetWindow(nullptr);  // back to the owner
  Key(SDL_SCANCODE_A, true);
  devices.Poll();
  EXPECT_FALSE(devices.IsPressed(kKeyA));
  EXPECT_TRUE(devices.IsPressed(JoyButton(1, 1)));  // the last state read stays

  window = nullptr;
  devices.SetWindow(nullptr);
  devices.Poll();
  EXPECT_TRUE(devices.IsPressed(kKeyA));
  SDL_DestroyWindow(owner);
}

}  // namespace
