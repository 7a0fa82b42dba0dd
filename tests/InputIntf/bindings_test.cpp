// The binding table: its defaults, evaluation into state bytes and analog
// words, and the bindings file, hostile ones included.
#include <filesystem>
#include <cstring>
#include <random>

#include "InputIntf/input_devices.h"
#include "InputIntf/input_plugin.h"
#include "input_fixture.h"
#include "support/file_forms.h"

namespace {

using Bytes = std::array<uint8_t, kStateBytes>;
// State bytes at rest under the default table. Slots 0, 1, 4 and 5 are active low, so a press
// clears a bit there; slots 2, 3, 6 and 7 rest at zero and a press sets one.
constexpr Bytes kBasePattern = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};

// The devices work on the fixture's own table, not on a copy: a test may replace table.list after
// Open, and the next Evaluate uses the new entries. The table is declared before the devices, so
// it is destroyed after them.
class BindingsTest : public InputTest {
 protected:
  // A failed ASSERT_EQ returns from this helper only; the test that called it carries on.
  void Open() { ASSERT_EQ(devices.Open(&window, &table), 1); }
  Bytes Digital() const {
    Bytes bytes;
    for (int i = 0; i < kStateBytes; ++i) bytes[i] = devices.GetDigital(i);
    return bytes;
  }
  std::vector<BindingCode> Codes() const {
    std::vector<BindingCode> codes;
    for (const Binding& binding : table.list) codes.push_back(binding.nCode);
    return codes;
  }
  std::array<uint8_t, 8> Modes() const { return std::to_array(devices.bAnalogMode); }

  void* window = nullptr;
  BindingTable table;
  InputDevices devices;
};

TEST(BindingTable, DefaultsAfterPreparation) {
  const BindingTable table;
  // Each player has 25 entries in the same order, so player 2's entry is player 1's index plus 25;
  // the eight analog words follow at 50-57. A joystick button code is the joystick number shifted
  // by 12 bits plus the button number, counted from 1, shifted by 4: 0x1020 is button 2 of
  // joystick 1. An analog code adds the upper bound in the top byte and the lower bound in the
  // next, so 0xFF001001 spans 0x00-0xFF.
  const std::vector<uint32_t> kCodes = {
      0,      31,     30,     28,     200,    208,    203,    205,    0,      45,     44,       // player 1 buttons
      0,      0,      0,      0,      0,      0,      0,      0,                              // hotkeys
      23,     37,     36,     38,     16,     17,                                             // stick and trigger keys
      0,      0x1020, 0x1010, 3,      0x1002, 0x1003, 0x1000, 0x1001, 0,      0x1040, 0x1030,   // player 2 buttons
      0,      0,      0,      0,      0,      0,      0,      0,                              //
      0,      0,      0,      0,      0,      0,                                              //
      0xFF001001, 0xFF001002, 0xFF001003, 0xFF001004, 0xFF002001, 0xFF002002, 0xFF002003, 0xFF002004,
  };
  ASSERT_EQ(table.list.size(), kCodes.size());
  for (size_t i = 0; i < kCodes.size(); ++i) EXPECT_EQ(static_cast<uint32_t>(table.list[i].nCode), kCodes[i]) << i;
  EXPECT_EQ(std::to_array(table.uBasePattern), kBasePattern);

  // Samples from the ends of the entry ranges. Player 2 repeats player 1's masks four slots
  // higher: entry 10 is slot 1, mask 0x04, and entry 35 is slot 5, mask 0x04. The two directions
  // of one axis share a group flag.
  const struct {
    int index;
    uint8_t slot, mask, flags;
  } kEntries[] = {
      {0, 0, 0x01, E_BIND_ACTIVE_LOW},
      {4, 0, 0x10, E_BIND_ACTIVE_LOW | E_BIND_GROUP_B},
      {7, 0, 0x80, E_BIND_ACTIVE_LOW | E_BIND_GROUP_A},
      {10, 1, 0x04, E_BIND_ACTIVE_LOW},
      {11, 2, 0x01, 0},
      {18, 2, 0x80, 0},
      {24, 3, 0x20, 0},
      {25, 4, 0x01, E_BIND_ACTIVE_LOW},
      {31, 4, 0x40, E_BIND_ACTIVE_LOW | E_BIND_GROUP_A},
      {35, 5, 0x04, E_BIND_ACTIVE_LOW},
      {43, 6, 0x80, 0},
      {49, 7, 0x20, 0},
      {50, 0, 0x80, E_BIND_ANALOG},
      {57, 7, 0x80, E_BIND_ANALOG},
  };
  for (const auto& entry : kEntries) {
    const Binding& binding = table.list[entry.index];
    EXPECT_EQ(binding.uSlot, entry.slot) << entry.index;
    EXPECT_EQ(binding.uMask, entry.mask) << entry.index;
    EXPECT_EQ(binding.uFlags, entry.flags) << entry.index;
  }
}

