// The member enumerators: moving goes to the table in use, reading and
// writing go through the bag or the wrapper in privileged mode, and the
// descriptive operations answer by the kind of the current member: a bag
// slot, a class property, method or event, or an element.
#include "objects/dispatch_bag_enum.h"

#include "foundation/frame_window_handles.h"
#include "foundation/res_string.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/deferred_release.h"
#include "objects/dispatch_bag.h"
#include "objects/dispatch_helpers.h"
#include "objects/enumeration_list.h"
#include "objects/event_table.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/member_helpers.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "objects/scratch_text.h"
#include "platform/win32/user/window.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {
// The size of the shared text that NameText and ParametersText fill.
constexpr size_t kScratchTextSize = 255;

// Accepts a null name as empty text and cuts a long one to fit, with the terminator: size 4 and
// "Position" give "Pos". At size 0 there is no room even for the terminator, so the buffer is not
// touched.
void CopyName(char *buffer, size_t size, const char *name) {
  if (size == 0) return;
  std::snprintf(buffer, size, "%s", name ? name : "");
}
}  // namespace

// ---- CBDispatchBagEnum ----
CBDispatchBagEnum::CBDispatchBagEnum(CBDispatchBag *bag) : m_table(&m_mapTable), m_mapTable(bag->Members()), m_bag(bag) {
  // The enumerator keeps the bag alive with its own reference, which the destructor gives back.
  m_bag->AddRef();
  GoFirst();
}

CBDispatchBagEnum::~CBDispatchBagEnum() {
  m_refCount = kCountDuringCleanup;
  // Goes through the queue because this destructor may itself run inside a drain; a direct release
  // could then destroy the bag one stack level deeper.
  DeferredRelease(m_bag);
}

void *CBDispatchBagEnum::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    // The three ids share one pointer handed out as void, so ITable1 and ITable2 must stay at the
    // front of IEnumProps.
    case IID_IEnumProps: case IID_ITable2: case IID_ITable1: return static_cast<IEnumProps *>(this);
    // Script dispatch belongs to the wrapper, so the answer is null until HandOutFace has made it.
    case IID_IBDispatch: return m_face ? m_face->GetInterface(IID_IBDispatch) : nullptr;
    // Whoever subscribes here listens to the bag itself, not to the enumerator.
    case IID_INotify: return m_bag->GetInterface(IID_INotify);
    default: return nullptr;
  }
}

// Call once, straight after new. The wrapper holds the enumerator, so Release drops the reference
// from creation and leaves the wrapper as the holder. A second call would drop a reference that is
// not this method's to give up.
ISupports *CBDispatchBagEnum::HandOutFace() {
  static CDispatchMap *enumClassMap = nullptr;
  ISupports *face = WrapperOf(this, m_face, EnumClass(), enumClassMap);
  Release();
  return face;
}

// False means there is no current member; key and handle must not be used then. The table behind
// m_table is the map alone for a plain bag and the join for a wrapper, so the readers below work
// for both.
bool CBDispatchBagEnum::Current(int32_t *key, uint32_t *handle) { return m_table->GetCurrent(key, handle) != 0; }

void CBDispatchBagEnum::ReadValue(CVar &cell) {
  int32_t key;
  uint32_t handle;
  if (!Current(&key, &handle)) {
    CVar::Clear(cell);
    return;
  }
  // A protected slot raises error 374 on reading unless the bag is privileged. The scope has to
  // enclose the read, so that an enumeration can pass over protected members without stopping.
  PrivilegedScope privileged(m_bag);
  m_bag->GetValue(handle, cell);
}

void CBDispatchBagEnum::GetValue(CVar &cell) { ReadValue(cell); }

void CBDispatchBagEnum::PutValue(const CVar &cell) {
  int32_t key;
  uint32_t handle;
  // With no current member the write is dropped without an error.
  if (!Current(&key, &handle)) return;
  MarkChangedInParent(m_bag);
  m_bag->PutValue(handle, cell);
}

