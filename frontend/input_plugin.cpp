/*
 * Binds the input plug-in at run time. Loading opens the library, asks its export for a function
 * table and splits that table: the set-up functions go to the pointers defined here, the polling
 * ones to g_InputLinks. A step that fails shows a message box and returns 1 before any function
 * pointer is changed.
 */
#include "frontend/input_plugin.h"

#include <string>

#include "host/dynamic_library.h"
#include "host/message_box.h"
#include "machine/maple/maple.h"

void* g_hInputPlugin = nullptr;
int (*g_pfnInitInput)(void* window) = nullptr;
void (*g_pfnShutdownInput)() = nullptr;
int (*g_pfnConfigureInput)(void* owner) = nullptr;

const char* const kInputInitFailedText = "Velorund couldn't initialize velorund_input.so";

namespace {

int Fail(const char* text) {
  host::ShowMessageBox(text, "ERROR");
  return 1;
}

}  // namespace

int LoadInputPlugin() {
  const std::string path = host::ExecutableFolder() + "/" + kInputPluginFileName;
  return LoadInputPluginFrom(path.c_str());
}

int LoadInputPluginFrom(const char* path) {
  g_hInputPlugin = host::OpenLibrary(path);
  // Where it looked and the loader's reason: a copied program may lack the
  // library or one that it needs.
  if (g_hInputPlugin == nullptr)
    return Fail(("Velorund couldn't load " + std::string(path) + ": " + host::LibraryError(path)).c_str());
  const auto getInterface = reinterpret_cast<GetInputInterfaceFn>(
      host::FindLibrarySymbol(g_hInputPlugin, kGetInputInterfaceName));
  if (getInterface == nullptr)
    return Fail("Velorund couldn't find GetInputInterface in velorund_input.so");
  const InputInterface* table = getInterface();
  if (table == nullptr) return Fail("GetInputInterface in velorund_input.so failed");
  g_pfnInitInput = table->InitInput;
  g_pfnShutdownInput = table->ShutdownInput;
  g_pfnConfigureInput = table->ConfigureInput;
  g_InputLinks = StandInInputLinks();
  if (table->UpdateInput) g_InputLinks.UpdateInput = table->UpdateInput;
  if (table->GetInputState) g_InputLinks.GetInputState = table->GetInputState;
  return 0;
}

int FreeInputPlugin() {
  if (g_hInputPlugin == nullptr) return 0;
  g_InputLinks = StandInInputLinks();
  const int result = host::CloseLibrary(g_hInputPlugin);
  g_hInputPlugin = nullptr;
  return result;
}
