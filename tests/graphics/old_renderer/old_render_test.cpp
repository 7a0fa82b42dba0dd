// The old renderer's frame on the recording layer: strips drawn in arrival
// order with their states set in full, the fixed handling of translucent
// strips, the ring buffers and the end of a render.
#include <cstring>
#include <memory>
#include <vector>

#include "frontend/settings.h"
#include "graphics/scoped_vram.h"
#include "graphics/texture_cache.h"
#include "graphics/tile_renderer/pvr_registers.h"
#include "machine/memory/memory_map.h"
#include "machine/memory/vram64.h"
#include "old_renderer_fixture.h"

namespace old_test {
namespace {

using R = OldGfxRenderer;
using ta_blocks::TaStream;
using ta_blocks::Vertex;

// The low hex digit enables the opaque list and the third one the translucent list, the same bits
// that RenderFrame sets one by one.
constexpr uint32_t kOpaqueAndTranslucent = 0x00000101;
constexpr uint32_t kRenderDone = 2;

// Sets x and y to the same number, so a strip can be recognised in the recorded draws by the x of
// its first vertex.
Vertex V(float x, float z = 0.5f) { return {.x = x, .y = x, .z = z}; }

// ISP/TSP and TSP words of a polygon header.
constexpr uint32_t Isp(uint32_t compare, uint32_t cull, bool noZWrite, bool offset) {
  // Isp(5, 3, false, true) gives 0xA0000000 | 0x18000000 | 0x01000000 = 0xB9000000. Compare must
  // stay within 0 to 7 and cull within 0 to 3: a larger compare loses its high bits and a larger
  // cull runs into the compare field.
  return compare << 29 | cull << 27 | uint32_t{noZWrite} << 26 | uint32_t{offset} << 24;
}
constexpr uint32_t Tsp(uint32_t src, uint32_t dst, uint32_t shading, uint32_t filter = 0) {
  // Tsp(4, 5, 3) gives 0x80000000 | 0x14000000 | 0xC0 = 0x940000C0. The filter argument starts at
  // bit 12, the super-sample bit, so a filter mode proper begins at its second bit.
  return src << 29 | dst << 26 | filter << 12 | shading << 6;
}

class OldRenderTest : public OldRendererTest {
 protected:
  void SetUp() override {
    OldRendererTest::SetUp();
    // Has to follow the base SetUp, which ends by replacing fake_ and with it the register map; a
    // value set earlier would be lost.
    SetAllocCtrl(kOpaqueAndTranslucent);
  }
  void TearDown() override {
    // These settings are globals that outlive the test. The strip test turns both on, and they
    // would otherwise stay on for whatever runs next in the process.
    g_bUseZWrite = 0;
    g_bUseAlphaTestZWrite = 0;
    OldRendererTest::TearDown();
  }

  // One frame: the lists given (an empty stream is no list) and
  // STARTRENDER.
  void RenderFrame(const TaStream& opaque, const TaStream& translucent) {
    // Enables just the lists that are sent. STARTRENDER waits for each enabled list to end, so a
    // bit set for an empty stream would leave the frame undrawn. With opaque strips alone the
    // value is 0x001.
    SetAllocCtrl((opaque.Size() > 0 ? 0x001 : 0) | (translucent.Size() > 0 ? 0x100 : 0));
    // The end of list goes onto a copy, so a test can pass the same stream to several frames
    // without end markers piling up in it.
    if (opaque.Size() > 0) Feed(TaStream(opaque).EndOfList());
    if (translucent.Size() > 0) Feed(TaStream(translucent).EndOfList());
    R::StartRender();
  }

  // Gives back the x that was sent: the recorded position lies half a pixel higher, so V(10) is
  // recorded as 10.5 and returned as 10. The draw must hold at least one vertex. The bytes are
  // copied out because the record is not an array of floats.
  static float FirstX(const gfx::RecordedDraw& draw) {
    float x;
    std::memcpy(&x, draw.vertices.data(), sizeof x);
    return x - 0.5f;
  }

