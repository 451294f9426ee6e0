// The lookup of names, the two kinds of reference, members, elements and the
// names inside `with` blocks.
#include "script/vm/name_lookup.h"

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/compiler/save_stack.h"
#include "script/compiler/variable_area.h"
#include "script/vm/call_frames.h"
#include "script/vm/conversions.h"
#include "script/vm/member_sites.h"
#include "script/vm/object_model_access.h"
#include "script/vm/script_calls.h"
#include "script/vm/value_stack.h"
#include "script/vm/vm_errors.h"
#include "script/vm/work_area_names.h"

#include <vector>

namespace {

// `this` or `super` without a variable is a missing object, not a missing
// variable.
[[noreturn]] void RaiseUndefined(int16_t name) {
  if (NamesCallersObject(name)) RaiseStatementTypeError(kExpectObject);
  RaiseStatementError(167, NameText(name));
}

// `super` read as a value or passed names the object that `this` holds;
// null for any other name, and where no object is.
CVar *SuperObjectVariable(int16_t name) {
  const int16_t thisId = ThisNameId();
  return name != thisId && NamesCallersObject(name) ? NameVariable(thisId) : nullptr;
}

bool IsMemberRef(const CVar &cell) { return cell.tag == TAG_OBJECT && cell.w12.obj.member != 0; }

// The field the name denotes, when a table layer is there to ask.
bool FindNameField(int16_t name, CVar &out, bool evaluate) {
  // While no table is open and SET FIELDS is off no name is a field.
  return NamesMayBeFields() && InstalledWorkAreaNames()->FindField(name, out, evaluate);
}

void SetReference(CVar &cell, CVar *target) {
  cell.tag = TAG_REFERENCE;
  cell.w0.cell = target;
  cell.marks = 0;
  cell.readOnly = 0;
}

// Pushes a reference to the variable, or a copy of the member reference it
// holds.
void PushReferenceTo(CVar *variable) {
  CVar *slot = PushValueSlot();
  if (IsMemberRef(*variable))
    CopyValue(*slot, *variable);
  else
    SetReference(*slot, variable);
}

// The object-kind value a `with` name or element is looked up in: the cell
// made an owned string first when it is a string the cell does not own (its
// word 0 would be the shared String object).
IBDispatch *DispatchOf(CVar &cell) {
  if (CVar::IsStringTag(cell.tag) && (cell.marks & 1)) CVar::MakeUnique(cell);
  return cell.w12.obj.dispatch;
}

// The index cells on top of the stack, innermost first: the top cell itself
// for one index, else views copied in reverse.
class CIndexList {
 public:
  explicit CIndexList(int n) {
    if (n == 1) {
      m_data = &Top();
      return;
    }
    m_reversed.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) m_reversed[static_cast<size_t>(i)] = Below(i);
    m_data = m_reversed.data();
  }
  const CVar *Data() const { return m_data; }

 private:
  const CVar *m_data;
  std::vector<CVar> m_reversed;
};

// The member site of the instruction running.
MemberSite &SiteOfInstruction() { return MemberSiteAt(Registers().ip); }

}  // namespace

// ---- Variables and names ----

CVar *EnsureVariable(int16_t name) {
  NameEntry &entry = GetNameEntry(name);
  if (CVar *variable = NameVariable(entry)) return variable;
  SaveNameInCall(name, -1, IsCallActive());  // the host's answer, read from the registers directly
  entry.variable = AllocVarCell();
  entry.flags[0] = kNameOwnsCell;
  return entry.variable;
}

bool HasFunctions(int16_t name) { return GetNameEntry(name).function != nullptr; }

