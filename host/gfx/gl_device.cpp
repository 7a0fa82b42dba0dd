// The device on OpenGL 3.3 core: an offscreen target stands for the back
// buffer, one shader program does the fixed-function stage, and the state
// record is turned into GL state at each draw.
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/gfx/gfx_device.h"
#include "host/gfx/gfx_internal.h"

namespace gfx {

namespace {

// What a driver stores a texel of the format it chose in: 16 bits or fewer
// in two bytes, more (24-bit colour padded too) in four.
constexpr GLint kShortTexelBits = 16;
constexpr uint64_t kShortTexelBytes = 2;
constexpr uint64_t kWideTexelBytes = 4;

// Positions arrive already in screen space. Multiplying the whole clip position by w changes
// nothing after GL divides by it, but makes colours and texture coordinates interpolate with
// perspective. A zero, negative, infinite or NaN rhw falls back to w = 1, which is flat
// interpolation. On a target 640 wide, x = 0 becomes 0.5 * 2 / 640 - 1, the centre of the first
// column.
constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec4 aSpecular;
layout(location = 3) in vec2 aUv;
uniform vec2 uTarget;
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vUv;
void main() {
  // Pixel centres lie at integer coordinates. Screen rows map to GL rows
  // unflipped, so the target holds the picture top row first: llvmpipe's
  // tie rule then leaves out the right and bottom edges, as the classic
  // device's top-left rule does.
  float rhw = aPosition.w;
  float w = (rhw > 0.0 && !isinf(rhw) && !isnan(rhw)) ? 1.0 / rhw : 1.0;
  vec2 ndc = (aPosition.xy + 0.5) * 2.0 / uTarget - 1.0;
  gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0) * w;
  vDiffuse = aDiffuse;
  vSpecular = aSpecular;
  vUv = aUv;
}
)";

// The stage numbers come straight from the state record: 2 and 3 select an argument, 4 multiplies,
// 12 blends by the diffuse alpha, and other values yield the diffuse colour. Specular is added
// after the stage and leaves alpha alone. The alpha test compares whole numbers from 0 to 255, so
// an alpha of 0.5 becomes int(127.5 + 0.5) = 128. A discarded fragment writes neither colour nor
// depth.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vUv;
uniform sampler2D uTexture;
uniform int uHasTexture;
uniform ivec3 uColorStage;  // operation, argument 1, argument 2
uniform ivec3 uAlphaStage;
uniform int uSpecular;
uniform ivec3 uAlphaTest;   // enabled, function, reference
out vec4 oColor;

vec4 Arg(int which, vec4 texel) { return which == 2 ? texel : vDiffuse; }

vec4 Op(ivec3 stage, vec4 texel) {
  vec4 a1 = Arg(stage.y, texel);
  vec4 a2 = Arg(stage.z, texel);
  if (stage.x == 2) return a1;
  if (stage.x == 3) return a2;
  if (stage.x == 4) return a1 * a2;
  if (stage.x == 12) return a1 * vDiffuse.a + a2 * (1.0 - vDiffuse.a);
  return vDiffuse;
}

bool Passes(int function, int value, int reference) {
  if (function == 1) return false;
  if (function == 2) return value < reference;
  if (function == 3) return value == reference;
  if (function == 4) return value <= reference;
  if (function == 5) return value > reference;
  if (function == 6) return value != reference;
  if (function == 7) return value >= reference;
  return true;
}

void main() {
  vec4 color = vDiffuse;
  if (uHasTexture != 0) {
    vec4 texel = texture(uTexture, vUv);
    color = vec4(Op(uColorStage, texel).rgb, Op(uAlphaStage, texel).a);
  }
  if (uSpecular != 0) color.rgb = min(color.rgb + vSpecular.rgb, vec3(1.0));
  if (uAlphaTest.x != 0 && !Passes(uAlphaTest.y, int(color.a * 255.0 + 0.5), uAlphaTest.z)) discard;
  oColor = color;
}
)";

// The first field is the storage asked of the driver. The other two describe the texels in CPU
// memory and serve uploads and downloads alike, so both directions agree on the layout.
struct PixelFormat {
  GLint internal;
  GLenum format;
  GLenum type;
};

