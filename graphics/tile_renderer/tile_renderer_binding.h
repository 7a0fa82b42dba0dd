// Puts the tile renderer behind the renderer hooks, connected to the
// machine. The programs call it before they make their window.
#pragma once

#include "graphics/tile_renderer/tile_renderer.h"

// The machine's side of the tile renderer's links.
TileRendererLinks MachineTileRendererLinks();

void BindTileRenderer();
