// A guest that writes memory-card blocks for ever (tests/guest/
// card_write_loop.S), run by velorund_headless as a script would: the run
// ends, the disk sees about one save a second of each file, and the files
// at the end hold every block the guest wrote. Saves are counted as the
// renames that land them, through inotify, from outside the program. Then
// the saves that fail: a small disk of the test's own (a tmpfs) that the
// test fills and frees while a guest writes, and a box left open.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "frontend/main_window.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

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

Counts ReadCounts(const fs::path& logs = ".") {
  const Bytes dump = ReadAll(logs / "counts.bin");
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

// velorund_headless on `guest`, in the working directory; its standard
// streams and the counts' dump go to `logs`.
pid_t StartRunner(std::vector<std::string> arguments, const char* guest = "card_write_loop.bin",
                  const fs::path& logs = ".") {
  arguments.insert(arguments.begin(), {(kBin / "velorund_headless").string(), "-file", (kGuest / guest).string(),
                                       "-dump", "0x8C018000:8:" + (logs / "counts.bin").string()});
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
  const std::string out = (logs / "out.txt").string();
  const std::string err = (logs / "err.txt").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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

std::string Errors(const fs::path& logs = ".") {
  const Bytes err = ReadAll(logs / "err.txt");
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

// --- Saves that fail -----------------------------------------------------

constexpr uint32_t kBurstWrites = 300;  // card_write_then_idle.S and _then_stop.S
// Bounds the waits for what comes within a second or two: a failed save is
// tried again a second later.
constexpr double kSaveWaitSeconds = 20;
// Long enough for a start-up window or machine to show.
constexpr double kWindowWaitSeconds = 60;
constexpr const char* kTitle = "Velorund Alpha v0.2a";

// Whether `done` came within kSaveWaitSeconds.
bool WaitFor(const std::function<bool()>& done) {
  const auto start = Clock::now();
  while (!done()) {
    if (SecondsSince(start) > kSaveWaitSeconds) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// A mount namespace of the process's own, made once where it can be: a
// tmpfs mounted there goes with the process, whatever becomes of the test.
// Elsewhere the tmpfs is mounted where the process stands, and unmounted at
// the test's end.
void TryOwnMountNamespace() {
  static const bool own =
      unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
  (void)own;
}

// A disk of 1 MB (a tmpfs) at `where`, that the test fills and frees. While
// it is full a thread keeps it so: what the program frees (the temporary of
// a failed save, an older file replaced) is taken again at once.
class SmallDisk {
 public:
  explicit SmallDisk(fs::path where) : where_(std::move(where)) {
    fs::create_directory(where_);
    TryOwnMountNamespace();
    mounted_ = mount("velorund-test", where_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0;
  }
  ~SmallDisk() {
    Free();
    if (mounted_) umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool Ok() const { return mounted_; }
  const fs::path& Path() const { return where_; }

  // Returns once the disk is full.
  void Fill() {
    Free();
    stop_ = false;
    full_ = false;
    filler_ = std::thread([this] {
      const int fd = open((where_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      static const char kPage[4096] = {};
      while (!stop_) {
        while (fd >= 0 && write(fd, kPage, sizeof kPage) > 0) {
        }
        full_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      if (fd >= 0) close(fd);
    });
    while (!full_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  void Free() {
    if (!filler_.joinable()) return;
    stop_ = true;
    filler_.join();
    fs::remove(where_ / "filler");
  }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::thread filler_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> full_{false};
};

// The programs run in the small disk; their logs and dumps lie beside it.
class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!disk_.Ok()) GTEST_SKIP() << "no tmpfs of the test's own could be mounted (it needs root)";
    fs::current_path(disk_.Path());
  }

  const fs::path& Logs() const { return dir_.Path(); }
  // How often standard error holds `part`.
  size_t Said(const std::string& part) const { return Count(Errors(Logs()), part); }

  TempWorkingDir dir_;
  SmallDisk disk_{dir_.Path() / "disk"};
};

// A game saves 300 blocks while the disk is full, then runs on without
// writing; room comes back: the saves that failed are made then, so a kill
// seconds later loses nothing.
TEST_F(FullDiskTest, ASaveThatFailedIsMadeOnceThereIsRoomAgain) {
  disk_.Fill();
  const pid_t pid = StartRunner({"-min-seconds", "600"}, "card_write_then_idle.bin", Logs());
  ASSERT_GT(pid, 0);
  const bool failed = WaitFor([&] { return Said("could not write vms.bin") > 0; });
  // The burst takes well under a second at 60 frames a second.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const bool nothingLanded = !fs::exists("vms.bin");
  disk_.Free();
  WaitFor([] { return WritesIn(ReadAll("vms.bin")) == kBurstWrites; });
  kill(pid, SIGKILL);
  const Ending ending = Finish(pid, kRunLimitSeconds);
  EXPECT_EQ(ending.status, 128 + SIGKILL) << Errors(Logs());
  EXPECT_TRUE(failed) << "no failure was said: " << Errors(Logs());
  EXPECT_TRUE(nothingLanded) << "a save landed on the full disk";
  EXPECT_EQ(WritesIn(ReadAll("vms.bin")), kBurstWrites) << "the card misses writes once there was room";
  EXPECT_EQ(Word(ReadAll("dc_flash.bin"), kFlashCountOffset), kBurstWrites);
}

// A card written for ever on a disk that is full, has room, is full again,
// then SIGTERM: each spell of failures is said once, and its end; the save
// at exit that fails is said too, the old card is kept whole, and the
// status is the signal's.
TEST_F(FullDiskTest, EachSpellOfFailuresIsSaidOnceAndTheSaveAtExitAlways) {
  const std::string failure = "could not write vms.bin: No space left on device";
  disk_.Fill();
  const pid_t pid = StartRunner({"-min-seconds", "600"}, "card_write_loop.bin", Logs());
  ASSERT_GT(pid, 0);
  const bool first = WaitFor([&] { return Said(failure) == 1; });
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // saves tried again, in vain
  disk_.Free();
  const bool room = WaitFor([] { return WritesIn(ReadAll("vms.bin")).has_value(); });
  disk_.Fill();
  const bool second = WaitFor([&] { return Said(failure) == 2; });
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  kill(pid, SIGTERM);
  const Ending ending = Finish(pid, kRunLimitSeconds);
  const std::string said = Errors(Logs());
  EXPECT_TRUE(first) << said;
  EXPECT_TRUE(room) << "no card once there was room: " << said;
  EXPECT_TRUE(second) << "the second spell was not said: " << said;
  EXPECT_EQ(ending.status, 128 + SIGTERM) << said;
  for (const std::string name : {"vms.bin", "dc_flash.bin"}) {
    SCOPED_TRACE(name);
    const std::string failed = "could not write " + name + ": No space left on device";
    EXPECT_EQ(Count(said, failed + "; it is tried again every second until it is written\n"), 1u) << said;
    EXPECT_EQ(Count(said, failed + "; the old file is kept; it is tried again every second until it is written\n"),
              1u) << said;
    EXPECT_EQ(Count(said, name + " is written again\n"), 1u) << said;
    EXPECT_EQ(Count(said, failed + "; the old file is kept\n"), 1u) << "the exit's failure: " << said;
  }
  EXPECT_TRUE(WritesIn(ReadAll("vms.bin")).has_value()) << "the old card is not whole";
}

// The last save fails on a full disk: a run that would end with 0 ends with
// 2, as for a dump that could not be written; a signal's status stays.
TEST_F(FullDiskTest, ARunWhoseLastSaveFailedEndsWithTwoUnlessASignalEndedIt) {
  disk_.Fill();
  const pid_t runner = StartRunner({"-frames", "20"}, "card_write_then_idle.bin", Logs());
  ASSERT_GT(runner, 0);
  const Ending ending = Finish(runner, kRunLimitSeconds);
  EXPECT_EQ(ending.status, 2) << Errors(Logs());
  EXPECT_EQ(Said("could not write vms.bin: No space left on device\n"), 1u) << Errors(Logs());

  XSession x;
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  for (const int signal : {0, SIGTERM}) {
    SCOPED_TRACE(signal == 0 ? "main window closed" : strsignal(signal));
    const fs::path log = Logs() / "err.txt";
    pid_t debug = x.StartProgram({(kBin / "velorund_debug").string(), "-file",
                                  (kGuest / "card_write_then_idle.bin").string()},
                                 log.string(),
                                 {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"},
                                  {"SDL_AUDIODRIVER", "dummy"}});
    ASSERT_NE(x.WaitForWindow("DEBUG StepOver (0)", kWindowWaitSeconds), 0u) << Errors(Logs());
    const unsigned long window = x.WaitForWindow(kTitle, kWindowWaitSeconds);
    ASSERT_NE(window, 0u) << Errors(Logs());
    if (signal == 0)
      x.CloseWindow(window);
    else
      kill(debug, signal);
    const int status = WaitForExit(&debug, kWindowWaitSeconds);
    const std::string said = Errors(Logs());
    EXPECT_EQ(status, signal == 0 ? 2 : 128 + signal) << said;
    EXPECT_EQ(Count(said, "could not write vms.bin: No space left on device\n"), 1u) << said;
  }
}

// velorund runs a game that saves 300 blocks and then stops: the "machine
// stopped" box comes up, and the program is killed while it is open. The
// card holds every block: the changes were handed over before the box.
TEST(CardSavesBoxTest, ChangesAreSavedBeforeTheMachineStoppedBox) {
  XSession x{"1280x1024"};
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  TempWorkingDir dir;
  for (const char* file : {"velorund", "libcd_rom.so", "velorund_input.so"})
    fs::copy_file(kBin / file, dir.Path() / file);
  // A settings file, so that no first-start dialog shows.
  const unsigned char kSettings[16] = {1, 0, 0, 0, 'g', 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  std::ofstream("velorund.cfg", std::ios::binary).write(reinterpret_cast<const char*>(kSettings), sizeof kSettings);
  pid_t child = x.StartProgram({(dir.Path() / "velorund").string(), "-file",
                                (kGuest / "card_write_then_stop.bin").string()},
                               "err.txt",
                               {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"},
                                {"SDL_AUDIODRIVER", "dummy"}});
  const unsigned long window = x.WaitForWindow(kTitle, kWindowWaitSeconds);
  ASSERT_NE(window, 0u) << Errors();
  int left = 0, top = 0;
  ASSERT_TRUE(x.WindowPosition(window, &left, &top));
  x.Click(window, 20, 9);  // Run
  const bool menuOpen = x.WaitForScreenshot((dir.Path() / "shot").string(), kWindowWaitSeconds, [&](const Screenshot& s) {
    const int px = left + 30, py = top + kMenuHeight + 14;
    return s.Red(px, py) + s.Green(px, py) + s.Blue(px, py) != 0;
  });
  ASSERT_TRUE(menuOpen) << "no Run menu\n" << Errors();
  x.Click(window, 30, 34);  // Start
  ASSERT_NE(x.WaitForWindow("machine stopped", kWindowWaitSeconds), 0u) << Errors();
  WaitFor([] { return WritesIn(ReadAll("vms.bin")) == kBurstWrites; });
  kill(child, SIGKILL);
  WaitForExit(&child, kWindowWaitSeconds);
  EXPECT_EQ(WritesIn(ReadAll("vms.bin")), kBurstWrites) << "the box held the card's saves back";
  EXPECT_EQ(Word(ReadAll("dc_flash.bin"), kFlashCountOffset), kBurstWrites);
}

}  // namespace
