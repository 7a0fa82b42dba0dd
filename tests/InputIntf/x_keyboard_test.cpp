// The key-code table against a real keyboard path: keys pressed with xdotool
// on an Xvfb server reach SDL as X key events, and each must land on its
// DirectInput code. X key codes are the kernel's key codes + 8, and for keys
// outside the extended range the kernel's codes are the set-1 codes the table
// is indexed by, so the two sides come from independent sources.
//
// Runs only under the xvfb-run wrapper that CTest adds (VELORUND_XVFB set):
// on a desktop's own display it would type into other windows.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/input/input_host.h"
#include "input_fixture.h"

namespace {

constexpr int kXKeycodeOffset = 8;

struct KeyPair {
  int key;    // DirectInput code
  int kernel;  // kernel key code
};

std::vector<KeyPair> KeysToPress() {
  std::vector<KeyPair> keys;
  for (int key = 1; key <= KEY_F12; ++key) {
    if (host::ScancodeForKey(key) != SDL_SCANCODE_UNKNOWN) keys.push_back({key, key});
  }
  const KeyPair kExtended[] = {
      {0x9C, KEY_KPENTER}, {0x9D, KEY_RIGHTCTRL}, {0xB5, KEY_KPSLASH}, {0xB7, KEY_SYSRQ},  {0xB8, KEY_RIGHTALT},
      {0xC5, KEY_PAUSE},   {0xC7, KEY_HOME},      {0xC8, KEY_UP},      {0xC9, KEY_PAGEUP}, {0xCB, KEY_LEFT},
      {0xCD, KEY_RIGHT},   {0xCF, KEY_END},       {0xD0, KEY_DOWN},    {0xD1, KEY_PAGEDOWN}, {0xD2, KEY_INSERT},
      {0xD3, KEY_DELETE},  {0xDB, KEY_LEFTMETA},  {0xDC, KEY_RIGHTMETA}, {0xDD, KEY_COMPOSE},
  };
  keys.insert(keys.end(), std::begin(kExtended), std::end(kExtended));
  return keys;
}

// xdotool reads a number of two or more digits as a key code; the one key
// code below 10, Escape's, goes by its key name.
std::string XKey(int kernel) { return kernel == KEY_ESC ? std::string("Escape") : std::to_string(kernel + kXKeycodeOffset); }

// Records the code of every key press, in order, as the input layer's own
// watch decodes it.
int RecordPress(void* presses, SDL_Event* event) {
  if (event->type == SDL_KEYDOWN) {
    static_cast<std::vector<int>*>(presses)->push_back(host::KeyForScancode(event->key.keysym.scancode));
  }
  return 0;
}

TEST(XKeyboard, EveryKeyArrivesAsItsCode) {
  if (std::getenv("VELORUND_XVFB") == nullptr) GTEST_SKIP() << "runs under the xvfb-run wrapper only";
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("keys", 0, 0, 160, 120, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_RaiseWindow(window);
  for (int tries = 0; tries < 400 && SDL_GetKeyboardFocus() != window; ++tries) {
    SDL_PumpEvents();
    SDL_Delay(5);
  }
  ASSERT_EQ(SDL_GetKeyboardFocus(), window);
  host::InputHost input;
  ASSERT_TRUE(input.Open());
  input.BindWindow(window);
  std::vector<int> presses;
  SDL_AddEventWatch(RecordPress, &presses);

  // One xdotool run for all keys: each run costs half a second.
  const std::vector<KeyPair> keys = KeysToPress();
  std::vector<int> expected;
  std::string command = "xdotool";
  for (const KeyPair& pair : keys) {
    command += " keydown --delay 1 " + XKey(pair.kernel) + " keyup --delay 1 " + XKey(pair.kernel);
    expected.push_back(pair.key);
  }
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (int tries = 0; tries < 400 && presses.size() < expected.size(); ++tries) {
    SDL_PumpEvents();
    SDL_Delay(5);
  }
  ASSERT_EQ(presses.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(presses[i], expected[i]) << std::hex << "kernel key 0x" << keys[i].kernel;
  }
  uint8_t state[host::kKeyCodes];
  input.ReadKeyboard(state);
  EXPECT_EQ(std::count(std::begin(state), std::end(state), 0), host::kKeyCodes) << "every key was released";

  SDL_DelEventWatch(RecordPress, &presses);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
