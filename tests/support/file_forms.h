// What a hostile or careless working directory may hold under the name of a
// file a program reads and saves, and a way to see that nothing there
// changed afterwards.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

enum class FileForm {
  kPlantedTemporary,  // "<name>.tmp", a save's old temporary name, is a link to a file of the user's
  kLinkToRegular,     // a link to a regular file of the user's (16 bytes)
  kLinkToDevice,      // a link to a character device made in the folder
  kFifo,
  kDirectory,
  kHuge,              // a 10 MB regular file
  kReadOnly,          // a regular file of 16 bytes without write permission
};

struct FileFormCase {
  FileForm form;
  const char* label;
  bool refused;  // the program says it once and neither reads nor writes it (or only reads)
};

// Every form, in order.
const std::vector<FileFormCase>& AllFileForms();

// The 16 bytes of the user's files: a settings record of version 1 for the
// drive 'g', which is also a valid start of every other file.
const std::vector<unsigned char>& UserBytes();

// Makes `name` in the working directory in `form`, with the user's files
// beside it; false when the form cannot be made here (mknod refused).
bool MakeFileForm(const std::string& name, FileForm form);

// A path as lstat sees it, with a regular file's bytes and a link's target.
struct FileState {
  mode_t mode = 0;  // type and permission bits; 0 when missing
  dev_t rdev = 0;
  std::string target;
  std::vector<unsigned char> bytes;
  bool operator==(const FileState&) const = default;
};
FileState LookAt(const std::string& path);

// The paths a program must leave exactly as they are after `name` was made
// in `form`.
std::vector<std::string> KeptPaths(const std::string& name, FileForm form);

// The temporaries that saves of `path` ("<path>.XXXXXX.tmp") left in its
// folder; none after a save that ended, whether it landed or failed.
std::vector<std::string> LeftTemporaries(const std::string& path);

// How often `text` occurs in `haystack`.
size_t Occurrences(const std::string& haystack, const std::string& text);