  ScopedVram vram_;

};

// Six strips go in and five draws come out. Each strip carries its own range of x values, so
// order, vertex count and states can be matched to the strip they came from.
TEST_F(OldRenderTest, StripsDrawInArrivalOrderWithTheirOwnStates) {
  TaStream opaque, translucent;
  opaque.Polygon({}, Isp(5, 3, false, true), Tsp(1, 0, 1)).Strip({V(10), V(11), V(12), V(13)});
  // The strip that continues the polygon has no state of its own.
  opaque.Strip({V(20), V(21), V(22)});
  // Two vertices draw nothing, and their states are not set.
  opaque.Polygon({}, Isp(1, 0, false, false), Tsp(1, 0, 0)).Strip({V(30), V(31)});
  // Follows the strip that is dropped, so its states have to come from this header and not from
  // the skipped one's compare of 1 and cull of 0.
  opaque.Polygon({}, Isp(3, 2, true, false), Tsp(1, 0, 2)).Strip({V(40), V(41), V(42)});
  // Sent front first: drawn so, never sorted.
  translucent.Polygon({.listType = 2}, Isp(1, 2, false, false), Tsp(4, 5, 3)).Strip(
      {V(50, 0.9f), V(51, 0.9f), V(52, 0.9f)});
  // List type 4 comes in the same stream as type 2 with no end of list between them. The strip is
  // still expected among the translucent ones, with blending on and no alpha test.
  translucent.Polygon({.listType = 4}, Isp(2, 0, false, true), Tsp(1, 1, 1)).Strip(
      {V(60, 0.1f), V(61, 0.1f), V(62, 0.1f)});
  g_bUseZWrite = 1;  // no effect on this renderer
  g_bUseAlphaTestZWrite = 1;
  RenderFrame(opaque, translucent);

  const auto& draws = Device().draws;
  ASSERT_EQ(draws.size(), 5u);
  // There is no 30 here: that strip has two vertices, one short of a triangle.
  const float firstX[] = {10, 20, 40, 50, 60};
  const uint32_t vertices[] = {4, 3, 3, 3, 3};
  for (size_t k = 0; k < draws.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(draws[k].type, gfx::Primitive::kTriangleStrip);
    EXPECT_TRUE(draws[k].bFromBuffer);
    EXPECT_EQ(draws[k].state.uFvf, gfx::kFvfScreenVertex);
    EXPECT_EQ(draws[k].uVertexCount, vertices[k]);
    EXPECT_FLOAT_EQ(FirstX(draws[k]), firstX[k]);
    EXPECT_EQ(draws[k].state.aRender[gfx::kRsZEnable], 1u);
    // Holds for the list type 4 strip too, even with g_bUseAlphaTestZWrite set.
    EXPECT_EQ(draws[k].state.aRender[gfx::kRsAlphaTestEnable], 0u);
  }
  struct Expected {
    uint32_t zFunc, zWrite, cull, specular, blend, colorOp;
  };
  // The opaque rows follow their headers: compare 5 becomes not-equal, cull 3 clockwise, the
  // offset bit specular, and the no-write bit of the 40s strip turns depth writes off. The last
  // two rows ignore theirs: the headers ask for compare 1 and 2 with depth writes, yet both strips
  // get greater-or-equal and no writes. Cull, offset and blend factors still come from the header.
  const Expected expected[] = {
      {gfx::kCmpNotEqual, 1, gfx::kCullCw, 1, 0, gfx::kTopModulate},
      {gfx::kCmpNotEqual, 1, gfx::kCullCw, 1, 0, gfx::kTopModulate},  // the previous strip's
      {gfx::kCmpLessEqual, 0, gfx::kCullCcw, 0, 0, gfx::kTopBlendDiffuseAlpha},
      {gfx::kCmpGreaterEqual, 0, gfx::kCullCcw, 0, 1, gfx::kTopModulate},
      {gfx::kCmpGreaterEqual, 0, gfx::kCullNone, 1, 1, gfx::kTopModulate},
  };
  for (size_t k = 0; k < draws.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& render = draws[k].state.aRender;
    EXPECT_EQ(render[gfx::kRsZFunc], expected[k].zFunc);
    EXPECT_EQ(render[gfx::kRsZWriteEnable], expected[k].zWrite);
    EXPECT_EQ(render[gfx::kRsCullMode], expected[k].cull);
    EXPECT_EQ(render[gfx::kRsSpecularEnable], expected[k].specular);
    EXPECT_EQ(render[gfx::kRsAlphaBlendEnable], expected[k].blend);
    EXPECT_EQ(draws[k].state.aStage[0][gfx::kTssColorOp], expected[k].colorOp);
  }
  // From Tsp(4, 5, 3): source factor 4 and destination factor 5 are the usual alpha blend, and
  // shading 3 multiplies texture alpha by diffuse alpha.
  EXPECT_EQ(draws[3].state.aRender[gfx::kRsSrcBlend], gfx::kBlendSrcAlpha);
  EXPECT_EQ(draws[3].state.aRender[gfx::kRsDestBlend], gfx::kBlendInvSrcAlpha);
  EXPECT_EQ(draws[3].state.aStage[0][gfx::kTssAlphaOp], gfx::kTopModulate);
  EXPECT_EQ(draws[3].state.aStage[0][gfx::kTssAlphaArg1], gfx::kTaTexture);
  EXPECT_EQ(draws[3].state.aStage[0][gfx::kTssAlphaArg2], gfx::kTaDiffuse);
  EXPECT_EQ(draws[4].state.aRender[gfx::kRsSrcBlend], gfx::kBlendOne);
  EXPECT_EQ(draws[4].state.aRender[gfx::kRsDestBlend], gfx::kBlendOne);
  // Shading 1 takes the alpha from the first argument alone, where shading 3 above multiplies two.
  // The colour operation is modulate for both, so the alpha stage is what tells them apart.
  EXPECT_EQ(draws[4].state.aStage[0][gfx::kTssAlphaOp], gfx::kTopSelectArg1);
}

// Calls the two setters directly, without a frame. The device keeps its state from case to case,
// so the plain wrap cases after the clamp and flip ones also show that a word without those bits
// sets the modes back.
TEST_F(OldRenderTest, AddressModesAndFilterFromTheTspWord) {
  struct Case {
    uint32_t tsp;
    uint32_t addressU, addressV, filter, mip;
  };
  // In each pair the U bit lies just above the V bit. Clamp wins where both are set for one axis:
  // kFlipU | kClampU is expected to clamp.
  const uint32_t kClampU = 1u << 16, kClampV = 1u << 15, kFlipU = 1u << 18, kFlipV = 1u << 17;
  const Case cases[] = {
      {0, gfx::kAddressWrap, gfx::kAddressWrap, gfx::kFilterPoint, gfx::kFilterNone},
      {kClampU | kFlipV, gfx::kAddressClamp, gfx::kAddressMirror, gfx::kFilterPoint, gfx::kFilterNone},
      {kFlipU | kClampU | kFlipV, gfx::kAddressClamp, gfx::kAddressMirror, gfx::kFilterPoint, gfx::kFilterNone},
      {kFlipU | kClampV, gfx::kAddressMirror, gfx::kAddressClamp, gfx::kFilterPoint, gfx::kFilterNone},
      // The super-sample bit alone leaves point sampling.
      {1u << 12, gfx::kAddressWrap, gfx::kAddressWrap, gfx::kFilterPoint, gfx::kFilterNone},
      {1u << 13, gfx::kAddressWrap, gfx::kAddressWrap, gfx::kFilterLinear, gfx::kFilterLinear},
      {2u << 13, gfx::kAddressWrap, gfx::kAddressWrap, gfx::kFilterLinear, gfx::kFilterLinear},
  };
  // Bits 13 and 14 choose the filter. Either non-zero value tested makes minification,
  // magnification and mip filter linear together; zero means point sampling and no mip filter.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tsp);
    R::SetAddressModes(c.tsp);
    R::SetFilter(c.tsp);
    const gfx::StateRecord& state = Device().State();
    EXPECT_EQ(state.aSampler[0][gfx::kSampAddressU], c.addressU);
    EXPECT_EQ(state.aSampler[0][gfx::kSampAddressV], c.addressV);
    EXPECT_EQ(state.aSampler[0][gfx::kSampMinFilter], c.filter);
    EXPECT_EQ(state.aSampler[0][gfx::kSampMagFilter], c.filter);
    EXPECT_EQ(state.aSampler[0][gfx::kSampMipFilter], c.mip);
  }
}

TEST_F(OldRenderTest, TheEndOfARender) {
  // An arbitrary count, to be found again in uLastRenderFrame.
  fake_.frame = 77;
  // The render leaves its marker word at this offset of the 32-bit view of video memory, where the
  // test reads it back below.
  fake_.registers[pvr::kFbWriteStart] = 0x200000;
  fake_.registers[pvr::kPtAlphaRef] = 0x40;
  TaStream opaque;
  opaque.Polygon({}).Strip({V(1), V(2), V(3)});
  RenderFrame(opaque, TaStream().Polygon({.listType = 2}).Strip({V(4), V(5), V(6)}));
  EXPECT_EQ(fake_.renders, 1);
  ASSERT_FALSE(Device().clears.empty());
  EXPECT_EQ(Device().clears.back().fDepth, 0.0f) << "depth cleared to 0.0, whatever ISP_BACKGND_D holds";
  EXPECT_EQ(Device().PresentCount(), 1u);
  EXPECT_EQ(R::uTaVertexCount, 0u);
  EXPECT_FALSE(R::bListSetOpen);
  EXPECT_EQ(R::uRenderFlags, 0u);
  EXPECT_EQ(R::uLastRenderFrame, 77u);
  // Checks just the last interrupt: the two list-done codes come before it.
  EXPECT_EQ(fake_.interrupts.back(), kRenderDone);
  EXPECT_EQ(fake_.hostCallsBegun, fake_.hostCallsEnded);
  uint32_t marker;
  std::memcpy(&marker, vram_.Vram32() + 0x200000, 4);
  EXPECT_EQ(marker, pvr::kFramebufferMarker);
  EXPECT_EQ(fake_.registers[pvr::kPtAlphaRef], 0x40u) << "PT_ALPHA_REF is not this renderer's";
  // One strip of three vertices went into each list, and each list advances a base of its own.
  EXPECT_EQ(R::uOpaqueBase, 3u);
  EXPECT_EQ(R::uTransBase, 3u);

  // Into memory the display does not show: drawn, not presented, the set
  // stays open.
  fake_.registers[pvr::kFbWriteStart] = 0x1000000;
  // Opens the set again, since the first render closed it; the last check can then tell a set left
  // open from one that was closed.
  R::ListInit();
  RenderFrame(opaque, TaStream());
  // The recorder's count runs on from the first frame, so 1 means that nothing was presented here.
  EXPECT_EQ(Device().PresentCount(), 1u);
  EXPECT_TRUE(R::bListSetOpen);
}

// The opaque modifier-volume list is enabled but never sent: STARTRENDER
// waits for a set that never completes. The hooks that start the lists
// again or drop them draw what arrived first, without a second render-done;
// ListCont on an open set keeps the request for later.
TEST_F(OldRenderTest, AFrameWhoseSetNeverCompletesIsDrawnBeforeTheListsStartAgain) {
  // The renders and openAfter fields are the state after the hooks have run; before them, each
  // case has a request waiting and nothing rendered.
  struct Case {
    const char* name;
    std::vector<Hook> hooks;
    int renders;
    bool openAfter;
  };
  const Case cases[] = {
      {"ListInit", {Hook::kListInit}, 1, true},
      {"SoftReset", {Hook::kSoftReset}, 1, false},
      {"ListCont on the open set", {Hook::kListCont}, 0, true},
      {"ListCont, then ListInit", {Hook::kListCont, Hook::kListInit}, 1, true},
      {"SoftReset, then ListCont on the closed set", {Hook::kSoftReset, Hook::kListCont}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the request that the ListCont case leaves waiting, which would otherwise be drawn
    // during the next case. The fake is cleared afterwards, so nothing recorded during the reset
    // is counted.
    ResetOldRenderer();
    fake_ = {};
    Device().draws.clear();
    // Bit 0 enables the opaque list and bit 4 the opaque modifier-volume list, which is never
    // sent.
    SetAllocCtrl(0x00000011);
    R::ListInit();
    Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3), V(4)}).EndOfList());
    R::StartRender();
    EXPECT_EQ(fake_.renders, 0);
    // Code 7 is the end of the opaque list. Render-done is raised at STARTRENDER although nothing
    // is drawn yet, so the late render must not raise it again.
    EXPECT_EQ(fake_.interrupts, (std::vector<uint32_t>{7, kRenderDone}));
    // The device lives through all the cases and its present count is not cleared, so the check
    // compares against this starting value.
    const uint32_t presents = Device().PresentCount();
    for (Hook hook : c.hooks) Call(hook);
    EXPECT_EQ(fake_.renders, c.renders);
    EXPECT_EQ(Device().PresentCount(), presents + c.renders);
    EXPECT_EQ(fake_.interrupts, (std::vector<uint32_t>{7, kRenderDone})) << "no second render-done";
    EXPECT_EQ(R::bListSetOpen, c.openAfter);
    EXPECT_EQ(fake_.hostCallsBegun, fake_.hostCallsEnded);
    if (c.renders == 1) {
      ASSERT_FALSE(Device().draws.empty());
      EXPECT_EQ(Device().draws.back().uVertexCount, 4u) << "the strip that arrived";
    }
  }
  // Frame after frame, each at the next ListInit, from arrays rewound.
  ResetOldRenderer();
  fake_ = {};
  SetAllocCtrl(0x00000011);
  // Each ListInit draws the frame requested on the pass before, so pass 0 sees no render and pass
  // 29 sees 29. The last request is still waiting at the end and is dropped by TearDown.
  for (int frame = 0; frame < 30; ++frame) {
    R::ListInit();
    EXPECT_EQ(fake_.renders, frame);
    EXPECT_EQ(R::opaqueStrips.uCount, 0u);
    Feed(TaStream().Polygon({}).Strip({V(1), V(2), V(3), V(4)}).EndOfList());
    R::StartRender();
  }
  EXPECT_EQ(fake_.interrupts.size(), 60u) << "list done and render done, once a frame";
}

