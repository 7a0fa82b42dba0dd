// A device that draws nothing and keeps a record of what it was asked: the
// unit tests' device. Textures and buffers keep their pixels and bytes in
// memory as on the real one.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/gfx/gfx_device.h"

namespace gfx {

struct RecordedDraw {
  Primitive type;
  uint32_t uVertexCount;
  uint32_t uStride;
  std::vector<uint8_t> vertices;  // as the device read them
  StateRecord state;              // in force for the draw
  bool bFromBuffer;               // a stream draw, not an up-pointer one
};

struct RecordedClear {
  uint32_t uArgb;
  float fDepth;
};

class RecordingDevice : public GfxDevice {
 public:
  RecordingDevice(uint32_t width = 640, uint32_t height = 480) : GfxDevice(width, height) {}

  uint32_t MaxTextureWidth() const override { return uMaxTexture; }
  void Clear(uint32_t argb, float depth) override { clears.push_back({argb, depth}); }
  void Present() override { ++uPresents; }
  void Finish() override { ++uFinishes; }
  std::vector<uint32_t> ReadPixels() override {
    return std::vector<uint32_t>(static_cast<size_t>(uBackWidth) * uBackHeight, 0);
  }
  Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                         Format format) override;
  VertexBuffer* CreateVertexBuffer(uint32_t bytes) override;

  uint32_t uMaxTexture = 4096;
  bool bFailTextures = false;  // every texture creation fails
  bool bFailBuffers = false;   // every vertex buffer creation fails
  uint32_t uTexturesMade = 0;
  uint32_t uUploads = 0;       // texture unlocks that reached the device
  uint32_t uFinishes = 0;      // waits for the device
  std::vector<RecordedDraw> draws;
  std::vector<RecordedClear> clears;

 protected:
  void Draw(Primitive type, const uint8_t* vertices, uint32_t count, uint32_t stride,
            VertexBuffer* buffer, uint32_t byteOffset) override;
};

}  // namespace gfx
