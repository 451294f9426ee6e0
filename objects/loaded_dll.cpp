// Loading and unloading plug-in libraries: the process-wide list of the
// libraries held, in load order, and the current library. A library is
// loaded by the first declaration that names it and stays until the shell's
// final clean-up, which unloads the last loaded first.
#include "objects/loaded_dll.h"

#include "foundation/library_directories.h"
#include "objects/extern_function.h"
#include "objects/extern_manager.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Init answers: 0 success; 1 fails the load with error 304; 2 fails it
// without a message; anything else fails it with error 305.
constexpr int32_t kInitSucceeded = 0;
constexpr int32_t kInitFailed = 1;
constexpr int32_t kInitFailedSilently = 2;
constexpr int kErrorLibraryInit = 304;
constexpr int kLoadedDllErrorLibraryLoad = 305;

std::vector<std::unique_ptr<CLoadedDLL>> &Libraries() {
  static std::vector<std::unique_ptr<CLoadedDLL>> libraries;
  return libraries;
}

template <typename Entry>
Entry EntryPoint(HMODULE module, const char *name) {
  return reinterpret_cast<Entry>(GetProcAddress(module, name));
}

// A name without a drive or a directory: the configured directories are
// searched for it.
bool IsBareName(const char *name) { return std::strpbrk(name, "\\/:") == nullptr; }

// Linux shows no critical-error boxes while a library loads, so there are
// none to suppress here.
HMODULE LoadModule(const char *fileName) {
  HMODULE module = LoadLibraryA(fileName);
  if (!module && GetLastError() == ERROR_MOD_NOT_FOUND && IsBareName(fileName))
    module = LoadLibraryFromDirectories(fileName, LibraryDirectories());
  return module;
}

// Runs the init entry with the library current: its answer, or 0 when the
// library exports none.
int32_t RunInitEntry(CLoadedDLL *library) {
  const auto init = EntryPoint<KoralInitInstanceEntry>(library->Module(), kKoralInitInstanceName);
  if (!init) return kInitSucceeded;
  CurrentDLLScope scope(library);
  return init();
}
}  // namespace

void CLoadedDLL::RemoveFunction(CExternFunction *function) {
  m_functions.erase(std::remove(m_functions.begin(), m_functions.end(), function), m_functions.end());
}

CLoadedDLL *LoadDLL(const char *fileName) {
  const HMODULE module = LoadModule(fileName);
  if (!module) {
    RaiseErrorText(LoadErrorToRuntimeError(GetLastError()), fileName);
    return nullptr;
  }
  auto &libraries = Libraries();
  for (const auto &held : libraries) {
    if (held->Module() != module) continue;
    FreeLibrary(module);  // the load's extra reference
    return held.get();
  }
  libraries.push_back(std::make_unique<CLoadedDLL>(module, fileName));
  CLoadedDLL *library = libraries.back().get();
  if (const auto hand = EntryPoint<KoralSetExtensionEntry>(module, kKoralSetExtensionName))
    hand(&GetKoralExternManager());
  // A library that is not initialised goes at once, without its exit
  // entry. A plug-in that raises from its init entry (extension operation 6)
  // fails the load with its own error.
  int32_t answer;
  try {
    answer = RunInitEntry(library);
  } catch (const CExceptionExternReturnError &) {
    UnloadDLL(library);
    RaiseExternReturnError();
    return nullptr;
  } catch (...) {
    UnloadDLL(library);
    throw;
  }
  if (answer == kInitSucceeded) {
    library->SetInitialised(true);
    return library;
  }
  UnloadDLL(library);
  if (answer != kInitFailedSilently)
    RaiseErrorText(answer == kInitFailed ? kErrorLibraryInit : kLoadedDllErrorLibraryLoad, fileName);
  return nullptr;
}

void UnloadDLL(CLoadedDLL *library) {
  {
    CurrentDLLScope scope(library);
    if (library->IsInitialised()) {
      if (const auto exit = EntryPoint<KoralExitInstanceEntry>(library->Module(), kKoralExitInstanceName)) {
        try {
          exit();
        } catch (const CExceptionExternReturnError &) {
          ShowExternReturnError();  // nothing is left to end; the unloading goes on
        }
      }
    }
    while (!library->Functions().empty()) DeleteNativeFunction(library->Functions().back());
  }
  auto &libraries = Libraries();
  const HMODULE module = library->Module();
  libraries.erase(std::find_if(libraries.begin(), libraries.end(),
                               [library](const auto &held) { return held.get() == library; }));
  FreeLibrary(module);
}

void UnloadAllDLLs() {
  auto &libraries = Libraries();
  while (!libraries.empty()) UnloadDLL(libraries.back().get());
}

std::vector<std::string> LibraryDirectories() {
  return RegistryDirectoryList("SOFTWARE\\Tessaly\\Velmora\\1.0", "LibraryPath");
}

CLoadedDLL *CurrentDLL() { return CurrentDLLScope::s_current; }