void CBDispatchBagEnum::GetName(char *buffer, size_t size) {
  int32_t key;
  uint32_t handle;
  if (!Current(&key, &handle) || key == -1 || key == 0xFFFF) {  // no name
    CopyName(buffer, size, "");
    return;
  }
  // Keys from 0x10000 up are elements, with the index in the low word as FindElement stores it. It
  // is read back signed: 0x10005 gives "[5]" and 0x1FFFE gives "[-2]".
  if (key >= 0x10000) {
    if (size) std::snprintf(buffer, size, "[%d]", static_cast<int16_t>(key & 0xFFFF));
    return;
  }
  CopyName(buffer, size, ::NameText(static_cast<int16_t>(key)));
}

int32_t CBDispatchBagEnum::GetType() { return kPropTypeValue; }

int32_t CBDispatchBagEnum::BagGroup(uint32_t handle) {
  // The qualified call reads the bag's own flag word past any override in a subclass. The handle
  // must therefore be a bag slot's; a slot number out of range raises error 167.
  return (m_bag->CBDispatchBag::GetSlotFlags(handle) & kSlotPresent) ? 11 : 0;
}

int32_t CBDispatchBagEnum::GetGroup() {
  int32_t key;
  uint32_t handle;
  return Current(&key, &handle) ? BagGroup(handle) : 0;
}

uint32_t CBDispatchBagEnum::GetFlags() {
  int32_t key;
  uint32_t handle;
  return Current(&key, &handle) ? m_bag->GetSlotFlags(handle) : 0;
}

uint32_t CBDispatchBagEnum::GetFlags2() {
  int32_t key;
  uint32_t handle;
  return Current(&key, &handle) ? m_bag->GetSlotFlags2(handle) : 0;
}

const char *CBDispatchBagEnum::GetClassName() { return m_bag->GetClassName(); }

int16_t CBDispatchBagEnum::GetClassId() { return m_bag->GetClassId(); }

int CBDispatchBagEnum::BagInlineChild(uint32_t flags) {
  // A slot counts only when it was written and not deleted since: flags 0x44 (present, written)
  // give 1, 0x4 alone gives 0.
  return (flags & kSlotDeleted) || !(flags & kSlotWritten) ? 0 : 1;
}

int CBDispatchBagEnum::BagMustStream(uint32_t handle) {
  const uint32_t flags = m_bag->CBDispatchBag::GetSlotFlags(handle);
  if ((flags & kSlotDeleted) || !(flags & kSlotWritten)) return 0;
  // The unchanged mark counts only in a dirty bag. Flags 0xC4 (present, written, unchanged) give 0
  // there, but 1 in a bag that is not dirty, where each written slot still in use is streamed.
  if (m_bag->IsDirty()) return (flags & kSlotUnchanged) ? 0 : 1;
  return 1;
}

int CBDispatchBagEnum::MustStream() {
  int32_t key;
  uint32_t handle;
  return Current(&key, &handle) ? BagMustStream(handle) : 0;
}

int CBDispatchBagEnum::IsInlineChild() {
  int32_t key;
  uint32_t handle;
  return Current(&key, &handle) ? BagInlineChild(m_bag->GetSlotFlags(handle)) : 0;
}

void CBDispatchBagEnum::GetParameterText(char *buffer, size_t size) { CopyName(buffer, size, ""); }

int32_t CBDispatchBagEnum::GetNameId() {
  int32_t key;
  uint32_t handle;
  // This is the raw key, so an element's still has the bits above 0xFFFF that GetName strips; 0
  // stands for no current member.
  return Current(&key, &handle) ? key : 0;
}

// One entry point serves both directions of the "value" property: with `set` the cell is the
// source, otherwise it receives the value.
void CBDispatchBagEnum::ValueOp(CVar &cell, int set) {
  if (set)
    PutValue(cell);
  else
    GetValue(cell);
}

const char *CBDispatchBagEnum::NameText() {
  // The text is shared, so a caller must copy the result before asking for another one. With 255
  // bytes, names are cut at 254 characters.
  char *text = ScratchText(kScratchTextSize);
  GetName(text, kScratchTextSize);
  return text;
}

const char *CBDispatchBagEnum::ParametersText() {
  char *text = ScratchText(kScratchTextSize);
  GetParameterText(text, kScratchTextSize);
  return text;
}

