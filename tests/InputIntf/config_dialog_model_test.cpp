// The configuration dialog without its window: the texts of both players'
// rows, what a capture binds for each kind of row and input, Save, and Cancel
// putting back the codes and analog modes the dialog opened with.
#include "InputIntf/dialog_model.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "input_fixture.h"

namespace {

constexpr int kFirstAnalogBinding = 50;

int Row(int control) {
  for (int row = 0; row < kBindingRows; ++row) {
    if (g_bindingControls[row].id == control) return row;
  }
  ADD_FAILURE() << "no row for control " << control;
  return 0;
}

class DialogModelTest : public InputTest {
 protected:
  void Open() {
    ASSERT_EQ(devices.Open(&window, &table), 1);
    model = std::make_unique<DialogModel>(devices);
  }

  // Captures for a row of the chosen player: `input` happens while it waits.
  void Capture(int control, const std::function<void()>& input) {
    model->BeginCapture(Row(control));
    ASSERT_EQ(model->RowText(Row(control)), kPressKeyText);
    model->StepCapture();
    ASSERT_TRUE(model->Capturing()) << "captured before any input";
    input();
    model->StepCapture();
    EXPECT_FALSE(model->Capturing());
  }
  static std::function<void()> Press(SDL_Scancode key) {
    return [key] { Key(key, true); };
  }

  std::string Text(int control) const { return model->RowText(Row(control)); }

