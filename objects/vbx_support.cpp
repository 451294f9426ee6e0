// The table of VBX wrappers by control number and the picture texts of VBX
// properties. Entries are never reused: a control keeps its number for the
// program's life, and a wrapper that goes empties its entry so that a late
// event report finds nothing rather than a freed wrapper.
#include "objects/vbx_support.h"

#include "foundation/res_string.h"
#include "platform/win32/gdi/gdi.h"

#include <cstring>
#include <vector>

namespace {
constexpr UINT kPictureKindTexts = 33250;

std::vector<CVBDispatch *> &Wrappers() {
  static std::vector<CVBDispatch *> wrappers;
  return wrappers;
}
}  // namespace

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
