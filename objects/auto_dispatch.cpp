// The native-object wrapper: member lookup through the class map first, the
// value road between script cells and accessor operations by value type,
// code members (methods and event handlers) and their references, change and
// protection marks, and the order of letting go of the native object when
// the wrapper closes or dies.
#include "objects/auto_dispatch.h"

#include "objects/dispatch_helpers.h"
#include "objects/enum_props.h"
#include "objects/enumeration_list.h"
#include "foundation/interface_ids.h"
#include "foundation/memory_services.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

namespace {
// A bit past the end reads as false, so a set that was never sized means that nothing is marked
// and needs no storage.
bool TestBit(const std::vector<bool> &set, uint32_t bit) { return bit < set.size() && set[bit]; }
}  // namespace

// One flag shared by all wrappers. The reads of protected members below only ever set it to 1, so
// a caller who wants to know about one particular read must clear it through the reference
// beforehand.
int32_t &ProtectedReadFlag() {
  static int32_t flag = 0;
  return flag;
}

// The wrapper takes a counted reference on the native object, while `nativeLink` points at the
// native object's uncounted pointer back to the wrapper. Counting both ways would keep the pair
// alive for good.
CAutoDispatch::CAutoDispatch(ISupports *native, CDispatchMap &map, CAutoDispatch **nativeLink)
    : m_map(map), m_native(native), m_nativeLink(nativeLink) {
  SetClassId(map.classId);
  ShowOwnMemberCells();  // a bag slot's value is the bag's
  SetClassMembersVersion(map.version);  // the class map is asked first
  // This points into the map's own vector, so the map must outlive the wrapper and its function
  // ids must not be reallocated meanwhile.
  m_classFunctions = ClassFunctions{map.methodFunctionIds.data(), static_cast<int32_t>(map.methodFunctionIds.size()),
                                    static_cast<CSupports *>(this)};
  ShowClassFunctions(&m_classFunctions);
  // Every string and date value has a wrapper: a wrapper allocates nothing of
  // its own until a script or the designer changes one of its code members,
  // protections or run-time flags.
  m_native->AddRef();
  m_index = GetInterfaceAs<IIndex>(m_native, IID_IIndex);
  if (m_index) ShowElements(m_index->Elements());
  m_context = GetInterfaceAs<IContext>(m_native, IID_IContext);
  m_getFormObj = GetInterfaceAs<IGetFormObj>(m_native, IID_IGetFormObj);
  // An interface that the object does not answer is only logged here. A property that needs it
  // raises error 167 when it is read or written.
  for (int16_t id : map.interfaces)
    if (!GetInterface(id)) DebugPrint("interface fail class(%s) Interface(%d)\n", NameText(map.classId), id);
  if (map.descriptor && map.descriptor->partsByClass) KeepMethodsPart();
}

// Every method call asks for the part its methods take: of a class that
// answers by class, that part is asked once.
void CAutoDispatch::KeepMethodsPart() {
  // Only the interface of the first method is kept; parts for other interfaces still go through
  // the full lookup in GetInterface.
  const MethodDescriptor *first = m_map.descriptor->methods;
  if (!first || !first->name) return;
  if (void *part = GetInterface(first->interfaceId)) {
    m_keptPart = part;
    m_keptPartId = first->interfaceId;
  }
}

CAutoDispatch::~CAutoDispatch() {
  // The count is replaced before anything is let go, so AddRef and Release calls that reach this
  // object during teardown count from this value and not from the one that started the destructor.
  m_refCount = kCountDuringCleanup;
  for (uint32_t codeRef : m_codeRefs) ReleaseCodeRefHold(codeRef);
  // After Close the native object is already gone, and the second letting go is skipped.
  if (!IsReleased()) LetGoOfNative();
}

