/*
 * Holds the parts of a graphics device that need no graphics API: state bookkeeping, state blocks,
 * locking in CPU memory and the checks before a draw. Setters write a StateRecord, either the
 * device's or that of the block being recorded; draws check the device's record and hand the
 * vertices to the virtual Draw. Textures and buffers reach the device through a shared DeviceLink,
 * whose pDevice turns null when the device dies, so they may be released after it. Releasing one
 * earlier clears the pointers to it in the device's state and in finished blocks.
 */
#include "host/gfx/gfx_device.h"

#include <algorithm>

#include "host/gfx/gfx_internal.h"

namespace gfx {

// Anything but kA8R8G8B8 counts as two bytes, kUnknown and kUyvy included.
uint32_t BytesPerTexel(Format format) { return format == Format::kA8R8G8B8 ? 4 : 2; }

// --- Texture -----------------------------------------------------------------

Texture::Texture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height, Format format,
                 uint32_t usage, bool keepsCopy)
    : pLink(std::move(link)),
      uWidth(width),
      uHeight(height),
      format(format),
      uUsage(usage),
      uPitch(width * BytesPerTexel(format)),
      bKeepsCopy(keepsCopy) {
  if (bKeepsCopy) pixels.assign(static_cast<size_t>(uPitch) * height, 0);
}

Texture::~Texture() { GiveBack(); }

// Takes the device's one lock buffer by swapping, which keeps its capacity from lock to lock. When
// another texture has it, this one allocates its own, so two textures can be locked at once.
void Texture::Borrow() {
  if (bKeepsCopy || bBorrowed) return;
  if (!pLink->bLent) {
    pixels.swap(pLink->lockBuffer);
    pLink->bLent = bBorrowed = true;
  }
  pixels.resize(static_cast<size_t>(uPitch) * uHeight);
}

void Texture::GiveBack() {
  if (bKeepsCopy) return;
  if (bBorrowed) {
    pLink->lockBuffer.swap(pixels);
    pLink->bLent = bBorrowed = false;
  }
  // Swapping with an empty vector frees memory the texture allocated itself; clear() would keep
  // the capacity.
  std::vector<uint8_t>().swap(pixels);
}

bool Texture::LockRect(LockedRect* out, const Rect* rect, uint32_t flags) {
  const Rect whole{0, 0, static_cast<int32_t>(uWidth), static_cast<int32_t>(uHeight)};
  const Rect area = rect != nullptr ? *rect : whole;
  if (bLocked || area.left < 0 || area.top < 0 || area.left >= area.right ||
      area.top >= area.bottom || area.right > whole.right || area.bottom > whole.bottom)
    return false;
  if (!bKeepsCopy) {
    Borrow();
    // Unless the caller writes all it locks, the lock shows what the device holds.
    if ((flags & kLockDiscard) == 0) {
      if (pLink->pDevice != nullptr)
        Download();
      else
        std::fill(pixels.begin(), pixels.end(), 0);
    }
  }
  bLocked = true;
  locked = area;
  // Points at the rectangle's top-left texel. In a kR5G6B5 texture 64 wide uPitch is 128, so left
  // 3, top 2 gives 2 * 128 + 3 * 2 = 262. The pitch stays that of the whole level.
  out->pBits = pixels.data() + static_cast<size_t>(area.top) * uPitch +
               static_cast<size_t>(area.left) * BytesPerTexel(format);
  out->iPitch = static_cast<int32_t>(uPitch);
  return true;
}

void Texture::UnlockRect() {
  if (!bLocked) return;
  bLocked = false;
  // Upload reads the pixels, so it must come before GiveBack takes them away.
  if (pLink->pDevice != nullptr) Upload(locked);
  GiveBack();
}

void Texture::Release() {
  if (pLink->pDevice != nullptr) pLink->pDevice->Forget(this);
  delete this;
}

// --- VertexBuffer ------------------------------------------------------------

