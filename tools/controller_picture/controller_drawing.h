// A line drawing of a game controller for the configuration dialog's
// background, its parts placed beside the dialog's binding texts.
#pragma once

#include <cstdint>
#include <vector>

// Rows of RGB pixels, top to bottom, width * 3 bytes each.
std::vector<uint8_t> DrawController(int width, int height);
