// The entry points of the input plug-in (the functions its InputInterface
// table holds) and the controller conditions they build.
#pragma once

#include <cstdint>

#include "InputIntf/input_devices.h"
#include "InputIntf/input_interface.h"

constexpr int kPlayers = 2;
constexpr int kHotkeys = 8;

// Player p's condition from the evaluated state bytes 4p .. 4p + 3 and analog
// words 4p .. 4p + 3. A held hotkey puts its word (high byte: button byte 0)
// under the buttons.
ControllerCondition BuildCondition(const InputDevices& devices, int player, const uint16_t hotkeyWords[kHotkeys]);

int InitInput(void* window);  // 0 = ready, 1 = SDL's input subsystems are unavailable
int GetInputPlayerCount();
void ShutdownInput();
int ConfigureInput(void* owner);
void UpdateInput();  // once per emulated frame
// Ports 0 and 1; any other port reads as eight zero bytes.
void GetInputState(int port, ControllerCondition* out);

extern InputInterface g_inputInterface;
