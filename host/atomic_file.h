// Whole-file replacement that never leaves a half-written file behind, and
// what the replacement needs to know of the file it replaces.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

struct FileFacts {
  bool bExists = false;
  bool bReadOnly = false;  // no write permission bit at all, whoever runs us
  uint64_t uSize = 0;
};

// The file at `path`, symbolic links followed.
FileFacts InspectFile(const char* path);

// Writes `size` bytes to "<file>.tmp" beside the file, flushes them to disk
// and renames the result over the file. A symbolic link is written through:
// the file replaced is its target. An existing file's mode is kept. On any
// failure the temporary file is removed, the file keeps its old contents and
// the result is the error number; 0 on success.
int ReplaceFile(const char* path, const void* data, size_t size);

}  // namespace host