bool FetchMemberValue(CVar &cell) {
  if (IsMemberRef(cell)) {
    ISupports *owner = cell.w0.object;
    IBDispatch *dispatch = cell.w12.obj.dispatch;
    const uint32_t handle = cell.w12.obj.member;
    CVar::Init(cell);  // the owner's reference moves to `owner`
    try {
      dispatch->GetValue(handle, cell);
    } catch (...) {
      owner->Release();
      throw;
    }
    if ((cell.tag == TAG_CODEBLOCK || cell.tag == TAG_FUNCTION) && !cell.w12.bound.object) {
      cell.w12.bound.object = owner;  // the owner's reference moves to the code
      cell.w12.bound.dispatch = dispatch;
    } else {
      owner->Release();
    }
  }
  return CVar::Flags(cell) & TF_HOLDS_OBJECT;
}

bool HoldsElements(const CVar &cell) {
  return cell.tag == TAG_OBJECT && !cell.w12.obj.member && GetInterfaceAs<void>(cell.w0.object, IID_IArrayInfo);
}

CVar *ResolveNameReference(CVar &cell) {
  const int16_t name = NameRefId(cell);
  if (cell.w12.nameRef.isVariable) {
    if (CVar *variable = NameVariable(name)) return variable;
  }
  if (cell.w12.nameRef.hasField && cell.w12.nameRef.field) return cell.w12.nameRef.field;
  CVar *scratch = ScratchResultCell();
  CVar::Clear(*scratch);
  if (FindNameField(name, *scratch, true)) return scratch;
  return &NullValueCell();
}

void PushNameValue(int16_t name) {
  CVar *slot = PushValueSlot();
  if (FindNameField(name, *slot, true)) return;
  NameEntry &entry = GetNameEntry(name);
  if (CVar *variable = NameVariable(entry)) {
    CopyValue(*slot, *variable);
    if (slot->tag == TAG_OBJECT) FetchMemberValue(*slot);
    return;
  }
  if (entry.function) {
    SetFunctionName(*slot, name);
    return;
  }
  if (CVar *self = SuperObjectVariable(name)) {
    CopyValue(*slot, *self);
    if (slot->tag == TAG_OBJECT) FetchMemberValue(*slot);
    return;
  }
  RaiseUndefined(name);
}

void PushVariableValue(int16_t name) {
  CVar *variable = NameVariable(name);
  if (!variable) variable = SuperObjectVariable(name);
  if (!variable) RaiseUndefined(name);
  CVar *slot = PushValueSlot();
  CopyValue(*slot, *variable);
  FetchMemberValue(*slot);
}

void PushVariableRef(int16_t name) { PushReferenceTo(EnsureVariable(name)); }

void PushDefinedVariableRef(int16_t name) {
  CVar *variable = NameVariable(name);
  if (!variable) RaiseUndefined(name);
  PushReferenceTo(variable);
}

void TestUndefined(int16_t name) {
  if (!NameVariable(name)) {
    PushLogical(1);
    return;
  }
  DropTop();
  PushLogical(0);
}

void PushNameRef(int16_t name) {
  CVar *slot = PushValueSlot();
  CVar field;
  CVar::Init(field);
  if (FindNameField(name, field, false)) {
    slot->tag = TAG_NAMEREF;
    slot->w0.n = static_cast<uint16_t>(name) | (static_cast<int32_t>(WorkAreaNames().CurrentWorkArea()) << 16);
    slot->w12.nameRef.isVariable = 0;
    slot->w12.nameRef.hasField = field.tag == TAG_FIELD_BY_NAME;
    slot->w12.nameRef.field = nullptr;
    CVar::Release(field);
    return;
  }
  NameEntry &entry = GetNameEntry(name);
  if (NameVariable(entry)) {
    SetVariableNameRef(*slot, name);
    return;
  }
  if (entry.function) {
    SetFunctionName(*slot, name);
    return;
  }
  if (SuperObjectVariable(name)) {
    SetVariableNameRef(*slot, ThisNameId());
    return;
  }
  RaiseUndefined(name);
}

void DerefTop() {
  CVar &top = Top();
  CVar *target = nullptr;
  if (top.tag == TAG_REFERENCE) {
    target = top.w0.cell;
  } else if (top.tag == TAG_NAMEREF) {
    if (!top.w12.nameRef.isVariable) RaiseTypeError(kExpectObject);
    target = NameVariable(NameRefId(top));
    if (!target) RaiseUndefined(NameRefId(top));
  } else if (top.tag == TAG_FUNCTION) {
    RaiseTypeError(kExpectObject);
  } else {
    return;
  }
  CopyValue(top, *target);
}

