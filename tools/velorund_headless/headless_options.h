// The runner's command line: the program's boot options ("-file", "-ip_bin",
// "-drive") and its own "-frames N", "-min-seconds S",
// "-dump ADDRESS:LENGTH:FILE" and "-oldgfx 1" (draw with the old renderer),
// each as -name:value or -name value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DumpRequest {
  uint32_t uAddress;
  uint32_t uLength;
  std::string file;
};

struct HeadlessOptions {
  uint32_t uFrames = 1;
  uint32_t uMinSeconds = 0;  // wall time to run at least, for the sound to play
  bool bPaced = false;       // -min-seconds given: 60 frames a second, as the program runs
  std::string screenshot;    // where the last presented picture goes, as PNG
  std::vector<DumpRequest> dumps;
  bool bOldGfx = false;
};

// False with `error` set when an option is unknown or its value is missing
// or malformed. Numbers are digits alone: decimal, or hexadecimal after one "0x".
bool ParseHeadlessOptions(int argc, const char* const* argv, HeadlessOptions* options,
                          std::string* error);
