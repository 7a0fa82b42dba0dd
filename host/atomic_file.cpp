#include "host/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel allows in one path
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

long WriteToFile(int fd, const void* data, size_t size) { return write(fd, data, size); }

FileWriter g_pfnWriter = WriteToFile;

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const long written = g_pfnWriter(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// The file a path names once its symbolic links are followed, even when
// the last target does not exist yet.
std::string FinalTarget(const char* path) {
  fs::path current = path;
  std::error_code error;
  for (int link = 0; link < kMaxLinks && fs::is_symlink(current, error); ++link) {
    const fs::path target = fs::read_symlink(current, error);
    if (error) break;
    current = target.is_absolute() ? target : current.parent_path() / target;
  }
  return current.string();
}

// Tries at new names when one is taken; a clash is already rare at six
// random characters.
constexpr int kTemporaryAttempts = 100;

// A fresh temporary beside `target`, "<target>.XXXXXX.tmp", created here and
// now: whatever already bears a name (a link included) is never opened, and
// two programs saving the same file never touch each other's temporary.
// The descriptor, or -1 with errno set.
int CreateTemporary(const std::string& target, std::string* temporary) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
    unsigned char random[6];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
    std::string suffix;
    for (unsigned char byte : random) suffix += kLetters[byte % (sizeof kLetters - 1)];
    *temporary = target + "." + suffix + ".tmp";
    const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        kNewFileMode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The rename itself reaches the disk only with its folder.
void SyncFolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

const char* FileErrorText(int error) {
  return error == kNotRegularFile ? "not a regular file" : std::strerror(error);
}

FileFacts InspectFile(const char* path) {
  FileFacts facts;
  struct stat status;
  if (stat(path, &status) != 0) return facts;
  facts.bExists = true;
  facts.bRegular = S_ISREG(status.st_mode);
  facts.bReadOnly = (status.st_mode & kAnyWrite) == 0;
  facts.uSize = static_cast<uint64_t>(status.st_size);
  return facts;
}

std::FILE* OpenRegularFile(const char* path, int* error) {
  struct stat status;
  if (stat(path, &status) != 0) {
    *error = errno;
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    *error = kNotRegularFile;
    return nullptr;
  }
  // The name may have been replaced since: the open does not block, and
  // what it opened is checked again.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    *error = kNotRegularFile;
    close(fd);
    return nullptr;
  }
  std::FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    *error = errno;
    close(fd);
    return nullptr;
  }
  *error = 0;
  return file;
}

int ReplaceFile(const char* path, const void* data, size_t size) {
  const std::string target = FinalTarget(path);
  struct stat old;
  const bool replacing = stat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) return kNotRegularFile;
  std::string temporary;
  const int fd = CreateTemporary(target, &temporary);
  if (fd < 0) return errno;
  bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
  if (ok && replacing) ok = fchmod(fd, old.st_mode & 07777) == 0;
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) == 0) {
    SyncFolderOf(target);
    return 0;
  }
  if (error == 0) error = errno;
  unlink(temporary.c_str());
  return error;
}

bool WriteWholeFile(const char* path, const void* data, size_t size) {
  const int error = ReplaceFile(path, data, size);
  if (error == 0) return true;
  std::fprintf(stderr, "%s: can't write %s: %s\n", program_invocation_short_name, path, FileErrorText(error));
  return false;
}

FileWriter SetFileWriter(FileWriter writer) {
  const FileWriter previous = g_pfnWriter;
  g_pfnWriter = writer != nullptr ? writer : WriteToFile;
  return previous;
}

}  // namespace host