// Also the test of which formats can be created: for any other format it returns false, leaves out
// untouched, and CreateTexture then returns null.
bool GlFormat(Format format, PixelFormat* out) {
  switch (format) {
    // With GL_BGRA, the reversed packed types put blue in the lowest bits and alpha in the
    // highest, so each texel is read as one ARGB word.
    case Format::kA8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV}; return true;
    case Format::kR5G6B5: *out = {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case Format::kA1R5G5B5: *out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case Format::kA4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    default: return false;
  }
}

// The state value is the index, so the table's order matters: 4 gives GL_LEQUAL. Values from 9 up
// would read past the table and become GL_ALWAYS.
GLenum GlCompare(uint32_t function) {
  static const GLenum kTable[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                  GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return function < 9 ? kTable[function] : GL_ALWAYS;
}

// Indexed by the state value: 5 gives GL_SRC_ALPHA and 6 its complement, the usual pair for
// transparency. Zero and values past the table give GL_ONE.
GLenum GlBlend(uint32_t factor) {
  static const GLenum kTable[] = {GL_ONE,       GL_ZERO,     GL_ONE, GL_SRC_COLOR,
                                  GL_ONE_MINUS_SRC_COLOR,  GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_ALPHA,  GL_DST_ALPHA,
                                  GL_ONE_MINUS_DST_ALPHA,  GL_DST_COLOR,
                                  GL_ONE_MINUS_DST_COLOR};
  return factor < 11 ? kTable[factor] : GL_ONE;
}

GLint GlAddress(uint32_t mode) {
  if (mode == kAddressMirror) return GL_MIRRORED_REPEAT;
  if (mode == kAddressClamp) return GL_CLAMP_TO_EDGE;
  return GL_REPEAT;
}

// GL folds the filter within a level and the filter between levels into one enum. A mip value
// other than none or point blends two levels, and a min value other than linear counts as nearest.
GLint GlMinFilter(uint32_t min, uint32_t mip) {
  const bool linear = min == kFilterLinear;
  if (mip == kFilterNone) return linear ? GL_LINEAR : GL_NEAREST;
  if (mip == kFilterPoint) return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

class GlDevice;

class GlTexture : public Texture {
 public:
  // The driver keeps every level: only a dynamic texture, rewritten every
  // frame, keeps a CPU copy too.
  GlTexture(std::shared_ptr<DeviceLink> link, GlContext* context, uint32_t width, uint32_t height,
            Format format, uint32_t usage, const PixelFormat& pixel)
      : Texture(std::move(link), width, height, format, usage, (usage & kUsageDynamic) != 0),
        pContext(context),
        pixel(pixel) {
    // The context must be current here, which CreateTexture sees to before it constructs the
    // object.
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // Rows are handed over without padding. Under GL's default alignment of 4, a row of three
    // 16-bit texels would be taken as 8 bytes instead of 6, and every later row would be skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Zero-filled, as callers may write only part of it.
    Borrow();
    // The pixels may be used only between Borrow and GiveBack, since a texture without its own
    // copy shares the link's buffer. That buffer can still hold another texture's data, hence the
    // explicit fill.
    std::fill(pixels.begin(), pixels.end(), 0);
    glTexImage2D(GL_TEXTURE_2D, 0, pixel.internal, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, pixel.format, pixel.type, pixels.data());
    GiveBack();
    // The driver need not store the format it was asked for, so the real channel sizes are summed.
    // GL_RGB5_A1 kept as such gives 5 + 5 + 5 + 1 = 16 bits, hence two bytes; 24 or 32 bits give
    // four. A sum of zero is counted as four too.
    GLint bits = 0;
    for (GLenum channel : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
      GLint size = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, channel, &size);
      bits += size;
    }
    uDriverTexelBytes = bits > 0 && bits <= kShortTexelBits ? kShortTexelBytes : kWideTexelBytes;
    // A one-level texture stays complete under a mip filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, AutoMips() ? 1000 : 0);
    // The chain is built at once from the zeroed level, so the texture is complete for mip filters
    // even before its first upload.
    if (AutoMips()) glGenerateMipmap(GL_TEXTURE_2D);
  }
  // The context belongs to the device, so the link is tested first: once it is cleared, pContext
  // is not touched.
  ~GlTexture() override {
    if (pLink->pDevice != nullptr && pContext->MakeCurrent()) glDeleteTextures(1, &name);
  }

  GLuint Name() const { return name; }

  // The driver's storage, every level, in the format the driver chose, and
  // beside it the CPU copy of a dynamic texture.
  uint64_t HostBytes() const override {
    uint64_t texels = 0;
    // Each side halves but stops at 1, so the loop ends at the 1x1 level. A 4x2 texture with mips
    // counts 8 + 2 + 1 = 11 texels, or 44 bytes at four bytes each; without mips only the first
    // level counts.
    for (uint32_t w = uWidth, h = uHeight;; w = std::max(w / 2, 1u), h = std::max(h / 2, 1u)) {
      texels += uint64_t{w} * h;
      if (!AutoMips() || (w == 1 && h == 1)) break;
    }
    return Texture::HostBytes() + texels * uDriverTexelBytes;
  }

 protected:
  // Sends one rectangle of level 0 out of the full-size CPU image. The pixels must hold the whole
  // level's layout, because the source address is worked out from the full pitch.
  void Upload(const Rect& rect) override {
    if (!pContext->MakeCurrent()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL counts this in texels, not bytes. It makes GL step a full texture row between rows of the
    // rectangle; without it, a rectangle narrower than the texture would be read as if its rows
    // were adjacent.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(uWidth));
    // With a pitch of 16 bytes and two-byte texels, a rectangle at left 2, top 1 starts at byte 16
    // + 4 = 20.
    const uint8_t* first = pixels.data() + static_cast<size_t>(rect.top) * uPitch +
                           static_cast<size_t>(rect.left) * BytesPerTexel(format);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pixel.format, pixel.type, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // The whole chain is rebuilt from level 0 on each upload, however small the rectangle, so
    // several small uploads cost more than one large one.
    if (AutoMips()) glGenerateMipmap(GL_TEXTURE_2D);
    AfterUpload();
  }

  // Reads all of level 0 back in the same layout that Upload sends, whatever the driver stores.
  // The pixels must already have room for the full level, as GL writes it without knowing their
  // size. If the context can't be made current, they stay as they were.
  void Download() override {
    if (!pContext->MakeCurrent()) return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, pixel.format, pixel.type, pixels.data());
    // Reading also binds this texture to unit 0, so the device must bind its own again before the
    // next draw.
    AfterUpload();
  }

 private:
  bool AutoMips() const { return (uUsage & kUsageAutoGenMipmap) != 0; }
  // Defined below GlDevice, because it needs that class complete.
  void AfterUpload();

  GlContext* pContext;
  PixelFormat pixel;
  GLuint name = 0;
  uint64_t uDriverTexelBytes = kWideTexelBytes;
};

// The shadow is the CPU side and the GL buffer receives ranges of it. Binding GL_ARRAY_BUFFER here
// needs no notice to the device, since BindVertices binds the buffer it wants at each draw.
class GlVertexBuffer : public VertexBuffer {
 public:
  GlVertexBuffer(std::shared_ptr<DeviceLink> link, GlContext* context, uint32_t size)
      : VertexBuffer(std::move(link), size), pContext(context) {
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
  }
  ~GlVertexBuffer() override {
    if (pLink->pDevice != nullptr && pContext->MakeCurrent()) glDeleteBuffers(1, &name);
  }

  GLuint Name() const { return name; }

 protected:
  // Giving the buffer new storage of the same size lets the driver keep the old one for draws
  // still in flight instead of waiting for them. The contents are undefined until the next Upload.
  void Discard() override {
    if (!pContext->MakeCurrent()) return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, Size(), nullptr, GL_DYNAMIC_DRAW);
  }
  void Upload(uint32_t offset, uint32_t size) override {
    if (!pContext->MakeCurrent()) return;
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferSubData(GL_ARRAY_BUFFER, offset, size, shadow.data() + offset);
  }

 private:
  GlContext* pContext;
  GLuint name = 0;
};

