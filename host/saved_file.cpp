#include "host/saved_file.h"

#include <cerrno>
#include <cstdarg>

#include "host/atomic_file.h"

namespace host {

std::FILE* SavedFile::Open() {
  bUnreadable = false;
  bRefusalSaid = false;
  bFailureReported = false;
  int error = 0;
  std::FILE* file = OpenRegularFile(pszName, &error);
  if (error == kNotRegularFile) {
    Refuse("%s is not a regular file: it is neither read nor written", pszName);
  } else if (error != 0 && error != ENOENT) {
    bUnreadable = true;
    Refuse("can't read %s: %s; it is not written either", pszName, FileErrorText(error));
  } else {
    Writable();
  }
  return file;
}

bool SavedFile::Save(const void* data) {
  // What bears the name is looked at again: it may have changed while the
  // program ran.
  if (data == nullptr || bUnreadable || !Writable()) return false;
  const bool existed = InspectFile(pszName).bExists;
  const int error = ReplaceFile(pszName, data, uSize);
  if (error == 0) return true;
  if (!bFailureReported)
    std::fprintf(stderr, "%s: could not write %s: %s%s\n", program_invocation_short_name, pszName,
                 FileErrorText(error), existed ? "; the old file is kept" : "");
  bFailureReported = true;
  return false;
}

bool SavedFile::Writable() {
  const FileFacts facts = InspectFile(pszName);
  if (!facts.bExists) return true;
  if (!facts.bRegular) {
    Refuse("%s is not a regular file: it is neither read nor written", pszName);
  } else if (facts.uSize > uSize) {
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
