/*
 * Feeds tests synthetic input through SDL: joystick setters change a virtual device's state, key
 * helpers queue events, and the bindings helpers build file bytes from the default table or edited
 * codes.
 */
#include "input_fixture.h"

void InputTest::SetUp() {
  ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
  // The skip returns from this function only, so an overriding SetUp must check IsSkipped() before
  // going on.
  if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is attached; slots would not be ours";
}

void InputTest::TearDown() {
  SDL_Quit();  // closes and detaches the virtual joysticks
}

SDL_Joystick* InputTest::AttachJoystick(int axes, int buttons, int hats) {
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
  // ASSERT_* needs a void function, so a failure here is recorded and execution continues.
  EXPECT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  EXPECT_NE(joystick, nullptr) << SDL_GetError();
  return joystick;
}

void InputTest::SetAxis(SDL_Joystick* joystick, int axis, int value) {
  // Shifts the unsigned range to SDL's signed one: 0 becomes -32768, 0x8000 becomes 0, 0xFFFF
  // becomes 32767. SDL applies it at the next joystick update.
  ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, axis, static_cast<Sint16>(value - 0x8000)), 0);
}

void InputTest::SetButton(SDL_Joystick* joystick, int button, bool down) {
  ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED), 0);
}

void InputTest::SetHat(SDL_Joystick* joystick, uint8_t hat) { ASSERT_EQ(SDL_JoystickSetVirtualHat(joystick, 0, hat), 0); }

void InputTest::Key(SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = scancode;
  // A result of 0 means an event filter dropped the event, so only 1 passes.
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void InputTest::Keys(std::initializer_list<SDL_Scancode> scancodes, bool down) {
  for (SDL_Scancode scancode : scancodes) Key(scancode, down);
}

std::vector<uint8_t> InputTest::BindingsFile(const std::vector<BindingCode>& codes, const std::array<uint8_t, 8>& modes) {
  std::vector<uint8_t> bytes;
  for (BindingCode code : codes) {
    // Low byte first: 0x1050 is stored as 50 10 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(code) >> shift));
  }
  bytes.insert(bytes.end(), modes.begin(), modes.end());
  return bytes;
}

std::vector<BindingCode> InputTest::DefaultCodes() {
  const BindingTable table;
  std::vector<BindingCode> codes;
  for (const Binding& binding : table.list) codes.push_back(binding.nCode);
  return codes;
}