VertexBuffer::VertexBuffer(std::shared_ptr<DeviceLink> link, uint32_t size)
    : pLink(std::move(link)), shadow(size, 0) {}

void* VertexBuffer::Lock(uint32_t offset, uint32_t size, uint32_t flags) {
  // Size 0 stands for the rest of the buffer. The offset test keeps the subtraction from wrapping;
  // a larger offset is refused below.
  if (size == 0 && offset <= Size()) size = Size() - offset;
  if (bLocked || offset > Size() || size > Size() - offset) return nullptr;
  if ((flags & kLockDiscard) != 0 && pLink->pDevice != nullptr) Discard();
  bLocked = true;
  uLockOffset = offset;
  uLockSize = size;
  return shadow.data() + offset;
}

void VertexBuffer::Unlock() {
  if (!bLocked) return;
  bLocked = false;
  // A lock at the very end of the buffer covers no bytes yet succeeds, so there may be nothing to
  // send.
  if (pLink->pDevice != nullptr && uLockSize != 0) Upload(uLockOffset, uLockSize);
}

void VertexBuffer::Release() {
  if (pLink->pDevice != nullptr) pLink->pDevice->Forget(this);
  delete this;
}

// --- states ------------------------------------------------------------------

StateRecord StateRecord::Defaults(uint32_t width, uint32_t height) {
  StateRecord r{};
  uint32_t* rs = r.aRender;
  rs[kRsZEnable] = 1;
  rs[kRsFillMode] = kFillSolid;
  rs[kRsZWriteEnable] = 1;
  rs[kRsAlphaTestEnable] = 0;
  rs[kRsSrcBlend] = kBlendOne;
  rs[kRsDestBlend] = kBlendZero;
  rs[kRsCullMode] = kCullCcw;
  rs[kRsZFunc] = kCmpLessEqual;
  rs[kRsAlphaRef] = 0;
  rs[kRsAlphaFunc] = kCmpAlways;
  rs[kRsAlphaBlendEnable] = 0;
  rs[kRsFogEnable] = 0;
  rs[kRsSpecularEnable] = 0;
  rs[kRsStencilEnable] = 0;
  rs[kRsClipping] = 1;
  rs[kRsLighting] = 1;
  rs[kRsVertexBlend] = 0;
  rs[kRsClipPlaneEnable] = 0;
  rs[kRsIndexedVertexBlendEnable] = 0;
  rs[kRsColorWriteEnable] = kColorWriteAll;
  // Stage 0 starts out multiplying the texture's colour with the current one and taking alpha from
  // the texture alone; the stage after it is off.
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    uint32_t* ts = r.aStage[stage];
    ts[kTssColorOp] = stage == 0 ? kTopModulate : kTopDisable;
    ts[kTssColorArg1] = kTaTexture;
    ts[kTssColorArg2] = kTaCurrent;
    ts[kTssAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
    ts[kTssAlphaArg1] = kTaTexture;
    ts[kTssAlphaArg2] = kTaCurrent;
    ts[kTssTexCoordIndex] = stage;
    ts[kTssTextureTransformFlags] = 0;
  }
  for (auto& sampler : r.aSampler) {
    sampler[kSampAddressU] = kAddressWrap;
    sampler[kSampAddressV] = kAddressWrap;
    sampler[kSampMagFilter] = kFilterPoint;
    sampler[kSampMinFilter] = kFilterPoint;
    sampler[kSampMipFilter] = kFilterNone;
  }
  r.uFvf = 0;
  r.viewport = {0, 0, width, height, 0.0f, 1.0f};
  return r;
}