// Looks in a fixed order: the kept part, the wrapper's own IProperties, the bag's interfaces, then
// the native object. An interface that both the bag and the native object answer therefore comes
// from the bag. Once released, neither the kept part nor the native object is reached.
void *CAutoDispatch::GetInterface(int id) {
  const bool open = !CBDispatchBag::IsReleased();
  if (id == m_keptPartId && open) return m_keptPart;
  if (id == IID_IProperties) return static_cast<IProperties *>(this);
  if (void *part = CBDispatchBag::GetInterface(id)) return part;
  if (open && m_native) return m_native->GetInterface(id);
  return nullptr;
}

void CAutoDispatch::CheckOpen() const {
  if (const_cast<CAutoDispatch *>(this)->IsReleased()) RaiseError(281);
}

// Methods and events share one numbering from 0, with events after the methods, while properties
// count from 1. With 3 methods, 2 events and 4 properties, method-bit indexes 0 to 4 and property
// handles 1 to 4 pass; property handle 0 raises error 167.
void CAutoDispatch::CheckClassHandle(uint32_t handle) const {
  const uint32_t index = handle & kHandleIndexMask;
  const bool known = (handle & kHandleMethodBit)
                         ? index < static_cast<uint32_t>(m_map.methodCount + m_map.eventCount)
                         : index >= 1 && index <= static_cast<uint32_t>(m_map.propertyCount);
  if (!known) RaiseError(167);
}

// ---- Members ----
int CAutoDispatch::FindMember(int32_t key, uint32_t *handle, uint32_t flags) {
  // The class map wins, so a bag slot with the same key as a class member is not found through
  // here.
  if (LookupClassMember(m_map, key, handle)) return 1;
  return CBDispatchBag::FindMember(key, handle, flags);
}

int CAutoDispatch::FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) {
  CheckOpen();
  // Without IIndex on the native object, subscripts belong to the bag. With it, the bag is not
  // asked, even when the native object has no such element.
  if (!m_index) return CBDispatchBag::FindElement(indexCount, indexes, handle, flags);
  uint32_t position;
  if (!m_index->LinearIndex(indexCount, indexes, &position, flags)) return 0;
  *handle = ElementHandle(position);
  return 1;
}

void *CAutoDispatch::PartOfProperty(uint32_t handle) const {
  const PropertyDescriptor *descriptor;
  int16_t interfaceIndex;
  DescribeProperty(m_map, handle, &descriptor, &interfaceIndex);
  return PartAt(interfaceIndex);
}

void *CAutoDispatch::PartAt(int16_t interfaceIndex) const {
  // Going through GetInterface uses the kept part when it matches, and gives null when nobody
  // answers the interface.
  return const_cast<CAutoDispatch *>(this)->GetInterface(m_map.interfaces[interfaceIndex]);
}

uint32_t CAutoDispatch::CodeRef(uint32_t index) const {
  // Until the first change the code comes from the class map's function ids. An event lies past
  // the end of that list and reads as 0, meaning no code.
  if (!m_codeRefs.empty()) return m_codeRefs[index];
  return index < m_map.methodFunctionIds.size() ? static_cast<uint32_t>(m_map.methodFunctionIds[index]) : 0;
}

void CAutoDispatch::SetCodeRef(uint32_t index, uint32_t codeRef) {
  // The first change copies the class's function ids and pads them with 0 for the events: 3
  // methods and 2 events give f0, f1, f2, 0, 0. The whole list is needed because CodeRef stops
  // asking the map once it is filled. Holds on the code are the caller's business.
  if (m_codeRefs.empty()) {
    ShowClassFunctions(nullptr);  // this object's own from now on
    m_codeRefs.assign(m_map.methodFunctionIds.begin(), m_map.methodFunctionIds.end());
    m_codeRefs.resize(m_map.methodCount + m_map.eventCount, 0);
  }
  m_codeRefs[index] = codeRef;
}

// Indexed by property handle, so entry 0 is unused; before any flag is set, each property reads as
// 0.
uint32_t CAutoDispatch::Flags2(uint32_t handle) const { return handle < m_flags2.size() ? m_flags2[handle] : 0; }

