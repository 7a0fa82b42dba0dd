#include "host/input/input_host.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace host {
namespace {

constexpr uint32_t kInputSubsystems = SDL_INIT_JOYSTICK | SDL_INIT_EVENTS;
constexpr int32_t kNoJoystick = -1;
constexpr int32_t kAxisOffset = 0x8000;  // SDL axes are signed, DIJOYSTATE's run 0 .. 0xFFFF
constexpr int32_t kWheelNotch = 120;

uint32_t PovFromHat(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

int Clamp(int count, int most) { return std::clamp(count, 0, most); }

}  // namespace

InputHost::InputHost() { aJoystickIds.fill(kNoJoystick); }

InputHost::~InputHost() {
  // The library can be unloaded while SDL runs on; after SDL_Quit this does
  // nothing.
  if (bWatching) SDL_DelEventWatch(Watch, this);
}

bool InputHost::Open() {
  // A library must not take the host program's termination signals: SDL would
  // turn them into quit events that a program without a window never reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(kInputSubsystems) != 0) return false;
  // SDL_Quit forgets every watch, so a later Open must add it again.
  SDL_DelEventWatch(Watch, this);
  SDL_AddEventWatch(Watch, this);
  bWatching = true;
  int count = 0;
  const Uint8* state = SDL_GetKeyboardState(&count);
  for (int key = 0; key < kKeyCodes; ++key) {
    const int scancode = ScancodeForKey(key);
    const bool down = scancode != SDL_SCANCODE_UNKNOWN && scancode < count && state[scancode];
    aKeys[key].store(down ? kDown : 0, std::memory_order_relaxed);
  }
  return true;
}

int InputHost::OpenJoysticks() {
  for (int32_t& id : aJoystickIds) {
    if (SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id)) SDL_JoystickClose(joystick);
    id = kNoJoystick;
  }
  // Slot n is attached joystick n, so a binding keeps its joystick even when
  // an earlier one cannot be opened.
  const int attached = Clamp(SDL_NumJoysticks(), kMaxJoysticks);
  int opened = 0;
  for (int index = 0; index < attached; ++index) {
    if (SDL_Joystick* joystick = SDL_JoystickOpen(index)) {
      aJoystickIds[index] = SDL_JoystickInstanceID(joystick);
      ++opened;
    }
  }
  return opened;
}

bool InputHost::HasFocus() const {
  return pWindow == nullptr || SDL_GetKeyboardFocus() == static_cast<SDL_Window*>(pWindow);
}

void InputHost::Poll() { SDL_JoystickUpdate(); }

void InputHost::ReadKeyboard(uint8_t keys[kKeyCodes]) const {
  for (int key = 0; key < kKeyCodes; ++key) keys[key] = aKeys[key].load(std::memory_order_relaxed);
}

void InputHost::TakePressedKeys(uint8_t keys[kKeyCodes]) {
  for (int key = 0; key < kKeyCodes; ++key) keys[key] = aPressed[key].exchange(0, std::memory_order_relaxed);
}

bool InputHost::ReadJoystick(int slot, JoystickState* state) const {
  if (slot < 0 || slot >= kMaxJoysticks) return false;
  SDL_Joystick* joystick = SDL_JoystickFromInstanceID(aJoystickIds[slot]);
  if (joystick == nullptr) return false;
  JoystickState read{};
  const int axes = Clamp(SDL_JoystickNumAxes(joystick), kJoystickAxes);
  for (int axis = 0; axis < axes; ++axis) {
    read.lAxis[axis] = SDL_JoystickGetAxis(joystick, axis) + kAxisOffset;
    read.uAxisMask |= 1u << axis;
  }
  read.uPovCount = static_cast<uint8_t>(Clamp(SDL_JoystickNumHats(joystick), kJoystickPovs));
  for (int pov = 0; pov < kJoystickPovs; ++pov) {
    read.rgdwPOV[pov] = pov < read.uPovCount ? PovFromHat(SDL_JoystickGetHat(joystick, pov)) : kPovCentred;
  }
  read.uButtonCount = static_cast<uint8_t>(Clamp(SDL_JoystickNumButtons(joystick), kJoystickButtons));
  for (int button = 0; button < read.uButtonCount; ++button) {
    read.rgbButtons[button] = SDL_JoystickGetButton(joystick, button) ? kDown : 0;
  }
  *state = read;
  return true;
}

void InputHost::ReadMouse(MouseState* state) {
  const uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  const uint32_t masks[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK, SDL_BUTTON_X1MASK};
  for (int button = 0; button < 4; ++button) state->rgbButtons[button] = (buttons & masks[button]) ? kDown : 0;
  state->lX = nMouseX.exchange(0, std::memory_order_relaxed);
  state->lY = nMouseY.exchange(0, std::memory_order_relaxed);
  state->lZ = nMouseWheel.exchange(0, std::memory_order_relaxed);
}

// The keyboard is followed through its events rather than SDL's key-state
// array so that it sees exactly what the event queue carries, synthetic
// events included.
int InputHost::Watch(void* self, SDL_Event* event) {
  auto* input = static_cast<InputHost*>(self);
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      if (const int key = KeyForScancode(event->key.keysym.scancode)) {
        input->aKeys[key].store(event->type == SDL_KEYDOWN ? kDown : 0, std::memory_order_relaxed);
        if (event->type == SDL_KEYDOWN) input->aPressed[key].store(kDown, std::memory_order_relaxed);
      }
      break;
    case SDL_MOUSEMOTION:
      input->nMouseX.fetch_add(event->motion.xrel, std::memory_order_relaxed);
      input->nMouseY.fetch_add(event->motion.yrel, std::memory_order_relaxed);
      break;
    case SDL_MOUSEWHEEL:
      input->nMouseWheel.fetch_add(event->wheel.y * kWheelNotch, std::memory_order_relaxed);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace host