// ---- CAutoDispatchEnum ----
CAutoDispatchEnum::CAutoDispatchEnum(CAutoDispatch *wrapper)
    : CBDispatchBagEnum(wrapper), m_wrapper(wrapper), m_autoTable(wrapper->ClassMap()), m_join(m_autoTable, m_mapTable) {
  // The base constructor positioned the map table alone. From here on the enumerator walks class
  // members and bag slots as one table, so it has to be placed on the first row again.
  m_table = &m_join;
  GoFirst();
}

// Sorts the current member by its handle. The handle's kind is tested first, since the method bit
// and the index mean something only for class members. Methods and events share one index range,
// methods first: with methodCount 3, indexes 0 to 2 are methods and 3 is the first event. The
// handle is filled in for the caller except at the end.
CAutoDispatchEnum::Kind CAutoDispatchEnum::CurrentKind(uint32_t *handle) {
  int32_t key;
  if (!Current(&key, handle)) return Kind::End;
  switch (HandleKind(*handle)) {
    case kHandleKindBagSlot: return Kind::BagSlot;
    case kHandleKindElement: return Kind::Element;
    default: break;
  }
  if (!(*handle & kHandleMethodBit)) return Kind::Property;
  return (*handle & kHandleIndexMask) < static_cast<uint32_t>(m_wrapper->ClassMap().methodCount) ? Kind::Method
                                                                                                   : Kind::Event;
}

const PropertyDescriptor &CAutoDispatchEnum::PropertyOf(uint32_t handle) const {
  // Property handles count from 1: handle 1 is descriptor 0. Call this only for Kind::Property.
  return m_wrapper->ClassMap().Property(static_cast<int32_t>(handle - 1));
}

int32_t CAutoDispatchEnum::EventOf(uint32_t handle) const {
  const CDispatchMap &map = m_wrapper->ClassMap();
  // Takes the methods off the shared index: with methodCount 3, index 5 is the event at position 2
  // of the class's list, which the map turns into the event number that EventRecordOf wants.
  return map.EventNumber(static_cast<int32_t>(handle & kHandleIndexMask) - map.methodCount);
}

void CAutoDispatchEnum::GetName(char *buffer, size_t size) {
  uint32_t handle;
  switch (CurrentKind(&handle)) {
    case Kind::Property: CopyName(buffer, size, PropertyOf(handle).name); return;
    case Kind::Method: CopyName(buffer, size, m_wrapper->ClassMap().Method(handle & kHandleIndexMask).name); return;
    case Kind::Event: CopyName(buffer, size, EventRecordOf(EventOf(handle)).name); return;
    // Bag slots, elements and the end carry no descriptor, so the base names them from the key.
    default: CBDispatchBagEnum::GetName(buffer, size); return;
  }
}

int32_t CAutoDispatchEnum::GetType() {
  uint32_t handle;
  switch (CurrentKind(&handle)) {
    case Kind::Property: return PropertyOf(handle).type;
    case Kind::Method: return kPropTypeMethod;
    case Kind::Event: return kPropTypeEvent;
    default: return kPropTypeValue;
  }
}

const char *CAutoDispatchEnum::GetEnumList() {
  uint32_t handle;
  // Only property descriptors name an enumeration list; other members answer null.
  if (CurrentKind(&handle) != Kind::Property) return nullptr;
  return LoadEnumerationList(PropertyOf(handle).enumList);
}

int32_t CAutoDispatchEnum::GetGroup() {
  uint32_t handle;
  switch (CurrentKind(&handle)) {
    case Kind::Property: return PropertyOf(handle).group;
    case Kind::BagSlot: return BagGroup(handle);
    default: return 0;
  }
}

uint32_t CAutoDispatchEnum::GetFlags() {
  uint32_t handle;
  uint32_t flags;
  switch (CurrentKind(&handle)) {
    case Kind::Property:
      // Protection is kept by the wrapper per object, not in the descriptor shared by the class,
      // so it is added to the flags here.
      flags = PropertyOf(handle).flags | (m_wrapper->IsPropertyProtected(handle) ? kPropReportedProtected : 0);
      break;
    case Kind::Method: case Kind::Event:
      flags = m_wrapper->IsCodeProtected(handle & kHandleIndexMask) ? kPropReportedProtected : 0;
      break;
    case Kind::BagSlot: return m_bag->GetSlotFlags(handle);
    // A wrapper's element has no bag slot to ask, so its flags are fixed: present, but without the
    // written mark.
    case Kind::Element: return kSlotPresent;
    default: return 0;
  }
  // Reached by properties, methods and events, but the second word is 0 for the last two. In
  // effect a property made read-only at run time reports it here even when its descriptor allows
  // writing.
  if (GetFlags2() & kSlot2ReadOnlyAtRunTime) flags |= kPropReadOnly;
  return flags;
}

