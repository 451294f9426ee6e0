// The engine binder: one slot per engine ordinal, bound on first use under
// the binder lock and read without it afterwards, and the use-counted
// by-name entries.
#include "data/engine/engine_binder.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/engine/include/corda/ordinals.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/registry.h"

namespace {

// Resolves engine ordinals to addresses in the engine library. BindEngineEntry turns an ordinal
// into a slot and returns a filled slot at once; for an empty one it attaches the library if
// needed and looks the address up. UnbindEngine detaches the library and empties the slots, after
// which the next call binds afresh. QriInitFn and QriExit work beside this with a module pointer
// and use count of their own, though a failed first init also resets the ordinal side.
constexpr uint16_t kOrdinals[] = {
#define ENGINE_ORDINAL_VALUE(ordinal, name) ordinal,
    ENGINE_OPERATIONS(ENGINE_ORDINAL_VALUE)
#undef ENGINE_ORDINAL_VALUE
};
constexpr size_t kSlotCount = sizeof kOrdinals / sizeof kOrdinals[0];

// A bound slot holds the engine's address; null is the unbound state, so
// restoring the stubs is clearing the table.
std::atomic<void *> slots[kSlotCount];

std::mutex &BinderLock() {
  static std::mutex lock;
  return lock;
}

constexpr DWORD kOutOfMemoryError = 14;  // the load's "not enough memory"
constexpr char kDllTag[] = "VELMORA";
const EngineDllInitRecord dllInitRecord = {1, "CORDA32.DLL", kDllTag};

// The init entry's module and use count.
HMODULE initModule = nullptr;
uint16_t initUseCount = 0;

// Every engine call passes through SlotOf, so the slot of each ordinal is
// looked up in a table indexed by the ordinal rather than found by a scan.
constexpr uint16_t kHighestOrdinal = [] {
  uint16_t highest = 0;
  for (uint16_t ordinal : kOrdinals) highest = std::max(highest, ordinal);
  return highest;
}();

// Maps an ordinal to its position in kOrdinals, which is also its index in the slot table; -1
// marks numbers that are not listed. Ordinals 3 and 5 alone would give -1, -1, -1, 0, -1, 1.
constexpr std::array<int16_t, kHighestOrdinal + 1> kSlotByOrdinal = [] {
  std::array<int16_t, kHighestOrdinal + 1> table{};
  table.fill(-1);
  for (size_t i = 0; i < kSlotCount; ++i) table[kOrdinals[i]] = static_cast<int16_t>(i);
  return table;
}();

int SlotOf(uint16_t ordinal) { return ordinal <= kHighestOrdinal ? kSlotByOrdinal[ordinal] : -1; }

bool FileExists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// An empty directory gives the bare file name; a backslash put before it would point at the
// drive's root.
std::string JoinDirectory(const std::string &directory, const char *fileName) {
  if (!directory.empty() && directory.back() != '\\') return directory + "\\" + fileName;
  return directory + fileName;
}

// The configured search path of the engine library, or "" when none.
std::string ConfiguredLibraryPath() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tessaly\\Database Engine", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  char path[260] = {};
  // One byte is held back because a registry string may come without its terminator; the zeroed
  // last byte then ends it. A longer value fails the query and counts as no path.
  DWORD size = sizeof path - 1;
  const LONG status = RegQueryValueExA(key, "DLLPATH", nullptr, nullptr, reinterpret_cast<LPBYTE>(path), &size);
  RegCloseKey(key);
  return status == ERROR_SUCCESS ? std::string(path) : std::string();
}

// Attaches the library for a first call: the one in the process, else a load.
uint16_t AttachModule(EngineModuleDescriptor &module) {
  // This lookup takes no reference on the module, so loadedByBinder is set only after a real load
  // and decides whether unbinding frees it.
  module.module = GetModuleHandleA(module.fileName);
  if (!module.module) {
    module.module = LoadEngineLibrary(nullptr, module.fileName);
    if (!module.module) return kBinderOperationNoLibrary;
    module.loadedByBinder = true;
  }
  using InitFunction = uint16_t (*)(const EngineDllInitRecord *);
  if (auto init = reinterpret_cast<InitFunction>(GetProcAddress(module.module, "DLLINITFUNCTION"))) init(&dllInitRecord);
  return 0;
}

uint16_t LoadFailureCode(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND:
    case ERROR_BAD_PATHNAME:
      return kBinderLibraryNotFound;
    case kOutOfMemoryError:
      return kBinderOutOfMemory;
    default:
      return kBinderLibraryLoadFailed;
  }
}

