// velorund_headless's files as a script sees them: a full disk, a standard
// output that cannot take the closing line, and two runs in one folder. A
// file appears whole or not at all, and every loss is said, with status 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/file_forms.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const std::string kDemo = (kBin / "demo.bin").string();
constexpr uint64_t kImageSize = 128 * 1024;
constexpr int kUsage = 2;
constexpr auto kTimeLimit = std::chrono::seconds(120);

// Where the runner's standard output goes.
enum class Output {
  kPipe,               // read by the test
  kPipeWithoutReader,  // the reader quit before anything was written
  kFullDevice,         // /dev/full
  kClosed,             // no descriptor 1 at all
};

struct Outcome {
  int status = -1;  // the exit status; 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Reads both pipes to their ends, within the time limit.
void Drain(int outFd, int errFd, Outcome* outcome) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  std::vector<pollfd> open;
  if (outFd >= 0) open.push_back({outFd, POLLIN, 0});
  open.push_back({errFd, POLLIN, 0});
  while (!open.empty() && std::chrono::steady_clock::now() < deadline) {
    if (poll(open.data(), open.size(), 1000) <= 0) continue;
    for (size_t i = 0; i < open.size();) {
      char buffer[4096];
      const ssize_t got = open[i].revents != 0 ? read(open[i].fd, buffer, sizeof buffer) : 1;
      if (got <= 0) {
        open.erase(open.begin() + static_cast<long>(i));
        continue;
      }
      if (open[i].revents != 0) (open[i].fd == errFd ? outcome->err : outcome->out).append(buffer, got);
      ++i;
    }
  }
}

