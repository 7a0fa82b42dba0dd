// The render device both renderers draw with, in the window the front end
// gives it (or offscreen without one). StartEmulation makes the one device
// and keeps it in g_pRenderDevice; the program frees it at exit.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/gfx/gfx_device.h"

namespace host {
struct Window;
}

class TextureFont;

class RenderDevice {
 public:
  RenderDevice() = default;
  virtual ~RenderDevice();
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // 0 on success, 1 when no device can be made. With a window the picture
  // takes its area below the menu bar; without one it is width x height,
  // offscreen (the headless runner).
  uint32_t Init(uint32_t width, uint32_t height, host::Window* window);
  void Release();
  // Frames one emulated picture; `depth` is the depth buffer's clear value.
  void BeginFrame(float depth);
  // The statistics line, when shown.
  void EndFrame();
  void Present();
  // The last presented picture, rows top-down, 0xAARRGGBB, with its size;
  // false when nothing was presented yet.
  bool ReadPresentedPicture(std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height);
  // Draws text with the statistics font at (x, y).
  virtual void PrintText(float x, float y, uint32_t argb, const char* format, ...)
      __attribute__((format(printf, 5, 6)));
  // Draws the last presented picture into the window's back buffer; the
  // window then draws its menu over it and shows the result.
  void DrawPicture();

  // Steps of Init and Release.
  void CreateOverlayObjects();
  void ReleaseOverlayObjects();
  void CreateScreenTexture();

  // Where the device draws; replaced by tests.
  using ContextMaker = std::unique_ptr<gfx::GlContext> (*)(host::Window* window);
  static ContextMaker pfnMakeContext;
  // The statistics clock: seconds, monotonic; replaced by tests.
  static double (*pfnClock)();

  uint8_t bInitialized = 0;
  gfx::GfxDevice* pD3DDevice = nullptr;  // owned
  uint32_t uWidth = 0, uHeight = 0;      // the frame's viewport
  TextureFont* pFont = nullptr;
  host::Window* hWnd = nullptr;
  gfx::Texture* pScreenTexture = nullptr;  // 640 x 480 R5G6B5

  // The statistics: frames since the last measurement, its time, the rate.
  static uint32_t s_uFramesCounted;
  static double s_dLastMeasure;
  static float s_fFramesPerSecond;
};

// The device of this build.
RenderDevice* CreateRenderDevice();

// Hands a render's triangle strips to the device a bounded piece at a time,
// so that a caught termination signal never waits long for a render: a
// software rasteriser spends seconds on thousands of screen-sized triangles,
// and queues what it is handed. Once the render has run longer than an
// ordinary frame, it waits for the device after every piece's worth of
// triangles, so that little stays queued. After a signal the rest of the
// render is dropped, as the program is ending.
class StripDrawer {
 public:
  explicit StripDrawer(gfx::GfxDevice* device);
  // `primitives` triangles of the strip from `firstVertex` of the stream
  // set; false once a signal was caught.
  bool Draw(uint32_t firstVertex, uint32_t primitives);

 private:
  gfx::GfxDevice* device_;
  std::chrono::steady_clock::time_point finishFrom_;
  uint32_t unfinished_ = 0;  // triangles handed over since the last wait
};

extern RenderDevice* g_pRenderDevice;  // owner pointer, set by StartEmulation
// The renderers' largest rhw: the device has no such limit, so any positive
// value serves; only rhw ratios within a triangle show.
extern float g_fMaxVertexW;