// The caller holds the binder lock. The library's exit entry has to run before FreeLibrary, while
// its code is still mapped; the second entry is tried only when the first is absent.
void UnbindLocked() {
  EngineModuleDescriptor &module = EngineModule();
  if (module.module) {
    using Exit = uint16_t (*)();
    using Exit2 = uint16_t (*)(const char *);
    if (auto exit = reinterpret_cast<Exit>(GetProcAddress(module.module, "DLLEXITFUNCTION")))
      exit();
    else if (auto exit2 = reinterpret_cast<Exit2>(GetProcAddress(module.module, "DLLEXITFUNCTION2")))
      exit2(kDllTag);
    if (module.loadedByBinder) FreeLibrary(module.module);
  }
  for (auto &slot : slots) slot.store(nullptr, std::memory_order_release);
  module.module = nullptr;
  module.loadedByBinder = false;
}

}  // namespace

EngineModuleDescriptor &EngineModule() {
  static EngineModuleDescriptor module;
  return module;
}

// Judge success by the returned pointer: a slot that is already bound returns without writing the
// code.
void *BindEngineEntry(uint16_t ordinal, uint16_t *code) {
  const int slot = SlotOf(ordinal);
  if (slot < 0) {
    *code = kBinderOrdinalMissing;
    return nullptr;
  }
  // Pairs with the release store below. Threads that both miss here take the lock in turn, and the
  // later one just stores the same address again.
  if (void *bound = slots[slot].load(std::memory_order_acquire)) return bound;
  std::lock_guard<std::mutex> guard(BinderLock());
  EngineModuleDescriptor &module = EngineModule();
  if (!module.module) {
    *code = AttachModule(module);
    if (*code) return nullptr;
  }
  // GetProcAddress takes an ordinal in place of a name when the pointer's value fits in the low 16
  // bits.
  void *address = reinterpret_cast<void *>(
      GetProcAddress(module.module, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ordinal))));
  if (!address) {
    *code = kBinderOrdinalMissing;
    return nullptr;
  }
  slots[slot].store(address, std::memory_order_release);
  return address;
}

// Tries the given or program directory, then the configured path, then the system's own search; a
// copy that is found but does not load falls through to the next.
HMODULE LoadEngineLibrary(const char *directory, const char *fileName) {
  const std::string first = JoinDirectory(directory ? std::string(directory) : ProgramDirectory(), fileName);
  if (FileExists(first))
    if (HMODULE module = LoadLibraryA(first.c_str())) return module;
  const std::string path = ConfiguredLibraryPath();
  if (!path.empty()) {
    char found[260] = {};
    if (SearchPathA(path.c_str(), fileName, nullptr, sizeof found, found, nullptr) != 0)
      if (HMODULE module = LoadLibraryA(found)) return module;
  }
  return LoadLibraryA(fileName);
}

uint16_t QriInitFn(uint16_t version, const EngineEnvironment *environment) {
  EngineModuleDescriptor &module = EngineModule();
  bool loadedHere = false;
  HMODULE library = initModule;
  if (!library) {
    library = LoadEngineLibrary(nullptr, module.fileName);
    // The error is the one left by the last attempt, the load by bare name.
    if (!library) return LoadFailureCode(GetLastError());
    loadedHere = true;
  }
  std::lock_guard<std::mutex> guard(BinderLock());
  using Init = uint16_t (*)(uint16_t, const EngineEnvironment *);
  auto init = reinterpret_cast<Init>(GetProcAddress(library, "QriInitFn"));
  const uint16_t result = init ? init(version, environment) : kBinderInitEntryMissing;
  if (result == 0) {
    // The first success keeps its load for all later ones: two inits count 1 and 2 over one load,
    // and the second exit frees it.
    if (initUseCount == 0) initModule = library;
    ++initUseCount;
    return 0;
  }
  if (loadedHere) {
    FreeLibrary(library);
    // The lock is already held and is not recursive, so calling UnbindEngine here would deadlock.
    UnbindLocked();
  }
  return result;
}

uint16_t QriExit() {
  using Exit = uint16_t (*)();
  auto exit = initModule ? reinterpret_cast<Exit>(GetProcAddress(initModule, "QriExit")) : nullptr;
  if (!exit) return kBinderOrdinalMissing;
  const uint16_t result = exit();
  // When the library refuses the exit, the count and the module stay as they were.
  if (result != 0) return result;
  if (initUseCount > 0 && --initUseCount == 0) {
    FreeLibrary(initModule);
    initModule = nullptr;
  }
  return 0;
}

void UnbindEngine() {
  std::lock_guard<std::mutex> guard(BinderLock());
  UnbindLocked();
}
