// The configuration dialog and its picture, as the entry points reach them.
#pragma once

constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 320;
constexpr int kPictureStride = kPictureWidth * 3;  // 24-bit, top-down

// Prepares the dialog's picture; called once by InitInput before the devices
// open.
void CreateDialogPicture();

// Runs the dialog modally over `owner` (an SDL_Window*) and returns when it
// closes. While it runs the devices belong to the dialog (SetWindow).
void RunConfigDialog(void* owner);
