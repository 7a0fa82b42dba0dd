// A graphics device shaped like the one the renderers were written for:
// pre-transformed vertices, render states kept in one record, textures and
// vertex buffers locked through the CPU, state blocks, and an offscreen back
// buffer. Two implementations: OpenGL 3.3 core (gl_device.cpp) and a recording
// one for unit tests (recording_device.cpp).
//
// The enumeration values are the classic fixed-function API's, so a stored
// format or state value keeps its meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace host {
struct Window;
}

namespace gfx {

enum class Format : uint32_t {
  kUnknown = 0,
  kA8R8G8B8 = 21,
  kR5G6B5 = 23,
  kA1R5G5B5 = 25,
  kA4R4G4B4 = 26,
  kUyvy = 0x59565955,  // no device of ours has it
};

// Texture usage bits.
constexpr uint32_t kUsageDynamic = 0x200;
constexpr uint32_t kUsageAutoGenMipmap = 0x400;

// Lock flags. kLockDiscard: the caller writes every byte it locks, so a
// texture need not fetch what it holds first.
constexpr uint32_t kLockNoSysLock = 0x800;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;

// Vertex formats: position x, y, z, rhw; diffuse; (specular;) u, v.
constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
constexpr uint32_t kFvfTex1 = 0x100;
constexpr uint32_t kFvfScreenVertex = 0x1C4;  // 32 bytes
constexpr uint32_t kFvfQuadVertex = 0x144;    // 28 bytes

enum class Primitive : uint32_t { kTriangleList = 4, kTriangleStrip = 5 };

enum RenderState : uint32_t {
  kRsZEnable,
  kRsFillMode,
  kRsZWriteEnable,
  kRsAlphaTestEnable,
  kRsSrcBlend,
  kRsDestBlend,
  kRsCullMode,
  kRsZFunc,
  kRsAlphaRef,
  kRsAlphaFunc,
  kRsAlphaBlendEnable,
  kRsFogEnable,
  kRsSpecularEnable,
  kRsStencilEnable,
  kRsClipping,
  kRsLighting,
  kRsVertexBlend,
  kRsClipPlaneEnable,
  kRsIndexedVertexBlendEnable,
  kRsColorWriteEnable,
  kRenderStateCount
};

enum StageState : uint32_t {
  kTssColorOp,
  kTssColorArg1,
  kTssColorArg2,
  kTssAlphaOp,
  kTssAlphaArg1,
  kTssAlphaArg2,
  kTssTexCoordIndex,
  kTssTextureTransformFlags,
  kStageStateCount
};

enum SamplerState : uint32_t {
  kSampAddressU,
  kSampAddressV,
  kSampMagFilter,
  kSampMinFilter,
  kSampMipFilter,
  kSamplerStateCount
};

// Values.
constexpr uint32_t kFillWireframe = 2, kFillSolid = 3;
constexpr uint32_t kCullNone = 1, kCullCw = 2, kCullCcw = 3;
constexpr uint32_t kCmpNever = 1, kCmpLess = 2, kCmpEqual = 3, kCmpLessEqual = 4, kCmpGreater = 5,
                   kCmpNotEqual = 6, kCmpGreaterEqual = 7, kCmpAlways = 8;
constexpr uint32_t kBlendZero = 1, kBlendOne = 2, kBlendSrcColor = 3, kBlendInvSrcColor = 4,
                   kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendDestAlpha = 7,
                   kBlendInvDestAlpha = 8, kBlendDestColor = 9, kBlendInvDestColor = 10;
constexpr uint32_t kTopDisable = 1, kTopSelectArg1 = 2, kTopSelectArg2 = 3, kTopModulate = 4,
                   kTopBlendDiffuseAlpha = 12;
constexpr uint32_t kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2;
constexpr uint32_t kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2;
constexpr uint32_t kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3;
constexpr uint32_t kColorWriteAll = 0xF;  // red 1, green 2, blue 4, alpha 8

constexpr uint32_t kStageCount = 2;    // stage 0 draws, stage 1 is only ever disabled
constexpr uint32_t kSamplerCount = 7;  // samplers the renderers set

struct Rect {
  int32_t left, top, right, bottom;
};

struct LockedRect {
  uint8_t* pBits;  // first byte of the locked rectangle
  int32_t iPitch;  // bytes from one row to the next
};

struct Viewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};

class GfxDevice;
struct DeviceLink;

// A texture of one or more levels; only level 0 is ever written. A lock
// gives level 0 in CPU memory, sent to the device at unlock. Only a texture
// that keeps a copy holds it after that; another locks in a buffer the
// device lends, and a later lock fetches the level from the device again.
class Texture {
 public:
  virtual ~Texture();
  // Level 0, whole (rect null) or a sub-rectangle; false when locked
  // already or the rectangle is outside.
  bool LockRect(LockedRect* locked, const Rect* rect, uint32_t flags = 0);
  void UnlockRect();
  // Frees the texture; a device still alive unbinds it first.
  void Release();

