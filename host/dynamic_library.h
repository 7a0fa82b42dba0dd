// Loading a shared library by absolute path.
#pragma once

#include <string>

namespace host {

// Null when the library cannot be loaded; LibraryError() then says why.
void* OpenLibrary(const char* path);
// The loader's reason for the last failure, without the library's own path
// in front ("cannot open shared object file: ...", "libX.so: ..."); empty
// when there was none.
std::string LibraryError(const char* path);
// Null when the library has no such export.
void* FindLibrarySymbol(void* library, const char* name);
// Nonzero when the library was unloaded.
int CloseLibrary(void* library);

// The folder of the running program, from /proc/self/exe; empty when unknown.
std::string ExecutableFolder();

}  // namespace host
