#include "frontend/velorund_main.h"
#include "graphics/tile_renderer/tile_renderer_binding.h"

int main(int argc, char** argv) {
  BindTileRenderer();  // before the window: its title asks the renderer
  return VelorundMain(argc, argv);
}
