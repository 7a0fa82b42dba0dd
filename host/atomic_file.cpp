#include "host/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel allows in one path
constexpr mode_t kNewFileMode = 0644;
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool WriteAll(int fd, const void* data, size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = write(fd, bytes, size);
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

}  // namespace

FileFacts InspectFile(const char* path) {
  FileFacts facts;
  struct stat status;
  if (stat(path, &status) != 0) return facts;
  facts.bExists = true;
  facts.bReadOnly = (status.st_mode & kAnyWrite) == 0;
  facts.uSize = static_cast<uint64_t>(status.st_size);
  return facts;
}

int ReplaceFile(const char* path, const void* data, size_t size) {
  const std::string target = FinalTarget(path);
  struct stat old;
  const bool replacing = stat(target.c_str(), &old) == 0;
  const std::string temporary = target + ".tmp";
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (fd < 0) return errno;
  bool ok = WriteAll(fd, data, size) && fsync(fd) == 0;
  if (ok && replacing) ok = fchmod(fd, old.st_mode & 07777) == 0;
  int error = ok ? 0 : errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), target.c_str()) == 0) return 0;
  if (error == 0) error = errno;
  unlink(temporary.c_str());
  return error;
}

}  // namespace host
