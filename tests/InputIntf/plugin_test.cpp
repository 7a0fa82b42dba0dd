// The plug-in as the program sees it: velorund_input.so loaded with dlopen,
// driven through its InputInterface table by key events and virtual
// joysticks, both controllers read back as the 8 bytes a Maple reply carries.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "InputIntf/input_interface.h"
#include "input_fixture.h"

namespace {

using Condition = std::array<uint8_t, 8>;
constexpr Condition kIdle = {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80, 0x00, 0x00};
const std::string kPluginPath = std::string(VELORUND_BINARY_DIR) + "/bin/" + kInputPluginFileName;
// ThreadSanitizer runs a library's atexit() handlers at the process's exit,
// not at dlclose: under it the plug-in stays mapped, as host::OpenLibrary
// keeps it.
#if defined(__SANITIZE_THREAD__)
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

class PluginTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    if (IsSkipped()) return;
    library = dlopen(kPluginPath.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    ASSERT_NE(library, nullptr) << dlerror();
    auto get = reinterpret_cast<GetInputInterfaceFn>(dlsym(library, kGetInputInterfaceName));
    ASSERT_NE(get, nullptr) << dlerror();
    plugin = get();
    ASSERT_NE(plugin, nullptr);
  }
  void TearDown() override {
    if (library != nullptr) dlclose(library);
    InputTest::TearDown();
  }

  void Start() { ASSERT_EQ(plugin->InitInput(nullptr), 0); }
  Condition State(int port) const {
    Condition bytes;
    bytes.fill(0xAA);
    plugin->GetInputState(port, reinterpret_cast<ControllerCondition*>(bytes.data()));
    return bytes;
  }
  std::array<Condition, 2> Update() const {
    plugin->UpdateInput();
    return {State(0), State(1)};
  }

  void* library = nullptr;
  InputInterface* plugin = nullptr;
};

TEST_F(PluginTest, ExportsOnlyTheInterfaceTable) {
  FILE* pipe = popen(("nm -D --defined-only " + kPluginPath).c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string symbols;
  char line[256];
  while (std::fgets(line, sizeof line, pipe) != nullptr) symbols += line;
  ASSERT_EQ(pclose(pipe), 0);
  EXPECT_EQ(symbols.substr(symbols.rfind(' ') + 1), "GetInputInterface\n");
  EXPECT_EQ(std::count(symbols.begin(), symbols.end(), '\n'), 1) << symbols;

  EXPECT_EQ(plugin->nVersion, kInputInterfaceVersion);
  ASSERT_NE(plugin->pDescription, nullptr);
  EXPECT_GT(std::string(plugin->pDescription).size(), 0u);
  EXPECT_NE(plugin->InitInput, nullptr);
  EXPECT_NE(plugin->ShutdownInput, nullptr);
  EXPECT_NE(plugin->ConfigureInput, nullptr);
  EXPECT_NE(plugin->UpdateInput, nullptr);
  EXPECT_NE(plugin->GetInputState, nullptr);
  ASSERT_NE(plugin->GetInputPlayerCount, nullptr);
  EXPECT_EQ(plugin->GetInputPlayerCount(), 2);
}

TEST_F(PluginTest, StatesAreZeroUntilTheFirstUpdateAndOtherPortsStayZero) {
  Start();
  EXPECT_EQ(State(0), Condition{});
  EXPECT_EQ(State(1), Condition{});
  Update();
  EXPECT_EQ(State(0), kIdle);
  EXPECT_EQ(State(1), kIdle);
  for (int port : {2, 3, -1, 1000}) EXPECT_EQ(State(port), Condition{}) << port;
  // The dialog, where it can open at all, sees the program's quit, closes
  // and leaves the quit queued for the program.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);
  EXPECT_EQ(plugin->ConfigureInput(nullptr), 0);
  bool quitKept = false;
  for (SDL_Event event; SDL_PollEvent(&event);) quitKept |= event.type == SDL_QUIT;
  EXPECT_TRUE(quitKept);
  plugin->ShutdownInput();
}

TEST_F(PluginTest, KeyboardDrivesPlayerOne) {
  AttachJoystick();  // at rest, it leaves player 2 idle
  Start();
  const struct {
    std::initializer_list<SDL_Scancode> keys;
    Condition player1, player2;
  } kCases[] = {
      {{}, kIdle, kIdle},
      {{SDL_SCANCODE_A}, {0xFB, 0xFF, 0, 0, 0x80, 0x80, 0, 0}, kIdle},
      {{SDL_SCANCODE_S, SDL_SCANCODE_RETURN}, {0xF5, 0xFF, 0, 0, 0x80, 0x80, 0, 0}, kIdle},
      {{SDL_SCANCODE_X, SDL_SCANCODE_Z}, {0xFF, 0xF9, 0, 0, 0x80, 0x80, 0, 0}, kIdle},
      {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT},
       {0xAF, 0xFF, 0, 0, 0x80, 0x80, 0, 0}, kIdle},
      {{SDL_SCANCODE_Q}, {0xFF, 0xFF, 0, 0xFF, 0x80, 0x80, 0, 0}, kIdle},
      {{SDL_SCANCODE_W}, {0xFF, 0xFF, 0xFF, 0, 0x80, 0x80, 0, 0}, kIdle},
      {{SDL_SCANCODE_J, SDL_SCANCODE_I}, {0xFF, 0xFF, 0, 0, 0x00, 0x00, 0, 0}, kIdle},
      {{SDL_SCANCODE_L, SDL_SCANCODE_K}, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}, kIdle},
      // Both ways at once: right and down win.
      {{SDL_SCANCODE_J, SDL_SCANCODE_L, SDL_SCANCODE_I, SDL_SCANCODE_K}, {0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}, kIdle},
      {{SDL_SCANCODE_2}, kIdle, {0xF7, 0xFF, 0, 0, 0x80, 0x80, 0, 0}},
  };
  for (const auto& entry : kCases) {
    Keys(entry.keys, true);
    const auto states = Update();
    EXPECT_EQ(states[0], entry.player1);
    EXPECT_EQ(states[1], entry.player2);
    Keys(entry.keys, false);
  }
}

