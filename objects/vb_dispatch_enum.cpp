// The VBX members as the property inspector and scripts' member listings see
// them; every other member is described as any wrapper's.
#include "objects/vb_dispatch_enum.h"

#include "foundation/interface_ids.h"
#include "objects/vb_dispatch.h"
#include "foundation/runtime_error.h"

#include <cstdio>

namespace {
// Answers each question about the current member by first asking `VbxHandle` for its handle. Class
// and script members go on to `CAutoDispatchEnum`; a VBX member is described from its handle bits,
// the host's type and flags, and the control's operations. The constructor joins both sets into
// one table, so the base class's cursor walks them without knowing the difference. Answers that
// need the host or the control go through the wrapper and raise 281 once it is released.
constexpr int kVbDispatchEnumNameSize = 256;
constexpr int32_t kTypeEvent = 13;
constexpr int32_t kVbDispatchEnumTypeObject = 4;
}  // namespace

CVBDispatchEnum::CVBDispatchEnum(CVBDispatch *wrapper)
    : CAutoDispatchEnum(wrapper), m_wrapper(wrapper), m_vbxTable(wrapper->VbxMembers()), m_all(*m_table, m_vbxTable) {
  // `m_all` was built from the base's table, so the switch has to come after that. The base stood
  // on the old table, hence the new `GoFirst`.
  m_table = &m_all;
  GoFirst();
}

// Also false when there is no current member, so the base class answers then. The handle is meant
// for use just when this returns true.
bool CVBDispatchEnum::VbxHandle(uint32_t *handle) {
  int32_t key;
  return Current(&key, handle) && CVBDispatch::IsVbxHandle(*handle);
}

void CVBDispatchEnum::GetName(char *buffer, size_t size) {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::GetName(buffer, size);
  // With no room even for the ending NUL nothing is written.
  if (size == 0) return;
  char name[kVbDispatchEnumNameSize] = "";
  HCTL control = m_wrapper->Control();
  if (handle & kHandleVbxEvent) {
    // The name is asked of the host again, because the table holds a key and a handle.
    VBXGetEventInfoNameBuf(VBXGetEventInfo(control, CVBDispatch::EventOfHandle(handle)), name, sizeof name);
    std::snprintf(buffer, size, "On%s", name);
  } else {
    VBXGetPropNameBuf(control, m_wrapper->PropertyOfHandle(handle), name, sizeof name);
    std::snprintf(buffer, size, "%s", name);
  }
}

int32_t CVBDispatchEnum::GetType() {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::GetType();
  if (handle & kHandleVbxEvent) return kTypeEvent;
  if (handle & kHandleVbxArray) return kVbDispatchEnumTypeObject;
  const int property = m_wrapper->PropertyOfHandle(handle);
  // Asks the control whether the values are a list, which turns type 5 into 24 and type 1 into 25.
  // It runs for text, short and long properties; the other types never ask.
  auto listed = [&] { return m_wrapper->VBControl().RunPropertyEditor(2, property) != 0; };
  switch (VBXGetPropType(m_wrapper->Control(), property)) {
    case VBX_TYPE_TEXT: return listed() ? 24 : 5;
    case VBX_TYPE_SHORT:
    case VBX_TYPE_LONG: return listed() ? 25 : 1;
    case VBX_TYPE_LOGICAL: return 2;
    case VBX_TYPE_COLOR: return 7;
    case VBX_TYPE_ENUM: return 8;
    case VBX_TYPE_REAL:
    case VBX_TYPE_X:
    case VBX_TYPE_WIDTH:
    case VBX_TYPE_Y:
    case VBX_TYPE_HEIGHT: return 3;
    // Pictures and types without a case are shown like plain text.
    default: return 5;
  }
}

const char *CVBDispatchEnum::GetEnumList() {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::GetEnumList();
  if (handle & (kHandleVbxEvent | kHandleVbxArray)) return nullptr;
  return m_wrapper->VBControl().PropertyEnumList(m_wrapper->PropertyOfHandle(handle));
}

