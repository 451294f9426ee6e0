// The VBX classes the program knows and the script class "VBControl" of
// their controls: `RegisterVbxClass` makes a class of a hosted VBX class a
// script class of its own, whose constructor makes a `COrvikVBControl` on
// the form its first argument names.
#include "forms/vbx_classes.h"

#include <strings.h>

#include <array>
#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "forms/control_container.h"
#include "forms/control_script_object.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "objects/vb_dispatch.h"
#include "platform/win32/gdi/gdi.h"

namespace {

// A class's constructor must know its class: each class gets one of these
// entries, which differ only in the class they stand for.
constexpr int kMostVbxClasses = 64;

// The second id takes the next number, 0x46C1. A new id placed between the two would move it.
enum VbxControlPropertyId : uint32_t {
  kPropIdVbxStream = 0x46C0,
  kPropIdVbxFormGetsKeys,
};

// `records` and `constructorIds` run in step: entry n of both belongs to the class whose
// constructor is entry n of the constructor table. `current` is one cursor shared by the palette's
// walk and the constructors.
struct VbxClassList {
  std::vector<VbxClassRecord> records;
  std::vector<int16_t> constructorIds;
  size_t current = 0;
};

// The list is made at the first call, so it exists for whoever registers a class first, even
// during static initialisation.
VbxClassList &Classes() {
  static VbxClassList list;
  return list;
}

// Turns the slot a constructor entry stands for into its class record and hands on the script's
// arguments. A slot with no record gives null and makes no control.
ISupports *ConstructVbxClassAt(size_t slot, int32_t count, va_list list) {
  CMethodArguments arguments(count, list);
  VbxClassList &classes = Classes();
  if (slot >= classes.records.size()) return nullptr;
  // This moves the palette's cursor too: after class 2 is constructed, `NextVbxClass` goes on with
  // class 3, wherever the walk was before.
  classes.current = slot;
  return NewVbxControl(classes.records[slot], arguments);
}

// The slot is a template argument because the script runtime calls a plain function that is told
// nothing of its class. Each instance has an address of its own, and that address is what tells
// the classes apart.
template <size_t Slot>
ISupports *VbxClassConstructorAt(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  ISupports *made = ConstructVbxClassAt(Slot, count, list);
  va_end(list);
  return made;
}

// Expands the slots 0 to 63 into one entry each, in order, so the index in the array equals the
// slot compiled into the function.
template <size_t... Slots>
constexpr std::array<NativeEntry, sizeof...(Slots)> VbxConstructorEntries(std::index_sequence<Slots...>) {
  return {NativeEntryOf(&VbxClassConstructorAt<Slots>)...};
}

const std::array<NativeEntry, kMostVbxClasses> &VbxConstructors() {
  static const auto entries = VbxConstructorEntries(std::make_index_sequence<kMostVbxClasses>());
  return entries;
}

// ---- The "VBControl" class of form controls ----

COrvikVBControl &VbxOf(void *part) { return *static_cast<COrvikVBControl *>(static_cast<IVBControl *>(part)); }

PropertyDescriptor vbxStreamRow = PlainPropertyRow(kPropIdVbxStream, "VBStream", kPropTypeText, 0x102,
                                                   IID_IVBControl, Accessor<&IVBControl::VBStream>);
PropertyDescriptor vbxFormGetsKeysRow = PlainPropertyRow(kPropIdVbxFormGetsKeys, "FormGetsKeys", kPropTypeLogical,
                                                         0, IID_IVBControl, Accessor<&IVBControl::FormGetsKeys>);

// `Move` reads its own argument list, so the list is passed on whole and uncounted here.
int32_t MoveVbxControl(IControlAggregateProps &aggregate, const CMethodArguments &arguments) {
  return aggregate.Move(arguments);
}

// In these lists the first type is the result and the rest are the parameters. The count in a
// signature includes the result: `AddItem` has 3, an integer result, a value and an integer index.
constexpr int32_t vbxIntegerResult[] = {kTypeInt32};
constexpr int32_t vbxAddItemTypes[] = {kTypeInt32, kTypeValue, kTypeInt32};
constexpr int32_t vbxIndexTypes[] = {kTypeInt32, kTypeInt32};
constexpr int32_t vbxToCharTypes[] = {kTypeLongDouble, kTypeInt32};
constexpr int32_t vbxToTwipsTypes[] = {kTypeInt32, kTypeLongDouble};
constexpr int32_t vbxLogicalResult[] = {kTypeLogical};
constexpr NativeSignature vbxNoArguments = {1, vbxIntegerResult};
constexpr NativeSignature vbxAddItemSignature = {3, vbxAddItemTypes};
constexpr NativeSignature vbxIndexSignature = {2, vbxIndexTypes};
constexpr NativeSignature vbxToCharSignature = {2, vbxToCharTypes};
constexpr NativeSignature vbxToTwipsSignature = {2, vbxToTwipsTypes};
// The one fixed entry is the logical result; what the script passes is left to the variable
// arguments.
constexpr NativeSignature vbxMoveSignature = {1 | kSignatureVarArgs, vbxLogicalResult};

// Each row names the interface its entry is called on, so the table can mix the control's own
// methods with those of its aggregate. The row with the null name ends the table and must stay
// last.
MethodDescriptor vbxControlMethods[] = {
    {-1, "AddItem", IID_IVBControl, MethodEntry<&IVBControl::AddItem>(), &vbxAddItemSignature},
    {-1, "Refresh", IID_IVBControl, MethodEntry<&IVBControl::Refresh>(), &vbxNoArguments},
    {-1, "RemoveItem", IID_IVBControl, MethodEntry<&IVBControl::RemoveItem>(), &vbxIndexSignature},
    {-1, "TwipsToCharWidth", IID_IVBControl, MethodEntry<&IVBControl::TwipsToCharWidth>(), &vbxToCharSignature},
    {-1, "TwipsToCharHeight", IID_IVBControl, MethodEntry<&IVBControl::TwipsToCharHeight>(), &vbxToCharSignature},
    {-1, "CharWidthToTwips", IID_IVBControl, MethodEntry<&IVBControl::CharWidthToTwips>(), &vbxToTwipsSignature},
    {-1, "CharHeightToTwips", IID_IVBControl, MethodEntry<&IVBControl::CharHeightToTwips>(), &vbxToTwipsSignature},
    {-1, "release", IID_IControlAggregateProps, MethodEntry<&IControlAggregateProps::ReleaseControl>(),
     &ControlLogicalMethodSignature},
    {-1, "move", IID_IControlAggregateProps,
     VarArgsMethod<IControlAggregateProps, int32_t, &MoveVbxControl>(), &vbxMoveSignature},
    {-1, "SetFocus", IID_IControlAggregateProps, MethodEntry<&IControlAggregateProps::Focus>(),
     &ControlLogicalMethodSignature},
    {0, nullptr, 0, nullptr, nullptr},
};

// The null pointer ends the list. One row's address comes from a function call, which is why the
// array is const and not constexpr.
PropertyDescriptor *const vbxControlProperties[] = {
    &ClassNameRow,     &ControlLeftRow, &ControlTopRow,         &ControlWidthRow,  &ControlHeightRow,
    &ControlParentRow, &ControlFormRow, &ControlNameRow,        &ControlPageNoRow, &vbxStreamRow,
    &VBControlTranslateRow(), &vbxFormGetsKeysRow, nullptr};
// onServerLoad, onDesignLoad.
constexpr int32_t vbxControlEvents[] = {41, 42, kEndOfEvents};

}  // namespace