void CAutoDispatch::GetValue(uint32_t handle, CVar &cell) {
  CheckOpen();
  switch (HandleKind(handle)) {
    case kHandleKindElement: m_index->GetElement(ElementPosition(handle), cell); return;
    case kHandleKindBagSlot: CBDispatchBag::GetValue(handle, cell); return;
    default: break;
  }
  // What is left is a class member handle. It is checked first because the code below uses it as
  // an index without a further test.
  CheckClassHandle(handle);
  if (handle & kHandleMethodBit)
    GetCodeMember(handle & kHandleIndexMask, cell);
  else
    GetPropertyValue(handle, cell);
}

void CAutoDispatch::GetCodeMember(uint32_t index, CVar &cell) {
  if (IsCodeProtected(index)) {
    // The flag is raised for privileged readers too, so a read that succeeds can still be
    // recognised as one of protected code.
    ProtectedReadFlag() = 1;
    if (!IsPrivileged()) RaiseError(374);
  }
  if (const uint32_t codeRef = CodeRef(index))
    CVar::SetCodeOrFunction(cell, codeRef, this);
  else
    CVar::SetBlank(cell, TAG_BLANK_FUNCTION, 0);
}

void CAutoDispatch::GetPropertyValue(uint32_t handle, CVar &cell) {
  const PropertyDescriptor *descriptor;
  int16_t interfaceIndex;
  DescribeProperty(m_map, handle, &descriptor, &interfaceIndex);
  if (IsPropertyProtected(handle)) {
    ProtectedReadFlag() = 1;
    if (!IsPrivileged()) RaiseErrorText(374, descriptor->name);
  }
  const PropertyTravel travel = ReadTravelOf(descriptor->type);
  // A type with no way to be read leaves the cell as it was and raises nothing.
  if (travel == PropertyTravel::None) return;
  void *part = PartAt(interfaceIndex);
  if (!part) RaiseErrorText(167, descriptor->name);  // the native object did not answer the interface
  PropertyValue value;
  // The accessor gets the caller's cell up front, because a property that travels as a cell is
  // written straight into it. The other kinds use a field of `value` that is converted below.
  value.cell = &cell;
  // The last argument chooses the direction: 0 reads the property and 1, in PutPropertyValue,
  // writes it.
  descriptor->accessor(part, value, 0);
  switch (travel) {
    case PropertyTravel::Integer: CVar::SetInt(cell, value.n); break;
    case PropertyTravel::Logical: CVar::SetLogical(cell, value.n); break;
    case PropertyTravel::Number: CVar::SetFloat(cell, value.x); break;
    case PropertyTravel::Object:
      // A null object becomes a blank cell, the counterpart of the write path, where a blank cell
      // becomes a null object.
      if (value.object)
        CVar::SetObject(cell, value.object);
      else
        CVar::SetBlank(cell, TAG_BLANK, 0);
      break;
    case PropertyTravel::Text: CVar::SetCString(cell, value.text ? value.text : ""); break;
    case PropertyTravel::Cell:  // the accessor filled the cell
    case PropertyTravel::None: break;
  }
}

void CAutoDispatch::PutValue(uint32_t handle, const CVar &cell) {
  CheckOpen();
  switch (HandleKind(handle)) {
    // Element and bag slot writes return here and do not reach NotifyChanged below, which is
    // called for class members only.
    case kHandleKindElement: m_index->PutElement(ElementPosition(handle), cell); return;
    case kHandleKindBagSlot: CBDispatchBag::PutValue(handle, cell); return;
    default: break;
  }
  CheckClassHandle(handle);
  if (handle & kHandleMethodBit)
    AssignCodeMember(handle, cell);
  else
    PutPropertyValue(handle, cell);
  NotifyChanged();
}

