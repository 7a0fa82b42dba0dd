// Loading a shared library by absolute path.
#pragma once

#include <string>

namespace host {

// Null when the library cannot be loaded.
void* OpenLibrary(const char* path);
// Null when the library has no such export.
void* FindLibrarySymbol(void* library, const char* name);
// Nonzero when the library was unloaded.
int CloseLibrary(void* library);

// The folder of the running program, from /proc/self/exe; empty when unknown.
std::string ExecutableFolder();

}  // namespace host
