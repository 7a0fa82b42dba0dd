// The picture shown until the machine starts and in the About box, drawn
// here at start-up: an optical disc over a night-blue gradient and the
// program's name in a small pixel font.
#pragma once

#include <cstdint>
#include <vector>

// width x height RGBA pixels, top row first.
std::vector<uint8_t> MakeSplashPicture(int width, int height);
