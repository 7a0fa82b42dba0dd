// What the device's implementations share.
#pragma once

#include <cstdint>
#include <vector>

#include "host/gfx/gfx_device.h"

namespace gfx {

// Lets textures and buffers outlive their device: they reach it through the
// link, which the device clears when it goes.
struct DeviceLink {
  GfxDevice* pDevice = nullptr;
  // What textures without a copy lock in, one at a time: kept, so that a
  // lock allocates nothing once it has grown to the largest level.
  std::vector<uint8_t> lockBuffer;
  bool bLent = false;
};

uint32_t BytesPerTexel(Format format);

}  // namespace gfx