// Each frame's vertices go behind the last frame's; a frame that no longer
// fits starts the buffer over with fresh storage.
TEST_F(OldRenderTest, TheRingRestartsWhenAFrameNoLongerFits) {
  TaStream opaque;
  opaque.Polygon({}).Strip({V(1), V(2), V(3), V(4)});
  RenderFrame(opaque, TaStream());
  EXPECT_EQ(Device().draws.back().state.uStreamOffset, 0u);
  EXPECT_EQ(R::uOpaqueBase, 4u);
  RenderFrame(opaque, TaStream());
  // The offset is in bytes: four vertices from the first frame at 32 bytes each, 128.
  EXPECT_EQ(Device().draws.back().state.uStreamOffset, 4u * 32);
  EXPECT_EQ(R::uOpaqueBase, 8u);
  // Four vertices from 89,996 end exactly at the limit of 90,000, which must still count as
  // fitting. One vertex more would restart the buffer.
  R::uOpaqueBase = R::kMaxVertices - 4;  // exactly fits
  RenderFrame(opaque, TaStream());
  EXPECT_EQ(Device().draws.back().state.uStreamOffset, (R::kMaxVertices - 4) * 32);
  EXPECT_FLOAT_EQ(FirstX(Device().draws.back()), 1.0f);
  RenderFrame(opaque, TaStream());  // at 90,000 + 4: from the start
  EXPECT_EQ(Device().draws.back().state.uStreamOffset, 0u);
  EXPECT_FLOAT_EQ(FirstX(Device().draws.back()), 1.0f);
  // The base counts from the restarted buffer and not from where the last frame ended.
  EXPECT_EQ(R::uOpaqueBase, 4u);
}

