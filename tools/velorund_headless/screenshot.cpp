/*
 * Reads back the presented picture as 32-bit pixels, packs them to three bytes each, encodes PNG
 * into a vector and writes that out in one call. Each stage that fails returns false before the
 * file is touched.
 */
#include "tools/velorund_headless/screenshot.h"

#include <stb_image_write.h>

#include <cstdio>
#include <vector>

#include "graphics/render_device.h"
#include "host/atomic_file.h"

bool WriteScreenshot(const std::string& file) {
  std::vector<uint32_t> pixels;
  uint32_t width = 0, height = 0;
  if (g_pRenderDevice == nullptr || !g_pRenderDevice->ReadPresentedPicture(&pixels, &width, &height)) {
    std::fprintf(stderr, "velorund_headless: no picture was presented: %s not written\n", file.c_str());
    return false;
  }
  std::vector<uint8_t> rgb(pixels.size() * 3);
  for (size_t k = 0; k < pixels.size(); ++k) {
    // Red comes from bits 16 to 23 and the top byte is dropped: 0xFF204060 becomes 0x20, 0x40,
    // 0x60.
    rgb[3 * k] = static_cast<uint8_t>(pixels[k] >> 16);
    rgb[3 * k + 1] = static_cast<uint8_t>(pixels[k] >> 8);
    rgb[3 * k + 2] = static_cast<uint8_t>(pixels[k]);
  }
  // Encoded in memory, so that the file is written through a routine that
  // sees every error and lands it whole.
  std::vector<uint8_t> png;
  // The encoder takes a plain function pointer, so the lambda captures nothing and `png` travels
  // as the context.
  const auto append = [](void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<uint8_t>*>(context);
    const auto* bytes = static_cast<const uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
  };
  if (stbi_write_png_to_func(append, &png, static_cast<int>(width), static_cast<int>(height), 3, rgb.data(),
                             static_cast<int>(width * 3)) == 0) {
    std::fprintf(stderr, "velorund_headless: can't encode %s\n", file.c_str());
    return false;
  }
  return host::WriteWholeFile(file.c_str(), png.data(), png.size());
}
