// The SDL layer under the plug-in: the key-code table, the keyboard as key
// events drive it, virtual joysticks in the DIJOYSTATE layout, focus.
#include "host/input/input_host.h"

#include <linux/input-event-codes.h>
#include <signal.h>

#include <set>

#include "input_fixture.h"

namespace {

using HostInputTest = InputTest;

// Walks the whole code range and skips codes with no scancode. The set rejects a scancode that two
// keys share, and the trip back through KeyForScancode must give the same key, so the two lookups
// stay inverses of each other.
TEST(KeyCodes, TableIsOneToOneAndKeepsTheSetOneCodes) {
  std::set<int> scancodes;
  int mapped = 0;
  for (int key = 0; key < host::kKeyCodes; ++key) {
    const int scancode = host::ScancodeForKey(key);
    if (scancode == SDL_SCANCODE_UNKNOWN) continue;
    ++mapped;
    EXPECT_TRUE(scancodes.insert(scancode).second) << "key " << key;
    EXPECT_EQ(host::KeyForScancode(scancode), key);
    EXPECT_STRNE(host::KeyName(key), "") << "key " << key;
  }
  // Without this floor an empty table would pass, since the loop above skips each unmapped code.
  EXPECT_GT(mapped, 100);
  // Codes at and beyond both ends of the range must give the "none" answer. In the other direction
  // 0 plays that part, so key code 0 can never have a scancode of its own.
  EXPECT_EQ(host::ScancodeForKey(0), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(host::ScancodeForKey(-1), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(host::ScancodeForKey(256), SDL_SCANCODE_UNKNOWN);
  EXPECT_EQ(host::KeyForScancode(SDL_NUM_SCANCODES), 0);
  EXPECT_STREQ(host::KeyName(0x54), "");

  // Keys outside the extended range carry their set-1 codes, which the
  // kernel's key codes share.
  const struct {
    int key;
    SDL_Scancode scancode;
  } kKeys[] = {
      {KEY_ESC, SDL_SCANCODE_ESCAPE}, {KEY_2, SDL_SCANCODE_2},       {KEY_Q, SDL_SCANCODE_Q},
      {KEY_W, SDL_SCANCODE_W},        {KEY_I, SDL_SCANCODE_I},       {KEY_ENTER, SDL_SCANCODE_RETURN},
      {KEY_A, SDL_SCANCODE_A},        {KEY_S, SDL_SCANCODE_S},       {KEY_J, SDL_SCANCODE_J},
      {KEY_K, SDL_SCANCODE_K},        {KEY_L, SDL_SCANCODE_L},       {KEY_Z, SDL_SCANCODE_Z},
      {KEY_X, SDL_SCANCODE_X},        {KEY_KP7, SDL_SCANCODE_KP_7},  {KEY_F12, SDL_SCANCODE_F12},
      {KEY_102ND, SDL_SCANCODE_NONUSBACKSLASH},
  };
  for (const auto& entry : kKeys) EXPECT_EQ(host::ScancodeForKey(entry.key), entry.scancode) << entry.key;
  // Keys sent with the E0 prefix: the set-1 code + 0x80.
  EXPECT_EQ(host::ScancodeForKey(0xC8), SDL_SCANCODE_UP);
  EXPECT_EQ(host::ScancodeForKey(0xD0), SDL_SCANCODE_DOWN);
  EXPECT_EQ(host::ScancodeForKey(0xCB), SDL_SCANCODE_LEFT);
  EXPECT_EQ(host::ScancodeForKey(0xCD), SDL_SCANCODE_RIGHT);
  // The main Enter key is 0x1C in set 1, so the keypad's Enter is 0x1C + 0x80 = 0x9C.
  EXPECT_EQ(host::ScancodeForKey(0x9C), SDL_SCANCODE_KP_ENTER);
}

// The plug-in starts SDL inside its host program: SIGINT and SIGTERM must
// keep the host's handling, not become SDL quit events nobody reads.
TEST(HostInputSignals, OpeningTheInputLeavesTheProgramsSignalsAlone) {
  // SDL sets up its signal handling when its event subsystem starts, so the check means something
  // only if Open is what starts SDL.
  ASSERT_EQ(SDL_WasInit(0), 0u);
  {
    host::InputHost input;
    ASSERT_TRUE(input.Open());
    for (int signal : {SIGINT, SIGTERM}) {
      struct sigaction action = {};
      // A null new action only queries the current one. The test process has the default handling,
      // so anything but SIG_DFL here was installed by Open.
      sigaction(signal, nullptr, &action);
      EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
  }
  // Comes after the inner scope, so the InputHost is destroyed while SDL is still running.
  SDL_Quit();
}

TEST_F(HostInputTest, KeyboardFollowsKeyEvents) {
  host::InputHost input;
  ASSERT_TRUE(input.Open());
  uint8_t keys[host::kKeyCodes];
  // F24 is held as well but has no byte of its own: the loop below expects only A (0x1E) and Up
  // (0xC8) to be set.
  Keys({SDL_SCANCODE_A, SDL_SCANCODE_UP, SDL_SCANCODE_F24}, true);
  input.ReadKeyboard(keys);
  for (int key = 0; key < host::kKeyCodes; ++key) {
    EXPECT_EQ(keys[key], key == 0x1E || key == 0xC8 ? 0x80 : 0) << "key " << key;
  }
  // Up gets no new event before the second read and must still be down, so the array shows held
  // state, not the events since the last read.
  Key(SDL_SCANCODE_A, false);
  input.ReadKeyboard(keys);
  EXPECT_EQ(keys[0x1E], 0);
  EXPECT_EQ(keys[0xC8], 0x80);
}

TEST_F(HostInputTest, MouseReportsMotionSinceTheLastRead) {
  host::InputHost input;
  ASSERT_TRUE(input.Open());
  for (int step = 0; step < 2; ++step) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = 3;
    motion.motion.yrel = -2;
    SDL_PushEvent(&motion);
  }
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  SDL_PushEvent(&wheel);
  host::MouseState mouse;
  input.ReadMouse(&mouse);
  // Two motions of 3 and -2 add up to 6 and -4; one wheel step counts 120, so -1 becomes -120.
  EXPECT_EQ(mouse.lX, 6);
  EXPECT_EQ(mouse.lY, -4);
  EXPECT_EQ(mouse.lZ, -120);
  // Reading uses up the totals, so a second read with no new events gives zero.
  input.ReadMouse(&mouse);
  EXPECT_EQ(mouse.lX, 0);
  EXPECT_EQ(mouse.lZ, 0);
}

TEST_F(HostInputTest, JoysticksReadInTheDiJoyStateLayout) {
  SDL_Joystick* full = AttachJoystick(6, 12, 2);
  SDL_Joystick* small = AttachJoystick(2, 40, 0);
  host::InputHost input;
  ASSERT_TRUE(input.Open());
  ASSERT_EQ(input.OpenJoysticks(), 2);

  // SDL's signed axis values move up by 0x8000: -32768 becomes 0, 32767 becomes 0xFFFF, -1 becomes
  // 0x7FFF, and the untouched Z axis rests at 0x8000.
  SDL_JoystickSetVirtualAxis(full, kSdlX, -32768);
  SDL_JoystickSetVirtualAxis(full, kSdlY, 32767);
  SDL_JoystickSetVirtualAxis(full, kSdlRz, -1);
  SDL_JoystickSetVirtualButton(full, 11, SDL_PRESSED);
  SDL_JoystickSetVirtualHat(full, 1, SDL_HAT_LEFT);
  SDL_JoystickSetVirtualButton(small, 39, SDL_PRESSED);
  // Values set on a virtual joystick show only after SDL updates its joysticks, so the poll must
  // come before the reads.
  input.Poll();

  host::JoystickState state;
  ASSERT_TRUE(input.ReadJoystick(0, &state));
  // One bit for each axis present: six give 0x3F, and the small stick's two give 0x03.
  EXPECT_EQ(state.uAxisMask, 0x3F);
  EXPECT_EQ(state.lAxis[host::kAxisX], 0);
  EXPECT_EQ(state.lAxis[host::kAxisY], 0xFFFF);
  EXPECT_EQ(state.lAxis[host::kAxisZ], 0x8000);
  EXPECT_EQ(state.lAxis[host::kAxisRz], 0x7FFF);
  EXPECT_EQ(state.uButtonCount, 12);
  EXPECT_EQ(state.rgbButtons[11], 0x80);
  EXPECT_EQ(state.rgbButtons[10], 0);
  EXPECT_EQ(state.uPovCount, 2);
  EXPECT_EQ(state.rgdwPOV[0], host::kPovCentred);
  EXPECT_EQ(state.rgdwPOV[1], 27000u);
  // An entry past the last hat reads as centred, not as 0, which would mean up.
  EXPECT_EQ(state.rgdwPOV[2], host::kPovCentred);

  ASSERT_TRUE(input.ReadJoystick(1, &state));
  EXPECT_EQ(state.uAxisMask, 0x03);
  EXPECT_EQ(state.uButtonCount, 32);  // buttons past 32 are not seen
  EXPECT_EQ(state.uPovCount, 0);

  // An empty slot, a negative one and one past the last all fail.
  EXPECT_FALSE(input.ReadJoystick(2, &state));
  EXPECT_FALSE(input.ReadJoystick(-1, &state));
  EXPECT_FALSE(input.ReadJoystick(host::kMaxJoysticks, &state));
}

TEST_F(HostInputTest, HatDirectionsBecomePovAngles) {
  SDL_Joystick* joystick = AttachJoystick(0, 0, 1);
  host::InputHost input;
  ASSERT_TRUE(input.Open());
  ASSERT_EQ(input.OpenJoysticks(), 1);
  // Angles run clockwise from up in hundredths of a degree, so right-up, at 45 degrees, is 4500.
  const struct {
    uint8_t hat;
    uint32_t pov;
  } kCases[] = {
      {SDL_HAT_CENTERED, host::kPovCentred}, {SDL_HAT_UP, 0},         {SDL_HAT_RIGHTUP, 4500},
      {SDL_HAT_RIGHT, 9000},                 {SDL_HAT_RIGHTDOWN, 13500}, {SDL_HAT_DOWN, 18000},
      {SDL_HAT_LEFTDOWN, 22500},             {SDL_HAT_LEFT, 27000},  {SDL_HAT_LEFTUP, 31500},
  };
  for (const auto& entry : kCases) {
    SetHat(joystick, entry.hat);
    input.Poll();
    host::JoystickState state;
    ASSERT_TRUE(input.ReadJoystick(0, &state));
    EXPECT_EQ(state.rgdwPOV[0], entry.pov) << "hat " << int(entry.hat);
  }
}

TEST_F(HostInputTest, OnlyTheFirstFourJoysticksOpen) {
  for (int i = 0; i < 5; ++i) AttachJoystick(1, 1, 0);
  host::InputHost input;
  ASSERT_TRUE(input.Open());
  EXPECT_EQ(input.OpenJoysticks(), 4);
  // Opening again replaces the first set rather than adding to it.
  EXPECT_EQ(input.OpenJoysticks(), 4);
  host::JoystickState state;
  for (int slot = 0; slot < 4; ++slot) EXPECT_TRUE(input.ReadJoystick(slot, &state));
}

}  // namespace