// Reads back only the states flagged during recording; the other slots keep old values, which
// Apply skips. Both need a living device, as its destructor sets pDevice to null.
void StateBlock::Capture() {
  const StateRecord& from = pDevice->state;
  for (uint32_t i = 0; i < kRenderStateCount; ++i)
    if (aRender[i]) values.aRender[i] = from.aRender[i];
  for (uint32_t s = 0; s < kStageCount; ++s)
    for (uint32_t i = 0; i < kStageStateCount; ++i)
      if (aStage[s][i]) values.aStage[s][i] = from.aStage[s][i];
  for (uint32_t s = 0; s < kSamplerCount; ++s)
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
      if (aSampler[s][i]) values.aSampler[s][i] = from.aSampler[s][i];
  if (bTexture) values.pTexture = from.pTexture;
  if (bFvf) values.uFvf = from.uFvf;
  if (bStream) {
    values.pStream = from.pStream;
    values.uStreamOffset = from.uStreamOffset;
    values.uStreamStride = from.uStreamStride;
  }
}

// Writes straight into the device's record even while another block is being recorded, so applied
// states do not join that recording.
void StateBlock::Apply() {
  StateRecord& to = pDevice->state;
  for (uint32_t i = 0; i < kRenderStateCount; ++i)
    if (aRender[i]) to.aRender[i] = values.aRender[i];
  for (uint32_t s = 0; s < kStageCount; ++s)
    for (uint32_t i = 0; i < kStageStateCount; ++i)
      if (aStage[s][i]) to.aStage[s][i] = values.aStage[s][i];
  for (uint32_t s = 0; s < kSamplerCount; ++s)
    for (uint32_t i = 0; i < kSamplerStateCount; ++i)
      if (aSampler[s][i]) to.aSampler[s][i] = values.aSampler[s][i];
  if (bTexture) to.pTexture = values.pTexture;
  if (bFvf) to.uFvf = values.uFvf;
  if (bStream) {
    to.pStream = values.pStream;
    to.uStreamOffset = values.uStreamOffset;
    to.uStreamStride = values.uStreamStride;
  }
}

void StateBlock::Release() {
  if (pDevice != nullptr) pDevice->Forget(this);
  delete this;
}

// --- GfxDevice ---------------------------------------------------------------

GfxDevice::GfxDevice(uint32_t width, uint32_t height)
    : pLink(std::make_shared<DeviceLink>()),
      state(StateRecord::Defaults(width, height)),
      uBackWidth(width),
      uBackHeight(height) {
  pLink->pDevice = this;
}

GfxDevice::~GfxDevice() {
  // Textures and buffers released later only free their memory.
  pLink->pDevice = nullptr;
  // A recording that was not ended has no other owner yet, so it is freed here.
  delete pRecording;
  // Blocks belong to their owners, who may release them later.
  for (StateBlock* block : blocks) block->pDevice = nullptr;
}

void GfxDevice::SetRenderState(RenderState which, uint32_t value) {
  if (which >= kRenderStateCount) return;
  // While a block is recorded the value goes into the block and the device's state stays as it
  // was. The flag marks the state as set even when the value equals the current one.
  Target().aRender[which] = value;
  if (pRecording != nullptr) pRecording->aRender[which] = true;
}

void GfxDevice::SetTextureStageState(uint32_t stage, StageState which, uint32_t value) {
  if (stage >= kStageCount || which >= kStageStateCount) return;
  Target().aStage[stage][which] = value;
  if (pRecording != nullptr) pRecording->aStage[stage][which] = true;
}

void GfxDevice::SetSamplerState(uint32_t sampler, SamplerState which, uint32_t value) {
  if (sampler >= kSamplerCount || which >= kSamplerStateCount) return;
  Target().aSampler[sampler][which] = value;
  if (pRecording != nullptr) pRecording->aSampler[sampler][which] = true;
}

void GfxDevice::SetTexture(uint32_t stage, Texture* texture) {
  if (stage != 0) return;
  Target().pTexture = texture;
  if (pRecording != nullptr) pRecording->bTexture = true;
}

void GfxDevice::SetFVF(uint32_t fvf) {
  Target().uFvf = fvf;
  if (pRecording != nullptr) pRecording->bFvf = true;
}