// Runs velorund_headless in the working directory. `fileLimit` bytes (when
// not negative) is as far as any file of its may grow, as on a disk with
// that much room: a write past it fails with EFBIG.
Outcome RunHeadless(const std::vector<std::string>& arguments, Output output = Output::kPipe,
                    long fileLimit = -1) {
  std::vector<std::string> argv = {(kBin / "velorund_headless").string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& argument : argv) args.push_back(argument.data());
  args.push_back(nullptr);
  // Made before the fork: between fork and exec the child may only make
  // calls that take no lock another thread of the test could hold.
  std::vector<std::string> environment =
      ChildEnvironment({"SDL_AUDIODRIVER=dummy", "MESA_SHADER_CACHE_DISABLE=true"});
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  if (output == Output::kPipeWithoutReader) {
    close(out[0]);
    out[0] = -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(err[1], STDERR_FILENO);
    if (output == Output::kFullDevice) {
      dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
    } else if (output == Output::kClosed) {
      close(STDOUT_FILENO);
    } else {
      dup2(out[1], STDOUT_FILENO);
    }
    signal(SIGPIPE, SIG_DFL);  // as a shell starts it
    if (fileLimit >= 0) {
      signal(SIGXFSZ, SIG_IGN);  // the write fails instead
      const rlimit limit = {static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Outcome outcome;
  Drain(out[0], err[0], &outcome);
  if (out[0] >= 0) close(out[0]);
  close(err[0]);
  // The pipes closed at its end, or the time ran out.
  bool timedOut = false;
  rusage usage{};
  const int status = WaitBounded(child, 10.0, &timedOut, &usage);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

Bytes Older(size_t size) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(i * 5 + 1);
  return bytes;
}

// A dump or screenshot that cannot be written: on a disk with no room, or
// with room for part of it, or on a device. Status 2 and the file named with
// the reason; an older file of that name stays byte for byte, and no
// temporary is left.
TEST(HeadlessFilesTest, AFileThatCannotBeWrittenKeepsTheOlderOne) {
  struct Case {
    const char* label;
    std::vector<std::string> arguments;
    std::string file;
    long room;  // -1: as much as the disk has
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"dump of a byte, no room", {"-dump", "0x8C010000:1:ram.bin"}, "ram.bin", 0, "File too large"},
      {"dump, no room", {"-dump", "0x8C010000:65536:ram.bin"}, "ram.bin", 0, "File too large"},
      {"dump, 16 KB of room", {"-dump", "0x8C010000:65536:ram.bin"}, "ram.bin", 16384, "File too large"},
      {"screenshot, no room", {"-screenshot", "shot.png"}, "shot.png", 0, "File too large"},
      {"screenshot, 1 KB of room", {"-screenshot", "shot.png"}, "shot.png", 1024, "File too large"},
      {"dump to a device", {"-dump", "0x8C010000:4096:/dev/full"}, "/dev/full", -1, "not a regular file"},
      {"screenshot to a device", {"-screenshot", "/dev/full"}, "/dev/full", -1, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempWorkingDir dir;
    const bool device = c.file.starts_with("/dev/");
    if (!device) WriteFileBytes(c.file, Older(5000));
    std::vector<std::string> arguments = {"-file", kDemo, "-frames", "10"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const Outcome run = RunHeadless(arguments, Output::kPipe, c.room);
    EXPECT_EQ(run.status, kUsage) << run.err;
    EXPECT_NE(run.err.find("velorund_headless: can't write " + c.file + ": " + c.reason + "\n"), std::string::npos)
        << run.err;
    if (device) continue;
    EXPECT_EQ(ReadFileBytes(c.file), Older(5000));
    EXPECT_TRUE(LeftTemporaries(c.file).empty());
    // The card and flash found no room either, and said so.
    if (c.room >= 0) {
      EXPECT_NE(run.err.find("could not write dc_flash.bin: File too large"), std::string::npos) << run.err;
      EXPECT_EQ(FolderNames(), std::vector<std::string>{c.file});
    }
  }
}

// Whatever becomes of standard output, the dump, the screenshot, the flash
// and the card are written first; a line that could not be written is said,
// with status 2, and a reader that quit does not end the run by SIGPIPE.
TEST(HeadlessFilesTest, TheFilesDoNotDependOnStandardOutput) {
  struct Case {
    Output output;
    const char* label;
    const char* reason;
  };
  const Case cases[] = {
      {Output::kPipeWithoutReader, "a reader that quit", "Broken pipe"},
      {Output::kFullDevice, "/dev/full", "No space left on device"},
      {Output::kClosed, "closed", "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempWorkingDir dir;
    const Outcome run = RunHeadless(
        {"-file", kDemo, "-frames", "30", "-dump", "0x8C010000:4096:ram.bin", "-screenshot", "shot.png"}, c.output);
    EXPECT_EQ(run.status, kUsage) << run.err;
    EXPECT_NE(run.err.find(std::string("velorund_headless: can't write to standard output: ") + c.reason + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(ReadFileBytes("ram.bin").size(), 4096u);
    const Bytes png = ReadFileBytes("shot.png");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin() + 1, png.begin() + 4), Bytes({'P', 'N', 'G'}));
    for (const char* image : {"dc_flash.bin", "vms.bin"}) EXPECT_EQ(ReadFileBytes(image).size(), kImageSize) << image;
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"dc_flash.bin", "ram.bin", "shot.png", "vms.bin"}));
  }
  // Read to its end, the line is there and the run a success.
  TempWorkingDir dir;
  const Outcome run = RunHeadless({"-file", kDemo, "-frames", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.starts_with("frames per second: ")) << run.out;
}

// Two runs started together in one folder (a script running two tests side
// by side) both save the flash and the card whole; neither touches the
// other's temporaries, so neither reports a failure, and nothing is left.
TEST(HeadlessFilesTest, TwoRunsInOneFolderBothSaveWhole) {
  TempWorkingDir dir;
  constexpr int kPairs = 10;
  for (int pair = 0; pair < kPairs; ++pair) {
    SCOPED_TRACE(pair);
    Outcome first, second;
    std::thread other([&] { second = RunHeadless({"-file", kDemo, "-frames", "1"}); });
    first = RunHeadless({"-file", kDemo, "-frames", "1"});
    other.join();
    for (const Outcome* run : {&first, &second}) {
      EXPECT_EQ(run->status, 0) << run->err;
      EXPECT_EQ(run->err.find("could not write"), std::string::npos) << run->err;
    }
    for (const char* image : {"dc_flash.bin", "vms.bin"}) EXPECT_EQ(ReadFileBytes(image).size(), kImageSize) << image;
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"dc_flash.bin", "vms.bin"}));
  }
}

}  // namespace
