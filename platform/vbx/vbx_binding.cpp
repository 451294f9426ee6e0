// The binding to the VBX host library: `CVBXLoader` (the program-wide
// loaded flag and module), the entry-point table filled by name, and the
// forwarding calls. A host that lacks an entry point leaves its address
// null, and a call to it fails through the missing-entry hook instead of
// jumping nowhere.
#include "platform/vbx/vbx_binding.h"

#include "platform/vbx/vbx_entry_points.h"
#include "platform/vbx/vbx_platform_calls.h"

#include <stdexcept>

namespace {

// Each row of VBX_ENTRY_POINTS, forwarded or not, becomes one enumerator, so an entry's index is
// its row's position and kVbxEntryCount, coming last, is the number of rows. The same index
// addresses vbxEntryNames and the loader's m_entries.
enum VbxEntryIndex : int {
#define VBX_INDEX_X(ret, name, params, args) kVbxEntry_##name,
#define VBX_INDEX_N(name) kVbxEntry_##name,
  VBX_ENTRY_POINTS(VBX_INDEX_X, VBX_INDEX_N)
#undef VBX_INDEX_X
#undef VBX_INDEX_N
      kVbxEntryCount
};

const char *const vbxEntryNames[] = {
#define VBX_NAME_X(ret, name, params, args) #name,
#define VBX_NAME_N(name) #name,
    VBX_ENTRY_POINTS(VBX_NAME_X, VBX_NAME_N)
#undef VBX_NAME_X
#undef VBX_NAME_N
};
// Both lists are expanded from the same macro; this stops the build if one gains or loses a row
// alone, which would bind addresses under the wrong names.
static_assert(sizeof vbxEntryNames / sizeof vbxEntryNames[0] == kVbxEntryCount);

const VbxPlatformCalls vbxProgramCalls = {
#define VBX_PROGRAM_CALL(name) &::name,
    VBX_PLATFORM_CALLS(VBX_PROGRAM_CALL)
#undef VBX_PROGRAM_CALL
};

std::string DefaultVbxFileName() { return kVbxHostDefaultFileName; }

[[noreturn]] void DefaultVbxLoadFailed(const char *fileName, DWORD, HMODULE) {
  throw std::runtime_error(std::string("the VBX host cannot be loaded: ") + fileName);
}

[[noreturn]] void DefaultVbxMissingEntry(const char *name) {
  throw std::runtime_error(std::string("the VBX host has no entry point ") + name);
}

// Callers may replace these through SetVbxBindingHooks; the loader reads them at the moment of
// use, so hooks set after a failed load apply to the next attempt.
VbxBindingHooks vbxHooks = {DefaultVbxFileName, DefaultVbxLoadFailed, DefaultVbxMissingEntry};
VBXEXTENSIONPROC vbxExtensionHandler = nullptr;

// One per program: the loaded flag and the module, freed when the program
// ends.
class CVBXLoader {
 public:
  ~CVBXLoader() {
    if (m_module) FreeLibrary(m_module);
  }

  // Runs before every forwarded call and returns at once after the first success. A failure leaves
  // m_loaded false and m_entries untouched, so the next call tries again, perhaps with another
  // file name.
  void EnsureLoaded() {
    if (m_loaded) return;
    const std::string fileName = vbxHooks.fileName();
    HMODULE module = LoadLibraryA(fileName.c_str());
    const auto attach = module ? reinterpret_cast<VBXHOSTATTACH>(GetProcAddress(module, VBX_HOST_ATTACH_EXPORT))
                               : nullptr;
    // One test covers two failures: no module, where the loader's own error is reported, and a
    // module without the attach export, which is released again and reported as
    // ERROR_PROC_NOT_FOUND.
    if (!attach) {
      // A library that cannot take the program's calls is not the host.
      const DWORD error = module ? static_cast<DWORD>(ERROR_PROC_NOT_FOUND) : GetLastError();
      if (module) FreeLibrary(module);
      vbxHooks.loadFailed(fileName.c_str(), error, nullptr);
      // The hook is expected to throw. Should it return, this keeps the code below from attaching
      // through a null pointer.
      throw std::logic_error("the VBX load-failure hook returned");
    }
    // The host gets the program's calls before any of its entry points can be used.
    attach(&vbxProgramCalls);
    for (int n = 0; n < kVbxEntryCount; ++n) m_entries[n] = GetProcAddress(module, vbxEntryNames[n]);
    m_module = module;
    m_loaded = true;
    // Must follow m_loaded = true, because HandOverExtension does nothing until the flag is set.
    // This delivers a handler that was installed before the load.
    HandOverExtension();
  }

  // Tests the address itself instead of going through Entry, so a host without VBXSetExtensionProc
  // is simply not told, and installing a handler never triggers a load.
  void HandOverExtension() {
    if (m_loaded && m_entries[kVbxEntry_VBXSetExtensionProc])
      reinterpret_cast<void (*)(VBXEXTENSIONPROC)>(m_entries[kVbxEntry_VBXSetExtensionProc])(vbxExtensionHandler);
  }

  // Gives a non-null address or throws. The index is not checked; the forwarding calls pass
  // enumerators of VbxEntryIndex.
  FARPROC Entry(int n) {
    EnsureLoaded();
    if (!m_entries[n]) {
      vbxHooks.missingEntry(vbxEntryNames[n]);
      throw std::logic_error("the VBX missing-entry hook returned");
    }
    return m_entries[n];
  }

  bool Loaded() const { return m_loaded; }
  bool Bound(int n) const { return m_loaded && m_entries[n] != nullptr; }

 private:
  bool m_loaded = false;
  HMODULE m_module = nullptr;
  FARPROC m_entries[kVbxEntryCount] = {};
};

CVBXLoader &TheVbxLoader() {
  static CVBXLoader loader;
  return loader;
}

}  // namespace

void SetVbxBindingHooks(const VbxBindingHooks &hooks) { vbxHooks = hooks; }

void EnsureVbxHostLoaded() { TheVbxLoader().EnsureLoaded(); }
bool IsVbxHostLoaded() { return TheVbxLoader().Loaded(); }
int VbxEntryPointCount() { return kVbxEntryCount; }
const char *VbxEntryPointName(int n) { return n >= 0 && n < kVbxEntryCount ? vbxEntryNames[n] : nullptr; }
bool IsVbxEntryPointBound(int n) { return n >= 0 && n < kVbxEntryCount && TheVbxLoader().Bound(n); }

// The handler is stored first: before the load it waits for EnsureLoaded, afterwards it reaches
// the host immediately.
void SetVbxExtensionHandler(VBXEXTENSIONPROC handler) {
  vbxExtensionHandler = handler;
  TheVbxLoader().HandOverExtension();
}

// Defines one function per X row. The row for VBXTwp2PixX becomes int VBXTwp2PixX(int t), which
// casts Entry's address to int(*)(int t) and calls it with (t). The cast checks nothing, so a
// row's result and parameters must match the host's function exactly.
#define VBX_FORWARD_X(ret, name, params, args)                                              \
  ret name params {                                                                         \
    return reinterpret_cast<ret(*) params>(TheVbxLoader().Entry(kVbxEntry_##name)) args;    \
  }
// N rows expand to nothing here, yet they keep their index and name and are still looked up at
// load.
#define VBX_FORWARD_N(name)
VBX_ENTRY_POINTS(VBX_FORWARD_X, VBX_FORWARD_N)
#undef VBX_FORWARD_X
#undef VBX_FORWARD_N