// Uniform values as last sent, so a draw sends only what changed.
struct Uniforms {
  // The array order is that of the shader's ivec3 uniforms: operation, argument 1, argument 2, and
  // for the alpha test enabled, function, reference.
  GLint hasTexture, colorStage[3], alphaStage[3], specular, alphaTest[3];
  bool operator==(const Uniforms&) const = default;
};

// The inherited state is what the caller wants, and applied is what GL was last given; ApplyState
// sends the difference. A method that changes tracked GL state by another path must clear
// bApplied, or a later draw may skip a setting it needs. The constructor makes no GL calls, so
// Open must succeed before the device is used.
class GlDevice : public GfxDevice {
 public:
  GlDevice(std::unique_ptr<GlContext> context, uint32_t width, uint32_t height)
      : GfxDevice(width, height), pContext(std::move(context)) {}

  // Also runs after a failed Open. Names not yet created are still 0, which GL's delete calls
  // ignore. The context is a member, so it is still alive throughout this body.
  ~GlDevice() override {
    if (!pContext->MakeCurrent()) return;
    glDeleteProgram(program);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &scratch);
    glDeleteSamplers(1, &sampler);
    glDeleteFramebuffers(1, &target);
    glDeleteFramebuffers(1, &shown);
    GLuint buffers[] = {color, depth, shownColor};
    glDeleteRenderbuffers(3, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  bool Open();

  uint32_t MaxTextureWidth() const override { return uMaxTexture; }

  void Clear(uint32_t argb, float z) override {
    if (!pContext->MakeCurrent()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    // glClear obeys the colour mask, the depth mask and the scissor. The masks are opened so that
    // earlier render states can't hold the clear back, while the scissor confines it to the
    // viewport.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    ScissorToViewport();
    // 0xFF336699 splits into red 0x33 = 51, or 0.2, green 0.4, blue 0.6 and alpha 1.
    glClearColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f,
                 (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f);
    // NaN is handled apart because it compares false with both bounds and would pass through the
    // clamp unchanged.
    glClearDepth(std::isnan(z) ? 0.0 : std::clamp(z, 0.0f, 1.0f));
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    bApplied = false;
  }

  void Finish() override {
    if (pContext->MakeCurrent()) glFinish();
  }

  // The picture is kept offscreen too, so a runner can write it out.
  void Present() override {
    // Counted even when the context can't be made current and no picture is copied.
    ++uPresents;
    if (!pContext->MakeCurrent()) return;
    // A copy rather than a swap: the target keeps its contents, so drawing can continue over the
    // last frame, and later draws don't alter what ReadPresented returns.
    CopyTarget(target, shown, uBackWidth, uBackHeight);
    bShown = true;
  }

  std::vector<uint32_t> ReadPresented() override {
    // Open already fills this surface, so the flag is what tells a presented picture from the
    // initial black one.
    if (!bShown) return {};
    return ReadFramebuffer(shown);
  }

  void ShowPicture() override {
    if (!pContext->MakeCurrent()) return;
    int width = 0, height = 0;
    pContext->PictureSize(&width, &height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The clear must reach the whole window, so the viewport's scissor has to go first. This also
    // clears bApplied, which makes the next draw bind the offscreen target again.
    Neutral();
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The picture is stretched to the full size reported, whatever its proportions. Before the
    // first Present the window just stays black.
    if (bShown && width > 0 && height > 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, shown);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      // The target's first row is the picture's top; the window's is its bottom.
      glBlitFramebuffer(0, 0, static_cast<GLint>(uBackWidth), static_cast<GLint>(uBackHeight), 0,
                        height, width, 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
  }

  std::vector<uint32_t> ReadPixels() override { return ReadFramebuffer(target); }

  // Rows top-down, as the target stores them.
  std::vector<uint32_t> ReadFramebuffer(GLuint framebuffer) {
    std::vector<uint32_t> rows(static_cast<size_t>(uBackWidth) * uBackHeight);
    // On failure the caller gets a full-size picture of zeros, not an empty vector.
    if (!pContext->MakeCurrent()) return rows;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // This format and type pair makes each element a 0xAARRGGBB word, the layout Clear takes its
    // colour in.
    glReadPixels(0, 0, static_cast<GLsizei>(uBackWidth), static_cast<GLsizei>(uBackHeight), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
    bApplied = false;
    return rows;
  }

  Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t, uint32_t usage,
                         Format format) override {
    PixelFormat pixel{};
    // Zero sizes, sides above the driver's limit and formats without a GL counterpart are refused
    // before any GL call. The unnamed third parameter has no effect here: mip levels depend on the
    // usage flag alone.
    if (width == 0 || height == 0 || width > uMaxTexture || height > uMaxTexture ||
        !GlFormat(format, &pixel) || !pContext->MakeCurrent())
      return nullptr;
    bApplied = false;  // the creation binds the new texture
    return new GlTexture(pLink, pContext.get(), width, height, format, usage, pixel);
  }

  VertexBuffer* CreateVertexBuffer(uint32_t bytes) override {
    if (bytes == 0 || !pContext->MakeCurrent()) return nullptr;
    return new GlVertexBuffer(pLink, pContext.get(), bytes);
  }

  void TextureBindingChanged() { bApplied = false; }

 protected:
  void OnForget(const void* object) override {
    // A later object may be allocated at the same address. The pointer comparison in ApplyState
    // would then take it for the one already bound and skip the bind.
    if (applied.pTexture == object || applied.pStream == object) bApplied = false;
  }

  // Vertices come either from a vertex buffer at byteOffset or from caller memory. The core
  // profile can't draw from client memory, so the latter is first copied into the scratch buffer.
  // The count is in vertices, not primitives.
  void Draw(Primitive type, const uint8_t* vertices, uint32_t count, uint32_t stride,
            VertexBuffer* buffer, uint32_t byteOffset) override {
    if (!pContext->MakeCurrent()) return;
    ApplyState();
    GLuint vbo = scratch;
    uintptr_t base = byteOffset;
    if (buffer != nullptr) {
      vbo = static_cast<GlVertexBuffer*>(buffer)->Name();
    } else {
      glBindBuffer(GL_ARRAY_BUFFER, scratch);
      // The count is widened before multiplying, so the product isn't cut to 32 bits where
      // GLsizeiptr is 64. Respecifying the buffer also spares a wait for earlier draws that still
      // read it.
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * stride, vertices,
                   GL_STREAM_DRAW);
      // The copied data begins with the first vertex, so byteOffset doesn't apply to it.
      base = 0;
    }
    BindVertices(vbo, base, stride);
    glDrawArrays(type == Primitive::kTriangleList ? GL_TRIANGLES : GL_TRIANGLE_STRIP, 0,
                 static_cast<GLsizei>(count));
  }

 private:
  bool MakeTarget(GLenum depthFormat);
  void CopyTarget(GLuint from, GLuint to, uint32_t width, uint32_t height);
  void ScissorToViewport();
  void Neutral();
  void ApplyState();
  void BindVertices(GLuint vbo, uintptr_t base, uint32_t stride);
  void SendUniforms(const Uniforms& values);

  // The device owns the context; its textures and vertex buffers hold plain pointers to it.
  std::unique_ptr<GlContext> pContext;
  GLuint program = 0, vao = 0, scratch = 0, sampler = 0;
  GLuint target = 0, color = 0, depth = 0, shown = 0, shownColor = 0;
  GLint locTarget = -1, locTexture = -1, locHasTexture = -1, locColorStage = -1,
        locAlphaStage = -1, locSpecular = -1, locAlphaTest = -1;
  uint32_t uMaxTexture = 0;
  bool bShown = false;
  // What GL holds; invalid after anything else has used the context.
  StateRecord applied{};
  // Meaningful only while bApplied is set.
  Uniforms sent{};
  bool bApplied = false;
};

void GlTexture::AfterUpload() {
  // The cast holds because GlTexture objects are created only by GlDevice, which passes its own
  // link.
  if (pLink->pDevice != nullptr) static_cast<GlDevice*>(pLink->pDevice)->TextureBindingChanged();
}

// Returns 0 on failure, which GL never uses as a shader name, and deletes the failed shader
// itself.
GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Builds the colour and depth surfaces with one depth format. If the driver rejects the
// combination, everything is deleted and the names zeroed, so Open can try again with another
// format and the destructor finds nothing stale.
bool GlDevice::MakeTarget(GLenum depthFormat) {
  glGenFramebuffers(1, &target);
  glGenRenderbuffers(1, &color);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, color);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(uBackWidth),
                        static_cast<GLsizei>(uBackHeight));
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, static_cast<GLsizei>(uBackWidth),
                        static_cast<GLsizei>(uBackHeight));
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
  // A packed format serves both depth and stencil. Plain depth must not go to the combined point:
  // it has no stencil part, and the framebuffer would be incomplete.
  glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                            depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                               : GL_DEPTH_ATTACHMENT,
                            GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &target);
  GLuint buffers[] = {color, depth};
  glDeleteRenderbuffers(2, buffers);
  target = color = depth = 0;
  return false;
}

