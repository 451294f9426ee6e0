// The program's binding to the VBX host library: loaded by name from the
// program's directory on the first forwarded call (never from elsewhere),
// its entry points bound by name into one table, and every VBX call of
// vbx_host.h forwarded through that table. The floor that reports errors
// installs what a failed load and a missing entry point do; until then both
// throw std::runtime_error, so that nothing goes on as if the call had run.
#pragma once

#include "platform/vbx/vbx_host.h"

#include <cstdint>
#include <string>

struct VbxBindingHooks {
  // The host's file name (a bare name, looked for in the program's
  // directory only).
  std::string (*fileName)();
  // The load failed: the file name, the loader's last error and the
  // handle it gave. Raises; does not return.
  void (*loadFailed)(const char *fileName, DWORD error, HMODULE result);
  // A forwarded call to an entry point the host does not export. Raises;
  // does not return.
  void (*missingEntry)(const char *name);
};
void SetVbxBindingHooks(const VbxBindingHooks &hooks);

// The host's file name when no hook gives another.
constexpr char kVbxHostDefaultFileName[] = "VBXHOST.DLL";

// Loads and binds the host when it is not loaded yet (the load failure
// raises through the hooks).
void EnsureVbxHostLoaded();
bool IsVbxHostLoaded();
// The number of entry points and their names, in table order; whether the
// loaded host exports entry n.
int VbxEntryPointCount();
const char *VbxEntryPointName(int n);
bool IsVbxEntryPointBound(int n);

// The program's data callback for data-aware controls (installed by the
// floor that reaches tables); handed to the host when it loads.
void SetVbxExtensionHandler(VBXEXTENSIONPROC handler);