// ---- Members ----

void MemberRef(int16_t name, uint16_t forCall) {
  CVar &top = Top();
  // A date or string value is assigned through its class's object, as a
  // `with` statement on it assigns.
  if (!FetchMemberValue(top)) RaiseTypeError(kExpectObject);
  const uint32_t handle = FindMemberAt(SiteOfInstruction(), DispatchOf(top), name, forCall ? 0 : kFindCreate);
  if (!handle) RaiseUndefined(name);
  MakeMemberRef(top, handle);
}

bool IsMemberAwaitingAssignment(const IBDispatch *dispatch, uint32_t handle) {
  const InterpreterRegisters &r = Registers();
  if (!dispatch || !handle || !r.stackBase) return false;
  for (const CVar *cell = r.stackBase; cell < r.sp; ++cell)
    if (cell->tag == TAG_OBJECT && cell->w12.obj.member == handle && cell->w12.obj.dispatch == dispatch) return true;
  return false;
}

void MemberValue(int16_t name, uint16_t forCall) {
  CVar &top = Top();
  if (!FetchMemberValue(top)) RaiseTypeError(kExpectObject);
  const uint32_t handle = FindMemberAt(SiteOfInstruction(), DispatchOf(top), name, forCall ? kFindForCall : 0);
  if (!handle) RaiseUndefined(name);
  MakeMemberRef(top, handle);
  FetchMemberValue(top);
}

void AssignToMember() {
  CVar &target = Below(1);
  target.w12.obj.dispatch->PutValue(target.w12.obj.member, Top());
  DropTop();
  ISupports *owner = target.w0.object;  // the member reference's hold on its object
  --Registers().sp;
  owner->Release();
}

// ---- Names inside `with` ----

namespace {
// Pushes a copy of the `with` object; its dispatch and the member found in
// it, 0 when it has none of that name.
uint32_t FindWithMember(int16_t name, uint32_t flags) {
  CVar *slot = PushValueSlot();
  CopyValue(*slot, WithCell());
  if (!FetchMemberValue(*slot)) RaiseTypeError(kExpectObject);
  return FindMemberAt(SiteOfInstruction(), DispatchOf(*slot), name, flags);
}
}  // namespace

void WithNameRef(int16_t name) {
  if (uint32_t handle = FindWithMember(name, 0)) {
    MakeMemberRef(Top(), handle);
    return;
  }
  DropTop();
  PushReferenceTo(EnsureVariable(name));
}

void WithNameValue(int16_t name, uint16_t forCall) {
  if (uint32_t handle = FindWithMember(name, forCall ? kFindForCall : 0)) {
    MakeMemberRef(Top(), handle);
    FetchMemberValue(Top());
    return;
  }
  DropTop();
  NameEntry &entry = GetNameEntry(name);
  if (NameVariable(entry)) {
    // A parameter passed a member by reference holds the member reference:
    // its value is the member's.
    CVar *slot = PushValueSlot();
    CopyValue(*slot, *NameVariable(entry));
    FetchMemberValue(*slot);
    return;
  }
  if (entry.function) {
    SetFunctionName(*PushValueSlot(), name);
    return;
  }
  RaiseUndefined(name);
}

void WithBegin() {
  // The previous `with` value takes the top's place on the stack.
  CVar &top = Top();
  CVar previous = WithCell();
  WithCell() = top;
  top = previous;
}

void WithEnd() {
  CVar::Clear(WithCell());
  if (FrameValueCount() > 0) {
    WithCell() = Top();
    --Registers().sp;  // the value moved into the `with` cell
  }
}

// ---- Elements ----