bool GlDevice::Open() {
  if (uBackWidth == 0 || uBackHeight == 0 || !pContext->MakeCurrent()) return false;
  // Version 3.3 is reported as 33. The query needs a current context, hence its place after
  // MakeCurrent. OpenGL ES is refused because the shaders are written in desktop GLSL 3.30.
  if (epoxy_gl_version() < 33 || !epoxy_is_desktop_gl()) return false;
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  GLint maxTarget = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxTarget);
  uMaxTexture = static_cast<uint32_t>(maxTexture);
  if (uBackWidth > static_cast<uint32_t>(maxTarget) || uBackHeight > static_cast<uint32_t>(maxTarget))
    return false;
  if (!MakeTarget(GL_DEPTH24_STENCIL8) && !MakeTarget(GL_DEPTH_COMPONENT16)) return false;

  glGenFramebuffers(1, &shown);
  glGenRenderbuffers(1, &shownColor);
  glBindRenderbuffer(GL_RENDERBUFFER, shownColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(uBackWidth),
                        static_cast<GLsizei>(uBackHeight));
  glBindFramebuffer(GL_FRAMEBUFFER, shown);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, shownColor);

  const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (vertex == 0 || fragment == 0) return false;
  program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  // An attached shader is only marked for deletion here and lives on until the program goes.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) return false;
  locTarget = glGetUniformLocation(program, "uTarget");
  locTexture = glGetUniformLocation(program, "uTexture");
  locHasTexture = glGetUniformLocation(program, "uHasTexture");
  locColorStage = glGetUniformLocation(program, "uColorStage");
  locAlphaStage = glGetUniformLocation(program, "uAlphaStage");
  locSpecular = glGetUniformLocation(program, "uSpecular");
  locAlphaTest = glGetUniformLocation(program, "uAlphaTest");

  // The core profile refuses to draw without a vertex array bound. One is enough, as BindVertices
  // sets its attributes anew for each draw.
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &scratch);
  glGenSamplers(1, &sampler);

  // The target starts black and opaque, at the far depth.
  Clear(0xFF000000, 1.0f);
  // GL keeps an error flag until it is read, so this one check covers the setup calls above as
  // well as the clear.
  if (glGetError() != GL_NO_ERROR) return false;
  CopyTarget(target, shown, uBackWidth, uBackHeight);
  return true;
}

