// A guest that writes memory-card blocks for ever (tests/guest/
// card_write_loop.S), run by velorund_headless as a script would: the run
// ends, the disk sees about one save a second of each file, and the files
// at the end hold every block the guest wrote. Saves are counted as the
// renames that land them, through inotify, from outside the program.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kGuest = fs::path(VELORUND_BINARY_DIR) / "guest";
constexpr uint32_t kCardSize = 128 * 1024;
constexpr uint32_t kBlockSize = 512;
constexpr uint32_t kBlocks = 256;
constexpr uint32_t kFlashCountOffset = 0x1FF00;
constexpr double kRunLimitSeconds = 60;

uint32_t Word(const Bytes& bytes, size_t offset) {
  uint32_t word = 0;
  if (offset + 4 <= bytes.size()) std::memcpy(&word, bytes.data() + offset, 4);
  return word;
}

Bytes ReadAll(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return {};
  Bytes bytes(size);
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

// The card after the guest's first `writes` writes: write n fills block
// n AND 255 with words n + k; blocks never written are zero.
Bytes CardAfter(uint32_t writes) {
  Bytes card(kCardSize, 0);
  for (uint32_t block = 0; block < kBlocks && block < writes; ++block) {
    const uint32_t last = block + (writes - 1 - block) / kBlocks * kBlocks;
    for (uint32_t k = 0; k < kBlockSize / 4; ++k) {
      const uint32_t word = last + k;
      std::memcpy(card.data() + block * kBlockSize + k * 4, &word, 4);
    }
  }
  return card;
}

// The count of writes that a card file holds: the last write is the
// highest first word of a block, and the card must be the one after it.
std::optional<uint32_t> WritesIn(const Bytes& card) {
  if (card.size() != kCardSize) return std::nullopt;
  uint32_t last = 0;
  for (uint32_t block = 0; block < kBlocks; ++block) last = std::max(last, Word(card, block * kBlockSize));
  if (card != CardAfter(last + 1)) return std::nullopt;
  return last + 1;
}

// The writes the guest held at the end: started (its transfer begun) and
// finished, from the runner's dump of its two counters.
struct Counts {
  uint32_t started = 0;
  uint32_t finished = 0;
};

Counts ReadCounts() {
  const Bytes dump = ReadAll("counts.bin");
  return {Word(dump, 0), Word(dump, 4)};
}

// Renames into the working directory, by the name they land.
class RenameCounter {
 public:
  RenameCounter() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) inotify_add_watch(fd_, ".", IN_MOVED_TO);
  }
  ~RenameCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  int Count(const std::string& name) {
    Drain();
    return counts_[name];
  }

 private:
  void Drain() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_Q_OVERFLOW) ++counts_["(overflow)"];
        if (event->len > 0) ++counts_[event->name];
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
  int fd_;
  std::map<std::string, int> counts_;
};

// velorund_headless on the guest, in the working directory, its standard
// streams in files there.
pid_t StartRunner(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {(kBin / "velorund_headless").string(), "-file",
                                       (kGuest / "card_write_loop.bin").string(), "-dump",
                                       "0x8C018000:8:counts.bin"});
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment =
      ChildEnvironment({"SDL_AUDIODRIVER=dummy", "MESA_SHADER_CACHE_DISABLE=true"});
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Ending {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  bool timedOut = false;
};

Ending Finish(pid_t pid, double seconds) {
  Ending ending;
  rusage usage{};
  const int status = WaitBounded(pid, seconds, &ending.timedOut, &usage);
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return ending;
}

