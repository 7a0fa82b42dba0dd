/*
 * Gives a test its own folder by making it the working directory of the whole process, so relative
 * paths and FolderNames refer to that folder.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

TempWorkingDir::TempWorkingDir() : previous_(std::filesystem::current_path()) {
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer; afterwards
  // pattern holds the real folder name.
  std::string pattern = (std::filesystem::temp_directory_path() / "velorund-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
  std::filesystem::current_path(path_);
}

TempWorkingDir::~TempWorkingDir() {
  // The process steps out first, so the folder being deleted is no longer its working directory. A
  // failed removal is ignored through the error code.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