uint32_t CAutoDispatchEnum::GetFlags2() {
  uint32_t handle;
  switch (CurrentKind(&handle)) {
    case Kind::Property: case Kind::BagSlot: return m_bag->GetSlotFlags2(handle);
    default: return 0;
  }
}

int CAutoDispatchEnum::IsInlineChild() {
  uint32_t handle;
  const Kind kind = CurrentKind(&handle);
  if (kind == Kind::End) return 0;
  if (kind == Kind::BagSlot) return CBDispatchBagEnum::IsInlineChild();
  const uint32_t flags = GetFlags();
  // The flag is tested first so that the value is read only where it matters. A property with the
  // flag but no object in it falls through to the general rule.
  if ((flags & kPropStreamedInline) && HoldsObject()) return 1;
  return BagInlineChild(flags);  // for bag members (0x4) and any other the same rule
}

bool CAutoDispatchEnum::HoldsObject() {
  ScopedCell value;
  // ReadValue works in privileged mode, so a protected property can be examined too.
  ReadValue(*value);
  return value->tag == TAG_OBJECT;
}

// Mode 0 asks whether the property is marked as having a builder and runs nothing; mode 1 runs it
// and passes on its result. Other modes, members that are not properties, and properties whose
// part is missing answer 0.
int CAutoDispatchEnum::RunBuilder(int mode) {
  uint32_t handle;
  if (CurrentKind(&handle) != Kind::Property) return 0;
  const PropertyDescriptor &property = PropertyOf(handle);
  if (mode == 0) return (property.flags & kPropHasBuilder) ? 1 : 0;
  if (mode != 1 || !property.builder) return 0;
  void *part = m_wrapper->PartOfProperty(handle);
  if (!part) return 0;
  // The builder is a dialog: the main window stays disabled while it runs.
  struct DisabledFrame {
    // The handle is kept, so the window enabled afterwards is the one that was disabled. The early
    // exits above come before this, so they leave the window alone.
    HWND frame = GetFrameWindow();
    DisabledFrame() {
      if (frame) EnableWindow(frame, FALSE);
    }
    // Runs after the builder's result is taken, and also when the builder leaves by an exception.
    ~DisabledFrame() {
      if (frame) EnableWindow(frame, TRUE);
    }
  } disabled;
  return property.builder(part, m_wrapper);
}

int CAutoDispatchEnum::RunAction() {
  uint32_t handle;
  if (CurrentKind(&handle) != Kind::Property) return 0;
  const PropertyDescriptor &property = PropertyOf(handle);
  void *part = m_wrapper->PartOfProperty(handle);
  // Without an action or without the part it works on, nothing runs and the answer is 0.
  return property.action && part ? property.action(part) : 0;
}

void CAutoDispatchEnum::GetParameterText(char *buffer, size_t size) {
  uint32_t handle;
  // Emptied first, so that each early exit leaves a valid text; only an event with a help text
  // fills it.
  CopyName(buffer, size, "");
  if (CurrentKind(&handle) != Kind::Event || size == 0) return;
  const uint16_t text = EventRecordOf(EventOf(handle)).helpText;
  if (text) LoadResText(text, buffer, static_cast<int>(size));
}