  uint32_t Width() const { return uWidth; }
  uint32_t Height() const { return uHeight; }
  Format GetFormat() const { return format; }
  uint32_t Usage() const { return uUsage; }
  // Level 0, rows top-down, as last written; null when the texture keeps
  // no copy.
  const uint8_t* Pixels() const { return pixels.empty() ? nullptr : pixels.data(); }
  uint32_t Pitch() const { return uPitch; }
  // Host memory the texture holds: its copy of level 0, if any, and what the
  // device keeps of it.
  virtual uint64_t HostBytes() const { return pixels.capacity(); }

 protected:
  Texture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height, Format format,
          uint32_t usage, bool keepsCopy = true);
  // Sends the rectangle of `pixels` to the device.
  virtual void Upload(const Rect& rect) = 0;
  // Fills `pixels` with level 0 as the device holds it.
  virtual void Download() {}
  // `pixels` sized for level 0 (its contents unspecified) until GiveBack,
  // on a texture without a copy of its own.
  void Borrow();
  void GiveBack();

  std::shared_ptr<DeviceLink> pLink;  // the device, while it lives
  uint32_t uWidth, uHeight;
  Format format;
  uint32_t uUsage;
  uint32_t uPitch;
  std::vector<uint8_t> pixels;
  Rect locked{};
  bool bLocked = false;
  bool bKeepsCopy;
  bool bBorrowed = false;  // `pixels` is the device's buffer
};

// A vertex buffer; a shadow copy in CPU memory is sent at unlock.
class VertexBuffer {
 public:
  virtual ~VertexBuffer() = default;
  // Bytes [offset, offset + size) (size 0: to the end); null when outside.
  // kLockDiscard gives the buffer new storage first.
  void* Lock(uint32_t offset, uint32_t size, uint32_t flags);
  void Unlock();
  void Release();

  uint32_t Size() const { return static_cast<uint32_t>(shadow.size()); }
  const uint8_t* Data() const { return shadow.data(); }

 protected:
  VertexBuffer(std::shared_ptr<DeviceLink> link, uint32_t size);
  virtual void Discard() {}
  virtual void Upload(uint32_t offset, uint32_t size) = 0;

  std::shared_ptr<DeviceLink> pLink;
  std::vector<uint8_t> shadow;
  uint32_t uLockOffset = 0, uLockSize = 0;
  bool bLocked = false;
};

// Every state the device keeps, at the classic defaults.
struct StateRecord {
  uint32_t aRender[kRenderStateCount];
  uint32_t aStage[kStageCount][kStageStateCount];
  uint32_t aSampler[kSamplerCount][kSamplerStateCount];
  Texture* pTexture;  // stage 0
  uint32_t uFvf;
  VertexBuffer* pStream;
  uint32_t uStreamOffset;  // bytes
  uint32_t uStreamStride;
  Viewport viewport;

  static StateRecord Defaults(uint32_t width, uint32_t height);
};

// A set of states recorded between BeginStateBlock and EndStateBlock:
// Capture re-reads them from the device, Apply sets them on it.
class StateBlock {
 public:
  void Capture();
  void Apply();
  void Release();

 private:
  friend class GfxDevice;
  explicit StateBlock(GfxDevice* device) : pDevice(device) {}
  GfxDevice* pDevice;
  StateRecord values{};
  bool aRender[kRenderStateCount] = {};
  bool aStage[kStageCount][kStageStateCount] = {};
  bool aSampler[kSamplerCount][kSamplerStateCount] = {};
  bool bTexture = false, bFvf = false, bStream = false;
};

enum class TransformType : uint32_t { kView = 2, kProjection = 3, kWorld = 256 };

struct Material {
  float diffuse[4], ambient[4], specular[4], emissive[4];
  float power;
};

class GfxDevice {
 public:
  GfxDevice(uint32_t width, uint32_t height);
  virtual ~GfxDevice();
  GfxDevice(const GfxDevice&) = delete;
  GfxDevice& operator=(const GfxDevice&) = delete;

