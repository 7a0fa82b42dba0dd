// An OpenGL 3.3 core context with no surface, on Mesa's surfaceless EGL
// platform: the headless runner and the tests draw into the device's
// offscreen target only.
#include <epoxy/egl.h>

#include "host/gfx/gfx_device.h"

namespace gfx {

namespace {

// Contexts share the one display; the last to go terminates it.
int g_iOpenContexts = 0;

// Owns one EGL context, bound without a surface, and counts itself in g_iOpenContexts so that the
// display outlives every context on it.
class EglContext : public GlContext {
 public:
  EglContext(EGLDisplay display, EGLContext context) : display(display), context(context) {
    ++g_iOpenContexts;
  }
  ~EglContext() override {
    // EGL keeps a destroyed context alive while it is current, so it is unbound first.
    if (eglGetCurrentContext() == context)
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    if (--g_iOpenContexts == 0) {
      eglTerminate(display);
      eglReleaseThread();
    }
  }

  bool MakeCurrent() override {
    // Skips the bind when this thread already has the context, so repeated calls cost little.
    if (eglGetCurrentContext() == context) return true;
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
  }
  bool PictureSize(int* width, int* height) override {
    *width = *height = 0;
    return false;
  }
  bool IsWindow() const override { return false; }

 private:
  EGLDisplay display;
  EGLContext context;
};

}  // namespace

std::unique_ptr<GlContext> CreateOffscreenContext() {
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) return nullptr;
  EGLDisplay display =
      eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return nullptr;
  EGLint major = 0, minor = 0;
  // Initialising a display that is initialised already succeeds and changes nothing, so a second
  // context can pass through here.
  if (eglInitialize(display, &major, &minor) != EGL_TRUE) return nullptr;
  // The context is made without a config and bound without a surface, hence the two extensions.
  // eglBindAPI selects desktop OpenGL, since EGL starts out with OpenGL ES.
  const bool usable = epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context") &&
                      epoxy_has_egl_extension(display, "EGL_KHR_no_config_context") &&
                      eglBindAPI(EGL_OPENGL_API) == EGL_TRUE;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                               EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext context =
      usable ? eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes)
             : EGL_NO_CONTEXT;
  if (context == EGL_NO_CONTEXT) {
    // Terminating the display would take it from contexts still open, so a failure does so only
    // when there are none.
    if (g_iOpenContexts == 0) {
      eglTerminate(display);
      eglReleaseThread();
    }
    return nullptr;
  }
  return std::make_unique<EglContext>(display, context);
}

}  // namespace gfx