TEST_F(OldRenderTest, TheToggleStopsTheStripsAfterTheNextRender) {
  TaStream opaque;
  opaque.Polygon({}).Strip({V(1), V(2), V(3)});
  // The request is acted on after the strips are drawn: this frame still shows its strip, then
  // bDrawPolygons goes from 1 to 0 and the request is cleared.
  R::bToggleDrawRequest = 1;
  RenderFrame(opaque, TaStream());
  EXPECT_EQ(Device().draws.size(), 1u);
  EXPECT_EQ(R::bDrawPolygons, 0u);
  EXPECT_EQ(R::bToggleDrawRequest, 0u);
  RenderFrame(opaque, TaStream());
  // Recorded draws add up over frames, so an unchanged 1 means that the second frame added none.
  EXPECT_EQ(Device().draws.size(), 1u) << "cleared and presented, nothing drawn";
  EXPECT_EQ(Device().PresentCount(), 2u);
}

TEST_F(OldRenderTest, ATexturedStripBindsItsTextureAndAnUntexturedOneNone) {
  // An 8 x 8 twiddled 565 texture at word 0x1000.
  const uint32_t tcw = 1u << 27 | 0x1000 / 8;
  TaStream opaque;
  // The textured strip comes first so that a binding left over from it would show up on the
  // untextured strip after it.
  opaque.Polygon({.textured = true}, Isp(7, 0, false, false), Tsp(1, 0, 1), tcw).Strip({V(1), V(2), V(3)});
  opaque.Polygon({}, Isp(7, 0, false, false), Tsp(1, 0, 1)).Strip({V(4), V(5), V(6)});
  RenderFrame(opaque, TaStream());
  const auto& draws = Device().draws;
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_NE(draws[0].state.pTexture, nullptr);
  // The strip record can still be read after the render, and it names the texture that was bound
  // for the draw.
  EXPECT_EQ(R::opaqueStrips.pStrips[0].pTexture, draws[0].state.pTexture);
  EXPECT_EQ(draws[1].state.pTexture, nullptr);
}

}  // namespace
}  // namespace old_test
