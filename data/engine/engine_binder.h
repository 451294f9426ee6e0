// The binding of the database engine library ("CORDA32.DLL"): the library is
// loaded when it is first needed, each engine operation is bound by its
// ordinal on its first call, and the library's two by-name entries are
// wrapped with a use count. Callers use the operations of engine_calls.h and
// never see the binding.
#pragma once

#include <cstdint>

#include "platform/engine/include/corda/records.h"
#include "platform/win32/types.h"

// The binder's own results, returned in place of an engine result.
constexpr uint16_t kBinderLibraryNotFound = 8456;     // QriInitFn: the file or its path was not found
constexpr uint16_t kBinderLibraryLoadFailed = 8457;   // QriInitFn: another failure of the load
constexpr uint16_t kBinderOperationNoLibrary = 8458;  // an operation: the library could not be loaded
constexpr uint16_t kBinderOutOfMemory = 9473;         // QriInitFn: not enough memory for the load
constexpr uint16_t kBinderOrdinalMissing = 10063;     // an operation: ordinal not exported; QriExit: no entry
constexpr uint16_t kBinderInitEntryMissing = 10758;   // QriInitFn: the library has no "QriInitFn"

// The one descriptor of the engine library.
struct EngineModuleDescriptor {
  HMODULE module = nullptr;  // null while unbound
  char fileName[32] = "corda32.DLL";
  bool loadedByBinder = false;  // the binder loaded it and so frees it
};
EngineModuleDescriptor &EngineModule();

// The engine function of an ordinal: its address, or null with the binder's
// code in `code` (the slot keeps trying on later calls).
void *BindEngineEntry(uint16_t ordinal, uint16_t *code);

// Loads "QriInitFn"'s library when needed and starts the engine (version
// 300, the 588-byte environment record).
uint16_t QriInitFn(uint16_t version, const EngineEnvironment *environment);
// Ends the engine; frees the library when the use count drops to 0.
uint16_t QriExit();
// Calls the library's exit function, frees it when the binder loaded it and
// forgets every bound operation.
void UnbindEngine();

// The library by the search order: the given directory (else the program's
// own directory, never the current one), then the configured library path
// ("DLLPATH" of the engine's registry key), then the bare name (found beside
// the program). Null when all fail.
HMODULE LoadEngineLibrary(const char *directory, const char *fileName);
