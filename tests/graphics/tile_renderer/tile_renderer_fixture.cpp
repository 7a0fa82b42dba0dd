/*
 * Connects the tile renderer to a machine that exists only in the test. Free functions installed
 * in g_TileRendererLinks log into one FakeMachine through g_pFake, while a scoped object swaps the
 * global render device for a recording one. SetUp aims g_pFake before it installs the links, then
 * creates the device and resets the renderer's statics. TearDown resets first and drops g_pFake
 * last, so the renderer is cleaned up while its links and device still work.
 */
#include "tile_renderer_fixture.h"

#include <memory>

#include "graphics/texture_cache.h"

namespace tile_test {
namespace {

// The link functions take no context argument, so they find the running test's machine here. It is
// null outside SetUp to TearDown, and a link called then would dereference null.
FakeMachine* g_pFake = nullptr;

void RaiseInterrupt(uint32_t code) {
  g_pFake->interrupts.push_back(code);
  g_pFake->events.push_back("interrupt " + std::to_string(code));
}

void WriteRegister(uint32_t address, uint32_t value) {
  g_pFake->writes.emplace_back(address, value);
  g_pFake->registers[address] = value;
  g_pFake->events.push_back("write " + std::to_string(address));
}

gfx::GfxDevice* CurrentDevice() { return g_pRenderDevice != nullptr ? g_pRenderDevice->pD3DDevice : nullptr; }

// An address nobody has set reads as 0, and find keeps a read from adding an entry to the map.
uint32_t ReadRegister(uint32_t address) {
  const auto found = g_pFake->registers.find(address);
  return found == g_pFake->registers.end() ? 0 : found->second;
}

uint32_t FrameCount() { return g_pFake->frame; }

// The seam: count, then run the renderer's own render.
void CountRender() {
  ++g_pFake->renders;
  TileRenderer::Render();
}

}  // namespace

ScopedRecordingDevice::ScopedRecordingDevice()
    : saved_(g_pRenderDevice), renderDevice_(std::make_unique<RenderDevice>()), recording_(new gfx::RecordingDevice) {
  renderDevice_->pD3DDevice = recording_;
  renderDevice_->uWidth = 640;
  renderDevice_->uHeight = 480;
  renderDevice_->bInitialized = 1;
  g_pRenderDevice = renderDevice_.get();
}

ScopedRecordingDevice::~ScopedRecordingDevice() { g_pRenderDevice = saved_; }

void TileRendererTest::SetUp() {
  g_pFake = &fake_;
  savedLinks_ = g_TileRendererLinks;
  g_TileRendererLinks = {RaiseInterrupt, ReadRegister, FrameCount,   &fake_.maxVertexW,
                         CountRender,    WriteRegister, CurrentDevice};
  device_ = std::make_unique<ScopedRecordingDevice>();
  ResetTileRenderer();
}

void TileRendererTest::TearDown() {
  ResetTileRenderer();
  TileRenderer::bDrawPolygons = 1;
  TileRenderer::bToggleDrawRequest = 0;
  g_TileTextureCache.ReleaseAll();
  device_.reset();
  g_TileRendererLinks = savedLinks_;
  g_pFake = nullptr;
}

void TileRendererTest::ResetTileRenderer() {
  using R = TileRenderer;
  // A frame number no list carries sends every list back to the pool.
  R::uDepthFrame = 0xFFFFFFFF;
  for (PolygonListSet& set : R::aListSets) R::RecycleLists(set);
  R::uDepthFrame = 0;
  R::bRenderPending = false;  // a request left by a test is not rendered here
  R::SoftReset();
  R::Init();
  ClearParameterState();
  R::uSpriteOffsetColor = 0;
  R::fZMin = -0.5f;
  R::fZMax = 1.5f;
  // The divisor 2.0 is the span from fZMin to fZMax, 1.5 - (-0.5).
  R::fZScale = 0.99f / 2.0f;
  R::fZSecondLowest = -0.5f;
  R::fZLowest = -0.5f;
  R::fZSecondHighest = 1.5f;
  R::fZHighest = 1.5f;
}

PolygonList* TileRendererTest::OnlyList(uint32_t listType) {
  // EXPECT lets the function go on and return a value: null for an empty set, the first list when
  // there are several.
  const auto& lists = TileRenderer::aListSets[listType].lists;
  EXPECT_EQ(lists.size(), 1u) << "lists in set " << listType;
  return lists.empty() ? nullptr : lists.begin()->second;
}

size_t TileRendererTest::StoredVertices() {
  size_t count = 0;
  for (const PolygonListSet& set : TileRenderer::aListSets)
    for (const auto& [key, list] : set.lists) count += list->vertices.size();
  return count;
}

std::vector<float> TileRendererTest::Xs(const PolygonList& list) {
  std::vector<float> xs;
  for (const ScreenVertex& v : list.vertices) xs.push_back(v.x);
  return xs;
}

}  // namespace tile_test
