// The tile accelerator's registers the renderer reads and writes, beyond
// those the machine itself gives a role.
#pragma once

#include <cstdint>

namespace pvr {

constexpr uint32_t kParamBase = 0x005F8020;    // bits 23-20: where the background record lies
constexpr uint32_t kFbReadCtrl = 0x005F8044;   // bit 0 display enable; bits 3-2 depth
constexpr uint32_t kFbReadStart = 0x005F8050;  // FB_R_SOF1, in the 32-bit view
constexpr uint32_t kFbReadSize = 0x005F805C;   // width in words - 1, lines - 1, modulus
constexpr uint32_t kFbWriteStart = 0x005F8060; // FB_W_SOF1
constexpr uint32_t kBackgroundDepth = 0x005F8088;  // ISP_BACKGND_D, a float
constexpr uint32_t kBackgroundTag = 0x005F808C;    // ISP_BACKGND_T: tag address, skip
constexpr uint32_t kSpgControl = 0x005F80D0;   // bit 4 interlace
constexpr uint32_t kTextControl = 0x005F80E4;  // stride of linear textures, in 32 texels
constexpr uint32_t kPaletteCtrl = 0x005F8108;  // bits 1-0 palette format
constexpr uint32_t kPtAlphaRef = 0x005F811C;   // punch-through alpha reference

// A render writes it into the first word of its framebuffer; a guest that
// draws there itself overwrites it.
constexpr uint32_t kFramebufferMarker = 0xABCDEFAB;
// Renders at or above this address go into memory the display does not show.
constexpr uint32_t kDisplayedFramebufferEnd = 0x1000000;

}  // namespace pvr
