// What the device's implementations share.
#pragma once

#include <cstdint>

#include "host/gfx/gfx_device.h"

namespace gfx {

// Lets textures and buffers outlive their device: they reach it through the
// link, which the device clears when it goes.
struct DeviceLink {
  GfxDevice* pDevice = nullptr;
};

uint32_t BytesPerTexel(Format format);

}  // namespace gfx