// Decides whether the source writer writes the member out. The tests run from the strongest rule
// to the weakest and the first that applies settles it, so their order matters: cheap flag tests
// come before the comparison with the default, which has to read the value.
int CAutoDispatchEnum::MustStream() {
  uint32_t handle;
  const Kind kind = CurrentKind(&handle);
  if (kind == Kind::End) return 0;
  if (kind == Kind::BagSlot) return BagMustStream(handle);
  const uint32_t flags = GetFlags();
  const uint32_t flags2 = GetFlags2();
  const int32_t type = GetType();
  if ((flags & kPropStreamedInline) && HoldsObject()) return 1;
  // The property's own test has the last word here; without a test function or a part the member
  // is left out.
  if (flags & kPropHasStreamTest) {
    void *part = kind == Kind::Property ? m_wrapper->PartOfProperty(handle) : nullptr;
    const PropertyDescriptor *property = kind == Kind::Property ? &PropertyOf(handle) : nullptr;
    return property && property->streamTest && part ? property->streamTest(part) : 0;
  }
  // An element reports kSlotPresent without kSlotWritten, so it ends here with 0 and does not
  // reach BagMustStream, which would take its handle for a slot.
  if (flags & kSlotPresent) return (flags & kSlotWritten) ? BagMustStream(handle) : 0;
  // Must precede the next test: a member marked both ways is left out.
  if ((flags & kPropNeverStreamed) || (flags2 & kSlot2NeverWritten)) return 0;
  if (flags & kPropAlwaysStreamed) return 1;
  if (kind == Kind::Method) return 0;
  // A wrapper that tracks changes can rule out an untouched property without reading it; one that
  // does not track leaves the decision to the steps below.
  if (kind == Kind::Property && m_wrapper->TracksPropertyChanges() && !m_wrapper->IsPropertyChanged(handle)) return 0;
  if (kind == Kind::Event && m_wrapper->TracksCodeChanges() &&
      !m_wrapper->IsCodeChanged(handle & kHandleIndexMask))
    return 0;
  if (type == kPropTypeEvent || (flags & kPropStreamedWhenChanged)) return StreamByDefault(handle, type);
  return 1;
}

// Whether the member's value differs from its descriptor's default: the
// source writer leaves out what a new object would have anyway.
int CAutoDispatchEnum::StreamByDefault(uint32_t handle, int32_t type) {
  ScopedCell cell;
  CVar &value = *cell;
  ReadValue(value);
  // A blank function means that no handler is assigned to the event.
  if (type == kPropTypeEvent) return value.tag != TAG_BLANK_FUNCTION;
  const PropertyDefault &preset = PropertyOf(handle).defaultValue;
  const char *presetText = preset.text ? preset.text : "";
  switch (type) {
    // Both sides are compared as 16-bit numbers, so a preset of 65535 equals a value of -1.
    case 1: case 8: case 32: case 33: return ValueToInt16(value) != static_cast<int16_t>(preset.n);
    case kPropTypeLogical: return (ValueToLogical(value) != 0) != (preset.n != 0);
    // The preset is held by pointer, and a null pointer stands for 0.
    case kPropTypeNumber: return ValueToFloat(value) != (preset.x ? *preset.x : 0);
    case kPropTypeObject: {
      // False and blank both count as no object and so equal a null preset. Objects are compared
      // by identity, not by content.
      const bool none = (value.tag == TAG_LOGICAL && !value.w0.n) || value.tag == TAG_BLANK;
      return (none ? nullptr : CVar::GetObject(value)) != preset.object;
    }
    case 6: case 29:
      // These types may hold a logical or a text, each with its own preset field; a value of
      // another kind is written out. Texts are compared without regard to case, so "Left" against
      // a preset of "LEFT" is no change.
      if (value.tag == TAG_LOGICAL) return (value.w0.n != 0) != (preset.n != 0);
      if (!CVar::IsStringTag(value.tag)) return 1;
      return strcasecmp(CVar::GetText(value), presetText) != 0;
    default:
      if (ReadTravelOf(type) == PropertyTravel::Text) return strcasecmp(CVar::GetText(value), presetText) != 0;
      return 1;
  }
}

// ---- Hand-out ----
ISupports *NewBagEnumerator(CBDispatchBag *bag) { return (new CBDispatchBagEnum(bag))->HandOutFace(); }

ISupports *NewWrapperEnumerator(CAutoDispatch *wrapper) { return (new CAutoDispatchEnum(wrapper))->HandOutFace(); }