  // --- the back buffer and the frame
  uint32_t BackBufferWidth() const { return uBackWidth; }
  uint32_t BackBufferHeight() const { return uBackHeight; }
  virtual uint32_t MaxTextureWidth() const = 0;
  void SetViewport(const Viewport& viewport) { state.viewport = viewport; }
  Viewport GetViewport() const { return state.viewport; }
  // Target and depth, whatever the write masks; depth clamped to 0..1.
  virtual void Clear(uint32_t argb, float depth) = 0;
  void BeginScene() {}
  void EndScene() {}
  virtual void Present() = 0;
  // Waits until everything drawn so far is done, so that nothing stays
  // queued in the driver for a later call to wait on.
  virtual void Finish() {}
  uint32_t PresentCount() const { return uPresents; }
  // The back buffer, rows top-down, each pixel 0xAARRGGBB.
  virtual std::vector<uint32_t> ReadPixels() = 0;
  // The picture of the last Present, as ReadPixels gives it; empty before
  // the first.
  virtual std::vector<uint32_t> ReadPresented() { return {}; }
  // Post-pixel-shader blending on the back buffer's format.
  bool CanBlendOnTarget() const { return true; }

  // --- states
  void SetRenderState(RenderState which, uint32_t value);
  uint32_t GetRenderState(RenderState which) const { return state.aRender[which]; }
  void SetTextureStageState(uint32_t stage, StageState which, uint32_t value);
  uint32_t GetTextureStageState(uint32_t stage, StageState which) const { return state.aStage[stage][which]; }
  void SetSamplerState(uint32_t sampler, SamplerState which, uint32_t value);
  uint32_t GetSamplerState(uint32_t sampler, SamplerState which) const { return state.aSampler[sampler][which]; }
  // Stage 0 draws; other stages accept none.
  void SetTexture(uint32_t stage, Texture* texture);
  Texture* GetTexture() const { return state.pTexture; }
  void SetFVF(uint32_t fvf);
  void SetStreamSource(VertexBuffer* buffer, uint32_t byteOffset, uint32_t stride);
  const StateRecord& State() const { return state; }
  // Vertices come pre-transformed: these have no effect.
  void SetTransform(TransformType, const float*) {}
  void SetMaterial(const Material&) {}
  void SetVertexShader(const void*) {}
  void SetPixelShader(const void*) {}

  // --- state blocks
  void BeginStateBlock();
  StateBlock* EndStateBlock();

  // --- resources (null when they cannot be made)
  virtual Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 Format format) = 0;
  virtual VertexBuffer* CreateVertexBuffer(uint32_t bytes) = 0;

  // --- drawing, with the current states
  void DrawPrimitive(Primitive type, uint32_t startVertex, uint32_t primitiveCount);
  void DrawPrimitiveUP(Primitive type, uint32_t primitiveCount, const void* vertices,
                       uint32_t stride);

  // Window devices: draws the last presented picture stretched over the
  // window's picture area, in its back buffer; the next draw applies every
  // state again, as the window's GUI changes them.
  virtual void ShowPicture() {}

  // Called by a texture, buffer or block being released.
  void Forget(Texture* texture);
  void Forget(VertexBuffer* buffer);
  void Forget(StateBlock* block);

  static uint32_t VertexCount(Primitive type, uint32_t primitiveCount);
  static uint32_t FvfStride(uint32_t fvf);

 protected:
  // A texture or buffer is going: the implementation drops what it holds of it.
  virtual void OnForget(const void*) {}
  // Draws `count` vertices of `stride` bytes with the current state.
  virtual void Draw(Primitive type, const uint8_t* vertices, uint32_t count, uint32_t stride,
                    VertexBuffer* buffer, uint32_t byteOffset) = 0;

  std::shared_ptr<DeviceLink> pLink;
  StateRecord state;
  uint32_t uBackWidth, uBackHeight;
  uint32_t uPresents = 0;

 private:
  friend class StateBlock;
  // The record a setter writes: the block being recorded, else the device's.
  StateRecord& Target() { return pRecording != nullptr ? pRecording->values : state; }

  StateBlock* pRecording = nullptr;
  std::vector<StateBlock*> blocks;
};

// Where the device draws: a window's OpenGL context or an offscreen one.
class GlContext {
 public:
  virtual ~GlContext() = default;
  virtual bool MakeCurrent() = 0;
  // The area the picture is shown in; false when there is none (offscreen).
  virtual bool PictureSize(int* width, int* height) = 0;
  virtual bool IsWindow() const = 0;
};

// An EGL surfaceless context on the default device; null when EGL or a
// 3.3 core context cannot be had.
std::unique_ptr<GlContext> CreateOffscreenContext();

// The context of the program's window (host/window), which stays the
// window's; made current before the device draws.
std::unique_ptr<GlContext> CreateWindowContext(host::Window* window);

// The OpenGL device on a context it keeps; a back buffer of width x height.
// Null without a 3.3 core context or a complete target.
std::unique_ptr<GfxDevice> CreateGlDevice(std::unique_ptr<GlContext> context, uint32_t width,
                                          uint32_t height);

}  // namespace gfx
