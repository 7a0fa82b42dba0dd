/*
 * Holds the default binding table and turns the host's input state into the controllers' state
 * bytes and analog words. Preparing the table fixes a base pattern of released bits. Each
 * evaluation polls the devices, starts again from that pattern and walks the list in order,
 * changing a bit for each pressed binding that counts. The set, save and load methods work on the
 * same shared list by position, so its order is also the file's order and the dialog's numbering.
 */
#include "InputIntf/bindings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "InputIntf/input_devices.h"
#include "host/saved_file.h"

namespace {

// Read when the devices start, written when the dialog's Save is clicked.
host::SavedFile g_BindingsFile{kBindingsFileName, kBindingsFileSize};

constexpr uint8_t AL = E_BIND_ACTIVE_LOW;
// Left and Right share one group, Up and Down the other, so a diagonal still gets one direction
// from each pair.
constexpr uint8_t GA = E_BIND_GROUP_A;
constexpr uint8_t GB = E_BIND_GROUP_B;

// In list order. Earlier entries of a group win, so Up beats Down and Left
// beats Right. The placeholders give button byte 1 its set upper bits.
const Binding kDefaultBindings[] = {
    {0, 0x01, kUnbound, AL, "Player 1 C"},
    {0, 0x02, kKeyS, AL, "Player 1 B"},
    {0, 0x04, kKeyA, AL, "Player 1 A"},
    {0, 0x08, kKeyReturn, AL, "Player 1 Start"},
    {0, 0x10, kKeyUp, AL | GB, "Player 1 Up"},
    {0, 0x20, kKeyDown, AL | GB, "Player 1 Down"},
    {0, 0x40, kKeyLeft, AL | GA, "Player 1 Left"},
    {0, 0x80, kKeyRight, AL | GA, "Player 1 Right"},
    {1, 0x01, kUnbound, AL, "Player 1 Z"},
    {1, 0x02, kKeyX, AL, "Player 1 Y"},
    {1, 0x04, kKeyZ, AL, "Player 1 X"},
    {1, 0x08, kPlaceholder, AL, nullptr},
    {1, 0x10, kPlaceholder, AL, nullptr},
    {1, 0x20, kPlaceholder, AL, nullptr},
    {1, 0x40, kPlaceholder, AL, nullptr},
    {1, 0x80, kPlaceholder, AL, nullptr},
    {2, 0x01, kUnbound, 0, "Player 1 Hotkey 1"},
    {2, 0x02, kUnbound, 0, "Player 1 Hotkey 2"},
    {2, 0x04, kUnbound, 0, "Player 1 Hotkey 3"},
    {2, 0x08, kUnbound, 0, "Player 1 Hotkey 4"},
    {2, 0x10, kUnbound, 0, "Player 1 Hotkey 5"},
    {2, 0x20, kUnbound, 0, "Player 1 Hotkey 6"},
    {2, 0x40, kUnbound, 0, "Player 1 Hotkey 7"},
    {2, 0x80, kUnbound, 0, "Player 1 Hotkey 8"},
    {3, 0x01, kKeyI, 0, "Player 1 Stick Up"},
    {3, 0x02, kKeyK, 0, "Player 1 Stick Down"},
    {3, 0x04, kKeyJ, 0, "Player 1 Stick Left"},
    {3, 0x08, kKeyL, 0, "Player 1 Stick Right"},
    {3, 0x10, kKeyQ, 0, "Player 1 Left Trigger"},
    {3, 0x20, kKeyW, 0, "Player 1 Right Trigger"},
    {3, 0x40, kPlaceholder, 0, nullptr},
    {3, 0x80, kPlaceholder, 0, nullptr},
    {4, 0x01, kUnbound, AL, "Player 2 C"},
    {4, 0x02, JoyButton(1, 2), AL, "Player 2 B"},
    {4, 0x04, JoyButton(1, 1), AL, "Player 2 A"},
    {4, 0x08, kKey2, AL, "Player 2 Start"},
    {4, 0x10, JoyAxis(1, kAxisTypeY, 0), AL | GB, "Player 2 Up"},
    {4, 0x20, JoyAxis(1, kAxisTypeY, 1), AL | GB, "Player 2 Down"},
    {4, 0x40, JoyAxis(1, kAxisTypeX, 0), AL | GA, "Player 2 Left"},
    {4, 0x80, JoyAxis(1, kAxisTypeX, 1), AL | GA, "Player 2 Right"},
    {5, 0x01, kUnbound, AL, "Player 2 Z"},
    {5, 0x02, JoyButton(1, 4), AL, "Player 2 Y"},
    {5, 0x04, JoyButton(1, 3), AL, "Player 2 X"},
    {5, 0x08, kPlaceholder, AL, nullptr},
    {5, 0x10, kPlaceholder, AL, nullptr},
    {5, 0x20, kPlaceholder, AL, nullptr},
    {5, 0x40, kPlaceholder, AL, nullptr},
    {5, 0x80, kPlaceholder, AL, nullptr},
    {6, 0x01, kUnbound, 0, "Player 2 Hotkey 1"},
    {6, 0x02, kUnbound, 0, "Player 2 Hotkey 2"},
    {6, 0x04, kUnbound, 0, "Player 2 Hotkey 3"},
    {6, 0x08, kUnbound, 0, "Player 2 Hotkey 4"},
    {6, 0x10, kUnbound, 0, "Player 2 Hotkey 5"},
    {6, 0x20, kUnbound, 0, "Player 2 Hotkey 6"},
    {6, 0x40, kUnbound, 0, "Player 2 Hotkey 7"},
    {6, 0x80, kUnbound, 0, "Player 2 Hotkey 8"},
    {7, 0x01, kUnbound, 0, "Player 2 Stick Up"},
    {7, 0x02, kUnbound, 0, "Player 2 Stick Down"},
    {7, 0x04, kUnbound, 0, "Player 2 Stick Left"},
    {7, 0x08, kUnbound, 0, "Player 2 Stick Right"},
    {7, 0x10, kUnbound, 0, "Player 2 Left Trigger"},
    {7, 0x20, kUnbound, 0, "Player 2 Right Trigger"},
    {7, 0x40, kPlaceholder, 0, nullptr},
    {7, 0x80, kPlaceholder, 0, nullptr},
    {0, 0x80, AnalogCode(1, kAxisTypeY, 0x00, 0xFF), E_BIND_ANALOG, "Player 1 Stick Up/Down"},
    {1, 0x80, AnalogCode(1, kAxisTypeRz, 0x00, 0xFF), E_BIND_ANALOG, "Player 1 Stick Left/Right"},
    {2, 0x80, AnalogCode(1, kAxisTypeZ, 0x00, 0xFF), E_BIND_ANALOG, "Player 1 Left Trigger"},
    {3, 0x80, AnalogCode(1, kAxisTypeRx, 0x00, 0xFF), E_BIND_ANALOG, "Player 1 Right Trigger"},
    {4, 0x80, AnalogCode(2, kAxisTypeY, 0x00, 0xFF), E_BIND_ANALOG, "Player 2 Stick Up/Down"},
    {5, 0x80, AnalogCode(2, kAxisTypeRz, 0x00, 0xFF), E_BIND_ANALOG, "Player 2 Stick Left/Right"},
    {6, 0x80, AnalogCode(2, kAxisTypeZ, 0x00, 0xFF), E_BIND_ANALOG, "Player 2 Left Trigger"},
    {7, 0x80, AnalogCode(2, kAxisTypeRx, 0x00, 0xFF), E_BIND_ANALOG, "Player 2 Right Trigger"},
};

// 58 codes of 4 bytes put the analog modes at byte 232 of the file.
constexpr int kCodesSize = kBindingCount * 4;

uint32_t ReadLe32(const uint8_t* bytes) {
  // The top byte is made unsigned before its shift because a value of 0x80 or more would reach the
  // sign bit of an int.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Lowest byte first whatever the host's own order: JoyButton(1, 2) is 0x1020 and is stored as 20
// 10 00 00.
void WriteLe32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The analog word of an axis value between the code's bounds lo and hi
// (units of 256).
uint16_t ScaleAnalog(int value, BindingCode code) {
  // A high bound of 0x80 or more makes the code negative. Shifting it as unsigned yields 0xFF for
  // the top byte instead of a sign-extended -1.
  const auto bits = static_cast<uint32_t>(code);
  const int lo = static_cast<int>((bits >> 16) & 0xFF) * 256;
  const int hi = static_cast<int>(bits >> 24) * 256;
  if (value < lo) return 0;
  if (value > hi) return 0xFFFF;
  if (hi == lo) return 0xFFFF;  // exactly at both bounds: reached, with nothing to divide
  // With bounds 0x00 and 0xFF, hi is 65280, so a value of 32768 gives 32896. A value equal to hi
  // gives 65536, which the cap below brings back into 16 bits.
  const double scaled = static_cast<double>(value - lo) / (hi - lo) * 65536.0;
  return static_cast<uint16_t>(std::min(scaled, 65535.0));
}

}  // namespace

BindingTable g_bindingTable;

BindingTable::BindingTable() : list(std::begin(kDefaultBindings), std::end(kDefaultBindings)) { Prepare(); }

void BindingTable::Prepare() {
  std::memset(uBasePattern, 0, sizeof uBasePattern);
  for (const Binding& binding : list) {
    // Toggles stay out of the pattern because their active-low flag changes at run time; Evaluate
    // writes their bit itself.
    if ((binding.uFlags & (E_BIND_ACTIVE_LOW | E_BIND_TOGGLE)) == E_BIND_ACTIVE_LOW) {
      uBasePattern[binding.uSlot] |= binding.uMask;
    }
  }
  // Must follow the loop above, which still needs the placeholders' masks. Removing them shrinks
  // 72 entries to 58 and gives the rest their final indices.
  std::erase_if(list, [](const Binding& binding) { return binding.nCode == kPlaceholder; });
}

void InputDevices::Evaluate() {
  Poll();
  // Starting from the base pattern each time means a released input needs no handling of its own.
  std::memcpy(uDigital, pBindingTable->uBasePattern, sizeof uDigital);
  bool seenGroupA = false;
  bool seenGroupB = false;
  int currentSlot = -1;
  for (Binding& binding : pBindingTable->list) {
    uint8_t& state = uDigital[binding.uSlot];
    // Groups are per state byte, so they restart when the slot changes. This relies on entries of
    // one slot standing together in the list.
    if (binding.uSlot != currentSlot) {
      seenGroupA = seenGroupB = false;
      currentSlot = binding.uSlot;
    }
    const bool toggle = binding.uFlags & E_BIND_TOGGLE;
    // The toggle's current state is written before its key is looked at, so a flip made below
    // shows from the next evaluation on.
    if (toggle) {
      if (binding.uFlags & E_BIND_ACTIVE_LOW) {
        state |= binding.uMask;
      } else {
        state &= ~binding.uMask;
      }
    }
    if (binding.uFlags & E_BIND_ANALOG) {
      // Codes number joysticks from 1 and GetAxis from 0. The low three bits are the axis type.
      const int value = GetAxis(JoystickOf(binding.nCode) - 1, binding.nCode & 7);
      uAnalog[binding.uSlot] = value == kNoAxis ? 0 : ScaleAnalog(value, binding.nCode);
      continue;
    }
    if (!IsPressed(binding.nCode)) continue;
    if (binding.uFlags & E_BIND_GROUP_A) {
      // With Left and Right both held, Left clears 0x40 and byte 0 goes from 0xFF to 0xBF; Right
      // is skipped and its 0x80 stays set. An unpressed Left never gets here, so it doesn't block
      // Right.
      if (seenGroupA) continue;
      seenGroupA = true;
    }
    if (binding.uFlags & E_BIND_GROUP_B) {
      if (seenGroupB) continue;
      seenGroupB = true;
    }
    if (toggle) {
      const BindingCode key = binding.nCode;
      // The range check comes first because joystick codes would index past the key arrays.
      // Comparing with the previous keys makes a held key flip only once.
      const bool keyDownEdge = key >= 0 && key < kKeyboardCodes && (uKeys[key] & host::kDown) && !(uPrevKeys[key] & host::kDown);
      if (keyDownEdge) binding.uFlags ^= E_BIND_ACTIVE_LOW;
    } else if (binding.uFlags & E_BIND_ACTIVE_LOW) {
      state &= ~binding.uMask;
    } else {
      state |= binding.uMask;
    }
  }
  // Copied after the loop so that every toggle compares against the previous evaluation's keys.
  std::memcpy(uPrevKeys, uKeys, sizeof uPrevKeys);
}

void InputDevices::SaveBindings() const {
  // Zero filled, so positions a shorter list doesn't reach are written as unbound.
  uint8_t bytes[kBindingsFileSize] = {};
  const size_t codes = std::min<size_t>(pBindingTable->list.size(), kBindingCount);
  // Only the codes are stored; slots, masks, flags and names come from the table, and so a
  // toggle's current state isn't kept.
  for (size_t i = 0; i < codes; ++i) WriteLe32(bytes + 4 * i, static_cast<uint32_t>(pBindingTable->list[i].nCode));
  std::memcpy(bytes + kCodesSize, bAnalogMode, sizeof bAnalogMode);
  g_BindingsFile.Save(bytes);
}

// The file can hold anything: codes are only ever decoded by field, and a
// short file leaves what it does not reach (a partial code included) as it was.
void InputDevices::LoadBindings() {
  FILE* file = g_BindingsFile.Open();
  if (file == nullptr) return;
  uint8_t bytes[kBindingsFileSize];
  const size_t read = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  // Dividing rounds down to whole codes: 10 bytes read give 2 codes and the last 2 bytes are
  // ignored.
  const size_t codes = std::min<size_t>({pBindingTable->list.size(), kBindingCount, read / 4});
  for (size_t i = 0; i < codes; ++i) pBindingTable->list[i].nCode = static_cast<BindingCode>(ReadLe32(bytes + 4 * i));
  // The modes follow the full block of codes, so a file of 234 bytes sets just the first two.
  for (size_t k = 0; k < kAnalogWords && kCodesSize + k < read; ++k) bAnalogMode[k] = bytes[kCodesSize + k];
}

void InputDevices::SetBinding(int index, BindingCode code, int flag) {
  if (index < 0 || static_cast<size_t>(index) >= pBindingTable->list.size()) return;
  Binding& binding = pBindingTable->list[index];
  // A flag of -1 keeps the analog mode, as does a binding that isn't analog.
  if ((binding.uFlags & E_BIND_ANALOG) && flag != -1) bAnalogMode[binding.uSlot] = flag != 0;
  binding.nCode = code;
}

BindingCode InputDevices::GetBinding(int index) const {
  // An index outside the list reads as unbound, matching SetBinding, which ignores it.
  if (index < 0 || static_cast<size_t>(index) >= pBindingTable->list.size()) return kUnbound;
  return pBindingTable->list[index].nCode;
}