// ---- The "ENUM" class ----
namespace {
// Fixes the interface to IEnumProps for each row. Accessors for methods inherited from ITable1 and
// ITable2 name IEnumProps as well, because that is the pointer they are called with.
constexpr PropertyDescriptor Row(uint32_t id, const char *name, int32_t type, uint32_t flags,
                                 PropertyAccessor accessor) {
  return PlainPropertyRow(id, name, type, flags, IID_IEnumProps, accessor);
}

PropertyDescriptor positionRow =
    Row(kPropIdEnumPosition, "Position", kPropTypeValue, 0, Accessor<&ITable1::Bookmark, IEnumProps>);
PropertyDescriptor eotRow =
    Row(kPropIdEnumEot, "EOT", kPropTypeLogical, kPropReadOnly, Accessor<&ITable1::AtEnd, IEnumProps>);
PropertyDescriptor botRow =
    Row(kPropIdEnumBot, "BOT", kPropTypeLogical, kPropReadOnly, Accessor<&ITable2::AtStart, IEnumProps>);
PropertyDescriptor valueRow = Row(kPropIdEnumValue, "value", kPropTypeValue, 0, Accessor<&IEnumProps::ValueOp>);
PropertyDescriptor nameRow =
    Row(kPropIdEnumName, "Name", kPropTypeText, kPropReadOnly, Accessor<&IEnumProps::NameText>);
PropertyDescriptor typeRow =
    Row(kPropIdEnumType, "Type", kPropTypeInteger, kPropReadOnly, Accessor<&IEnumProps::TypeCode>);
PropertyDescriptor flagsRow =
    Row(kPropIdEnumFlags, "Flags", kPropTypeInteger, kPropReadOnly, Accessor<&IEnumProps::FlagsCode>);
PropertyDescriptor stdPropRow =
    Row(kPropIdEnumStdProp, "StdProp", kPropTypeInteger, kPropReadOnly, Accessor<&IEnumProps::GroupCode>);
PropertyDescriptor classNameRow =
    Row(kPropIdEnumClassName, "className", kPropTypeText, kPropReadOnly, Accessor<&IEnumProps::ClassNameText>);
PropertyDescriptor childRow =
    Row(kPropIdEnumChild, "Child", kPropTypeLogical, kPropReadOnly, Accessor<&IEnumProps::ChildFlag>);
PropertyDescriptor streamRow =
    Row(kPropIdEnumStream, "Stream", kPropTypeLogical, kPropReadOnly, Accessor<&IEnumProps::StreamFlag>);
PropertyDescriptor enumStringRow =
    Row(kPropIdEnumEnumString, "EnumString", kPropTypeText, kPropReadOnly, Accessor<&IEnumProps::EnumStringText>);
PropertyDescriptor parametersRow =
    Row(kPropIdEnumParameters, "Parameters", kPropTypeText, kPropReadOnly, Accessor<&IEnumProps::ParametersText>);

// ClassNameRow and classNameRow are two different rows; the second, defined above, answers through
// ClassNameText. The null entry ends the list.
PropertyDescriptor *const enumProperties[] = {
    &ClassNameRow, &positionRow, &eotRow,     &botRow,    &valueRow,      &nameRow,       &typeRow, &flagsRow,
    &stdPropRow,   &classNameRow, &childRow,  &streamRow, &enumStringRow, &parametersRow, nullptr};

constexpr int32_t dispatchBagEnumLogicalResult[] = {kTypeLogical};
// The first type is the result and the arguments follow, and the count in the signature includes
// the result: Skip has 2, a method without arguments 1.
constexpr int32_t skipTypes[] = {kTypeLogical, kTypeInt32};
constexpr NativeSignature noArguments = {1, dispatchBagEnumLogicalResult};
constexpr NativeSignature skipSignature = {2, skipTypes};
MethodDescriptor enumMethods[] = {
    {-1, "GoTop", IID_IEnumProps, MethodEntry<&ITable1::GoFirst, IEnumProps>(), &noArguments},
    {-1, "Skip", IID_IEnumProps, MethodEntry<&ITable1::Skip, IEnumProps>(), &skipSignature},
    {-1, "GoBottom", IID_IEnumProps, MethodEntry<&ITable2::GoLast, IEnumProps>(), &noArguments},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t enumEvents[] = {1, kEndOfEvents};  // "OnEnumChange"

const ClassDescriptor enumClass = {"ENUM", enumProperties, enumMethods, enumEvents};
}  // namespace

const ClassDescriptor &EnumClass() { return enumClass; }
