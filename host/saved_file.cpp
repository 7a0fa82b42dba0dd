/*
 * Reads a file at start and later replaces it whole, checking what bears the name before each
 * write. Open clears the flags of the last round and says early what will be refused; Save checks
 * again, replaces the file and reports the outcome. Messages pass through Refuse and SayFailure,
 * whose flags keep repeated complaints quiet.
 */
#include "host/saved_file.h"

#include <cerrno>
#include <cstdarg>

#include "host/atomic_file.h"

namespace host {

std::FILE* SavedFile::Open() {
  bUnreadable = false;
  bRefusalSaid = false;
  bFailing = false;
  int error = 0;
  std::FILE* file = OpenRegularFile(pszName, &error);
  if (error == kNotRegularFile) {
    Refuse("%s is not a regular file: it is neither read nor written", pszName);
  } else if (error != 0 && error != ENOENT) {
    bUnreadable = true;
    Refuse("can't read %s: %s; it is not written either", pszName, FileErrorText(error));
  } else {
    // Called for its message only: a file that can't be written is reported at start, not at the
    // first save.
    Writable();
  }
  return file;
}

SaveOutcome SavedFile::Save(const void* data, SaveKind kind) {
  // What bears the name is looked at again: it may have changed while the
  // program ran.
  if (data == nullptr || bUnreadable || !Writable()) return SaveOutcome::kRefused;
  // Looked up before the replacement, so that a failure can say whether there was an old file to
  // keep.
  const bool existed = InspectFile(pszName).bExists;
  const int error = ReplaceFile(pszName, data, uSize);
  if (error != 0) {
    SayFailure(error, existed, kind);
    return SaveOutcome::kFailed;
  }
  if (bFailing)
    std::fprintf(stderr, "%s: %s is written again\n", program_invocation_short_name, pszName);
  bFailing = false;
  return SaveOutcome::kWritten;
}

void SavedFile::SayFailure(int error, bool existed, SaveKind kind) {
  const bool retried = kind == SaveKind::kRetried;
  // A kOnce failure is said even within a spell, and starts one if none is on.
  if (bFailing && retried) return;
  bFailing = true;
  std::fprintf(stderr, "%s: could not write %s: %s%s%s\n", program_invocation_short_name, pszName,
               FileErrorText(error), existed ? "; the old file is kept" : "",
               retried ? "; it is tried again every second until it is written" : "");
}

bool SavedFile::Writable() {
  const FileFacts facts = InspectFile(pszName);
  if (!facts.bExists) return true;
  if (!facts.bRegular) {
    Refuse("%s is not a regular file: it is neither read nor written", pszName);
  } else if (facts.uSize > uSize) {
    // With a size of 100, a file of 100 bytes passes this test and one of 101 does not.
    Refuse("%s is %llu bytes, more than the %llu written to it: its first %llu are used and it is "
           "never written, so the rest is kept",
           pszName, static_cast<unsigned long long>(facts.uSize),
           static_cast<unsigned long long>(uSize), static_cast<unsigned long long>(uSize));
  } else if (facts.bReadOnly) {
    Refuse("%s is read-only: it is used but never written", pszName);
  } else {
    return true;
  }
  return false;
}

void SavedFile::Refuse(const char* format, ...) {
  if (bRefusalSaid) return;
  bRefusalSaid = true;
  std::fprintf(stderr, "%s: ", program_invocation_short_name);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
  std::fputc('\n', stderr);
}

}  // namespace host