TEST_F(PluginTest, JoystickOneDrivesPlayerTwo) {
  SDL_Joystick* pad = AttachJoystick(6, 8, 1);
  Start();
  const struct {
    int buttons[2];  // -1: none
    int x, y;
    Condition player2;
  } kCases[] = {
      {{-1, -1}, 0x8000, 0x8000, kIdle},
      {{0, -1}, 0x8000, 0x8000, {0xFB, 0xFF, 0, 0, 0x80, 0x80, 0, 0}},  // A
      {{1, 2}, 0x8000, 0x8000, {0xFD, 0xFB, 0, 0, 0x80, 0x80, 0, 0}},   // B and X
      {{3, -1}, 0x8000, 0x8000, {0xFF, 0xFD, 0, 0, 0x80, 0x80, 0, 0}},  // Y
      {{-1, -1}, 0x3FFF, 0xC001, {0x9F, 0xFF, 0, 0, 0x80, 0x80, 0, 0}},  // Left, Down
      {{-1, -1}, 0xFFFF, 0x0000, {0x6F, 0xFF, 0, 0, 0x80, 0x80, 0, 0}},  // Right, Up
      {{-1, -1}, 0x4000, 0xC000, kIdle},                                   // on the thresholds
  };
  for (const auto& entry : kCases) {
    for (int button = 0; button < 8; ++button) {
      SetButton(pad, button, button == entry.buttons[0] || button == entry.buttons[1]);
    }
    SetAxis(pad, kSdlX, entry.x);
    SetAxis(pad, kSdlY, entry.y);
    const auto states = Update();
    EXPECT_EQ(states[0], kIdle);
    EXPECT_EQ(states[1], entry.player2);
  }
}

TEST_F(PluginTest, AnalogModeTakesStickAndTriggersFromAxes) {
  SDL_Joystick* first = AttachJoystick(6, 4, 0);
  SDL_Joystick* second = AttachJoystick(6, 4, 0);
  WriteFile(BindingsFile(DefaultCodes(), {1, 1, 1, 1, 0, 0, 0, 1}));
  Start();
  SetAxis(first, kSdlY, 0x0000);   // player 1 stick Y
  SetAxis(first, kSdlRz, 0xFFFF);  // stick X
  SetAxis(first, kSdlZ, 0x4000);   // left trigger
  SetAxis(first, kSdlRx, 0x8000);  // right trigger
  SetAxis(second, kSdlRx, 0xC000);  // player 2 right trigger
  Keys({SDL_SCANCODE_W, SDL_SCANCODE_Q, SDL_SCANCODE_I, SDL_SCANCODE_J}, true);  // ignored in analog mode
  const auto states = Update();
  EXPECT_EQ(states[0], (Condition{0xFF, 0xFF, 0x80, 0x40, 0xFF, 0x00, 0, 0}));
  // Player 1's stick axis Y is player 2's d-pad by default.
  EXPECT_EQ(states[1], (Condition{0xEF, 0xFF, 0xC0, 0x00, 0x80, 0x80, 0, 0}));
}

TEST_F(PluginTest, HeldHotkeyPressesEveryButton) {
  std::vector<BindingCode> codes = DefaultCodes();
  codes[11 + 2] = 0x23;    // player 1 hotkey 3: H
  codes[36 + 7] = 0x1050;  // player 2 hotkey 8: joystick 1 button 5
  WriteFile(BindingsFile(codes, {}));
  SDL_Joystick* pad = AttachJoystick(2, 8, 0);
  Start();
  Key(SDL_SCANCODE_H, true);
  auto states = Update();
  EXPECT_EQ(states[0], (Condition{0x00, 0x00, 0, 0, 0x80, 0x80, 0, 0}));
  EXPECT_EQ(states[1], kIdle);
  Key(SDL_SCANCODE_H, false);
  SetButton(pad, 4, true);
  states = Update();
  EXPECT_EQ(states[0], kIdle);
  EXPECT_EQ(states[1], (Condition{0x00, 0x00, 0, 0, 0x80, 0x80, 0, 0}));
}

TEST_F(PluginTest, StartUnbindsCAndZWhateverTheFileHolds) {
  std::vector<BindingCode> codes = DefaultCodes();
  codes[0] = 0x20;          // player 1 C: D
  codes[8] = 0x21;          // player 1 Z: F
  codes[25] = 0x22;         // player 2 C: G
  codes[33] = 0x1080;       // player 2 Z: joystick 1 button 8
  codes[2] = 0x12;          // player 1 A: E, which stays
  WriteFile(BindingsFile(codes, {}));
  SDL_Joystick* pad = AttachJoystick(2, 8, 0);
  Start();
  Keys({SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G, SDL_SCANCODE_E}, true);
  SetButton(pad, 7, true);
  const auto states = Update();
  EXPECT_EQ(states[0], (Condition{0xFB, 0xFF, 0, 0, 0x80, 0x80, 0, 0}));
  EXPECT_EQ(states[1], kIdle);
}

}  // namespace
