// The main loop: window events between emulated frames, and the orderly
// tear-down of a started machine.
#pragma once

// Handles every queued window event; returns g_bRunning.
bool PumpMessages();
// The same; with `idle` it waits a short while for the first event, as it
// does while no machine runs. Without `paint` the main window is left as it is.
bool PumpMessages(bool idle, bool paint = true);
// One emulated frame, then the priority class of the menu.
void RunFrameGuarded();
// Sets g_bRunning and loops until the window is closed.
void RunMainLoop();
// Saves the flash and card images and frees the machine, in the fixed order;
// false when a save failed (it was said on standard error).
bool ShutdownMachine();
// Saves the flash and card images of a built machine, and nothing else:
// all a program can still do once its display has gone. False when a save
// failed.
bool SaveMachineFiles();

// Resolves a SIGSEGV in write-watched memory; installed at start.
bool ResolveWriteFault(void* address);