TEST_F(BindingsTest, KeysAndJoysticksSetStateBytes) {
  SDL_Joystick* pad = AttachJoystick(2, 4, 0);
  Open();
  // Stale values make a word that Evaluate skipped show up as 0x1234.
  for (uint16_t& word : devices.uAnalog) word = 0x1234;
  devices.Evaluate();
  EXPECT_EQ(Digital(), kBasePattern);
  // Analog words are rewritten every time; joystick 2 is absent.
  EXPECT_EQ(devices.GetAnalog(0), 0x8080);  // joystick 1 lY centred, range 0x00-0xFF
  for (int word = 1; word < kAnalogWords; ++word) EXPECT_EQ(devices.GetAnalog(word), 0) << word;

  // In a group, the entry that stands earlier in the table wins, not the key listed or pressed
  // first: Down is listed before Up, yet only Up's 0x10 is cleared, giving 0xEF. Right and Down
  // belong to different groups, so both 0x80 and 0x20 are cleared, giving 0x5F.
  const struct {
    std::initializer_list<SDL_Scancode> keys;
    Bytes digital;
  } kCases[] = {
      {{SDL_SCANCODE_A}, {0xFB, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, {0xBF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},  // the earlier wins
      {{SDL_SCANCODE_DOWN, SDL_SCANCODE_UP}, {0xEF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},
      {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN}, {0x5F, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},  // the groups are apart
      {{SDL_SCANCODE_X, SDL_SCANCODE_Z, SDL_SCANCODE_S}, {0xFD, 0xF9, 0, 0, 0xFF, 0xFF, 0, 0}},
      {{SDL_SCANCODE_I, SDL_SCANCODE_K, SDL_SCANCODE_J, SDL_SCANCODE_L, SDL_SCANCODE_Q, SDL_SCANCODE_W},
       {0xFF, 0xFF, 0, 0x3F, 0xFF, 0xFF, 0, 0}},
      {{SDL_SCANCODE_2}, {0xFF, 0xFF, 0, 0, 0xF7, 0xFF, 0, 0}},
  };
  for (const auto& entry : kCases) {
    Keys(entry.keys, true);
    devices.Evaluate();
    EXPECT_EQ(Digital(), entry.digital);
    // Releases the keys so that the next case starts from the resting pattern.
    Keys(entry.keys, false);
  }

  // SetButton counts from 0 while the codes count from 1, so button 0 here answers to code 0x1010.
  // A clears 0x04, Up 0x10 and Right 0x80, which turns byte 4 from 0xFF into 0x6B; Y clears 0x02
  // in byte 5.
  SetButton(pad, 0, true);    // A
  SetButton(pad, 3, true);    // Y
  SetAxis(pad, kSdlY, 0);     // Up
  SetAxis(pad, kSdlX, 0xFFFF);  // Right
  devices.Evaluate();
  EXPECT_EQ(Digital(), (Bytes{0xFF, 0xFF, 0, 0, 0x6B, 0xFD, 0, 0}));
}

TEST_F(BindingsTest, ToggleFlipsOncePerKeyPress) {
  table.list = {
      {0, 0x01, kKeyQ, E_BIND_TOGGLE, "toggle off"},
      {0, 0x02, kKeyW, E_BIND_TOGGLE | E_BIND_ACTIVE_LOW, "toggle on"},
      {0, 0x04, JoyButton(1, 1), E_BIND_TOGGLE, "toggle on a button"},
  };
  // The constructor prepared the default list, so the base pattern has to be built again for the
  // new one. Toggles stay out of it, even the active-low one: its resting 0x02 comes from the
  // toggle's own state.
  table.Prepare();
  EXPECT_EQ(table.uBasePattern[0], 0);
  SDL_Joystick* pad = AttachJoystick(0, 1, 0);
  Open();
  // The button stays down through all the frames, yet bit 0x04 is expected in none of them: here
  // only the keys flip a toggle.
  SetButton(pad, 0, true);
  // The state is applied before the press flips it, so a flip shows one
  // evaluation later.
  const struct {
    bool qDown;
    uint8_t byte0;
  } kFrames[] = {
      {false, 0x02}, {true, 0x02}, {true, 0x03}, {true, 0x03}, {false, 0x03}, {true, 0x03}, {true, 0x02},
  };
  // Q goes down in the second frame and its bit appears in the third. Holding it in the fourth
  // flips nothing more, and the second press, in the sixth frame, clears the bit in the seventh.
  for (const auto& frame : kFrames) {
    Key(SDL_SCANCODE_Q, frame.qDown);
    devices.Evaluate();
    EXPECT_EQ(devices.GetDigital(0), frame.byte0);
  }
}

TEST_F(BindingsTest, AnalogWordsScaleTheAxisBetweenItsBounds) {
  SDL_Joystick* pad = AttachJoystick(2, 0, 0);
  Open();
  // The expected words follow (value - low * 256) * 0x10000 / ((high - low) * 256), cut to a whole
  // number, with 0 below the low bound and 0xFFFF from the high bound up. For bounds 0x40 and
  // 0xC0, 0x8000 gives 0x4000 * 0x10000 / 0x8000 = 0x8000. For 0x00 and 0xFF the divisor is
  // 0xFF00, so the same value gives 0x8080. The low bound is decisive when the bounds are
  // reversed: 0x8000 lies below 0xC0 * 256 and gives 0.
  const struct {
    BindingCode code;
    int value;
    uint16_t word;
  } kCases[] = {
      {AnalogCode(1, kAxisTypeX, 0x40, 0xC0), 0x3FFF, 0},
      {AnalogCode(1, kAxisTypeX, 0x40, 0xC0), 0x4000, 0},
      {AnalogCode(1, kAxisTypeX, 0x40, 0xC0), 0x8000, 0x8000},
      {AnalogCode(1, kAxisTypeX, 0x40, 0xC0), 0xBFFF, 0xFFFE},
      {AnalogCode(1, kAxisTypeX, 0x40, 0xC0), 0xC000, 0xFFFF},
      {AnalogCode(1, kAxisTypeX, 0x40, 0xC0), 0xC001, 0xFFFF},
      {AnalogCode(1, kAxisTypeX, 0x00, 0xFF), 0, 0},
      {AnalogCode(1, kAxisTypeX, 0x00, 0xFF), 0x8000, 0x8080},
      {AnalogCode(1, kAxisTypeX, 0x00, 0xFF), 0xFFFF, 0xFFFF},
      // Equal bounds: a step, with nothing to divide at the bound itself.
      {AnalogCode(1, kAxisTypeX, 0x80, 0x80), 0x7FFF, 0},
      {AnalogCode(1, kAxisTypeX, 0x80, 0x80), 0x8000, 0xFFFF},
      {AnalogCode(1, kAxisTypeX, 0x80, 0x80), 0x8001, 0xFFFF},
      {AnalogCode(1, kAxisTypeX, 0xC0, 0x40), 0x8000, 0},
      {AnalogCode(1, kAxisTypeX, 0xC0, 0x40), 0xC000, 0xFFFF},
      // Codes naming no axis give 0.
      {AnalogCode(1, kAxisTypeRz, 0x00, 0xFF), 0x8000, 0},
      {AnalogCode(2, kAxisTypeX, 0x00, 0xFF), 0x8000, 0},
      {AnalogCode(0, kAxisTypeX, 0x00, 0xFF), 0x8000, 0},
      {AnalogCode(5, kAxisTypeX, 0x00, 0xFF), 0x8000, 0},
      {AnalogCode(7, kAxisTypeX, 0x00, 0xFF), 0x8000, 0},
      {kUnbound, 0x8000, 0},
  };
  for (const auto& entry : kCases) {
    table.list = {{0, 0x80, entry.code, E_BIND_ANALOG, "analog"}};
    // A nonzero start value proves that an expected 0 was written and not just left there.
    devices.uAnalog[0] = 0x5555;
    SetAxis(pad, kSdlX, entry.value);
    devices.Evaluate();
    EXPECT_EQ(devices.GetAnalog(0), entry.word) << std::hex << "code 0x" << entry.code << " value 0x" << entry.value;
  }
}

TEST_F(BindingsTest, SetBindingChangesCodesAndAnalogModes) {
  Open();
  // Analog entry 50 + k owns mode k, so entry 51 controls mode 1. The last argument sets the mode
  // with 1, clears it with 0 and keeps it with -1. The code packs as 0xF0 high bound, 0x10 low
  // bound, joystick 2, axis type 1.
  devices.SetBinding(51, AnalogCode(2, kAxisTypeY, 0x10, 0xF0), 1);
  EXPECT_EQ(static_cast<uint32_t>(devices.GetBinding(51)), 0xF0102001u);
  EXPECT_TRUE(devices.IsAnalogMode(1));
  devices.SetBinding(51, AnalogCode(1, kAxisTypeY, 0, 0xFF), -1);
  EXPECT_TRUE(devices.IsAnalogMode(1));
  devices.SetBinding(51, AnalogCode(1, kAxisTypeY, 0, 0xFF), 0);
  EXPECT_FALSE(devices.IsAnalogMode(1));
  devices.SetBinding(3, kKeyQ, 1);  // not analog: the flag means nothing
  EXPECT_EQ(devices.GetBinding(3), kKeyQ);
  EXPECT_EQ(Modes(), (std::array<uint8_t, 8>{}));
  // An index outside the table is ignored on writing and reads as unbound; kBindingCount is the
  // first one past the end.
  for (int index : {-1, kBindingCount, 1000}) {
    devices.SetBinding(index, kKeyQ, 1);
    EXPECT_EQ(devices.GetBinding(index), kUnbound);
  }
}

TEST_F(BindingsTest, SavedFileHoldsCodesAndModesLittleEndianAndLoadsBack) {
  Open();
  devices.SetBinding(1, JoyButton(3, 17), -1);
  devices.SetBinding(50, AnalogCode(4, kAxisTypeRy, 0x12, 0xEF), 1);
  // Unbinding an analog entry still stores the mode passed with it, hence the 1 in the last mode
  // byte.
  devices.SetBinding(57, kUnbound, 1);
  devices.SaveBindings();
  const std::vector<uint8_t> file = ReadFile();
  std::vector<BindingCode> codes = DefaultCodes();
  // Joystick 3 gives 0x3000 and button 17 gives 17 * 16 = 0x110.
  codes[1] = 0x3110;
  codes[50] = static_cast<BindingCode>(0xEF124005u);
  codes[57] = kUnbound;
  EXPECT_EQ(file, BindingsFile(codes, {1, 0, 0, 0, 0, 0, 0, 1}));
  // Codes take four bytes each, so code 1 starts at offset 4.
  EXPECT_EQ(file[4], 0x10);  // code 1, lowest byte first
  EXPECT_EQ(file[5], 0x31);

  // A second table and device set can have these values only from the file, not from memory shared
  // with the first.
  BindingTable otherTable;
  InputDevices other;
  ASSERT_EQ(other.Open(&window, &otherTable), 1);
  for (int index = 0; index < kBindingCount; ++index) EXPECT_EQ(other.GetBinding(index), codes[index]) << index;
  EXPECT_EQ(std::to_array(other.bAnalogMode), (std::array<uint8_t, 8>{1, 0, 0, 0, 0, 0, 0, 1}));
}

// Save replaces the file as the images are replaced: whatever the user left
// under its name keeps its bytes, type and mode, a link to a regular file is
// written through, and each refusal is one line, said once.
TEST_F(BindingsTest, SaveKeepsWhatTheUserLeftUnderTheName) {
  for (const FileFormCase& c : AllFileForms()) {
    SCOPED_TRACE(c.label);
    TempWorkingDir dir;
    // A form that could not be set up here is skipped rather than counted as a failure.
    if (!MakeFileForm(kBindingsFileName, c.form)) continue;
    // The states are recorded before Open and both saves, so a change made by any of the three is
    // caught below.
    std::vector<std::pair<std::string, FileState>> kept;
    for (const std::string& path : KeptPaths(kBindingsFileName, c.form)) kept.emplace_back(path, LookAt(path));

    testing::internal::CaptureStderr();
    BindingTable freshTable;
    InputDevices fresh;
    ASSERT_EQ(fresh.Open(&window, &freshTable), 1);
    fresh.SaveBindings();
    // The second save checks that a refusal is not reported again: the captured text must name the
    // file exactly once for a refused form and not at all for the others.
    fresh.SaveBindings();
    const std::string err = testing::internal::GetCapturedStderr();

    for (const auto& [path, state] : kept) EXPECT_TRUE(LookAt(path) == state) << path << " changed";
    EXPECT_EQ(Occurrences(err, kBindingsFileName), c.refused ? 1u : 0u) << err;
    // Saving through the link has to fill the file it points to.
    if (c.form == FileForm::kLinkToRegular) {
      EXPECT_EQ(ReadFileBytes("user-velorund.input").size(), size_t{kBindingsFileSize});
    }
    // A leftover temporary must neither stop the save nor remain beside the finished file.
    if (c.form == FileForm::kPlantedTemporary) {
      EXPECT_EQ(ReadFile().size(), size_t{kBindingsFileSize});
      EXPECT_TRUE(LeftTemporaries(kBindingsFileName).empty());
    }
  }
}

TEST_F(BindingsTest, StartWithoutAFileSavesDefaultsWithCAndZUnbound) {
  ASSERT_EQ(InitInput(nullptr), 0);
  // Entry 0 gets a key so that the second InitInput has something to clear; without this the test
  // would pass even if a later start left C alone.
  g_inputDevices.SetBinding(0, kKeyQ, -1);  // C, as a later start will clear it again
  ASSERT_EQ(InitInput(nullptr), 0);
  g_inputDevices.SaveBindings();
  const std::vector<uint8_t> file = ReadFile();
  // 58 codes of four bytes and eight mode bytes make 240.
  ASSERT_EQ(file.size(), 240u);
  EXPECT_EQ(file, BindingsFile(DefaultCodes(), {}));
  // C and Z of player 1 are entries 0 and 8, those of player 2 are 25 and 33.
  for (int index : {0, 8, 25, 33}) EXPECT_EQ(g_inputDevices.GetBinding(index), kUnbound);
}

TEST_F(BindingsTest, ShortAndLongFiles) {
  std::vector<BindingCode> codes(kBindingCount);
  // Values from 0x100 up differ from the defaults, so each entry shows whether it came from the
  // file.
  for (int i = 0; i < kBindingCount; ++i) codes[i] = 0x100 + i;
  const std::vector<uint8_t> full = BindingsFile(codes, {1, 2, 3, 4, 5, 6, 7, 8});
  const std::vector<BindingCode> defaults = DefaultCodes();

  // Only whole codes count: 10 bytes hold two codes and two spare bytes, so entry 2 keeps its
  // default. The modes start at byte 232 and are taken one by one, so 236 bytes give four of them.
  // Anything beyond 240 is ignored.
  const struct {
    size_t size;
    int codesRead;
    int modesRead;
  } kCases[] = {{0, 0, 0}, {10, 2, 0}, {232, 58, 0}, {236, 58, 4}, {240, 58, 8}, {300, 58, 8}};
  for (const auto& entry : kCases) {
    std::vector<uint8_t> bytes = full;
    // Shortens the file, or for 300 pads it with 0xEE, which would be noticed if it were read as a
    // binding or mode.
    bytes.resize(entry.size, 0xEE);
    WriteFile(bytes);
    // Puts the defaults back, since entries that a short file doesn't cover would otherwise keep
    // the codes of the case before.
    table = BindingTable();
    Open();
    for (int i = 0; i < kBindingCount; ++i) {
      EXPECT_EQ(devices.GetBinding(i), i < entry.codesRead ? codes[i] : defaults[i]) << entry.size << " bytes, code " << i;
    }
    for (int k = 0; k < 8; ++k) EXPECT_EQ(devices.bAnalogMode[k], k < entry.modesRead ? k + 1 : 0) << entry.size;
  }
}

TEST_F(BindingsTest, FileOfAllOnesBindsNothing) {
  SDL_Joystick* pad = AttachJoystick(6, 32, 1);
  WriteFile(std::vector<uint8_t>(240, 0xFF));
  Open();
  for (int index = 0; index < kBindingCount; ++index) EXPECT_EQ(devices.GetBinding(index), -1);
  // Buttons, axes, hat and some keys are all active, so a code of -1 that was taken for a real
  // input would disturb the resting pattern.
  for (int button = 0; button < 32; ++button) SetButton(pad, button, true);
  for (int axis = 0; axis < 6; ++axis) SetAxis(pad, axis, 0xFFFF);
  SetHat(pad, SDL_HAT_LEFTDOWN);
  Keys({SDL_SCANCODE_A, SDL_SCANCODE_UP, SDL_SCANCODE_ESCAPE}, true);
  devices.Evaluate();
  EXPECT_EQ(Digital(), kBasePattern);
  for (int word = 0; word < kAnalogWords; ++word) EXPECT_EQ(devices.GetAnalog(word), 0);
  const uint16_t noHotkeys[kHotkeys] = {};
  // Mode bytes of 0xFF count as analog, so the stick and trigger come from the analog words, which
  // are all 0.
  const ControllerCondition condition = BuildCondition(devices, 0, noHotkeys);  // analog mode everywhere
  EXPECT_EQ(condition.uStickX, 0);
  EXPECT_EQ(condition.uRightTrigger, 0);
}

// Random files, run under the sanitizers: nothing a file holds may reach
// outside an array.
TEST_F(BindingsTest, RandomFilesStayInBounds) {
  SDL_Joystick* pad = AttachJoystick(6, 8, 1);
  AttachJoystick(1, 1, 0);
  // The fixed seed repeats the same files on every run, so a failing round can be reproduced.
  std::mt19937 random(14);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> bytes(240);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
    // Half the rounds keep the joystick field small, where the codes name
    // real devices more often.
    if (round % 2) {
      // Starting at 1 in steps of four hits the second byte of each code, whose upper half is the
      // joystick number. The mask leaves 0-3 there: 0xF1 becomes 0x31, joystick 3. The limit of
      // 232 keeps the mode bytes random.
      for (size_t i = 1; i < 232; i += 4) bytes[i] &= 0x3F;
    }
    WriteFile(bytes);
    table = BindingTable();
    Open();
    SetButton(pad, round % 8, true);
    SetAxis(pad, round % 6, static_cast<int>(random() & 0xFFFF));
    // Nothing is released between rounds, so later files meet more and more active keys and
    // buttons.
    Key(static_cast<SDL_Scancode>(random() % SDL_NUM_SCANCODES), true);
    devices.Evaluate();
    devices.Evaluate();
    for (const Binding& binding : table.list) {
      int joystick = -1, axis = 0;
      devices.SplitAxisBinding(binding.nCode, &joystick, &axis);
      // The joystick stays -1 when the code names no axis, and then there is no axis name to ask
      // for.
      if (joystick >= 0) devices.GetAxisName(joystick, axis);
      EXPECT_LT(std::strlen(devices.GetBindingName(binding.nCode)), 64u);
    }
    devices.BeginCapture();
    devices.StepCapture();
  }
}

TEST_F(BindingsTest, AFileThatCannotBeOpenedChangesNothing) {
  // A directory under the file's name makes both reading and writing fail: Open has to keep the
  // defaults, and SaveBindings must not replace the directory.
  std::filesystem::create_directory(kBindingsFileName);
  Open();
  EXPECT_EQ(Codes(), DefaultCodes());
  devices.SaveBindings();
  EXPECT_TRUE(std::filesystem::is_directory(kBindingsFileName));
}

}  // namespace
