/*
 * Sets up awkward files, links and nodes under a given name in the working directory, and records
 * what is there so that two looks can be compared. MakeFileForm and KeptPaths build the companion
 * names with the same two helpers, so the paths to watch match the ones created. LookAt turns a
 * path into a comparable value without following links. Names must be unused beforehand, since
 * creating a link over an existing path throws. The last two functions look for leftovers of saves
 * and count text in output.
 */
#include "support/file_forms.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kHugeSize = 10 << 20;

// `name` has to be a bare file name: "a/b" would become "user-a/b", in another folder.
std::string UserFile(const std::string& name) { return "user-" + name; }
std::string DeviceNode(const std::string& name) { return "node-" + name; }

}  // namespace

const std::vector<FileFormCase>& AllFileForms() {
  static const std::vector<FileFormCase> forms = {
      {FileForm::kPlantedTemporary, "planted temporary link", false},
      {FileForm::kLinkToRegular, "link to a regular file", false},
      {FileForm::kLinkToDevice, "link to a character device", true},
      {FileForm::kFifo, "FIFO", true},
      {FileForm::kDirectory, "directory", true},
      {FileForm::kHuge, "10 MB file", true},
      {FileForm::kReadOnly, "read-only file", true},
  };
  return forms;
}

const std::vector<unsigned char>& UserBytes() {
  static const std::vector<unsigned char> bytes = {1, 0, 0, 0, 'g', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return bytes;
}

bool MakeFileForm(const std::string& name, FileForm form) {
  switch (form) {
    case FileForm::kPlantedTemporary:
      WriteFileBytes(UserFile(name), UserBytes());
      fs::create_symlink(UserFile(name), name + ".tmp");
      return true;
    case FileForm::kLinkToRegular:
      WriteFileBytes(UserFile(name), UserBytes());
      fs::create_symlink(UserFile(name), name);
      return true;
    case FileForm::kLinkToDevice:
      // The null device's numbers, on a node of our own: never a link to
      // a real /dev node.
      if (mknod(DeviceNode(name).c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
      fs::create_symlink(DeviceNode(name), name);
      return true;
    case FileForm::kFifo:
      return mkfifo(name.c_str(), 0644) == 0;
    case FileForm::kDirectory:
      return fs::create_directory(name);
    case FileForm::kHuge: {
      std::vector<unsigned char> bytes(kHugeSize);
      // i * 13 alone repeats every 256 bytes, which would make all 4 KB blocks alike. The added
      // block number sets them apart: byte 0 is 0, byte 4096 is 1. The pattern starts over after 1
      // MB.
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 13 + (i >> 12));
      WriteFileBytes(name, bytes);
      return true;
    }
    case FileForm::kReadOnly:
      WriteFileBytes(name, UserBytes());
      // Permission is taken away only after the write, which an ordinary user could not do on a
      // 0444 file.
      fs::permissions(name, fs::perms(0444));
      return true;
  }
  return false;
}

FileState LookAt(const std::string& path) {
  FileState state;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return state;
  state.mode = status.st_mode;
  state.rdev = status.st_rdev;
  if (S_ISLNK(status.st_mode)) state.target = fs::read_symlink(path).string();
  // Only regular files are opened, because reading a FIFO would block until a writer came. A link
  // therefore has no bytes here, and its target needs a look of its own.
  if (S_ISREG(status.st_mode)) state.bytes = ReadFileBytes(path);
  return state;
}

std::vector<std::string> KeptPaths(const std::string& name, FileForm form) {
  switch (form) {
    // `name` itself is not listed, as this form leaves it uncreated and a save may make it.
    case FileForm::kPlantedTemporary: return {name + ".tmp", UserFile(name)};
    case FileForm::kLinkToRegular: return {name};  // the link; its target is written through
    case FileForm::kLinkToDevice: return {name, DeviceNode(name)};
    default: return {name};
  }
}

std::vector<std::string> LeftTemporaries(const std::string& path) {
  const fs::path file = path;
  // A bare name has an empty parent path, which directory_iterator would reject.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const std::string prefix = file.filename().string() + ".";
  const std::string suffix = ".tmp";
  constexpr size_t kRandomLength = 6;
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // The exact length keeps out the planted "<name>.tmp", where prefix and suffix share a dot:
    // for "a.bin" a match has 6 + 6 + 4 = 16 characters, while "a.bin.tmp" has 9.
    if (name.size() == prefix.size() + kRandomLength + suffix.size() && name.starts_with(prefix) &&
        name.ends_with(suffix))
      left.push_back(entry.path().string());
  }
  return left;
}

size_t Occurrences(const std::string& haystack, const std::string& text) {
  size_t count = 0;
  // Moving on by one character counts overlapping matches: "aa" occurs twice in "aaa".
  for (size_t at = haystack.find(text); at != std::string::npos; at = haystack.find(text, at + 1))
    ++count;
  return count;
}
