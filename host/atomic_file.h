// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <cstddef>

namespace host {

// Writes `size` bytes to "<path>.tmp" in the same folder, flushes them to
// disk and renames the result over `path`. On any failure the temporary file
// is removed, `path` keeps its old contents and false is returned.
bool ReplaceFile(const char* path, const void* data, size_t size);

}  // namespace host
