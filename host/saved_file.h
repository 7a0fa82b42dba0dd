// A file the program reads at start and rewrites whole later: the memory
// card and flash images, the settings and the bindings. Nothing the user
// left under its name is lost: a file longer than what is written, a
// read-only file and anything that is not a regular file (a FIFO, a device,
// a folder) are never written, and a link to a regular file is written
// through to its target. Each refusal is said once on standard error, naming
// the file. A failed save is said; of saves that are tried again, a spell of
// failures is said once: its first, and the save that is written at last
// ends it and says so. There is no box.
#pragma once

#include <cstdint>
#include <cstdio>

namespace host {

// What became of one save.
enum class SaveOutcome {
  kWritten,
  kRefused,  // what bears the name may not be written: said once, and kept
  kFailed,   // the write failed (a full disk): the file keeps its old contents
};

// kOnce: nothing tries the save again (a run's last save, a button), so its
// failure is always said. kRetried: it is tried again until it is written,
// so a spell of failures is said once.
enum class SaveKind { kOnce, kRetried };

class SavedFile {
 public:
  // `name` is a string that lives as long as the program; `size` is what a
  // save writes.
  constexpr SavedFile(const char* name, uint64_t size) : pszName(name), uSize(size) {}

  // Opens the file for reading: null when it is missing or refused.
  std::FILE* Open();
  // Writes `uSize` bytes through a temporary file unless what bears the
  // name now may not be written, or could not be read when it was opened.
  SaveOutcome Save(const void* data, SaveKind kind = SaveKind::kOnce);
  uint64_t Size() const { return uSize; }

 private:
  // Whether what bears the name now may be written; a refusal is said.
  bool Writable();
  void Refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void SayFailure(int error, bool existed, SaveKind kind);

  const char* pszName;
  uint64_t uSize;
  bool bUnreadable = false;       // there when opened, but could not be read
  bool bRefusalSaid = false;      // each refusal is said once
  bool bFailing = false;          // a spell of failed saves is on, and was said
};

}  // namespace host