void GlDevice::CopyTarget(GLuint from, GLuint to, uint32_t width, uint32_t height) {
  // Blits are cut by the scissor, so it must be off for the copy to cover the full surface.
  Neutral();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glBlitFramebuffer(0, 0, static_cast<GLint>(width), static_cast<GLint>(height), 0, 0,
                    static_cast<GLint>(width), static_cast<GLint>(height), GL_COLOR_BUFFER_BIT,
                    GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
}

// Blits and clears of others see every channel and the whole surface.
void GlDevice::Neutral() {
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  bApplied = false;
}

void GlDevice::ScissorToViewport() {
  // The viewport only clips. Vertices are already in screen coordinates, so glViewport stays at
  // the full target and a smaller viewport cuts the picture rather than scaling it.
  const Viewport& v = state.viewport;
  glEnable(GL_SCISSOR_TEST);
  // The target's rows are the screen's, top first.
  glScissor(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
            static_cast<GLsizei>(v.height));
}

void GlDevice::SendUniforms(const Uniforms& u) {
  // ApplyState sets bApplied only after this call, so the flag still tells whether the values in
  // sent can be relied on. The program must already be in use, since glUniform acts on the current
  // one.
  if (bApplied && u == sent) return;
  glUniform1i(locHasTexture, u.hasTexture);
  glUniform3iv(locColorStage, 1, u.colorStage);
  glUniform3iv(locAlphaStage, 1, u.alphaStage);
  glUniform1i(locSpecular, u.specular);
  glUniform3iv(locAlphaTest, 1, u.alphaTest);
  sent = u;
}

void GlDevice::ApplyState() {
  const StateRecord& s = state;
  const uint32_t* rs = s.aRender;
  const bool all = !bApplied;
  // After an invalidation every state counts as changed; otherwise only those that differ from the
  // last draw. Changing just the source blend factor thus costs one glBlendFunc call.
  auto changed = [&](RenderState which) { return all || applied.aRender[which] != rs[which]; };

  // These settings are the same for all draws, so they are sent only when something else may have
  // disturbed them.
  if (all) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, static_cast<GLsizei>(uBackWidth), static_cast<GLsizei>(uBackHeight));
    glUseProgram(program);
    glUniform2f(locTarget, static_cast<float>(uBackWidth), static_cast<float>(uBackHeight));
    glUniform1i(locTexture, 0);
    glBindVertexArray(vao);
    glActiveTexture(GL_TEXTURE0);
    // A bound sampler object overrides the filter and wrap settings of the texture itself, so one
    // sampler serves all textures. The maximum level isn't sampler state and still comes from the
    // texture.
    glBindSampler(0, sampler);
    glFrontFace(GL_CCW);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_DITHER);
    glBlendEquation(GL_FUNC_ADD);
  }
  if (all || std::memcmp(&applied.viewport, &s.viewport, sizeof s.viewport) != 0)
    ScissorToViewport();
  if (changed(kRsFillMode))
    glPolygonMode(GL_FRONT_AND_BACK, rs[kRsFillMode] == kFillWireframe ? GL_LINE : GL_FILL);
  if (changed(kRsZEnable)) rs[kRsZEnable] != 0 ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  if (changed(kRsZWriteEnable)) glDepthMask(rs[kRsZWriteEnable] != 0 ? GL_TRUE : GL_FALSE);
  if (changed(kRsZFunc)) glDepthFunc(GlCompare(rs[kRsZFunc]));
  if (changed(kRsCullMode)) {
    // GL's y runs up where the screen's runs down: a triangle clockwise on
    // screen is counter-clockwise, front-facing, to GL.
    if (rs[kRsCullMode] == kCullCcw || rs[kRsCullMode] == kCullCw) {
      glEnable(GL_CULL_FACE);
      // Culling counter-clockwise triangles, as seen on screen, therefore means culling GL's back
      // faces.
      glCullFace(rs[kRsCullMode] == kCullCcw ? GL_BACK : GL_FRONT);
    } else {
      glDisable(GL_CULL_FACE);
    }
  }
  if (changed(kRsAlphaBlendEnable))
    rs[kRsAlphaBlendEnable] != 0 ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  if (changed(kRsSrcBlend) || changed(kRsDestBlend))
    glBlendFunc(GlBlend(rs[kRsSrcBlend]), GlBlend(rs[kRsDestBlend]));
  if (changed(kRsColorWriteEnable)) {
    const uint32_t mask = rs[kRsColorWriteEnable];
    // Bits 1, 2, 4 and 8 stand for red, green, blue and alpha: a mask of 7 writes the colour and
    // keeps the target's alpha.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
  }

  GlTexture* texture = static_cast<GlTexture*>(s.pTexture);
  if (all || applied.pTexture != s.pTexture)
    glBindTexture(GL_TEXTURE_2D, texture != nullptr ? texture->Name() : 0);
  const uint32_t* sp = s.aSampler[0];
  const uint32_t* ap = applied.aSampler[0];
  if (all || std::memcmp(sp, ap, sizeof s.aSampler[0]) != 0) {
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GlAddress(sp[kSampAddressU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GlAddress(sp[kSampAddressV]));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        sp[kSampMagFilter] == kFilterLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        GlMinFilter(sp[kSampMinFilter], sp[kSampMipFilter]));
  }

  const uint32_t* ts = s.aStage[0];
  Uniforms u{};
  // With no texture, or with the colour operation disabled, the shader skips both stages and
  // starts from the diffuse colour, so texture 0 is never sampled.
  u.hasTexture = texture != nullptr && ts[kTssColorOp] != kTopDisable;
  u.colorStage[0] = static_cast<GLint>(ts[kTssColorOp]);
  u.colorStage[1] = static_cast<GLint>(ts[kTssColorArg1]);
  u.colorStage[2] = static_cast<GLint>(ts[kTssColorArg2]);
  u.alphaStage[0] = static_cast<GLint>(ts[kTssAlphaOp]);
  u.alphaStage[1] = static_cast<GLint>(ts[kTssAlphaArg1]);
  u.alphaStage[2] = static_cast<GLint>(ts[kTssAlphaArg2]);
  u.specular = rs[kRsSpecularEnable] != 0;
  u.alphaTest[0] = rs[kRsAlphaTestEnable] != 0;
  u.alphaTest[1] = static_cast<GLint>(rs[kRsAlphaFunc]);
  // Only the low byte counts, matching the shader's 0 to 255 scale: 0x1FF acts as 255.
  u.alphaTest[2] = static_cast<GLint>(rs[kRsAlphaRef] & 0xFF);
  SendUniforms(u);

  // Must come last, because the comparisons above and SendUniforms rely on the old record and
  // flag.
  applied = s;
  bApplied = true;
}