void CAutoDispatch::PutPropertyValue(uint32_t handle, const CVar &cell) {
  const PropertyDescriptor *descriptor;
  int16_t interfaceIndex;
  DescribeProperty(m_map, handle, &descriptor, &interfaceIndex);
  if (TracksPropertyChanges()) m_changedProperties[handle] = true;
  if (IsPropertyProtected(handle) && !IsPrivileged()) RaiseErrorText(374, descriptor->name);
  // Read-only comes either from the class's descriptor, for all its objects, or from this object's
  // own second flag word. Both raise error 282.
  if ((descriptor->flags & kPropReadOnly) || (Flags2(handle) & kSlot2ReadOnlyAtRunTime))
    RaiseErrorText(282, descriptor->name);
  const PropertyTravel travel = WriteTravelOf(descriptor->type);
  if (travel == PropertyTravel::None) return;
  void *part = PartAt(interfaceIndex);
  if (!part) RaiseErrorText(167, descriptor->name);
  PropertyValue value;
  switch (travel) {
    case PropertyTravel::Integer:
      if (descriptor->type == kPropTypeEnumeration) {
        const int16_t choice = ValueToInt16(cell);
        // With 3 choices the values 0 to 2 are accepted, while -1 and 3 raise error 192 before the
        // accessor sees them.
        if (choice < 0 || choice >= CountEnumerationChoices(descriptor->enumList)) RaiseError(192);
        value.n = choice;
      } else {
        value.n = ValueToInt32(cell);
      }
      break;
    case PropertyTravel::Logical: value.n = ValueToLogical(cell); break;
    case PropertyTravel::Number: value.x = ValueToFloat(cell); break;
    case PropertyTravel::Object:
      // A blank or a logical false clears the property. A logical true falls through to GetObject
      // like any other value.
      if ((CVar::Flags(cell) & TF_BLANK) || (cell.tag == TAG_LOGICAL && !cell.w0.n))
        value.object = nullptr;
      else
        value.object = CVar::GetObject(cell);
      break;
    case PropertyTravel::Text: value.text = CVar::GetText(cell); break;
    case PropertyTravel::Cell: value.cell = const_cast<CVar *>(&cell); break;  // read, never changed
    case PropertyTravel::None: break;
  }
  descriptor->accessor(part, value, 1);
}

void CAutoDispatch::AssignCodeMember(uint32_t handle, const CVar &cell) {
  const uint32_t index = handle & kHandleIndexMask;
  // Events follow the methods: with 3 methods, index 4 is the class's event 1, which EventNumber
  // turns into the number that indexes m_eventHandlers. For a method `event` stays -1 and is not
  // used.
  const bool isEvent = index >= static_cast<uint32_t>(m_map.methodCount);
  const int32_t event = isEvent ? m_map.EventNumber(index - m_map.methodCount) : -1;
  if (TracksCodeChanges()) m_changedCode[index] = true;
  const uint32_t old = CodeRef(index);
  bool set;
  // Null, a blank function and false all remove the code; true is no code and raises error 192.
  if (cell.tag == TAG_NULL || cell.tag == TAG_BLANK_FUNCTION || cell.tag == TAG_LOGICAL) {
    if (cell.tag == TAG_LOGICAL && cell.w0.n) RaiseError(192);
    SetCodeRef(index, 0);
    set = false;
  } else {
    const uint32_t codeRef = CVar::GetCodeRef(cell);
    AddCodeRefHold(codeRef);
    SetCodeRef(index, codeRef);
    set = true;
  }
  // The old code is released only after the new code is held and stored. Assigning a member the
  // code it already has would otherwise drop the hold before taking it again.
  ReleaseCodeRefHold(old);
  if (!isEvent) return;
  m_eventHandlers[event] = set;
  // The notice goes out after the code and the handler bit are both in place, so a receiver that
  // asks back sees the new state.
  if (auto *notice = GetInterfaceAs<INotifyEventChanged>(this, IID_INotifyEventChanged))
    notice->EventHandlerChanged(handle, set ? 1 : 0);
}