void ElementRef(bool create) {
  const int n = Top().w0.n;
  DropTop();
  CVar &object = Below(n);
  FetchMemberValue(object);
  if (create ? !(CVar::Flags(object) & TF_HOLDS_OBJECT) : object.tag != TAG_OBJECT)
    RaiseTypeError(kExpectElements);
  // The index cells stay on the stack while the object looks the element up;
  // it reads them innermost first, the reverse of the order they were pushed
  // in (the copies are views and hold no references of their own). A single
  // index, the common case, is read where it lies.
  CIndexList indexes(n);
  uint32_t handle = 0;
  if (!DispatchOf(object)->FindElement(n, indexes.Data(), &handle, create ? kFindCreate : 0)) RaiseError(193);
  DropValues(n);
  MakeMemberRef(Top(), handle);
  if (!create) FetchMemberValue(Top());
}

void FillLiteral() {
  // The values are appended to the array in the order they were pushed.
  CVar &object = Top();
  if (object.tag != TAG_OBJECT || !GetInterfaceAs<void>(object.w0.object, IID_IArrayInfo))
    RaiseTypeError(kExpectElements);
  const int n = Below(1).w0.n;
  CVar *first = Registers().sp - 2 - n;
  ObjectModelAccess().AppendElements(object.w0.object, first, n);
  // Move the object down over the count and the values.
  CVar moved = object;
  --Registers().sp;
  DropValues(n + 1);
  *PushValueSlot() = moved;
}

// ---- Class code ----

void ActivateContext() {
  CVar &top = Top();
  if (!FetchMemberValue(top)) RaiseErrorText(167, "THIS");
  // The object's work-area context becomes current for the frame; objects
  // without one of their own answer -1 and nothing changes.
  int32_t previous = DispatchOf(top)->ActivateContext();
  if (previous >= 0 && Registers().fp->session < 0) Registers().fp->session = previous;
}

void ScopeMember(int16_t member, uint16_t kind) {
  int16_t classId = static_cast<int16_t>(Top().w0.n);
  CVar *thisCell = NameVariable(ThisNameId());
  IBDispatch *thisObject =
      thisCell && thisCell->tag == TAG_OBJECT && !thisCell->w12.obj.member ? thisCell->w12.obj.dispatch : nullptr;
  if (kind == 1 || kind == 2) {
    if (classId == -1) {
      if (!thisObject) RaiseError(290);
      classId = thisObject->GetClassId();
    }
    if (kind == 1) {
      classId = ObjectModelAccess().GetClassBase(classId);
      if (classId < 0) RaiseErrorText(289, NameText(member));
    }
  }
  ObjectModelAccess().ResolveClassMember(Top(), thisObject ? thisCell->w0.object : nullptr, classId, member);
}

void BindForm() {
  CVar *thisCell = NameVariable(ThisNameId());
  if (!thisCell || thisCell->tag != TAG_OBJECT || thisCell->w12.obj.member) return;
  ISupports *form = thisCell->w12.obj.dispatch->GetFormObject();
  if (!form) return;
  NameEntry &entry = GetNameEntry(FormNameId());
  SaveName(FormNameId(), -1);
  entry.variable = AllocVarCell();
  entry.flags[0] = kNameOwnsCell;
  CVar::SetObject(*entry.variable, form);
}

void ClassPrologue(int16_t classId) {
  const int16_t base = static_cast<int16_t>(Top().w0.n);
  DropTop();
  CVar *thisCell = NameVariable(ThisNameId());
  if (!thisCell || thisCell->tag != TAG_OBJECT || thisCell->w12.obj.member) return;
  IBDispatch *object = thisCell->w12.obj.dispatch;
  object->SetClassId(classId);
  ObjectModelAccess().RegisterClassBase(classId, base);
  const int previous = object->EnterPrivileged();
  if (Registers().fp->ownScope) Registers().fp->privilege = previous;
}

void SetClassFileOfThis() {
  CVar &name = PopTopString();
  CVar *thisCell = NameVariable(ThisNameId());
  if (thisCell && thisCell->tag == TAG_OBJECT && !thisCell->w12.obj.member)
    thisCell->w12.obj.dispatch->SetClassFile(CVar::TextRecordOf(name)->text);
  DropTop();
}
