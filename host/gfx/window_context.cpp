// The program window's context: the device draws in it, and shows its
// picture in the window's area below the menu bar.
#include "host/gfx/gfx_device.h"
#include "host/window/window.h"

namespace gfx {

namespace {

class WindowContext : public GlContext {
 public:
  explicit WindowContext(host::Window* window) : pWindow(window) {}

  bool MakeCurrent() override { return host::MakeWindowCurrent(pWindow); }
  bool PictureSize(int* width, int* height) override {
    host::WindowPictureSize(pWindow, width, height);
    return true;
  }
  bool IsWindow() const override { return true; }

 private:
  host::Window* pWindow;
};

}  // namespace

std::unique_ptr<GlContext> CreateWindowContext(host::Window* window) {
  if (window == nullptr) return nullptr;
  return std::make_unique<WindowContext>(window);
}

}  // namespace gfx
