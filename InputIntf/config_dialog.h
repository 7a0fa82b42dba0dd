// The configuration dialog and its picture, as the entry points reach them.
#pragma once

#include <cstdint>

constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 320;
constexpr int kPictureStride = kPictureWidth * 3;  // 24-bit BGR, top-down

// Decodes the dialog's picture; called once by InitInput before the devices
// open. A picture that cannot be decoded leaves a white one.
void CreateDialogPicture();
const uint8_t* DialogPicture();  // kPictureHeight rows of kPictureStride bytes

// Runs the dialog modally over `owner` (an SDL_Window*) and returns when it
// closes. While it runs the devices belong to the dialog (SetWindow). Without
// a display it returns at once.
void RunConfigDialog(void* owner);
