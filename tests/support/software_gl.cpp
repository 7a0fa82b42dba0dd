// Every test program, and every program it starts, draws with Mesa's
// software rasterizer, llvmpipe, whatever GPU the machine has: the tests
// compare pictures pixel by pixel and count the driver's storage, both of
// which are the driver's own. glvnd is told to take Mesa's EGL and GLX.
// Set before main, ahead of any GL library's first look.
#include <cstdlib>
#include <filesystem>

namespace {

constexpr const char* kMesaEglVendor = "/usr/share/glvnd/egl_vendor.d/50_mesa.json";

const bool g_bSoftwareGl = [] {
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  setenv("__GLX_VENDOR_LIBRARY_NAME", "mesa", 1);
  std::error_code error;
  if (std::filesystem::exists(kMesaEglVendor, error)) setenv("__EGL_VENDOR_LIBRARY_FILENAMES", kMesaEglVendor, 1);
  return true;
}();

}  // namespace
