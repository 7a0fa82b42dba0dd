// The two dialogs of the main window, each run modally in its own loop: no
// emulated frame runs while one is open.
#pragma once

#include <cstdint>

constexpr uint32_t kDialogOk = 1;
constexpr uint32_t kDialogCancel = 2;
constexpr uint32_t kMaxDriveLetters = 26;

// The CD drives listed by the Select Drive dialog, in list order.
extern char g_uDriveLetters[kMaxDriveLetters];
extern uint32_t g_uDriveLetterCount;

// Tells whether a drive letter names a CD-ROM drive; tests replace it.
using CdRomProbe = bool (*)(char letter);
extern CdRomProbe g_pfnIsCdRomDrive;

// The list of a fresh dialog: every CD drive from 'a' to 'z'. Returns the
// position of the configured drive g_szDrive, or -1 when it is not listed.
int FillDriveList();
// The dialog's end: OK with a listed position sets g_szDrive; anything else
// changes nothing.
void ChooseDrive(uint32_t button, int position);

// Dialog 129, "Select Drive".
void RunSelectDriveDialog();
// Dialog 103, the About box; its "Web page" button (1000) opens the maker's
// page and keeps the box open.
void RunAboutDialog();