ISupports *CAutoDispatch::NewEnumerator() {
  CheckOpen();
  return NewWrapperEnumerator(this);
}

// ---- Protection, changes and the native object's parts ----
void CAutoDispatch::ProtectMember(int32_t key) {
  uint32_t handle;
  if (!LookupClassMember(m_map, key, &handle)) {
    CBDispatchBag::ProtectMember(key);
    return;
  }
  if (handle & kHandleMethodBit) {
    ShowClassFunctions(nullptr);  // a read asks whether the object is privileged
    m_protectedCode.resize(m_map.methodCount + m_map.eventCount, false);
    m_protectedCode[handle & kHandleIndexMask] = true;
  } else {
    // Property handles start at 1, hence the extra entry; growing the set keeps earlier
    // protections.
    m_protectedProperties.resize(m_map.propertyCount + 1, false);
    m_protectedProperties[handle] = true;
  }
}

void CAutoDispatch::ResetChanges(int flag) {
  // The sets keep their first bits when they grow.
  m_changedProperties.resize(m_map.propertyCount + 1, false);
  m_changedCode.resize(m_map.methodCount + m_map.eventCount, false);
  // A nonzero flag marks each member as changed and 0 marks each as unchanged. Bag slots store the
  // opposite sense, so for them a nonzero flag clears kSlotUnchanged.
  for (int32_t h = 1; h <= m_map.propertyCount; ++h) m_changedProperties[h] = flag != 0;
  for (size_t i = 0; i < m_changedCode.size(); ++i) m_changedCode[i] = flag != 0;
  for (int32_t slot = 0; slot < SlotCount(); ++slot) {
    const uint32_t handle = kHandleBagSlot | static_cast<uint32_t>(slot);
    const uint32_t flags = CBDispatchBag::GetSlotFlags(handle);
    CBDispatchBag::SetSlotFlags(handle, flag ? (flags & ~kSlotUnchanged) : (flags | kSlotUnchanged));
  }
  MarkDirty();
}

bool CAutoDispatch::IsPropertyChanged(uint32_t handle) const { return TestBit(m_changedProperties, handle); }

bool CAutoDispatch::IsCodeChanged(uint32_t index) const { return TestBit(m_changedCode, index); }

bool CAutoDispatch::IsPropertyProtected(uint32_t handle) const { return TestBit(m_protectedProperties, handle); }

bool CAutoDispatch::IsCodeProtected(uint32_t index) const { return TestBit(m_protectedCode, index); }

int CAutoDispatch::SetChanged(uint32_t identifier, int flag) {
  const int handle = FindPropertyById(m_map, identifier);
  // The result 0 can mean an unknown identifier, changes not being tracked, or a member that was
  // unchanged.
  if (!TracksPropertyChanges() || handle < 0) return 0;
  const int previous = m_changedProperties[handle];
  m_changedProperties[handle] = flag != 0;
  return previous;
}

int CAutoDispatch::IsChanged(uint32_t identifier) {
  const int handle = FindPropertyById(m_map, identifier);
  if (!TracksPropertyChanges() || handle < 0) return 0;
  return m_changedProperties[handle];
}

int CAutoDispatch::HasEventHandler(int event) {
  if (IsReleased()) return 0;
  // A native object that answers IGetFormObj reports its handlers only while GetFormState is
  // nonzero; for others the handler bit alone decides.
  if (!m_getFormObj || m_getFormObj->GetFormState()) return m_eventHandlers[event];
  return 0;
}

ISupports *CAutoDispatch::GetFormObject() {
  if (IsReleased() || !m_getFormObj) return nullptr;
  return m_getFormObj->GetFormObject();
}

int CAutoDispatch::ActivateContext() { return m_context ? m_context->ActivateContext() : -1; }

