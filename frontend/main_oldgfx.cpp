// velorund_oldgfx: the same program with the old renderer behind the hooks.
#include "frontend/velorund_main.h"
#include "graphics/old_renderer/old_renderer_binding.h"

int main(int argc, char** argv) {
  BindOldGfxRenderer();  // before the window: its title asks the renderer
  return VelorundMain(argc, argv);
}