  void* window = nullptr;
  BindingTable table;
  InputDevices devices;
  std::unique_ptr<DialogModel> model;
};

TEST_F(DialogModelTest, RowsShowTheChosenPlayersBindings) {
  AttachJoystick();
  Open();
  const struct {
    int control;
    const char* player1;
    const char* player2;
  } kRows[] = {
      {kControlUp, "Up", "Joy 1 Up"},         {kControlDown, "Down", "Joy 1 Down"},
      {kControlLeft, "Left", "Joy 1 Left"},   {kControlRight, "Right", "Joy 1 Right"},
      {kControlA, "A", "Joy 1 Button 1"},     {kControlB, "S", "Joy 1 Button 2"},
      {kControlX, "Z", "Joy 1 Button 3"},     {kControlY, "X", "Joy 1 Button 4"},
      {kControlStart, "Return", "2"},         {kControlStickUp, "I", ""},
      {kControlStickDown, "K", ""},           {kControlStickLeft, "J", ""},
      {kControlStickRight, "L", ""},          {kControlLeftTrigger, "Q", ""},
      {kControlRightTrigger, "W", ""},
  };
  for (const auto& row : kRows) EXPECT_EQ(Text(row.control), row.player1) << row.control;
  model->ChoosePlayer(1);
  for (const auto& row : kRows) EXPECT_EQ(Text(row.control), row.player2) << row.control;
  model->ChoosePlayer(2);
  EXPECT_EQ(model->Player(), 1) << "there are two players";
}

TEST_F(DialogModelTest, CaptureBindsByKindOfRowAndInput) {
  SDL_Joystick* pad = AttachJoystick(6, 16, 1);
  Open();
  const int p2 = 25;

  // A key on a d-pad row of player 1.
  Capture(kControlUp, Press(SDL_SCANCODE_G));
  EXPECT_EQ(devices.GetBinding(4), 0x22);
  EXPECT_EQ(Text(kControlUp), "G");
  Key(SDL_SCANCODE_G, false);

  // Escape leaves the row as it was.
  Capture(kControlA, Press(SDL_SCANCODE_ESCAPE));
  EXPECT_EQ(devices.GetBinding(2), kKeyA);
  EXPECT_EQ(Text(kControlA), "A");
  Key(SDL_SCANCODE_ESCAPE, false);

  // Player 2: the joystick's Y axis pushed up on the stick-up row puts stick Y
  // in analog mode over the axis's whole range; both stick rows name it and
  // the row's key binding stays.
  model->ChoosePlayer(1);
  Capture(kControlStickUp, [&] { SetAxis(pad, kSdlY, 0x1000); });
  EXPECT_TRUE(devices.IsAnalogMode(4));
  EXPECT_EQ(static_cast<uint32_t>(devices.GetBinding(kFirstAnalogBinding + 4)), 0xFF001001u);
  EXPECT_EQ(devices.GetBinding(p2 + 19), kUnbound);
  EXPECT_EQ(Text(kControlStickUp), "Joy 1 Y Axis");
  EXPECT_EQ(Text(kControlStickDown), "Joy 1 Y Axis");
  EXPECT_EQ(Text(kControlStickLeft), "") << "stick X is still in key mode";
  SetAxis(pad, kSdlY, 0x8000);

  // The right trigger to the Z rotation pushed high, then back to a key.
  Capture(kControlRightTrigger, [&] { SetAxis(pad, kSdlRz, 0xF000); });
  EXPECT_TRUE(devices.IsAnalogMode(7));
  EXPECT_EQ(static_cast<uint32_t>(devices.GetBinding(kFirstAnalogBinding + 7)), 0xFF001002u);
  EXPECT_EQ(Text(kControlRightTrigger), "Joy 1 Z Rotation");
  SetAxis(pad, kSdlRz, 0x8000);
  Capture(kControlRightTrigger, Press(SDL_SCANCODE_T));
  EXPECT_FALSE(devices.IsAnalogMode(7));
  EXPECT_EQ(devices.GetBinding(p2 + 24), 0x14);
  EXPECT_EQ(static_cast<uint32_t>(devices.GetBinding(kFirstAnalogBinding + 7)), 0xFF001002u);
  EXPECT_EQ(Text(kControlRightTrigger), "T");
  Key(SDL_SCANCODE_T, false);

  // A hat direction on a stick row binds as a key would; a button likewise.
  Capture(kControlStickLeft, [&] { SetHat(pad, SDL_HAT_LEFT); });
  EXPECT_FALSE(devices.IsAnalogMode(5));
  EXPECT_EQ(devices.GetBinding(p2 + 21), JoyAxis(1, kAxisTypePovHorizontal, 0));
  EXPECT_EQ(Text(kControlStickLeft), "Joy 1 POV Left");
  SetHat(pad, SDL_HAT_CENTERED);
  Capture(kControlLeftTrigger, [&] { SetButton(pad, 5, true); });
  EXPECT_EQ(devices.GetBinding(p2 + 23), JoyButton(1, 6));
  EXPECT_EQ(Text(kControlLeftTrigger), "Joy 1 Button 6");

  // Player 1's rows kept their codes through player 2's captures.
  model->ChoosePlayer(0);
  EXPECT_EQ(Text(kControlStickUp), "I");
  EXPECT_EQ(Text(kControlUp), "G");
}

TEST_F(DialogModelTest, AnAnalogAxisWithoutItsJoystickStillShowsItsNumber) {
  // Player 1's stick X in analog mode on joystick 1's Z rotation, from the
  // file, with no joystick attached.
  std::vector<BindingCode> codes = DefaultCodes();
  WriteFile(BindingsFile(codes, {0, 1, 0, 0, 0, 0, 0, 0}));
  Open();
  EXPECT_EQ(Text(kControlStickLeft), "Joy 1 Axis 3");
  EXPECT_EQ(Text(kControlStickRight), "Joy 1 Axis 3");
}

TEST_F(DialogModelTest, SaveWritesTheFile) {
  Open();
  Capture(kControlStart, Press(SDL_SCANCODE_G));
  model->Save();
  std::vector<BindingCode> codes = DefaultCodes();
  codes[3] = 0x22;
  EXPECT_EQ(ReadFile(), BindingsFile(codes, {}));
}

// Cancel puts back what the dialog opened with: not the file (which would
// bring back the C and Z codes the start cleared) and not nothing (which,
// without a file, would keep the cancelled captures).
TEST_F(DialogModelTest, CancelRestoresCodesAndModesAsTheyWereAtOpen) {
  SDL_Joystick* pad = AttachJoystick();
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "with a bindings file" : "without one");
    std::vector<BindingCode> fileCodes = DefaultCodes();
    fileCodes[0] = kKeyQ;  // C
    const std::array<uint8_t, 8> fileModes = {0, 0, 1, 0, 0, 0, 0, 0};
    if (withFile) {
      WriteFile(BindingsFile(fileCodes, fileModes));
    } else {
      std::remove(kBindingsFileName);
    }
    ASSERT_EQ(devices.Open(&window, &table), 1);
    devices.SetBinding(0, kUnbound, -1);  // as the start does
    std::vector<BindingCode> openCodes;
    for (int index = 0; index < kBindingCount; ++index) openCodes.push_back(devices.GetBinding(index));
    std::array<uint8_t, 8> openModes;
    std::copy(std::begin(devices.bAnalogMode), std::end(devices.bAnalogMode), openModes.begin());
    model = std::make_unique<DialogModel>(devices);

    Capture(kControlB, Press(SDL_SCANCODE_G));
    Key(SDL_SCANCODE_G, false);
    Capture(kControlStickUp, [&] { SetAxis(pad, kSdlY, 0x1000); });
    SetAxis(pad, kSdlY, 0x8000);
    Capture(kControlLeftTrigger, Press(SDL_SCANCODE_H));
    Key(SDL_SCANCODE_H, false);
    model->Cancel();

    for (int index = 0; index < kBindingCount; ++index) EXPECT_EQ(devices.GetBinding(index), openCodes[index]) << index;
    EXPECT_TRUE(std::equal(openModes.begin(), openModes.end(), devices.bAnalogMode));
    EXPECT_EQ(Text(kControlB), "S");
    if (withFile) {
      EXPECT_EQ(ReadFile(), BindingsFile(fileCodes, fileModes)) << "the file is left alone";
    } else {
      EXPECT_FALSE(std::filesystem::exists(kBindingsFileName));
    }
  }
}

TEST_F(DialogModelTest, CancelDuringACaptureEndsIt) {
  Open();
  model->BeginCapture(Row(kControlUp));
  model->Cancel();
  EXPECT_FALSE(model->Capturing());
  EXPECT_EQ(Text(kControlUp), "Up");
}

}  // namespace
