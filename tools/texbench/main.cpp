// texbench: decodes each texture format (16-bit twiddled and linear, VQ,
// 4- and 8-bit palette, YUV422) at 256 x 256 and 1024 x 1024 from random
// source bytes into plain memory, as the cache does on a miss. Prints MB of
// decoded output per host second for each, and as its last line the figure
// over all of them.
//
//   texbench [seconds per case, default 0.5]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "common/number_text.h"
#include "graphics/texture_cache.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kDefaultSeconds = 0.5;
constexpr int kUsageExitCode = 2;
using Decoder = void (TextureCache::*)(const TextureDesc&, const uint8_t*, gfx::LockedRect);

struct Case {
  const char* name;
  uint32_t format;
  uint32_t flags;
  uint32_t bytesPerTexel;  // of the decoded output
  Decoder decoder;
};

const Case kCases[] = {
    {"16-bit twiddled", kTexRgb565, E_TEX_TWIDDLED, 2, &TextureCache::Decode16},
    {"16-bit linear", kTexRgb565, 0, 2, &TextureCache::Decode16},
    {"VQ", kTexArgb1555, E_TEX_TWIDDLED | E_TEX_VQ, 2, &TextureCache::DecodeVq},
    {"4-bit palette", kTexPalette4, E_TEX_TWIDDLED, 4, &TextureCache::DecodePalette4},
    {"8-bit palette", kTexPalette8, E_TEX_TWIDDLED, 4, &TextureCache::DecodePalette8},
    {"YUV422", kTexYuv422, E_TEX_TWIDDLED, 4, &TextureCache::DecodeYuv422},
};

}  // namespace

int main(int argc, char** argv) {
  double seconds = kDefaultSeconds;
  if (argc > 2 || (argc == 2 && !ReadDecimal(argv[1], &seconds))) {
    std::fputs("usage: texbench [seconds per case, default 0.5]\n", stderr);
    return kUsageExitCode;
  }
  auto* cache = new TextureCache;  // its tables are large for the stack
  std::vector<uint8_t> source(4 * 1024 * 1024);
  std::mt19937 random(1);
  for (uint8_t& byte : source) byte = static_cast<uint8_t>(random());
  cache->ConvertPalette(1, 256, source.data());
  std::vector<uint8_t> target(4 * 1024 * 1024);

  double totalBytes = 0.0, totalSeconds = 0.0;
  for (uint32_t side : {256u, 1024u}) {
    for (const Case& c : kCases) {
      const TextureDesc desc{side, side, 0, c.format, c.flags, 0};
      const gfx::LockedRect locked{target.data(), static_cast<int32_t>(side * c.bytesPerTexel)};
      const double outputBytes = static_cast<double>(side) * side * c.bytesPerTexel;
      uint64_t decodes = 0;
      const auto start = Clock::now();
      double elapsed = 0.0;
      do {
        (cache->*c.decoder)(desc, source.data(), locked);
        ++decodes;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      } while (elapsed < seconds);
      const double bytes = outputBytes * static_cast<double>(decodes);
      std::printf("%-16s %4ux%-4u %8.0f MB/s\n", c.name, side, side, bytes / elapsed / 1e6);
      totalBytes += bytes;
      totalSeconds += elapsed;
    }
  }
  std::printf("texture decode: %.0f MB/s\n", totalBytes / totalSeconds / 1e6);
  delete cache;
  return 0;
}