// Walks the packed vertex in its fixed order: position 16 bytes, then diffuse 4, specular 4 and
// texture coordinates 8, each optional part taking room only when its flag is set. With all of
// them the offsets are 0, 16, 20 and 24; without specular the coordinates move to 20.
void GlDevice::BindVertices(GLuint vbo, uintptr_t base, uint32_t stride) {
  const uint32_t fvf = state.uFvf;
  // glVertexAttribPointer records the buffer bound at the time of the call, so this bind must come
  // first.
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  uintptr_t offset = base;
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<const void*>(offset));
  offset += 16;
  // Colours are stored as 32-bit ARGB words: B, G, R, A in memory.
  if ((fvf & kFvfDiffuse) != 0) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
    offset += 4;
  } else {
    glDisableVertexAttribArray(1);
    // With its array disabled, an attribute takes this constant. White leaves a texel unchanged
    // when the stage multiplies by it, and the zero specular below adds nothing.
    glVertexAttrib4f(1, 1.0f, 1.0f, 1.0f, 1.0f);
  }
  if ((fvf & kFvfSpecular) != 0) {
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
    offset += 4;
  } else {
    glDisableVertexAttribArray(2);
    glVertexAttrib4f(2, 0.0f, 0.0f, 0.0f, 0.0f);
  }
  if ((fvf & kFvfTex1) != 0) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
  } else {
    glDisableVertexAttribArray(3);
    glVertexAttrib2f(3, 0.0f, 0.0f);
  }
}

