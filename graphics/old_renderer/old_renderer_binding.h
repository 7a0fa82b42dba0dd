// Puts the old renderer behind the renderer hooks, connected to the
// machine. velorund_oldgfx calls it before it makes its window.
#pragma once

#include "graphics/old_renderer/old_renderer.h"

// The machine's side of the old renderer's links.
OldGfxRendererLinks MachineOldGfxRendererLinks();

void BindOldGfxRenderer();
