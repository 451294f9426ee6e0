// The resource library and the compiler's messages loaded from it, as the
// run time's start-up does, for fixtures whose errors and values are shown
// in the system's words; and their release, which leaves no messages behind.
#pragma once

#include <string>

#include "foundation/compiler_messages.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "platform/win32/kernel/module.h"

// Null when the library cannot be loaded.
inline HMODULE LoadResourceMessages() {
  HMODULE library = LoadLibraryA("VELM0009.DLL");
  if (!library) return nullptr;
  SetResourceModule(library);
  LoadCompilerMessages([](int id) { return std::string(LoadResString(static_cast<UINT>(id))); });
  return library;
}

inline void FreeResourceMessages(HMODULE library) {
  LoadCompilerMessages([](int) { return std::string(); });
  SetResourceModule(nullptr);
  FreeLibrary(library);
}
