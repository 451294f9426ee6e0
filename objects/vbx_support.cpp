// The table of VBX wrappers by control number, the picture texts of VBX
// properties, and what the binding to the VBX host does when the host cannot
// be loaded or lacks an entry point (installed when the program starts). Entries are never reused: a control keeps its number for the
// program's life, and a wrapper that goes empties its entry so that a late
// event report finds nothing rather than a freed wrapper.
#include "objects/vbx_support.h"

#include "foundation/error_mappings.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "platform/vbx/vbx_binding.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/version.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr UINT kPictureKindTexts = 33250;
constexpr UINT kVbxHostFileNameText = 34193;
constexpr UINT kVbxHostFileNameTextOldSystem = 34197;
constexpr int kErrorNotAvailable = 16;
constexpr int kConsoleLineFlags = 0x13;

std::string VbxHostFileName() {
  return LoadResString(GetVersion() == 0 ? kVbxHostFileNameTextOldSystem : kVbxHostFileNameText);
}

// The load error goes to the console as a line of its own, then the run-time
// error that the loader's code maps to, naming the file.
void VbxHostLoadFailed(const char *fileName, DWORD error, HMODULE result) {
  char line[512];
  std::snprintf(line, sizeof line, "Load Error for %s is %lx, handle is %lx", fileName,
                static_cast<unsigned long>(error), static_cast<unsigned long>(reinterpret_cast<uintptr_t>(result)));
  RuntimeHost().OutputText(line, kConsoleLineFlags, 0);
  RaiseErrorText(LoadErrorToRuntimeError(error), fileName);
}

void VbxHostEntryMissing(const char *) { RaiseError(kErrorNotAvailable); }

[[maybe_unused]] const bool vbxBindingHooksInstalled = [] {
  SetVbxBindingHooks(ObjectModelVbxHooks());
  return true;
}();

std::vector<CVBDispatch *> &Wrappers() {
  static std::vector<CVBDispatch *> wrappers;
  return wrappers;
}
}  // namespace

VbxBindingHooks ObjectModelVbxHooks() { return {VbxHostFileName, VbxHostLoadFailed, VbxHostEntryMissing}; }

int32_t AddVbxControlEntry() {
  Wrappers().push_back(nullptr);
  return static_cast<int32_t>(Wrappers().size() - 1);
}

void SetVbxWrapper(int32_t number, CVBDispatch *wrapper) {
  if (number >= 0 && static_cast<size_t>(number) < Wrappers().size()) Wrappers()[number] = wrapper;
}

CVBDispatch *GetVbxWrapper(int32_t number) {
  if (number < 0 || static_cast<size_t>(number) >= Wrappers().size()) return nullptr;
  return Wrappers()[number];
}

void ForgetVbxWrapper(CVBDispatch *wrapper) {
  for (CVBDispatch *&entry : Wrappers())
    if (entry == wrapper) entry = nullptr;
}

const char *VbxPictureKindText(HPIC picture) {
  VBXPICTURE record{};
  const uint8_t kind = picture && VBXGetPicture(picture, &record) && record.type <= VBX_PIC_ICON ? record.type : 0;
  return LoadResString(kPictureKindTexts + kind);
}

HPIC VbxPictureFromText(const char *text) {
  if (!text || std::strncmp(text, "FILE", 4) != 0) return nullptr;
  const char *name = text + 4;
  while (*name == ' ') ++name;
  VBXPICTURE record{};
  if (VBXGetPicFromFile(&record, name) != 0) return nullptr;
  HPIC picture = VBXCreatePicture(&record);
  if (!picture) {
    if (record.bitmap) DeleteObject(record.bitmap);
    if (record.palette) DeleteObject(record.palette);
  }
  return picture;
}