// Keeps the loaded DRI drivers mapped for the life of the process. Mesa
// unloads its driver with the last context or display, and what the driver
// keeps for the process would then be unreachable: a leak to a sanitizer.
int PinDriver(dl_phdr_info* info, size_t, void*) {
  const char* name = info->dlpi_name;
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (length > 7 && std::strcmp(name + length - 7, "_dri.so") == 0) {
    // RTLD_NOLOAD yields a handle only if the library is already loaded, and RTLD_NODELETE marks
    // it to stay mapped. That mark outlasts the dlclose, which merely returns the extra reference.
    if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(handle);
  }
  // Zero tells dl_iterate_phdr to go on to the next library.
  return 0;
}

}  // namespace

// Takes over the context: if Open fails, the context is destroyed along with the half-built
// device, and the caller gets null.
std::unique_ptr<GfxDevice> CreateGlDevice(std::unique_ptr<GlContext> context, uint32_t width,
                                          uint32_t height) {
  if (context == nullptr) return nullptr;
  auto device = std::make_unique<GlDevice>(std::move(context), width, height);
  if (!device->Open()) return nullptr;
  // Pinning waits until Open has used the context, since PinDriver finds only libraries that are
  // already loaded.
  dl_iterate_phdr(PinDriver, nullptr);
  return device;
}

}  // namespace gfx