void GfxDevice::SetStreamSource(VertexBuffer* buffer, uint32_t byteOffset, uint32_t stride) {
  StateRecord& to = Target();
  to.pStream = buffer;
  to.uStreamOffset = byteOffset;
  to.uStreamStride = stride;
  if (pRecording != nullptr) pRecording->bStream = true;
}

void GfxDevice::BeginStateBlock() {
  // Beginning again during a recording discards the unfinished block.
  delete pRecording;
  pRecording = new StateBlock(this);
  pRecording->values = state;
}

// Null when nothing was being recorded. The device lists the block only to clear its pointers
// later; the caller owns it and ends it with Release.
StateBlock* GfxDevice::EndStateBlock() {
  StateBlock* block = pRecording;
  pRecording = nullptr;
  if (block != nullptr) blocks.push_back(block);
  return block;
}

void GfxDevice::Forget(Texture* texture) {
  if (state.pTexture == texture) state.pTexture = nullptr;
  for (StateBlock* block : blocks)
    if (block->values.pTexture == texture) block->values.pTexture = nullptr;
  if (pRecording != nullptr && pRecording->values.pTexture == texture)
    pRecording->values.pTexture = nullptr;
  OnForget(texture);
}

void GfxDevice::Forget(VertexBuffer* buffer) {
  if (state.pStream == buffer) state.pStream = nullptr;
  for (StateBlock* block : blocks)
    if (block->values.pStream == buffer) block->values.pStream = nullptr;
  OnForget(buffer);
}

void GfxDevice::Forget(StateBlock* block) {
  blocks.erase(std::remove(blocks.begin(), blocks.end(), block), blocks.end());
}

uint32_t GfxDevice::VertexCount(Primitive type, uint32_t primitiveCount) {
  if (primitiveCount == 0) return 0;
  // A list takes three vertices for each triangle while a strip shares two, so 4 triangles need 12
  // vertices in a list and 6 in a strip.
  return type == Primitive::kTriangleList ? primitiveCount * 3 : primitiveCount + 2;
}

uint32_t GfxDevice::FvfStride(uint32_t fvf) {
  // Position and rhw are four floats, counted whatever the bits say. kFvfQuadVertex adds 4 for
  // diffuse and 8 for u, v, which makes 28; kFvfScreenVertex has specular too, 32.
  uint32_t stride = 16;
  if ((fvf & kFvfDiffuse) != 0) stride += 4;
  if ((fvf & kFvfSpecular) != 0) stride += 4;
  if ((fvf & kFvfTex1) != 0) stride += 8;
  return stride;
}

void GfxDevice::DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primitiveCount) {
  VertexBuffer* buffer = state.pStream;
  const uint32_t stride = state.uStreamStride;
  const uint32_t count = VertexCount(type, primitiveCount);
  if (buffer == nullptr || stride < FvfStride(state.uFvf) || count == 0) return;
  // Computed in 64 bits so that a large start vertex cannot wrap round and pass the size check.
  // Offset 56, start vertex 10 and stride 28 give 336; 6 vertices then end at 504, which the
  // buffer must reach.
  const uint64_t first = state.uStreamOffset + static_cast<uint64_t>(startVertex) * stride;
  if (first + static_cast<uint64_t>(count) * stride > buffer->Size()) return;
  Draw(type, buffer->Data() + first, count, stride, buffer, static_cast<uint32_t>(first));
}

void GfxDevice::DrawPrimitiveUP(Primitive type, uint32_t primitiveCount, const void* vertices,
                                uint32_t stride) {
  const uint32_t count = VertexCount(type, primitiveCount);
  // A refused call returns before the unbinding below, so stream 0 survives it.
  if (vertices == nullptr || stride < FvfStride(state.uFvf) || count == 0) return;
  // As the classic device does, the up-pointer draw unbinds stream 0.
  state.pStream = nullptr;
  state.uStreamOffset = 0;
  state.uStreamStride = 0;
  Draw(type, static_cast<const uint8_t*>(vertices), count, stride, nullptr, 0);
}

}  // namespace gfx
