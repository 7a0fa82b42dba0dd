#include "host/dynamic_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace host {

void* OpenLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }

void* FindLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

int CloseLibrary(void* library) { return dlclose(library) == 0 ? 1 : 0; }

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

}  // namespace host
