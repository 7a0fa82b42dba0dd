/*
 * Runs a guest in velorund_headless, then loads the files it left in the working directory into a
 * GuestFramesRun. A bad exit status is reported without stopping the function, so the caller still
 * gets a result; rgb stays empty if the picture can't be decoded.
 */
#include "frontend/guest_frames_run.h"

#include <gtest/gtest.h>
#include <stb_image.h>

#include <fstream>
#include <string>

namespace {

const std::filesystem::path kBin = std::filesystem::path(VELORUND_BINARY_DIR) / "bin";
constexpr double kRunTimeoutSeconds = 600.0;

}  // namespace

uint32_t GuestFramesRun::At(int x, int y) const {
  // Rows follow each other without padding: at width 640, pixel (2, 1) starts at byte 1926.
  // Nothing checks x and y against the picture.
  const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
  return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
}

GuestFramesRun RunGuestFrames(const std::filesystem::path& program, uint32_t frames, bool oldGfx,
                              bool screenshot) {
  std::vector<std::string> argv = {(kBin / "velorund_headless").string(), "-file", program.string(), "-frames",
                                   std::to_string(frames), "-dump", "0x8C0F0000:4:sent.bin"};
  if (screenshot) argv.insert(argv.end(), {"-screenshot", "shot.png"});
  if (oldGfx) argv.insert(argv.end(), {"-oldgfx", "1"});
  GuestFramesRun run;
  run.result = RunProcess(argv, kRunTimeoutSeconds, {"SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=quarantine_size_mb=0"});
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  std::ifstream sent("sent.bin", std::ios::binary);
  sent.read(reinterpret_cast<char*>(&run.lastSent), sizeof run.lastSent);
  if (!screenshot) return run;
  int channels = 0;
  // The 3 makes stb_image deliver RGB whatever the file holds, as At needs.
  unsigned char* data = stbi_load("shot.png", &run.width, &run.height, &channels, 3);
  if (data != nullptr) {
    run.rgb.assign(data, data + static_cast<size_t>(run.width) * run.height * 3);
    stbi_image_free(data);
  }
  return run;
}