const ClassDescriptor &VBControlFormClass() {
  static const ClassDescriptor descriptor = {"VBControl", vbxControlProperties, vbxControlMethods, vbxControlEvents};
  return descriptor;
}

// Known names are found without regard to case, so "GRID" takes the place of "Grid". An empty or
// null name gives -1.
int16_t RegisterVbxClass(const char *className, const char *libraryName, HVBXCLASS classValue) {
  VbxClassList &classes = Classes();
  if (!className || !*className) return -1;
  // A class registered again keeps its place (and its constructor entry).
  size_t slot = 0;
  while (slot < classes.records.size() && strcasecmp(classes.records[slot].className.c_str(), className) != 0) ++slot;
  // Slots run from 0 to 63. A 65th name is turned away before the constructor table is indexed
  // past its end, while a known name can still be registered again when the list is full.
  if (slot == classes.records.size() && slot >= kMostVbxClasses) return -1;
  char scriptName[256];
  // A class "Grid" gets the constructor name "Grid::Grid".
  std::snprintf(scriptName, sizeof scriptName, "%s::%s", className, className);
  // A new object as the result; the form and the name come as variable
  // arguments, checked by the constructor.
  static constexpr int32_t constructorTypes[] = {kTypeObject};
  const int16_t id = DeclareNativeFunction(scriptName, kCallRightToLeft, VbxConstructors()[slot], 1,
                                           constructorTypes, 0, 1);
  VbxClassRecord record{className, libraryName ? libraryName : "", classValue};
  // Both vectors change together, or an id would stand beside the wrong class.
  if (slot == classes.records.size()) {
    classes.records.push_back(std::move(record));
    classes.constructorIds.push_back(id);
  } else {
    classes.records[slot] = std::move(record);
    classes.constructorIds[slot] = id;
  }
  return id;
}

const VbxClassRecord *FirstVbxClass() {
  Classes().current = 0;
  return CurrentVbxClass();
}

// The cursor stops one past the last class, so further calls keep giving null until
// `FirstVbxClass` rewinds it.
const VbxClassRecord *NextVbxClass() {
  VbxClassList &classes = Classes();
  if (classes.current < classes.records.size()) ++classes.current;
  return CurrentVbxClass();
}

// The pointer leads into the vector: registering a new class can move the records, so it must not
// be kept across that.
const VbxClassRecord *CurrentVbxClass() {
  const VbxClassList &classes = Classes();
  return classes.current < classes.records.size() ? &classes.records[classes.current] : nullptr;
}

HBITMAP VbxPaletteBitmap(size_t n) {
  const VbxClassList &classes = Classes();
  if (n >= classes.records.size()) return nullptr;
  HVBXCLASS cls = classes.records[n].classValue;
  const int id = VBXGetModelBmpId(VBXGetClassModel(cls));
  HMODULE library = VBXGetClassLib(cls);
  if (!id || !library) return nullptr;
  // `LoadBitmapA` takes a numeric resource id in place of a name pointer. The caller owns the
  // bitmap and deletes it.
  return LoadBitmapA(library, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id)));
}

// Without a container no control is made and the result is null. The script face is made and
// adopted before the size is asked for.
ISupports *NewVbxControl(const VbxClassRecord &cls, const CMethodArguments &arguments) {
  const ControlPlace place = ReadControlArguments(cls.className.c_str(), arguments);
  if (!place.container) return nullptr;
  auto *control = new COrvikVBControl(place.container, place.nameId, cls);
  ISupports *face = AdoptControlScriptObject(*control, control->NewScriptFace());
  control->ApplyDefaultSize();
  return face;
}
