/*
 * Creates textures and buffers whose uploads end at a counter or at nothing, and copies each draw
 * into `draws` for later inspection.
 */
#include "host/gfx/recording_device.h"

#include "host/gfx/gfx_internal.h"

namespace gfx {

namespace {

class MemoryTexture : public Texture {
 public:
  MemoryTexture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height, Format format,
                uint32_t usage, uint32_t* uploads)
      : Texture(std::move(link), width, height, format, usage), pUploads(uploads) {}

 protected:
  void Upload(const Rect&) override { ++*pUploads; }

 private:
  // Points at the creating device's `uUploads`, so no upload may run once that device is gone.
  uint32_t* pUploads;
};

class MemoryBuffer : public VertexBuffer {
 public:
  MemoryBuffer(std::shared_ptr<DeviceLink> link, uint32_t size) : VertexBuffer(std::move(link), size) {}

 protected:
  void Upload(uint32_t, uint32_t) override {}
};

}  // namespace

Texture* RecordingDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t, uint32_t usage,
                                        Format format) {
  const bool known = format == Format::kA8R8G8B8 || format == Format::kR5G6B5 ||
                     format == Format::kA1R5G5B5 || format == Format::kA4R4G4B4;
  // The limit itself is allowed: with `uMaxTexture` at 4096, a side of 4096 passes and 4097 gives
  // null. Refusals return before `uTexturesMade` is raised.
  if (bFailTextures || !known || width == 0 || height == 0 || width > uMaxTexture ||
      height > uMaxTexture)
    return nullptr;
  ++uTexturesMade;
  return new MemoryTexture(pLink, width, height, format, usage, &uUploads);
}

VertexBuffer* RecordingDevice::CreateVertexBuffer(uint32_t bytes) {
  if (bFailBuffers || bytes == 0) return nullptr;
  return new MemoryBuffer(pLink, bytes);
}

void RecordingDevice::Draw(Primitive type, const uint8_t* vertices, uint32_t count, uint32_t stride,
                           VertexBuffer* buffer, uint32_t) {
  // Copies the vertex bytes and the state, so later changes to either leave the record alone; 3
  // vertices of 24 bytes store 72.
  draws.push_back({type, count, stride,
                   std::vector<uint8_t>(vertices, vertices + static_cast<size_t>(count) * stride),
                   state, buffer != nullptr});
}

}  // namespace gfx
