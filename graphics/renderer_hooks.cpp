/*
 * Starts the hook table with do-nothing functions and dummy counters of its own, so that callers
 * need no null check on any entry before a renderer is bound.
 */
#include "graphics/renderer_hooks.h"

namespace {

uint32_t g_uNullVertexCount = 0;
uint32_t g_uNullPolygonCount = 0;
uint8_t g_bNullToggleDraw = 0;

bool NotOldGfx() { return false; }
void Nothing() {}
void IgnoreBlock(const void*, uint32_t) {}

const RendererHooks kNullHooks = {
    NotOldGfx, Nothing, IgnoreBlock, Nothing, Nothing, Nothing, Nothing,
    Nothing,   Nothing, Nothing,     &g_uNullVertexCount, &g_uNullPolygonCount,
    &g_bNullToggleDraw,
};

}  // namespace

RendererHooks g_RendererHooks = kNullHooks;

const RendererHooks& NullRendererHooks() { return kNullHooks; }
