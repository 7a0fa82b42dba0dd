// The render device both renderers draw with, in the window the front end
// gives it. StartEmulation makes the one device and keeps it in
// g_pRenderDevice; the program frees it at exit.
#pragma once

#include <cstdint>

namespace host {
struct Window;
}

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;

  // 0 on success, 1 when no device can be made. Without a window the device
  // draws offscreen (the headless runner).
  virtual uint32_t Init(uint32_t width, uint32_t height, host::Window* window) = 0;
  virtual void Release() = 0;
  // Frames one emulated picture; `depth` is the depth buffer's clear value.
  virtual void BeginFrame(float depth) = 0;
  virtual void EndFrame() = 0;
  virtual void Present() = 0;
  // Draws the last presented picture into the window's back buffer; the
  // window then draws its menu over it and shows the result.
  virtual void DrawPicture() = 0;
};

// The device of this build.
RenderDevice* CreateRenderDevice();

extern RenderDevice* g_pRenderDevice;  // owner pointer, set by StartEmulation
