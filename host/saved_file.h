// A file the program reads at start and rewrites whole later: the memory
// card and flash images, the settings and the bindings. Nothing the user
// left under its name is lost: a file longer than what is written, a
// read-only file and anything that is not a regular file (a FIFO, a device,
// a folder) are never written, and a link to a regular file is written
// through to its target. Each refusal and the first failed save are said
// once on standard error, naming the file; there is no box.
#pragma once

#include <cstdint>
#include <cstdio>

namespace host {

class SavedFile {
 public:
  // `name` is a string that lives as long as the program; `size` is what a
  // save writes.
  constexpr SavedFile(const char* name, uint64_t size) : pszName(name), uSize(size) {}

  // Opens the file for reading: null when it is missing or refused.
  std::FILE* Open();
  // Writes `uSize` bytes through a temporary file unless what bears the
  // name now may not be written, or could not be read when it was opened;
  // true when they were written.
  bool Save(const void* data);
  uint64_t Size() const { return uSize; }

 private:
  // Whether what bears the name now may be written; a refusal is said.
  bool Writable();
  void Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const char* pszName;
  uint64_t uSize;
  bool bUnreadable = false;       // there when opened, but could not be read
  bool bRefusalSaid = false;      // each refusal is said once
  bool bFailureReported = false;  // the card is rewritten while the machine runs
};

}  // namespace host
