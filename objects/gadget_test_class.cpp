// The test class "Gadget" and its descriptor.
#include "objects/gadget_test_class.h"

#include "objects/builtin_registry.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/property_rows.h"
#include "platform/win32/user/window.h"
#include "foundation/frame_window_handles.h"
#include "script/vm/conversions.h"


// Implements a native object whose state scripts reach through descriptor tables, and lets a test
// watch the calls it receives. A property row pairs an identifier, name and type with an accessor
// for one interface method; GetInterface supplies the pointer for the row's interface id. Most
// accessors serve both directions, with a nonzero set meaning write. Indexed access goes through
// LinearIndex first, whose position PutElement and GetElement then use unchecked. NewGadget,
// registered during static initialisation, creates the object and returns its script face.
Gadget::Gadget() {
  CVar::Init(datum);
  for (CVar &element : elements) CVar::Init(element);
}

Gadget::~Gadget() {
  // The partner reference taken in Partner is given back here; a gadget that never had one holds
  // null.
  if (partner) partner->Release();
  CVar::Release(datum);
  for (CVar &element : elements) CVar::Release(element);
}

// The result is untyped, so each cast matters: with several base classes, the interface subobjects
// lie at different addresses, and a caller must use the pointer only as the interface it asked
// for.
void *Gadget::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case kGadgetPropsId: return static_cast<IGadgetProps *>(this);
    case kGadgetSerialId: return static_cast<IGadgetSerial *>(this);
    case IID_IIndex: return static_cast<IIndex *>(this);
    case IID_INotifyEventChanged: return static_cast<INotifyEventChanged *>(this);
    case IID_IGetFormObj: return answersFormParts ? static_cast<IGetFormObj *>(this) : nullptr;
    default: return nullptr;
  }
}

int32_t Gadget::Count(int32_t value, int set) { return set ? (count = value) : count; }
int32_t Gadget::Visible(int32_t value, int set) { return set ? (visible = value) : visible; }
long double Gadget::Ratio(long double value, int set) { return set ? (ratio = value) : ratio; }

ISupports *Gadget::Partner(ISupports *value, int set) {
  if (set) {
    // The new partner is counted before the old one is released, so storing the same object again
    // cannot drop its last reference in between.
    if (value) value->AddRef();
    if (partner) partner->Release();
    partner = value;
  }
  // The returned pointer carries no reference of its own.
  return partner;
}

const char *Gadget::Caption(const char *value, int set) {
  if (set) caption = value;
  // The pointer refers to the gadget's own buffer and lasts only until the caption changes or the
  // gadget goes.
  return caption.c_str();
}

// Assign takes the source first, so a write copies the cell into datum and a read copies datum
// into the cell.
void Gadget::Datum(CVar &cell, int set) {
  if (set)
    CVar::Assign(cell, datum);
  else
    CVar::Assign(datum, cell);
}

int32_t Gadget::Align(int32_t value, int set) { return set ? (align = value) : align; }

void Gadget::Note(PropertyValue &value, int set) {
  if (set)
    note = value.text;
  else
    CVar::SetCString(*value.cell, note.c_str());
}

int32_t Gadget::CaptionBuilder(ISupports *) {
  ++builderRuns;
  // Without a frame window the flag keeps its earlier value.
  if (HWND frame = GetFrameWindow()) frameEnabledDuringBuild = IsWindowEnabled(frame);
  return 1;
}

int Gadget::LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t) {
  if (count != 1) return 0;
  const int32_t index = ValueToInt32(subscripts[0]);
  // Subscripts are zero-based: 3 gives position 3, while 4 or -1 is refused and leaves the
  // position unwritten.
  if (index < 0 || index >= 4) return 0;
  *position = static_cast<uint32_t>(index);
  return 1;
}

void Gadget::PutElement(uint32_t position, const CVar &value) { CVar::Assign(value, elements[position]); }

void Gadget::GetElement(uint32_t position, CVar &out) { CVar::Assign(elements[position], out); }

ISupports *Gadget::ScriptObject() {
  // One map pointer is shared by all gadgets, whereas the wrapper pointer belongs to each gadget.
  static CDispatchMap *gadgetClassMap = nullptr;
  return WrapperOf(this, wrapper, GadgetClass(), gadgetClassMap);
}

