// Stand-in render device until the renderers are built: the emulated picture
// is a black client area.
#include "graphics/render_device.h"
#include "host/window/window.h"

RenderDevice* g_pRenderDevice = nullptr;

namespace {

class ClearRenderDevice : public RenderDevice {
 public:
  uint32_t Init(uint32_t, uint32_t, host::Window* window) override {
    pWindow = window;
    return 0;
  }
  void Release() override { pWindow = nullptr; }
  void BeginFrame(float) override {}
  void EndFrame() override {}
  void Present() override {}
  void DrawPicture() override {
    if (pWindow != nullptr) host::ClearWindow(pWindow);
  }

 private:
  host::Window* pWindow = nullptr;
};

}  // namespace

RenderDevice* CreateRenderDevice() { return new ClearRenderDevice; }