std::string Errors() {
  const Bytes err = ReadAll("err.txt");
  return std::string(err.begin(), err.end());
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Both files hold what the guest wrote up to where the run stopped.
void ExpectFilesHoldEveryWrite(const Counts& counts) {
  ASSERT_GE(counts.started, counts.finished);
  EXPECT_GT(counts.finished, kBlocks) << "the guest wrote every block at least once";
  const std::optional<uint32_t> held = WritesIn(ReadAll("vms.bin"));
  ASSERT_TRUE(held.has_value()) << "vms.bin is no card the guest left";
  EXPECT_GE(*held, counts.finished);
  EXPECT_LE(*held, counts.started);
  const Bytes flash = ReadAll("dc_flash.bin");
  ASSERT_EQ(flash.size(), kCardSize);
  EXPECT_GE(Word(flash, kFlashCountOffset), counts.finished);
  EXPECT_LE(Word(flash, kFlashCountOffset), counts.started);
}

class CardSavesTest : public ::testing::Test {
 protected:
  TempWorkingDir dir_;
  RenameCounter renames_;
};

// Run as fast as the host can: a few hundred frames of a guest that writes
// thousands of blocks a frame end with the files written, each saved once
// at the first frame's end, at most once a second after, and at exit.
TEST_F(CardSavesTest, AGuestWritingForEverRunsItsFramesAndSavesAboutOnceASecond) {
  ASSERT_TRUE(renames_.Ok());
  const auto start = Clock::now();
  const pid_t pid = StartRunner({"-frames", "300"});
  ASSERT_GT(pid, 0);
  const Ending ending = Finish(pid, kRunLimitSeconds);
  const double seconds = SecondsSince(start);
  ASSERT_FALSE(ending.timedOut) << "300 frames took more than " << kRunLimitSeconds << " s";
  ASSERT_EQ(ending.status, 0) << Errors();
  ExpectFilesHoldEveryWrite(ReadCounts());
  const int allowed = static_cast<int>(seconds) + 2;
  for (const char* name : {"vms.bin", "dc_flash.bin"}) {
    SCOPED_TRACE(name);
    const int saves = renames_.Count(name);
    EXPECT_GE(saves, 1);
    EXPECT_LE(saves, allowed) << "in " << seconds << " s";
  }
  EXPECT_EQ(renames_.Count("(overflow)"), 0);
}

// Run at the console's pace: the files are saved while the run goes on,
// about once a second, so a run that is killed loses at most the last
// second's writes; a run that SIGTERM ends saves the rest.
TEST_F(CardSavesTest, WhileRunningTheFilesFollowTheGuestAndASignalSavesTheRest) {
  ASSERT_TRUE(renames_.Ok());
  for (const int signal : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove("vms.bin");
    fs::remove("dc_flash.bin");
    fs::remove("counts.bin");
    const int before = renames_.Count("vms.bin");
    const auto start = Clock::now();
    const pid_t pid = StartRunner({"-min-seconds", "600"});
    ASSERT_GT(pid, 0);
    // Three saves seen while it runs, the first at the first frame's end.
    while (renames_.Count("vms.bin") - before < 3 && SecondsSince(start) < kRunLimitSeconds)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double seconds = SecondsSince(start);
    const int running = renames_.Count("vms.bin") - before;
    const std::optional<uint32_t> midRun = WritesIn(ReadAll("vms.bin"));
    kill(pid, signal);
    const Ending ending = Finish(pid, kRunLimitSeconds);
    ASSERT_FALSE(ending.timedOut) << Errors();
    ASSERT_GE(running, 3) << "saves seen in " << seconds << " s";
    EXPECT_GE(seconds, 1.9) << "three saves came less than a second apart";
    ASSERT_TRUE(midRun.has_value()) << "no whole card in mid-run";
    EXPECT_GT(*midRun, kBlocks);
    if (signal == SIGTERM) {
      EXPECT_EQ(ending.status, 128 + SIGTERM) << Errors();
      ExpectFilesHoldEveryWrite(ReadCounts());
    } else {
      EXPECT_EQ(ending.status, 128 + SIGKILL);
      const std::optional<uint32_t> left = WritesIn(ReadAll("vms.bin"));
      ASSERT_TRUE(left.has_value()) << "the kill left no whole card";
      EXPECT_GE(*left, *midRun);
    }
  }
}

}  // namespace
