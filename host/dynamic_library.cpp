#include "host/dynamic_library.h"

#include <dlfcn.h>

#include <filesystem>

namespace host {

namespace {

// ThreadSanitizer's runtime keeps an atexit() handler of a loaded library
// (Dear ImGui's OpenGL loader in the input plug-in registers one) to the
// process's exit instead of running it at dlclose, when the library's code
// is gone: under it a library stays mapped once loaded.
#if defined(__SANITIZE_THREAD__)
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

}  // namespace

void* OpenLibrary(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL | kKeepMapped); }

std::string LibraryError(const char* path) {
  const char* text = dlerror();
  if (text == nullptr) return std::string();
  std::string reason = text;
  const std::string prefix = std::string(path) + ": ";
  if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
  return reason;
}

void* FindLibrarySymbol(void* library, const char* name) { return dlsym(library, name); }

int CloseLibrary(void* library) { return dlclose(library) == 0 ? 1 : 0; }

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : program.parent_path().string();
}

}  // namespace host