// ---- The class descriptor ----
namespace {
template <auto Op, typename I = typename OperationOf<decltype(Op)>::Interface>
constexpr PropertyDescriptor Row(uint32_t id, const char *name, int32_t type, uint32_t flags,
                                 int interfaceId = kGadgetPropsId) {
  // The interface id must name the interface that declares Op, as the accessor is instantiated for
  // that type.
  return PlainPropertyRow(id, name, type, flags, interfaceId, Accessor<Op, I>);
}

// Kept at namespace scope because the ratio row stores its address; it equals a new gadget's
// ratio.
const long double ratioDefault = 1.5;

// Identifiers past the system's own rows.
constexpr uint32_t kFirstId = 1000;
PropertyDescriptor countRow = Row<&IGadgetProps::Count>(kFirstId + 0, "count", 1, 0);
PropertyDescriptor visibleRow = Row<&IGadgetProps::Visible>(kFirstId + 1, "visible", 2, 0);
PropertyDescriptor ratioRow = [] {
  PropertyDescriptor row = Row<&IGadgetProps::Ratio>(kFirstId + 2, "ratio", 3, kPropStreamedWhenChanged);
  row.defaultValue.x = &ratioDefault;
  return row;
}();
PropertyDescriptor partnerRow = Row<&IGadgetProps::Partner>(kFirstId + 3, "partner", 4, 0);
PropertyDescriptor captionRow = [] {
  PropertyDescriptor row = Row<&IGadgetProps::Caption>(kFirstId + 4, "caption", 5,
                                                       kPropStreamedWhenChanged | kPropHasBuilder);
  row.defaultValue.text = "Hello";
  row.builder = Builder<&IGadgetProps::CaptionBuilder>;
  return row;
}();
PropertyDescriptor datumRow = Row<&IGadgetProps::Datum>(kFirstId + 5, "datum", 6, 0);
PropertyDescriptor alignRow = [] {
  PropertyDescriptor row = Row<&IGadgetProps::Align>(kFirstId + 6, "align", 8, 0);
  row.enumList = kGadgetAlignList;
  return row;
}();
PropertyDescriptor noteRow = Row<&IGadgetProps::Note>(kFirstId + 7, "note", 15, 0);
PropertyDescriptor summaryRow = Row<&IGadgetProps::Summary>(kFirstId + 8, "summary", 14, kPropReadOnly);
PropertyDescriptor serialRow =
    Row<&IGadgetSerial::Serial>(kFirstId + 9, "serial", 1, kPropReadOnly, kGadgetSerialId);
PropertyDescriptor nothingRow = Row<&IGadgetProps::Summary>(kFirstId + 10, "nothing", 0, 0);

// The list carries no length, so the null entry must stay last.
PropertyDescriptor *const gadgetProperties[] = {&ClassNameRow, &countRow,   &visibleRow, &ratioRow,
                                                &partnerRow,   &captionRow, &datumRow,   &alignRow,
                                                &noteRow,      &summaryRow, &serialRow,  &nothingRow,
                                                nullptr};

constexpr int32_t twiceTypes[] = {kTypeInt32, kTypeInt32};
// The count includes the result: 2 stands for the int returned and the one int taken.
constexpr NativeSignature twiceSignature = {2, twiceTypes};
MethodDescriptor gadgetMethods[] = {
    {-1, "twice", kGadgetPropsId, MethodEntry<&IGadgetProps::Twice>(), &twiceSignature},
    {0, nullptr, 0, nullptr, nullptr},
};

constexpr int32_t gadgetEvents[] = {29, 15, 23, kEndOfEvents};  // onClick, OnMouseMove, Valid

const ClassDescriptor gadgetClass = {"Gadget", gadgetProperties, gadgetMethods, gadgetEvents};
}  // namespace

const ClassDescriptor &GadgetClass() { return gadgetClass; }

// "Gadget::Gadget": scripts make gadgets with new Gadget().
ISupports *NewGadget() {
  auto *gadget = new Gadget;
  return HandOverToFace(*gadget, gadget->ScriptObject());
}

namespace {
constexpr int32_t constructorTypes[] = {kTypeObject};
const BuiltinDescriptor constructorRecord = {"Gadget::Gadget", NativeEntryOf(&NewGadget), 1, constructorTypes};
// The variable exists for its initialiser, which registers the record; it must follow
// constructorRecord, since initialisation runs in order of definition.
[[maybe_unused]] const bool constructorRegistered = RegisterBuiltinDescriptor(constructorRecord);
}  // namespace