int32_t CVBDispatchEnum::GetGroup() {
  uint32_t handle;
  return VbxHandle(&handle) ? 0 : CAutoDispatchEnum::GetGroup();
}

bool CVBDispatchEnum::FormLocksDesignProperties() {
  ISupports *form = m_wrapper->GetFormObject();
  // A control without a form, or a form that does not answer the interface, counts as unlocked.
  auto *state = form ? static_cast<IFormWindowState *>(form->GetInterface(IID_CDefWind)) : nullptr;
  return state && (state->FormStateByte() & kFormStateDesignLocked);
}

uint32_t CVBDispatchEnum::GetFlags() {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::GetFlags();
  if (handle & kHandleVbxEvent) return 0;
  if (handle & kHandleVbxArray) return 3;
  // A read-only, hidden, design-only property gives 0x2 | 0x2000 = 0x2002, and 0x2003 while the
  // form locks design properties. The lock is asked on each call, so a change of form state shows
  // without a new enumerator.
  const uint32_t host = VBXGetPropFlags(m_wrapper->Control(), m_wrapper->PropertyOfHandle(handle));
  uint32_t flags = 0;
  if (host & VBX_PROP_READ_ONLY) flags |= 0x2;
  if ((host & VBX_PROP_DESIGN_ONLY) && FormLocksDesignProperties()) flags |= 0x1;
  if (host & VBX_PROP_HIDDEN) flags |= 0x2000;
  return flags;
}

uint32_t CVBDispatchEnum::GetFlags2() {
  uint32_t handle;
  return VbxHandle(&handle) ? 0 : CAutoDispatchEnum::GetFlags2();
}

int CVBDispatchEnum::MustStream() {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::MustStream();
  // The control writes its VBX state itself.
  if (!(handle & kHandleVbxEvent)) return 0;
  // An event has something to save once a script has set its handler.
  return m_wrapper->HandlerOf(CVBDispatch::EventOfHandle(handle)) != 0;
}

int CVBDispatchEnum::IsInlineChild() {
  uint32_t handle;
  return VbxHandle(&handle) ? 0 : CAutoDispatchEnum::IsInlineChild();
}

int CVBDispatchEnum::ShowHelp() {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::ShowHelp();
  // The second argument tells the host which kind of number follows: 2 for an event, 1 for a
  // property. For an array property that number is the host index kept in its bag.
  if (handle & kHandleVbxEvent)
    VBXHelp(m_wrapper->Control(), 2, CVBDispatch::EventOfHandle(handle));
  else
    VBXHelp(m_wrapper->Control(), 1, m_wrapper->PropertyOfHandle(handle));
  return 1;
}

int CVBDispatchEnum::RunBuilder(int mode) {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::RunBuilder(mode);
  // Neither events nor array properties have an editor, so the control is not asked.
  if (handle & (kHandleVbxEvent | kHandleVbxArray)) return 0;
  return m_wrapper->VBControl().RunPropertyEditor(mode, m_wrapper->PropertyOfHandle(handle));
}

int CVBDispatchEnum::RunAction() {
  uint32_t handle;
  return VbxHandle(&handle) ? 0 : CAutoDispatchEnum::RunAction();
}

void CVBDispatchEnum::GetParameterText(char *buffer, size_t size) {
  uint32_t handle;
  if (!VbxHandle(&handle)) return CAutoDispatchEnum::GetParameterText(buffer, size);
  // Calls the bag's version directly and so passes over `CAutoDispatchEnum`.
  if (!(handle & kHandleVbxEvent)) return CBDispatchBagEnum::GetParameterText(buffer, size);  // none
  m_wrapper->VBControl().EventParameterNames(CVBDispatch::EventOfHandle(handle), buffer, size);
}

ISupports *CVBDispatch::NewEnumerator() {
  // Checked here so that a closed wrapper hands out no enumerator. The caller releases the face it
  // gets.
  if (IsReleased()) RaiseError(281);
  return (new CVBDispatchEnum(this))->HandOutFace();
}
