// The device's state record and state blocks, on the recording device.
#include <gtest/gtest.h>

#include <cstring>

#include "host/gfx/recording_device.h"

namespace {

using namespace gfx;

// No Set call comes first, so these are the values the constructor leaves. The viewport takes the
// constructor's size, and stage 0 starts with a colour operation while stage 1 starts disabled.
TEST(GfxState, DefaultsAreTheClassicDevicesOwn) {
  RecordingDevice device(320, 200);
  EXPECT_EQ(device.GetRenderState(kRsZEnable), 1u);
  EXPECT_EQ(device.GetRenderState(kRsZWriteEnable), 1u);
  EXPECT_EQ(device.GetRenderState(kRsZFunc), kCmpLessEqual);
  EXPECT_EQ(device.GetRenderState(kRsCullMode), kCullCcw);
  EXPECT_EQ(device.GetRenderState(kRsSrcBlend), kBlendOne);
  EXPECT_EQ(device.GetRenderState(kRsDestBlend), kBlendZero);
  EXPECT_EQ(device.GetRenderState(kRsAlphaFunc), kCmpAlways);
  EXPECT_EQ(device.GetRenderState(kRsColorWriteEnable), kColorWriteAll);
  EXPECT_EQ(device.GetTextureStageState(0, kTssColorOp), kTopModulate);
  EXPECT_EQ(device.GetTextureStageState(0, kTssAlphaOp), kTopSelectArg1);
  EXPECT_EQ(device.GetTextureStageState(1, kTssColorOp), kTopDisable);
  EXPECT_EQ(device.GetSamplerState(0, kSampAddressU), kAddressWrap);
  EXPECT_EQ(device.GetSamplerState(0, kSampMipFilter), kFilterNone);
  const Viewport viewport = device.GetViewport();
  EXPECT_EQ(viewport.width, 320u);
  EXPECT_EQ(viewport.height, 200u);
}

// Between BeginStateBlock and EndStateBlock the Set calls go into the block instead of the device,
// so the block holds four states here, and Capture and Apply touch just those.
TEST(GfxState, ABlockRecordsOnlyItsStatesCaptureRereadsApplySets) {
  RecordingDevice device;
  Texture* texture = device.CreateTexture(8, 8, 1, 0, Format::kA4R4G4B4);
  device.BeginStateBlock();
  device.SetRenderState(kRsAlphaRef, 8);
  device.SetTextureStageState(0, kTssColorOp, kTopSelectArg2);
  device.SetSamplerState(0, kSampMagFilter, kFilterLinear);
  device.SetTexture(0, texture);
  StateBlock* block = device.EndStateBlock();
  ASSERT_NE(block, nullptr);
  // Recording sets nothing on the device.
  EXPECT_EQ(device.GetRenderState(kRsAlphaRef), 0u);
  EXPECT_EQ(device.GetTexture(), nullptr);

  // The cull mode is set outside the recording: a block that had saved the whole device would put
  // the default kCullCcw back on Apply.
  device.SetRenderState(kRsCullMode, kCullNone);
  block->Apply();
  EXPECT_EQ(device.GetRenderState(kRsAlphaRef), 8u);
  EXPECT_EQ(device.GetTextureStageState(0, kTssColorOp), kTopSelectArg2);
  EXPECT_EQ(device.GetSamplerState(0, kSampMagFilter), kFilterLinear);
  EXPECT_EQ(device.GetTexture(), texture);
  EXPECT_EQ(device.GetRenderState(kRsCullMode), kCullNone);  // not in the block

  // Capture replaces the recorded 8 with the device's 99, so Apply overwrites the later 1. The
  // cull mode stays kCullCcw because Capture does not add kCullCw to the block.
  device.SetRenderState(kRsAlphaRef, 99);
  device.SetRenderState(kRsCullMode, kCullCw);
  block->Capture();
  device.SetRenderState(kRsAlphaRef, 1);
  device.SetRenderState(kRsCullMode, kCullCcw);
  block->Apply();
  EXPECT_EQ(device.GetRenderState(kRsAlphaRef), 99u);
  EXPECT_EQ(device.GetRenderState(kRsCullMode), kCullCcw);

  // A released texture leaves the device and every block.
  texture->Release();
  EXPECT_EQ(device.GetTexture(), nullptr);
  // With the slot explicitly null, a stale pointer kept in the block would show up again through
  // Apply.
  device.SetTexture(0, nullptr);
  block->Apply();
  EXPECT_EQ(device.GetTexture(), nullptr);
  block->Release();
}

TEST(GfxState, DrawsReadTheStreamAndDropWhatFallsOutside) {
  RecordingDevice device;
  device.SetFVF(kFvfQuadVertex);
  VertexBuffer* buffer = device.CreateVertexBuffer(28 * 10);
  auto* bytes = static_cast<uint8_t*>(buffer->Lock(0, 0, kLockDiscard));
  // Each byte holds its offset modulo 256, so a drawn vertex tells where it was read from.
  for (int i = 0; i < 28 * 10; ++i) bytes[i] = static_cast<uint8_t>(i);
  buffer->Unlock();
  // The stream begins one 28-byte vertex in, so start vertex 1 is buffer vertex 2, at byte 56. The
  // buffer ends at vertex 9; the list needs 2 to 10 and is dropped whole, not shortened.
  device.SetStreamSource(buffer, 28, 28);
  device.DrawPrimitive(Primitive::kTriangleStrip, 1, 2);  // vertices 2 to 5
  device.DrawPrimitive(Primitive::kTriangleList, 1, 3);   // 9 vertices from 2: one too many
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].uVertexCount, 4u);
  EXPECT_EQ(device.draws[0].vertices[0], 56u);
  EXPECT_EQ(GfxDevice::FvfStride(kFvfScreenVertex), 32u);
  EXPECT_EQ(GfxDevice::FvfStride(kFvfQuadVertex), 28u);
  buffer->Release();
  EXPECT_EQ(device.State().pStream, nullptr);
}

}  // namespace
