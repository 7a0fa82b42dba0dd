/*
 * Runs the old renderer on a fake machine: SetUp fills its link table with plain functions that
 * reach the current test's FakeMachine through one file-level pointer. The table, that pointer and
 * the renderer's statics are shared by the process, so one fixture can be live at a time and
 * TearDown puts the old links back. ResetOldRenderer returns the statics to their start between
 * tests, or between the cases of one.
 */
#include "old_renderer_fixture.h"

#include <memory>

#include "graphics/texture_cache.h"

namespace old_test {
namespace {

FakeMachine* g_pFake = nullptr;

void RaiseInterrupt(uint32_t code) { g_pFake->interrupts.push_back(code); }

uint32_t ReadRegister(uint32_t address) {
  const auto found = g_pFake->registers.find(address);
  return found == g_pFake->registers.end() ? 0 : found->second;
}

uint32_t FrameCount() { return g_pFake->frame; }

// Counts the call and then does the real render, so a test sees both the number of renders and
// what they draw.
void CountRender() {
  ++g_pFake->renders;
  OldGfxRenderer::Render();
}

void BeginHostCall() { ++g_pFake->hostCallsBegun; }
void EndHostCall() { ++g_pFake->hostCallsEnded; }

}  // namespace

void OldRendererTest::SetUp() {
  g_pFake = &fake_;
  savedLinks_ = g_OldGfxRendererLinks;
  g_OldGfxRendererLinks = {RaiseInterrupt, ReadRegister, FrameCount, &fake_.maxVertexW,
                           CountRender,    BeginHostCall, EndHostCall};
  device_ = std::make_unique<tile_test::ScopedRecordingDevice>();
  OldGfxRenderer::Init();
  ResetOldRenderer();
  // Comes last to wipe whatever Init and the reset recorded through the links. The assignment is
  // made in place, so the link to maxVertexW stays valid.
  fake_ = {};
}

void OldRendererTest::TearDown() {
  ResetOldRenderer();
  // Textures go before the device that made them, and the links stay in place until both are gone.
  g_OldGfxTextureCache.ReleaseAll();
  device_.reset();
  g_OldGfxRendererLinks = savedLinks_;
  g_pFake = nullptr;
}

void OldRendererTest::ResetOldRenderer() {
  using R = OldGfxRenderer;
  R::bRenderPending = false;  // a request left by a test is not rendered here
  R::SoftReset();
  R::InitParser();
  ClearParameterState();
  R::uRenderFlags = 0;
  R::uTaVertexCount = 0;
  R::uTaPolygonCount = 0;
  R::uOpaqueBase = 0;
  R::uTransBase = 0;
  R::bDrawPolygons = 1;
  R::bToggleDrawRequest = 0;
}

std::vector<float> OldRendererTest::Xs(const OldGfxRenderer::StripArray& strips) {
  std::vector<float> xs;
  for (const ScreenVertex* v = strips.pVertices; v != strips.pWrite; ++v) xs.push_back(v->x);
  return xs;
}

std::vector<std::vector<uint32_t>> OldRendererTest::Strips(const OldGfxRenderer::StripArray& strips) {
  std::vector<std::vector<uint32_t>> out;
  for (uint32_t k = 0; k < strips.uCount; ++k) {
    const StripRecord& r = strips.pStrips[k];
    // The flag becomes 0 or 1, so a whole strip compares as one row of numbers.
    out.push_back({r.uFirstVertex, r.uEndVertex, r.bHasState});
  }
  return out;
}

}  // namespace old_test
