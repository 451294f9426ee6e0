// A control's data link: what its value is tied to (its own value cell, a
// memory variable, a field of the table in a work area, an object, or a
// rowset's field object), the reading and storing of that value, and the
// When, Valid and onChange events around editing it.
#include <cctype>
#include <cstring>
#include <string>

#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "data/access/rowset_notify.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "forms/control_container.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "data/engine/blob_files.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/field_reference.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/name_table.h"
#include "foundation/prompts.h"
#include "platform/win32/user/paint.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "objects/event_firing.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"
#include "script/vm/name_lookup.h"
#include "script/vm/work_area_names.h"

namespace {

constexpr int kErrorLinkType = 163;
constexpr int kErrorLinkUnresolved = 167;
constexpr int kValidationMessageId = 20570;
constexpr int32_t kDisplayTextBytes = 256;
constexpr int32_t kRowsetReadOnlyState = 1;

bool IsLinkIdentifier(const std::string &text) {
  if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string TrimmedLinkText(const char *text) {
  std::string s = text ? text : "";
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A name reference to field `nameId` of the table in `area`, which the link
// carries as a name and a work area (the name is looked up in that area
// whenever it is read).
void SetTableFieldLink(CVar &link, int16_t nameId, uint16_t area, bool hasField) {
  CVar::Release(link);
  link.tag = TAG_NAMEREF;
  link.w0.n = static_cast<uint16_t>(nameId) | (static_cast<int32_t>(area) << 16);
  link.w12.nameRef.field = nullptr;
  link.w12.nameRef.isVariable = 0;
  link.w12.nameRef.hasField = hasField;
  link.marks = 0;
  link.readOnly = 0;
}

uint16_t LinkAreaOfAlias(const std::string &alias) {
  std::string upper = alias;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const uint16_t area = WorkAreaNames().FindAreaByAlias(upper);
  if (area != kNoAliasArea) return area;
  // The letters A to J name the first ten areas.
  if (upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'J') return static_cast<uint16_t>(upper[0] - 'A');
  return kNoAliasArea;
}

// A name, or an alias and a name, that the tables or the variables answer
// becomes a name reference; false for any other text.
bool CompileNameLink(const std::string &text, CVar &link) {
  const size_t arrow = text.find("->");
  if (arrow != std::string::npos) {
    const std::string alias = TrimmedLinkText(text.substr(0, arrow).c_str());
    const std::string field = TrimmedLinkText(text.substr(arrow + 2).c_str());
    if (!IsLinkIdentifier(alias) || !IsLinkIdentifier(field)) return false;
    const uint16_t area = LinkAreaOfAlias(alias);
    const int16_t id = InternNameCopy(field.c_str());
    ScopedCell found;
    if (area == kNoAliasArea || !WorkAreaNames().FindAreaField(id, area, *found)) return false;
    SetTableFieldLink(link, id, area, found->tag == TAG_FIELD_BY_NAME);
    return true;
  }
  if (!IsLinkIdentifier(text)) return false;
  const int16_t id = InternNameCopy(text.c_str());
  ScopedCell found;
  if (NamesMayBeFields() && WorkAreaNames().FindField(id, *found, false)) {
    SetTableFieldLink(link, id, WorkAreaNames().CurrentWorkArea(), found->tag == TAG_FIELD_BY_NAME);
    return true;
  }
  if (!NameVariable(id)) return false;
  CVar::Release(link);
  SetVariableNameRef(link, id);
  return true;
}

// Compiles a dataLink text into the link: the error number it left pending
// (0 when it linked), with its text in the error text.
int CompileLinkExpression(const char *text, CVar &link) {
  const std::string trimmed = TrimmedLinkText(text);
  if (CompileNameLink(trimmed, link)) return 0;
  ScopedCell result;
  SetErrorWord(0);
  if (!EvaluateExpressionText(trimmed.c_str(), *result)) return GetErrorWord() ? GetErrorWord() : 63;
  CVar::Assign(*result, link);
  return 0;
}

// The rowset (interface 139) of a rowset's field: the field's parent is the
// rowset's field array, whose parent is the rowset.
IRowSetProps *RowsetOfField(IFieldProps *field) {
  auto *array = GetInterfaceAs<IObjectArray>(field ? field->Parent(nullptr, 0) : nullptr, IID_IObjectArray);
  return array ? GetInterfaceAs<IRowSetProps>(array->Parent(nullptr, 0), IID_IRowSetProps) : nullptr;
}

// The work area whose table the driver slot holds; -1 for none.
int32_t AreaOfSlot(int16_t slot) {
  for (uint16_t area = 0; area < kWorkAreasPerSession; ++area)
    if (WorkAreaNames().GetAreaSlot(area) == slot) return area;
  return -1;
}

bool IsTableFieldLink(const CVar &link) { return link.tag == TAG_NAMEREF && !link.w12.nameRef.isVariable; }

uint16_t LinkArea(const CVar &link) { return static_cast<uint16_t>(static_cast<uint32_t>(link.w0.n) >> 16); }

// The result of an event handler as a decision: no handler or no value
// lets the action go on.
bool EventAllows(const TaskResult &result) {
  if (!result) return true;
  CVar &value = **result;
  if (value.tag == TAG_CALL_MARKER || value.tag == TAG_RAW) return true;
  return ValueToLogical(value) != 0;
}

}  // namespace

void COrvikPanelObject::Value(CVar &value, int set) {
  if (!set) CVar::SetCString(value, "VALUE");
}

bool COrvikPanelObject::IsLinked() const {
  return m_boundField || m_linkCell.tag == TAG_NAMEREF || m_linkCell.tag == TAG_OBJECT;
}

bool COrvikPanelObject::IsLinkedToTable() const { return m_boundField || IsTableFieldLink(m_linkCell); }

bool COrvikPanelObject::ValueMustStream() const {
  return !m_boundField && m_linkCell.tag != TAG_NAMEREF && m_linkCell.tag != TAG_OBJECT;
}

int32_t COrvikPanelObject::GetLinkWorkArea() const {
  int32_t area = -1;
  if (IsTableFieldLink(m_linkCell))
    area = LinkArea(m_linkCell);
  else if (CVar::Flags(m_linkCell) & TF_FIELD)
    area = AreaOfSlot(CVar::FieldSlot(m_linkCell));
  if (area < 0 || !IsSlotOpen(WorkAreaNames().GetAreaSlot(static_cast<uint16_t>(area)))) return -1;
  return area;
}

void COrvikPanelObject::UnbindField() {
  if (!m_boundField) return;
  if (auto *notices = GetInterfaceAs<IRowSetNotify>(m_boundFieldBag, IID_IRowSetNotify))
    notices->RemoveNotifiee(m_aggregate.get());
  m_boundField = nullptr;
  if (m_boundFieldBag) m_boundFieldBag->Release();
  m_boundFieldBag = nullptr;
  CVar::BlankValueOfType(m_valueCell);
}

void COrvikPanelObject::RaiseLinkTypeError(const CVar &value) {
  RaiseErrorText(kErrorLinkType, GetValueTypeName(value, false).c_str());
}

void COrvikPanelObject::DataLink(CVar &value, int set) {
  if (!set) {
    if (m_boundFieldBag) {
      CVar::SetObject(value, m_boundFieldBag);
      return;
    }
    CVar::SetCString(value, m_dataLinkText.c_str());
    return;
  }
  if (CVar::Flags(value) & TF_CHARACTER) {
    UnbindField();
    TakeLinkText(CVar::GetText(value));
    return;
  }
  if (value.tag == TAG_OBJECT) {
    BindField(value);
    return;
  }
  RaiseLinkTypeError(value);
}

void COrvikPanelObject::TakeLinkText(const char *text) {
  ScopedCell old;
  CVar::Assign(m_linkCell, *old);
  ScopedCell link;
  CVar::SetTag(*link, TAG_RAW);
  bool selfLink = false;
  if (text && *text) {
    if (const int error = CompileLinkExpression(text, *link)) {
      const std::string message = GetErrorText();
      RaiseErrorText(error, message.c_str());
      return;
    }
    if (link->tag == TAG_OBJECT && GetInterfaceAs<COrvikPanelObject>(CVar::GetObject(*link), IID_COrvikPanelObject) == this) {
      selfLink = true;
      CVar::Release(*link);
      CVar::SetTag(*link, TAG_RAW);
    } else if (link->tag != TAG_NAMEREF && link->tag != TAG_OBJECT && link->tag != TAG_RAW) {
      // A link must name something that holds a value: a constant result
      // would keep the control's stores nowhere.
      RaiseLinkTypeError(*link);
      return;
    }
  }
  CVar::Release(m_linkCell);
  m_linkCell = *link;
  CVar::SetTag(*link, TAG_RAW);
  try {
    OnDataLinkChanged();
  } catch (...) {
    CVar::Release(m_linkCell);
    m_linkCell = *old;
    CVar::SetTag(*old, TAG_RAW);
    throw;
  }
  // Bound only once the link holds, so that a refused link leaves the form
  // in no work area's list.
  const int32_t area = GetLinkWorkArea();
  if (m_container && area >= 0)
    if (IFormServices *form = m_container->GetFormServices()) form->BindToWorkArea(static_cast<uint16_t>(area));
  if (!selfLink) m_dataLinkText = text ? text : "";
}

void COrvikPanelObject::BindField(const CVar &value) {
  ISupports *object = CVar::GetObject(value);
  auto *field = GetInterfaceAs<IFieldProps>(object, IID_IFieldProps);
  if (!field) {
    RaiseLinkTypeError(value);
    return;
  }
  UnbindField();
  object->AddRef();
  m_boundFieldBag = object;
  m_boundField = field;
  try {
    ReadBoundField();
  } catch (...) {
    UnbindField();
    throw;
  }
  // The control follows the rowset's rows and lets go of a field that goes.
  if (auto *notices = GetInterfaceAs<IRowSetNotify>(object, IID_IRowSetNotify))
    notices->AddNotifiee(m_aggregate.get(), false);
}

CVar *COrvikPanelObject::PeekValueCell() {
  if (m_boundField || m_linkCell.tag == TAG_RAW) return &m_valueCell;
  if (IsTableFieldLink(m_linkCell)) {
    CVar::Release(m_resolvedField);
    CVar::Init(m_resolvedField);
    const uint16_t area = LinkArea(m_linkCell);
    if (!IsSlotOpen(WorkAreaNames().GetAreaSlot(area)) ||
        !WorkAreaNames().FindAreaField(NameRefId(m_linkCell), area, m_resolvedField))
      return nullptr;
    return &m_resolvedField;
  }
  if (IsVariableNameRef(m_linkCell)) return NameVariable(NameRefId(m_linkCell));
  return ResolveValueRef(m_linkCell);
}

CVar &COrvikPanelObject::GetValueCell() {
  if (CVar *cell = PeekValueCell()) return *cell;
  const char *name = m_linkCell.tag == TAG_NAMEREF ? NameText(NameRefId(m_linkCell)) : "";
  RaiseErrorText(kErrorLinkUnresolved, name);
  // The report was answered with a resume: the control's own cell serves.
  return m_valueCell;
}

const CVar &COrvikPanelObject::NullToBlank(const CVar &value, CVar &out) {
  if (value.tag != TAG_NULL) return value;
  CVar::Assign(GetValueCell(), out);
  if (CVar::Flags(out) & TF_FIELD) FieldRefToValue(out);
  CVar::BlankValueOfType(out);
  if (out.tag == TAG_NULL) CVar::SetBlank(out, TAG_BLANK_STRING, 0);
  return out;
}

bool COrvikPanelObject::StoreValue(const CVar &value) {
  if (!IsLinked()) {
    CVar::Assign(value, m_valueCell);
    return true;
  }
  CVar *target = m_boundField ? &m_valueCell : PeekValueCell();
  if (!target) {
    GetValueCell();
    return false;
  }
  if (target->tag == TAG_FIELD_BY_NAME) return false;
  if (m_boundField) {
    try {
      ScopedCell given;
      CVar::Assign(value, *given);
      m_boundField->Value(*given, 1);
    } catch (const CEndIntExecException &end) {
      if (end.m_code != kEndExecNestedError) throw;
      // A refusal met while errors end quietly would vanish unseen.
      ShowErrorMessage(GetErrorWord(), GetErrorText().c_str(), nullptr);
      return false;
    } catch (const CRuntimeException &refused) {
      ShowErrorMessage(refused.GetNumber(), refused.GetText().c_str(), nullptr);
      return false;
    }
    ReadBoundField();
    return true;
  }
  if (m_linkCell.tag == TAG_OBJECT) {
    CVar::Assign(value, m_linkCell);
    return true;
  }
  if (IsTableFieldLink(m_linkCell)) {
    CMerlaDriver *driver = GetAreaDriver(LinkArea(m_linkCell));
    SetErrorWord(0);
    if (driver && driver->AssignFieldChecked(*target, value) == 0) return true;
    if (const uint16_t error = GetErrorWord()) ShowErrorMessage(error, GetErrorText().c_str(), nullptr);
    return false;
  }
  CVar::Assign(value, *target);
  return true;
}

bool COrvikPanelObject::StoreText(const char *text) {
  if (!IsLinked()) return true;
  ScopedCell typed;
  TextToTypedValue(text ? text : "", *typed, GetValueCell());
  return StoreValue(*typed);
}

void COrvikPanelObject::ReadBoundField() {
  if (!m_boundField) return;
  IRowSetProps *rowset = RowsetOfField(m_boundField);
  if (rowset && rowset->EndOfSet()) {
    if (m_kind == kControlCheckBox) {
      CVar::SetLogical(m_valueCell, 0);
      return;
    }
    // A rowset moved past its rows has no value to read: a value shown
    // already gives the blank its type, else the field's (which a rowset
    // without rows still answers).
    if (m_valueCell.tag == TAG_RAW) {
      ScopedCell current;
      m_boundField->Value(*current, 0);
      CVar::Assign(*current, m_valueCell);
    }
    CVar::BlankValueOfType(m_valueCell);
    return;
  }
  m_boundField->Value(m_valueCell, 0);
}

void COrvikPanelObject::ShowLinkedValueAgain() {
  HWND window = Window();
  if (!window) return;
  if (IsLinked()) OnDataLinkChanged();
  ::InvalidateRect(window, nullptr, TRUE);
}

bool COrvikPanelObject::BoundRowsetAtEnd() const {
  IRowSetProps *rowset = RowsetOfField(m_boundField);
  return rowset && rowset->EndOfSet();
}

IBlobOwner *COrvikPanelObject::BoundBlobOwner() const {
  return dynamic_cast<IBlobOwner *>(RowsetOfField(m_boundField));
}

bool COrvikPanelObject::CanEditBoundField() {
  IRowSetProps *rowset = RowsetOfField(m_boundField);
  if (!m_boundField || !rowset) return true;
  const int32_t state = rowset->State();
  if (state == kRowsetFilterState || state == kRowsetLocateState) return true;
  return state != kRowsetReadOnlyState && !m_boundField->ReadOnly();
}

bool COrvikPanelObject::CanEditLinkedValue() { return !IsLinked() || (CanEditBoundField() && BeginEditLinked()); }

bool COrvikPanelObject::BeginEditLinked() {
  if (!IsLinkedToTable() || !PeekValueCell()) return true;
  IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
  const bool locked = !form || form->LockLinkedRecord(*this, true, false);
  if (m_boundField) return locked;
  return locked && !m_linkCell.readOnly;
}

bool COrvikPanelObject::IsEmptyValue(const CVar &value) {
  if (value.tag == TAG_RAW || (value.tag >= TAG_BLANK_INT && value.tag <= TAG_BLANK)) return true;
  if (CVar::IsStringTag(value.tag)) return ValueLength(value) == 0;
  return value.tag == TAG_LOGICAL && value.w0.n == 0;
}

TaskResult COrvikPanelObject::FireChangeEvents() {
  TaskResult own = FireOnChange(ScriptFace());
  if (IsLinkedToTable() || !m_container) return own;
  return FireOnChange(m_container->GetTopObject());
}

int32_t COrvikPanelObject::ValueTextSize(const CVar &value) {
  const uint32_t flags = CVar::Flags(value);
  if (flags & TF_MEMO) return static_cast<int32_t>(GetBlobPlaceholderText(value).size()) + 1;
  if (CVar::IsStringTag(value.tag)) return ValueLength(value) + 1;
  if (value.tag == TAG_FIELD_BY_NAME) {
    ScopedCell calculated;
    CVar::Assign(value, *calculated);
    FieldRefToValue(*calculated);
    if (CVar::Flags(*calculated) & TF_MEMO)
      return static_cast<int32_t>(GetBlobPlaceholderText(*calculated).size()) + 1;
    return CVar::IsStringTag(calculated->tag) ? ValueLength(*calculated) + 1 : kDisplayTextBytes;
  }
  return kDisplayTextBytes;
}

bool COrvikPanelObject::CanEnter() { return EventAllows(FireWhen(ScriptFace())); }

bool COrvikPanelObject::ValidateOnLeave() {
  if (!CheckBeforeLeave()) return false;
  if (!EventAllows(FireValid(ScriptFace()))) {
    IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
    const bool wasReady = form && form->SetReady(false);
    const std::string message = m_validationMessage.empty() ? LoadResourceText(kValidationMessageId, 255) : m_validationMessage;
    ShowErrorBox(message, nullptr);
    if (form) form->SetReady(wasReady);
    return false;
  }
  CommitValue();
  return true;
}
