// Whole-file replacement that never leaves a half-written file behind, and
// what the replacement needs to know of the file it replaces. Files are read
// and replaced only when they are regular files: a FIFO would block, and a
// device or a folder is no file of ours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace host {

// The error of a file that is not a regular file once links are followed.
constexpr int kNotRegularFile = -1;

// The text of an error of these routines.
const char* FileErrorText(int error);

struct FileFacts {
  bool bExists = false;
  bool bRegular = false;
  bool bReadOnly = false;  // no write permission bit at all, whoever runs us
  uint64_t uSize = 0;
};

// The file at `path`, symbolic links followed.
FileFacts InspectFile(const char* path);

// Opens a regular file (links followed) for reading; anything else is
// refused before it is opened, so a FIFO or a device never blocks or wakes.
// Null with *error set: ENOENT for a missing file, kNotRegularFile, or the
// system's error.
std::FILE* OpenRegularFile(const char* path, int* error);

// Writes `size` bytes to a temporary file of its own beside the file
// ("<file>.XXXXXX.tmp", created exclusively, never through a link), flushes
// them to disk and renames the result over the file, so the file is whole,
// old or new, at every moment, and two programs saving it at once each land
// a whole file. A symbolic link is written through: the file replaced is its
// target. An existing file's mode is kept; one that is not a regular file is
// refused. On any failure the temporary file is removed, the file keeps its
// old contents and the result is the error; 0 on success.
int ReplaceFile(const char* path, const void* data, size_t size);

// ReplaceFile for a file the user asked for (a dump, a screenshot, a
// generated source): false, with "<program>: can't write PATH: reason" on
// standard error, when it failed.
bool WriteWholeFile(const char* path, const void* data, size_t size);

// Where ReplaceFile's writes go (null: write(2)); returns the previous one.
// Tests make it fail as a full disk does.
using FileWriter = long (*)(int fd, const void* data, size_t size);
FileWriter SetFileWriter(FileWriter writer);

}  // namespace host
