// arm7loopbench: what one word in the ARM7's exception vectors costs the
// whole emulator. A small SH-4 guest (exception_loop_program.S) writes the
// word to sound RAM 0x00-0x1F and releases the ARM7; velorund_headless runs
// it for a number of frames, once per word, in a folder of its own. Prints
// the runner's emulated frames per host second for each word and the
// undefined instruction's rate over SWI's.
//
//   arm7loopbench [frames]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/number_text.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDefaultFrames = 120;
constexpr int kUsageExitCode = 2;
constexpr uint32_t kUndefinedWord = 0xE7F000F0;  // udf #0, the word the program holds
constexpr uint32_t kSwiWord = 0xEF000000;        // swi #0
constexpr uint32_t kBranchToItself = 0xEAFFFFFE; // b .

struct Word {
  const char* name;
  uint32_t value;
};

// The program with its fill word replaced; empty when it is not found.
std::vector<char> Patched(const std::vector<char>& program, uint32_t value) {
  std::vector<char> copy = program;
  for (size_t at = 0; at + 4 <= copy.size(); at += 4) {
    uint32_t word;
    std::memcpy(&word, copy.data() + at, 4);
    if (word != kUndefinedWord) continue;
    std::memcpy(copy.data() + at, &value, 4);
    return copy;
  }
  return {};
}

// Runs the runner on the program in `folder`; its frames per second, or a
// negative value when it failed.
double FramesPerSecond(const fs::path& folder, const std::vector<char>& program, unsigned frames) {
  const fs::path file = folder / "program.bin";
  std::ofstream(file, std::ios::binary).write(program.data(), static_cast<std::streamsize>(program.size()));
  const fs::path output = folder / "out.txt";
  const std::string framesText = std::to_string(frames);
  const char* argv[] = {ARM7LOOPBENCH_RUNNER, "-file", "program.bin", "-frames", framesText.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int error = posix_spawn(&child, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  std::ifstream in(output);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  double rate = -1;
  const size_t at = text.find("frames per second: ");
  if (at != std::string::npos) rate = std::atof(text.c_str() + at + std::strlen("frames per second: "));
  return rate;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t frames = kDefaultFrames;
  if (argc > 2 || (argc == 2 && (!ReadNumber(argv[1], &frames) || frames == 0))) {
    std::fputs("usage: arm7loopbench [frames, a number above 0]\n", stderr);
    return kUsageExitCode;
  }
  std::ifstream file(ARM7LOOPBENCH_PROGRAM, std::ios::binary);
  const std::vector<char> program((std::istreambuf_iterator<char>(file)), {});
  if (program.empty()) {
    std::fprintf(stderr, "arm7loopbench: cannot read %s\n", ARM7LOOPBENCH_PROGRAM);
    return 1;
  }
  char pattern[] = "/tmp/arm7loopbench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  // The runner's images and settings are read and written in its folder.
  if (chdir(folder.c_str()) != 0) return 1;

  const Word words[] = {{"undefined instruction (udf)", kUndefinedWord},
                        {"SWI", kSwiWord},
                        {"branch to itself (b .)", kBranchToItself}};
  double rates[3] = {};
  int status = 0;
  for (size_t k = 0; k < 3; ++k) {
    rates[k] = FramesPerSecond(folder, Patched(program, words[k].value), frames);
    if (rates[k] < 0) {
      std::fprintf(stderr, "arm7loopbench: the run with %s failed\n", words[k].name);
      status = 1;
      continue;
    }
    std::printf("%-30s %8.1f frames per second\n", words[k].name, rates[k]);
  }
  if (status == 0) std::printf("undefined over SWI: %.2f\n", rates[0] / rates[1]);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