// True only when exactly `holders` references exist and none of the sets made on demand has been
// sized. Sized sets are not emptied again here, so ResetChanges(0) or removing a handler that was
// once assigned still leaves the wrapper touched.
bool CAutoDispatch::IsUntouchedWrapperHeldBy(int32_t holders) const {
  return m_refCount == holders && IsUntouchedBag(m_map.classId) && m_codeRefs.empty() &&
         m_changedProperties.empty() && m_changedCode.empty() && m_protectedProperties.empty() &&
         m_protectedCode.empty() && m_flags2.empty() && m_eventHandlers.none();
}

// ---- Slot flags ----
uint32_t CAutoDispatch::GetSlotFlags(uint32_t handle) {
  CheckOpen();
  switch (HandleKind(handle)) {
    case kHandleKindBagSlot: return CBDispatchBag::GetSlotFlags(handle);
    case kHandleKindClassMember:
      CheckClassHandle(handle);
      if (handle & kHandleMethodBit) return 0;
      // Handles start at 1 and the map's properties at 0, so handle 1 is property 0.
      return m_map.Property(handle - 1).flags;
    default: return 0;
  }
}

void CAutoDispatch::SetSlotFlags(uint32_t handle, uint32_t flags) {
  CheckOpen();
  // Flags of class members and elements are silently left alone; a class member's flags sit in the
  // map, which other objects of the class share.
  if (HandleKind(handle) == kHandleKindBagSlot) CBDispatchBag::SetSlotFlags(handle, flags);
}

uint32_t CAutoDispatch::GetSlotFlags2(uint32_t handle) {
  CheckOpen();
  switch (HandleKind(handle)) {
    case kHandleKindBagSlot: return CBDispatchBag::GetSlotFlags2(handle);
    case kHandleKindClassMember:
      CheckClassHandle(handle);
      return (handle & kHandleMethodBit) ? 0 : Flags2(handle);
    default: return 0;
  }
}

void CAutoDispatch::SetSlotFlags2(uint32_t handle, uint32_t flags) {
  CheckOpen();
  if (HandleKind(handle) == kHandleKindBagSlot)
    CBDispatchBag::SetSlotFlags2(handle, flags);
  else if (HandleKind(handle) == kHandleKindClassMember && !(handle & kHandleMethodBit)) {
    // The check must come before the write, since the handle is used directly as an index into a
    // vector sized for the class's properties.
    CheckClassHandle(handle);
    m_flags2.resize(m_map.propertyCount + 1, 0);
    m_flags2[handle] = flags;
  }
}

// ---- Life ----
void CAutoDispatch::Close() {
  if (IsReleased() || !m_native) return;
  // Letting go of the native object and closing the bag may drop the last outside reference; this
  // one keeps the wrapper alive until both are done. A second Close returns at the test above.
  AddRef();
  LetGoOfNative();
  CBDispatchBag::Close();
  Release();
}

void CAutoDispatch::LetGoOfNative() {
  ISupports *native = m_native;
  if (!native) return;
  // The member is cleared before the Release at the end, so a call that comes back into the
  // wrapper from there finds no native object and cannot release it twice.
  m_native = nullptr;
  m_keptPartId = 0;
  ShowElements(nullptr);        // they were the native object's
  ShowClassFunctions(nullptr);  // a read of a released object raises
  // The link lies in the native object's side, so it must be cleared before the Release that may
  // destroy that object. It is left alone if it already names another wrapper.
  if (m_nativeLink && *m_nativeLink == this) *m_nativeLink = nullptr;
  native->Release();
}

ISupports *WrapperOf(ISupports *native, CAutoDispatch *&wrapper, const ClassDescriptor &descriptor,
                     CDispatchMap *&classSlot) {
  // An existing wrapper gets one more reference for the caller; a new one is returned with the
  // count it was created with. Passing the address of `wrapper` lets LetGoOfNative reset it, so a
  // later call makes a fresh wrapper.
  if (wrapper) {
    wrapper->AddRef();
    return wrapper;
  }
  wrapper = new CAutoDispatch(native, *ClassMapOf(descriptor, classSlot), &wrapper);
  return wrapper;
}
