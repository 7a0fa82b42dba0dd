// A fresh temporary folder made the working directory for the lifetime of
// the object; the old working directory and the folder's removal follow.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class TempWorkingDir {
 public:
  TempWorkingDir();
  ~TempWorkingDir();
  TempWorkingDir(const TempWorkingDir&) = delete;
  TempWorkingDir& operator=(const TempWorkingDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Whole-file helpers for tests.
std::vector<unsigned char> ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
// The names in the working directory, sorted.
std::vector<std::string> FolderNames();
