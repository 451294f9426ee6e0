// The VBX wrapper: its members made from the control's VBX model, the road
// between script values and the host's raw values by property type, event
// handlers kept per VBX event, and the "VBControl" class it starts from.
#include "objects/vb_dispatch.h"

#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/memory_block.h"
#include "foundation/name_table.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/dispatch_helpers.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "objects/vbx_support.h"
#include "script/vm/color_names.h"
#include "script/vm/conversions.h"

#include <cstdio>
#include <cstring>

namespace {

// Publishes the control's model as one table from name key to handle, built when the wrapper is
// made, and serves later reads and writes by the bits of that handle: event, array property or
// plain property. Plain properties pass through `RawToValue` and `ValueToRaw`, which choose a
// conversion by the host's property type, while handlers sit in `m_handlers` as counted code
// references. `Control()` and `VBControl()` are the gates to the host and the control, and raise
// 281 once the wrapper is released. A key that is not in the table falls through to
// `CAutoDispatch`.
constexpr int kNameSize = 256;
constexpr int kTextSize = 257;  // a text property's at most 256 bytes and NUL
constexpr UINT kUnsupportedTypeText = 30065;

// Standard members the "VBControl" class or the control covers already.
bool IsCoveredProperty(int standard) {
  // These are the host's standard property numbers, not positions in the model. A covered property
  // gets no VBX handle, so a lookup of its name ends in `CAutoDispatch::FindMember`.
  switch (standard) {
    case 0: case 1: case 5: case 6: case 7: case 8: case 20: case 21: case 22: return true;
    default: return false;
  }
}
// A covered event gets no "On" member, but it still has its slot in `m_handlers`, which is indexed
// by the model's event number.
bool IsCoveredEvent(int standard) { return standard == 2 || standard == 3; }

// The "VBControl" class: what every VBX control's script object has besides
// its VBX members.
PropertyDescriptor translateRow = PlainPropertyRow(kPropIdVBTranslate, "Translate", kPropTypeLogical,
                                                   kPropNeverStreamed, IID_IVBDispatch,
                                                   Accessor<&IVBDispatch::TextConversion>);
PropertyDescriptor *const vbControlProperties[] = {&ClassNameRow, &translateRow, nullptr};
MethodDescriptor vbDispatchNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t vbControlEvents[] = {41, 42, kEndOfEvents};  // onServerLoad, onDesignLoad
const ClassDescriptor vbControlClass = {"VBControl", vbControlProperties, vbDispatchNoMethods, vbControlEvents};

CDispatchMap &VBControlMap() {
  // The static slot outlives the call, so `ClassMapOf` is handed the same pointer cell for each
  // wrapper.
  static CDispatchMap *slot = nullptr;
  return *ClassMapOf(vbControlClass, slot);
}

// Reads the low 32 bits as the bit pattern of a float: 0x40200000 gives 2.5. A plain numeric cast
// would give about 1.08 billion instead.
float FloatOfRaw(VBXVALUE raw) {
  const uint32_t bits = static_cast<uint32_t>(raw);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Goes through an unsigned 32-bit value so that a negative number such as -1.0 (0xBF800000) is not
// sign-extended where VBXVALUE is wider.
VBXVALUE RawOfFloat(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<VBXVALUE>(bits);
}

}  // namespace

// `control` must not be null. If it does not answer interface 46, `m_control` stays null and the
// VBX members are still published, but using one raises 281.
CVBDispatch::CVBDispatch(ISupports *control, CDispatchMap *classMap)
    : CAutoDispatch(control, classMap ? *classMap : VBControlMap()),
      m_control(GetInterfaceAs<IVBControl>(control, IID_IVBControl)) {
  SetClassMembersVersion(0);  // every control's own members come before the shared map's
  auto cls = static_cast<HVBXCLASS>(control->GetInterface(IID_VBControlClassHandle));
  LPMODEL model = VBXGetClassModel(cls);
  const int properties = VBXGetClassNumProps(cls);
  const int events = VBXGetClassNumEvents(cls);
  char name[kNameSize];
  for (int i = 0; i < properties; ++i) {
    LPPROPINFO info = VBXGetModelPropInfo(model, i);
    if (!VBXGetPropInfoNameBuf(info, name, sizeof name)) continue;
    // The name is converted before it is interned, because the interned key is what `FindMember`
    // compares.
    LocaleAnsiToNative(name);
    if (VBXGetPropInfoFlags(info) & VBX_PROP_ARRAY) {
      // The low bits count array properties and match the bag's position in `m_arrays`: the first
      // gets 0x34000, the second 0x34001. The host's property index is kept in the bag itself.
      const uint32_t handle = kHandleVbx | kHandleVbxArray | static_cast<uint32_t>(m_arrayCount++);
      m_arrays.push_back(new CVBPropArray(this, static_cast<int16_t>(i)));
      m_vbxMembers[InternNameCopy(name)] = handle;
    } else if (!IsCoveredProperty(VBXGetModelStdPropIndex(model, i)) && i < static_cast<int>(kHandleVbxArray)) {
      // Property 5 gets 0x30005. The bound tested above keeps the index under 0x4000, so it cannot
      // run into the array bit.
      m_vbxMembers[InternNameCopy(name)] = kHandleVbx | static_cast<uint32_t>(i);
    }
  }
  for (int n = 0; n < events; ++n) {
    if (IsCoveredEvent(VBXGetModelStdEventIndex(model, n))) continue;
    char event[kNameSize - 2];  // room for "On"
    if (!VBXGetEventInfoNameBuf(VBXGetModelEventInfo(model, n), event, sizeof event) || !*event) continue;
    // Event 1 becomes 0x38001. An event number may use bit 0x4000 as well, so a handle's event bit
    // has to be tested before its array bit.
    std::snprintf(name, sizeof name, "On%s", event);
    m_vbxMembers[InternNameCopy(name)] = kHandleVbx | kHandleVbxEvent | static_cast<uint32_t>(n);
  }
  // Covered events get a slot too, so an event number from the host indexes the vector directly; 0
  // means no handler.
  m_handlers.assign(static_cast<size_t>(events), 0);
  if (m_control) SetClassId(InternNameCopy(m_control->ClassName()));
}

// `ReleaseArrays` finds nothing to do here if `Close` ran before. The handlers are let go here and
// not in `Close`, so `m_handlers` keeps its size while a closed wrapper is still referenced.
CVBDispatch::~CVBDispatch() {
  ForgetVbxWrapper(this);
  ReleaseArrays();
  for (uint32_t handler : m_handlers) ReleaseCodeRefHold(handler);
}

void *CVBDispatch::GetInterface(int id) {
  if (id == IID_IVBDispatch) return static_cast<IVBDispatch *>(this);
  return CAutoDispatch::GetInterface(id);
}

// The release test comes before `m_control` is used, because that pointer is not counted and the
// control may go when the wrapper closes.
HCTL CVBDispatch::Control() {
  if (IsReleased() || !m_control) RaiseError(281);
  return m_control->HostControl();
}

IVBControl &CVBDispatch::VBControl() {
  if (IsReleased() || !m_control) RaiseError(281);
  return *m_control;
}

// The bag returned is borrowed from `m_arrays`; a caller that keeps it must take its own
// reference.
CVBPropArray *CVBDispatch::ArrayOfHandle(uint32_t handle) {
  const size_t k = handle & (kHandleVbxArray - 1);
  if (k >= m_arrays.size()) RaiseError(281);  // let go of when the wrapper closed
  return m_arrays[k];
}

// Not for event handles: the mask drops the event bit, so 0x38001 would come out as property 1.
int CVBDispatch::PropertyOfHandle(uint32_t handle) {
  if (handle & kHandleVbxArray) return ArrayOfHandle(handle)->PropertyIndex();
  return static_cast<int>(handle & (kHandleVbxArray - 1));
}

// ---- Members ----

int CVBDispatch::FindMember(int32_t key, uint32_t *handle, uint32_t flags) {
  // VBX members are looked up first, so they hide class or script members of the same name. A
  // closed wrapper still finds them; the 281 comes when the value is read or written.
  auto found = m_vbxMembers.find(key);
  if (found != m_vbxMembers.end()) {
    *handle = found->second;
    return 1;
  }
  return CAutoDispatch::FindMember(key, handle, flags);
}

void CVBDispatch::GetValue(uint32_t handle, CVar &cell) {
  if (!IsVbxHandle(handle)) return CAutoDispatch::GetValue(handle, cell);
  // Taken before the kind of member is known, so that reading an event or an array property of a
  // closed wrapper raises 281 too.
  HCTL control = Control();
  if (handle & kHandleVbxEvent) return GetEvent(EventOfHandle(handle), cell);
  if (handle & kHandleVbxArray) {
    CVar::SetObject(cell, ArrayOfHandle(handle));
    return;
  }
  const int property = PropertyOfHandle(handle);
  VBXVALUE raw = 0;
  VBXGetProp(control, property, &raw);
  RawToValue(property, raw, cell);
}

void CVBDispatch::PutValue(uint32_t handle, const CVar &cell) {
  if (!IsVbxHandle(handle)) return CAutoDispatch::PutValue(handle, cell);
  // Called for its check alone: storing a handler touches nothing in the host, so without this a
  // closed wrapper would accept one.
  Control();
  if (handle & kHandleVbxEvent) return PutEvent(EventOfHandle(handle), cell);
  // An array property cannot be replaced as a whole; its elements are written through the bag that
  // reading it returns.
  if (handle & kHandleVbxArray) RaiseError(282);
  PutProperty(PropertyOfHandle(handle), cell);
}

void CVBDispatch::GetEvent(int event, CVar &cell) {
  if (const uint32_t handler = m_handlers[event])
    CVar::SetCodeOrFunction(cell, handler, this);
  else
    CVar::Clear(cell);
}

void CVBDispatch::PutEvent(int event, const CVar &cell) {
  // Of the logical values just false is taken, and it removes the handler; true raises 192.
  if (cell.tag == TAG_LOGICAL && cell.w0.n) RaiseError(192);
  // The new handler is taken before the old one is let go, so that a value
  // that is no code leaves the handler as it was.
  const uint32_t handler = cell.tag == TAG_LOGICAL ? 0 : CVar::GetCodeRef(cell);
  // Held before the old one is released, so that assigning the same handler again cannot drop its
  // last hold in between.
  AddCodeRefHold(handler);
  ReleaseCodeRefHold(m_handlers[event]);
  m_handlers[event] = handler;
}

void CVBDispatch::PutProperty(int property, const CVar &cell) {
  HCTL control = Control();
  const VbxRawValue raw = ValueToRaw(property, cell);
  // Types that take no value ignore the assignment without an error.
  if (!raw.write) return;
  if (VBXGetPropType(control, property) == VBX_TYPE_ENUM) {
    LPPROPINFO info = VBXGetPropInfo(control, property);
    // The limit is one above `enumMax`: with a maximum of 2, 3 goes on to the host and 4 raises
    // 192. An `enumMax` of 0 sets no upper limit here.
    if (raw.scalar < 0 || (info && info->enumMax && raw.scalar > info->enumMax + 1)) RaiseError(192);
  }
  // For a text, `Raw()` is the address of the string inside `raw`, so `raw` has to live through
  // this call.
  VBXSetProp(control, property, raw.Raw());
}

// ---- Values by property type ----

void CVBDispatch::RawToValue(int property, VBXVALUE raw, CVar &cell) {
  const int type = VBXGetPropType(Control(), property);
  switch (type) {
    case VBX_TYPE_NONE: CVar::Clear(cell); return;
    case VBX_TYPE_TEXT: {
      char text[kTextSize] = "";
      VBXGetCStringBuf(reinterpret_cast<HSZ>(raw), text, sizeof text);
      if (m_convertText) LocaleAnsiToNative(text);
      CVar::SetCString(cell, text);
      return;
    }
    // The cast keeps the sign of the low 16 bits: 0xFFFF reads as -1.
    case VBX_TYPE_SHORT: CVar::SetInt(cell, static_cast<int16_t>(raw)); return;
    case VBX_TYPE_LONG:
    case VBX_TYPE_ENUM: CVar::SetInt(cell, static_cast<int32_t>(raw)); return;
    case VBX_TYPE_LOGICAL: CVar::SetLogical(cell, raw != 0); return;
    case VBX_TYPE_COLOR: {
      char text[kColorTextSize];
      ColorToText(text, static_cast<COLORREF>(raw));
      CVar::SetCString(cell, text);
      return;
    }
    case VBX_TYPE_REAL: CVar::SetFloat(cell, FloatOfRaw(raw)); return;
    case VBX_TYPE_X:
    case VBX_TYPE_WIDTH: CVar::SetFloat(cell, VBControl().TwipsToCharWidth(static_cast<int32_t>(raw))); return;
    case VBX_TYPE_Y:
    case VBX_TYPE_HEIGHT: CVar::SetFloat(cell, VBControl().TwipsToCharHeight(static_cast<int32_t>(raw))); return;
    // A picture reads as a word for its kind, such as "(Bitmap)" or "(None)", not as the reference
    // it was set from.
    case VBX_TYPE_PICTURE: CVar::SetCString(cell, VbxPictureKindText(reinterpret_cast<HPIC>(raw))); return;
    // An unknown type gives a text with its number instead of an error, so reading such a property
    // does not stop a script.
    default: {
      char text[kNameSize];
      std::snprintf(text, sizeof text, LoadResString(kUnsupportedTypeText), type);
      CVar::SetCString(cell, text);
    }
  }
}

VbxRawValue CVBDispatch::ValueToRaw(int property, const CVar &cell) {
  VbxRawValue raw;
  ScopedCell copy;
  // The conversions work on a copy, so the caller's cell keeps its type and value.
  CVar::Assign(cell, *copy);
  switch (VBXGetPropType(Control(), property)) {
    case VBX_TYPE_TEXT:
      raw.isText = true;
      raw.text = ValueToStringData(*copy);
      if (m_convertText) LocaleNativeToAnsi(raw.text.data());
      break;
    // Both types go through 16 bits, so 70000 arrives as 4464 (70000 - 65536).
    case VBX_TYPE_SHORT:
    case VBX_TYPE_ENUM: raw.scalar = ValueToInt16(*copy); break;
    // A long property takes all of its 32 bits.
    case VBX_TYPE_LONG: raw.scalar = ValueToInt32(*copy); break;
    case VBX_TYPE_LOGICAL: raw.scalar = ValueToLogical(*copy); break;
    case VBX_TYPE_COLOR: raw.scalar = static_cast<VBXVALUE>(ColorTextToRgb(ValueToStringData(*copy))); break;
    case VBX_TYPE_REAL: raw.scalar = RawOfFloat(static_cast<float>(ValueToFloat(*copy))); break;
    case VBX_TYPE_X:
    case VBX_TYPE_WIDTH: raw.scalar = VBControl().CharWidthToTwips(ValueToFloat(*copy)); break;
    case VBX_TYPE_Y:
    case VBX_TYPE_HEIGHT: raw.scalar = VBControl().CharHeightToTwips(ValueToFloat(*copy)); break;
    case VBX_TYPE_PICTURE:
      raw.scalar = reinterpret_cast<VBXVALUE>(VbxPictureFromText(ValueToStringData(*copy)));
      break;
    default: raw.write = false; break;
  }
  return raw;
}

// ---- IVBDispatch ----

int32_t CVBDispatch::TextConversion(int32_t value, int set) {
  if (set) m_convertText = value;
  return m_convertText;
}

void CVBDispatch::SetDefaultValue(const CVar &cell) {
  // The member table leaves this property out as covered, so it is looked up by its standard
  // number here. A negative index means the model has none, and nothing is written.
  const int property = VBXGetStdPropIndex(Control(), 0);
  if (property >= 0) PutProperty(property, cell);
}

int CVBDispatch::EventsEnabled() {
  if (IsReleased()) return 0;
  auto *form = GetInterfaceAs<IGetFormObj>(NativeObject(), IID_IGetFormObj);
  // A control that offers no form part counts as enabled; otherwise the form's state decides.
  return !form || form->GetFormState() ? 1 : 0;
}

// ---- Life ----

void CVBDispatch::ObjectOperation(int code) {
  if (!IsReleased() && m_control) m_control->ObjectOperation(code);
  CAutoDispatch::ObjectOperation(code);
}

void CVBDispatch::ReleaseArrays() {
  std::vector<CVBPropArray *> arrays;
  // The list is emptied before the bags are closed, so a call that comes back meanwhile finds no
  // half-closed bag, and a second call does nothing.
  arrays.swap(m_arrays);
  for (CVBPropArray *array : arrays) {
    // A script may still hold the bag, whose owner pointer is not counted; closing it first makes
    // later uses fail instead of following that pointer.
    array->Close();
    array->Release();
  }
}

void CVBDispatch::Close() {
  if (IsReleased()) return;
  // The extra reference keeps the wrapper alive until the last step, even if closing drops the one
  // that held it.
  AddRef();
  ReleaseArrays();
  CAutoDispatch::Close();
  Release();
}

const ClassDescriptor &VBControlClass() { return vbControlClass; }

// This is the very row `vbControlProperties` points to, so a change made through the reference
// shows in the "VBControl" class as well.
PropertyDescriptor &VBControlTranslateRow() { return translateRow; }
