/*
 * Owns the graphics device behind the renderers, together with the overlay font and the screen
 * texture, and paces long strip draws. Init makes a context, hands it to a new device and builds
 * the other objects on that device; Release takes them down in reverse dependence. A frame runs
 * BeginFrame, the renderer's draws, EndFrame and then, if it is to be seen, Present. EndFrame also
 * keeps the frame rate in static counters shared by all instances. StripDrawer works beside this
 * on a device it is given, cutting strips into pieces so that a slow render can still be stopped.
 */
#include "graphics/render_device.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "frontend/settings.h"
#include "graphics/texture_font.h"
#include "host/process.h"
#include "host/window/window.h"
#include "machine/sh4/sh4.h"

RenderDevice* g_pRenderDevice = nullptr;
// The old renderer's links hold the address of this variable, so Init resets its value in place.
float g_fMaxVertexW = 1.0f;

uint32_t RenderDevice::s_uFramesCounted = 0;
double RenderDevice::s_dLastMeasure = 0.0;
float RenderDevice::s_fFramesPerSecond = 0.0f;

namespace {

constexpr uint32_t kScreenTextureWidth = 640;
constexpr uint32_t kScreenTextureHeight = 480;
constexpr uint32_t kSamplersSet = 7;
constexpr uint32_t kStatsColor = 0xFF00FF00;
constexpr float kStatsX = 0.0f;
constexpr float kStatsRateY = 400.0f;
constexpr float kStatsSpeedY = 410.0f;
constexpr uint32_t kFramesPerSecond = 60;
constexpr double kMeasureSeconds = 1.0;
constexpr size_t kTextSize = 3000;
// Triangles a strip draw hands the device at once: a few tens of
// milliseconds of screen-sized triangles in a software rasteriser. Even, so
// that each piece starts on a triangle of the strip's own winding.
constexpr uint32_t kStripPiecePrimitives = 256;
// A render that has run this long waits for the device after every piece's
// worth of triangles.
constexpr auto kRenderFinishAfter = std::chrono::milliseconds(50);
constexpr const char* kFontFace = "Arial";
constexpr uint32_t kFontPoints = 8;

std::unique_ptr<gfx::GlContext> MakeContext(host::Window* window) {
  return window != nullptr ? gfx::CreateWindowContext(window) : gfx::CreateOffscreenContext();
}

// Monotonic seconds in double: a float of a 32-bit millisecond count loses
// precision after hours and wraps after 49.7 days.
double MonotonicSeconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

// Init and EndFrame reach the context maker and the clock through these pointers, so either can be
// replaced without touching them.
RenderDevice::ContextMaker RenderDevice::pfnMakeContext = MakeContext;
double (*RenderDevice::pfnClock)() = MonotonicSeconds;

RenderDevice::~RenderDevice() { Release(); }

// Returns 0 on success and 1 when no context or device could be made. A repeated Init releases the
// earlier device first; a failed one returns before bInitialized is set.
uint32_t RenderDevice::Init(uint32_t width, uint32_t height, host::Window* window) {
  if (bInitialized) Release();
  hWnd = window;
  // The back buffer takes the window's picture area, as a windowed device
  // takes its client size.
  uint32_t targetWidth = width, targetHeight = height;
  std::unique_ptr<gfx::GlContext> context = pfnMakeContext(window);
  if (context == nullptr) return 1;
  int areaWidth = 0, areaHeight = 0;
  // The requested size stands unless the context reports a positive area: asking for 640x480 in a
  // 1280x960 picture area gives a 1280x960 back buffer. The query must come before the context is
  // moved into the device.
  if (context->MakeCurrent() && context->PictureSize(&areaWidth, &areaHeight) && areaWidth > 0 &&
      areaHeight > 0) {
    targetWidth = static_cast<uint32_t>(areaWidth);
    targetHeight = static_cast<uint32_t>(areaHeight);
  }
  uWidth = width;
  uHeight = height;
  std::unique_ptr<gfx::GfxDevice> device = gfx::CreateGlDevice(std::move(context), targetWidth, targetHeight);
  if (device == nullptr) return 1;
  // Held as a raw pointer from here on; Release deletes it.
  pD3DDevice = device.release();

  pD3DDevice->SetRenderState(gfx::kRsLighting, 0);
  for (uint32_t sampler = 0; sampler < kSamplersSet; ++sampler) {
    pD3DDevice->SetSamplerState(sampler, gfx::kSampMinFilter, gfx::kFilterLinear);
    pD3DDevice->SetSamplerState(sampler, gfx::kSampMagFilter, gfx::kFilterLinear);
    pD3DDevice->SetSamplerState(sampler, gfx::kSampMipFilter, gfx::kFilterLinear);
  }
  gfx::Material material{};
  for (float& channel : material.ambient) channel = 1.0f;
  pD3DDevice->SetMaterial(material);
  CreateOverlayObjects();
  // The size is read back from the device, so BeginFrame's viewport covers the real back buffer
  // and not the requested size.
  const gfx::Viewport viewport = pD3DDevice->GetViewport();
  uWidth = viewport.width;
  uHeight = viewport.height;
  g_fMaxVertexW = 1.0f;
  CreateScreenTexture();
  bInitialized = 1;
  return 0;
}

void RenderDevice::CreateOverlayObjects() {
  pFont = new TextureFont(kFontFace, kFontPoints, 0);
  pFont->CreateAtlas(pD3DDevice);
  pFont->Restore();
}

void RenderDevice::ReleaseOverlayObjects() {
  if (pFont != nullptr) pFont->Release();
  delete pFont;
  pFont = nullptr;
}

void RenderDevice::CreateScreenTexture() {
  pScreenTexture = pD3DDevice->CreateTexture(kScreenTextureWidth, kScreenTextureHeight, 1,
                                             gfx::kUsageDynamic, gfx::Format::kR5G6B5);
}

void RenderDevice::Release() {
  if (!bInitialized) {
    // A failed Init may have left nothing but the window.
    hWnd = nullptr;
    return;
  }
  // The font and the texture were made with the device, so they go before it is deleted.
  ReleaseOverlayObjects();
  if (pScreenTexture != nullptr) pScreenTexture->Release();
  pScreenTexture = nullptr;
  delete pD3DDevice;  // ends the context; an offscreen one takes its display with it
  pD3DDevice = nullptr;
  bInitialized = 0;
}

void RenderDevice::BeginFrame(float depth) {
  if (pD3DDevice == nullptr) return;
  // Set for every frame, since draws of the last one may have left another viewport.
  pD3DDevice->SetViewport({0, 0, uWidth, uHeight, 0.0f, 1.0f});
  // The caller picks the clear depth to suit its compare: 0 where larger values are nearer.
  pD3DDevice->Clear(0xFF000000, depth);
  pD3DDevice->BeginScene();
}

void RenderDevice::EndFrame() {
  // Keeps the division below from dividing by zero. A count of 1 shows 60, a count of 2 shows 30.
  if (g_uFramesSincePresent == 0) g_uFramesSincePresent = 1;
  if (g_bShowStats) {
    PrintText(kStatsX, kStatsRateY, kStatsColor, "Velorund: %.2f/%d",
              static_cast<double>(s_fFramesPerSecond),
              static_cast<int>(kFramesPerSecond / g_uFramesSincePresent));
    PrintText(kStatsX, kStatsSpeedY, kStatsColor, "CPU: %3d", static_cast<int>(g_uSpeedPercent));
  }
  g_uFramesSincePresent = 0;
  ++s_uFramesCounted;
  const double now = pfnClock();
  // The rate is averaged over the time really passed, not over a nominal second: 90 frames in 1.5
  // seconds give 60.
  if (now - s_dLastMeasure > kMeasureSeconds) {
    s_fFramesPerSecond = static_cast<float>(s_uFramesCounted / (now - s_dLastMeasure));
    s_uFramesCounted = 0;
    s_dLastMeasure = now;
  }
  // The scene ends last, so the statistics text above is still drawn inside it.
  if (pD3DDevice != nullptr) pD3DDevice->EndScene();
}

void RenderDevice::Present() {
  if (pD3DDevice != nullptr) pD3DDevice->Present();
}

// Without a device the outputs are left untouched. With one, all three are written even if the
// picture is empty and the result is false.
bool RenderDevice::ReadPresentedPicture(std::vector<uint32_t>* pixels, uint32_t* width, uint32_t* height) {
  if (pD3DDevice == nullptr) return false;
  *pixels = pD3DDevice->ReadPresented();
  *width = pD3DDevice->BackBufferWidth();
  *height = pD3DDevice->BackBufferHeight();
  return !pixels->empty();
}

void RenderDevice::PrintText(float x, float y, uint32_t argb, const char* format, ...) {
  char text[kTextSize];
  va_list arguments;
  va_start(arguments, format);
  // Longer text is cut to 2999 characters and the terminating null.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  if (pFont != nullptr) pFont->DrawText2D(x, y, argb, text, 0);
}

// With no device, as after a failed Init, the window is cleared instead, provided there is one.
void RenderDevice::DrawPicture() {
  if (pD3DDevice != nullptr) {
    pD3DDevice->ShowPicture();
  } else if (hWnd != nullptr) {
    host::ClearWindow(hWnd);
  }
}

// The caller owns the object, and must call Init before it has a device to draw with.
RenderDevice* CreateRenderDevice() { return new RenderDevice; }

// The deadline is fixed at construction, so a drawer is meant for one render and not for keeping.
StripDrawer::StripDrawer(gfx::GfxDevice* device)
    : device_(device), finishFrom_(std::chrono::steady_clock::now() + kRenderFinishAfter) {}

// Triangle k of a strip starts at its vertex k, so 600 triangles go out as 256, 256 and 88,
// starting at vertices 0, 256 and 512 of the strip. Neighbouring pieces share two vertices and
// leave no gap.
bool StripDrawer::Draw(uint32_t firstVertex, uint32_t primitives) {
  for (uint32_t done = 0; done < primitives; done += kStripPiecePrimitives) {
    // Asked before every piece, so a termination signal stops even a single long strip partway.
    if (host::CaughtTerminationSignal() != 0) return false;
    const uint32_t piece = std::min(kStripPiecePrimitives, primitives - done);
    device_->DrawPrimitive(gfx::Primitive::kTriangleStrip, firstVertex + done, piece);
    unfinished_ += piece;
    // The count carries over between calls, so short strips add up too: after the deadline, three
    // strips of 100 triangles reach 300 and cause one wait. Waiting keeps queued work from growing
    // without bound.
    if (unfinished_ >= kStripPiecePrimitives && std::chrono::steady_clock::now() >= finishFrom_) {
      device_->Finish();
      unfinished_ = 0;
    }
  }
  return true;
}
