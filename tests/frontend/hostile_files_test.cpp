// The files the programs read at start-up and save at exit, in every form a
// careless or hostile working directory may give them: the programs start
// and end, nothing of the user's changes (bytes, type or mode), and each
// file refused is said once on standard error.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/file_forms.h"
#include "support/process.h"
#include "support/temp_dir.h"
#include "support/x_session.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWait = 60.0;  // seconds; a blocked start would never end
constexpr size_t kImageSize = 131072;
const fs::path kBin = fs::path(VELORUND_BINARY_DIR) / "bin";
const fs::path kProgram = fs::path(VELORUND_BINARY_DIR) / "guest" / "boot_signature.bin";

struct SavedName {
  const char* name;
  bool savedByTheRunner;  // the runner writes the images at exit, not the others
};
const SavedName kNames[] = {
    {"vms.bin", true}, {"dc_flash.bin", true}, {"velorund.cfg", false}, {"velorund.input", false}};

struct Before {
  std::string name;
  std::vector<std::pair<std::string, FileState>> kept;
};

// Makes every name in `form`; the states the program must keep.
std::vector<Before> MakeAll(const std::vector<std::string>& names, FileForm form, bool* made) {
  std::vector<Before> before;
  *made = true;
  for (const std::string& name : names) {
    if (!MakeFileForm(name, form)) {
      *made = false;
      return {};
    }
    Before entry{name, {}};
    for (const std::string& path : KeptPaths(name, form)) entry.kept.emplace_back(path, LookAt(path));
    before.push_back(entry);
  }
  return before;
}

void ExpectKept(const std::vector<Before>& before, const FileFormCase& c, const std::string& err) {
  for (const Before& entry : before) {
    SCOPED_TRACE(entry.name);
    for (const auto& [path, state] : entry.kept) EXPECT_TRUE(LookAt(path) == state) << path << " changed";
    EXPECT_EQ(Occurrences(err, entry.name), c.refused ? 1u : 0u) << err;
  }
}

// velorund_headless reads all four and saves the two images at exit.
TEST(HostileFilesTest, TheRunnerStartsAndKeepsWhatTheUserLeft) {
  std::vector<std::string> names;
  for (const SavedName& saved : kNames) names.push_back(saved.name);
  for (const FileFormCase& c : AllFileForms()) {
    SCOPED_TRACE(c.label);
    TempWorkingDir dir;
    bool made = false;
    const std::vector<Before> before = MakeAll(names, c.form, &made);
    if (!made) {
      std::printf("skipped: %s cannot be made here\n", c.label);
      continue;
    }
    const ProcessResult result = RunProcess(
        {(kBin / "velorund_headless").string(), "-file", kProgram.string(), "-frames", "1"}, kWait,
        {"SDL_AUDIODRIVER=dummy"});
    ASSERT_FALSE(result.timedOut) << "the start blocked";
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ExpectKept(before, c, result.err);

    for (const SavedName& saved : kNames) {
      SCOPED_TRACE(saved.name);
      const std::string user = std::string("user-") + saved.name;
      if (c.form == FileForm::kLinkToRegular) {
        // Written through to the user's file, or not written at all.
        std::vector<unsigned char> expected = UserBytes();
        if (saved.savedByTheRunner) expected.resize(kImageSize, 0);
        EXPECT_EQ(ReadFileBytes(user), expected);
      }
      if (c.form == FileForm::kPlantedTemporary && saved.savedByTheRunner) {
        EXPECT_EQ(fs::file_size(saved.name), kImageSize);
        EXPECT_TRUE(LeftTemporaries(saved.name).empty());
      }
    }
  }
}

// The files only read at start-up: a FIFO under their names neither blocks
// the start nor is taken for the file. The boot ROM is only needed for a
// drive boot, which then fails as without it; IP.BIN fails the start.
TEST(HostileFilesTest, FilesOnlyReadAreRefusedByNameWhenNotRegular) {
  TempWorkingDir dir;
  ASSERT_EQ(mkfifo("dc_bios.bin", 0644), 0);
  ASSERT_EQ(mkfifo("IP.BIN", 0644), 0);
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    const char* said;
    size_t biosLines;  // the refusal, and for a drive boot the failure after it
  };
  const Case cases[] = {
      {{"-file", kProgram.string(), "-frames", "1"}, 0, "can't read dc_bios.bin: not a regular file\n", 1},
      {{"-file", kProgram.string(), "-ip_bin", "1"}, 255, "ERROR: can't load IP.BIN: not a regular file\n", 1},
      {{"-drive", "e"}, 255, "ERROR: can't read dc_bios.bin\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> argv = {(kBin / "velorund_headless").string()};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const ProcessResult result = RunProcess(argv, kWait, {"SDL_AUDIODRIVER=dummy"});
    ASSERT_FALSE(result.timedOut) << "the start blocked";
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(Occurrences(result.err, "dc_bios.bin"), c.biosLines) << result.err;
  }
  EXPECT_EQ(LookAt("dc_bios.bin").mode & S_IFMT, S_IFIFO);
  EXPECT_EQ(LookAt("IP.BIN").mode & S_IFMT, S_IFIFO);
}

// velorund reads and saves the settings file; it ends on SIGTERM as when
// its window is closed.
TEST(HostileFilesTest, TheProgramStartsAndKeepsWhatTheUserLeftOfItsSettings) {
  XSession x;
  ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
  for (const FileFormCase& c : AllFileForms()) {
    SCOPED_TRACE(c.label);
    TempWorkingDir dir;
    fs::copy_file(kBin / "velorund", "velorund");
    fs::copy_file(kBin / "libcd_rom.so", "libcd_rom.so");
    fs::copy_file(fs::path(VELORUND_BINARY_DIR) / "test_plugins" / "good" / "velorund_input.so",
                  "velorund_input.so");
    bool made = false;
    const std::vector<Before> before = MakeAll({"velorund.cfg"}, c.form, &made);
    if (!made) {
      std::printf("skipped: %s cannot be made here\n", c.label);
      continue;
    }
    const std::string log = (dir.Path() / "stderr.txt").string();
    pid_t child = x.StartProgram({(dir.Path() / "velorund").string()}, log,
                                 {{"ASAN_OPTIONS", "detect_leaks=0:allow_user_segv_handler=1"}});
    ASSERT_NE(x.WaitForWindow("Velorund Alpha v0.2a", kWait), 0u) << "no window";
    kill(child, SIGTERM);
    EXPECT_EQ(WaitForExit(&child, kWait), 0);
    const std::vector<unsigned char> err = ReadFileBytes(log);
    ExpectKept(before, c, std::string(err.begin(), err.end()));
    if (c.form == FileForm::kLinkToRegular) {
      EXPECT_EQ(ReadFileBytes("user-velorund.cfg"), UserBytes());
    }
    if (c.form == FileForm::kPlantedTemporary) {
      EXPECT_EQ(fs::file_size("velorund.cfg"), 16u);
      EXPECT_TRUE(LeftTemporaries("velorund.cfg").empty());
    }
  }
}

}  // namespace
