// The SET FIELDS list. Entries of the same name (fields of that name in
// several areas) are chained in the order added, so that a name finds the
// first one and a name with an area finds that area's.
#include "data/engine/field_list.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_settings.h"
#include "script/vm/command_strings.h"

namespace {

// Keeps an ordered list of field references and calculated expressions, with lookup by name, by
// name and slot, or by walking. Entries, calculated expressions and the name index refer to each
// other by position, which works because entries are only appended or cleared all together. Both
// walks move the same cursor, so starting one disturbs the other. Expressions run with the SET
// FIELDS setting switched off and then put back.
constexpr int kErrorListFull = 218;

std::string FieldListUpper(std::string text) {
  // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
  // Storing and looking up both use this function, so their keys agree.
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Runs the code block with the setting off (and the list marked as
// evaluating); false with the error word set when it fails.
bool EvaluateWithListOff(const CVar &expression, CVar &out, bool &evaluating) {
  RuntimeSettings &settings = GetRuntimeSettings();
  // The old value is kept rather than assumed, because an expression may also be evaluated while
  // the setting is already off.
  const bool saved = settings.fieldsOn;
  settings.fieldsOn = false;
  evaluating = true;
  const bool ok = EvalCodeBlockValue(CVar::GetCodeBlock(expression), out);
  evaluating = false;
  settings.fieldsOn = saved;
  return ok;
}

// The driver slot of the selected area, -1 when it holds no table.
int16_t CurrentSlot() {
  CMerlaDriver *driver = GetCurrentTableDriver();
  return driver && driver->IsOpen() ? static_cast<int16_t>(driver->GetDriverSlot()) : -1;
}

}  // namespace

CDbSetField::CDbSetField(int32_t capacity) {
  // Zero or less leaves m_capacity at 0, and Append then reserves the default on the first entry.
  if (capacity > 0) {
    m_entries.reserve(static_cast<size_t>(capacity));
    m_capacity = capacity;
  }
}

CDbSetField::~CDbSetField() { ClearFieldList(); }

int CDbSetField::Append(Entry entry, const std::string &name) {
  if (m_capacity == 0) {
    m_entries.reserve(kFieldListCapacity);
    m_capacity = kFieldListCapacity;
  }
  // Tested before anything changes, so a refused entry leaves the index and chains as they were.
  // As the reserved room equals this limit, push_back does not reallocate, and entry pointers stay
  // valid until the list is cleared.
  if (Count() >= m_capacity) return kErrorListFull;
  const std::string key = FieldListUpper(name);
  const int32_t index = Count();
  entry.next = -1;
  auto found = m_nameIndex.find(key);
  if (found == m_nameIndex.end()) {
    m_nameIndex[key] = index;
  } else {
    // Walks to the chain's end to keep the order of adding. With NAME at positions 0 and 3, the
    // index holds 0, entry 0 has next 3 and entry 3 has next -1.
    int32_t last = found->second;
    while (m_entries[static_cast<size_t>(last)].next >= 0) last = m_entries[static_cast<size_t>(last)].next;
    m_entries[static_cast<size_t>(last)].next = index;
  }
  m_entries.push_back(entry);
  return 0;
}

int CDbSetField::AddFieldListEntry(const CVar &reference, bool readOnly) {
  CMerlaDriver *driver = GetSlotDriver(CVar::FieldSlot(reference));
  // A reference whose slot has no driver is passed over and still answers 0, so 0 alone does not
  // prove that the list grew.
  if (!driver) return 0;
  Entry entry;
  entry.reference = reference;
  entry.slot = CVar::FieldSlot(reference);
  // The read-only mark is bit 0 of the reference's flags byte.
  if (readOnly) reinterpret_cast<uint8_t *>(&entry.reference)[4] |= kFieldReadOnly;
  return Append(entry, driver->GetFieldName(reference, false));
}

int CDbSetField::AddCalculatedField(const std::string &name, const CVar &expression) {
  CVar probe;
  CVar::Init(probe);
  const bool ok = EvaluateWithListOff(expression, probe, m_evaluating);
  // Only the success of the trial run matters; its value is released either way.
  CVar::Release(probe);
  if (!ok) return GetErrorWord();
  Calculated calculated{name, {}};
  CVar::Init(calculated.expression);
  CVar::Assign(expression, calculated.expression);
  Entry entry;
  CVar::Init(entry.reference);
  entry.slot = CurrentSlot();
  // This is the position the expression will take, so m_calculated must get its push_back right
  // after Append succeeds, with no other addition between. If Append fails, the copied expression
  // is released instead.
  entry.calculated = static_cast<int32_t>(m_calculated.size());
  // Dialogs show a listed entry by its reference: a calculated one's names
  // its place in the list, where a field's names its field number.
  CVar::SetFieldRef(entry.reference, TAG_FIELD_BY_NAME, entry.slot, 0, 0);
  const uint16_t place = static_cast<uint16_t>(Count());
  // Bytes 6 and 7 are where CalculatedEntryOf finds the place again, as the reference's number.
  // With five entries already listed, the place is 5, the index Append is about to give.
  std::memcpy(reinterpret_cast<uint8_t *>(&entry.reference) + 6, &place, 2);
  if (const int error = Append(entry, name)) {
    CVar::Release(calculated.expression);
    return error;
  }
  m_calculated.push_back(calculated);
  return 0;
}

void CDbSetField::ClearFieldList() {
  // Pairs with the Assign in AddCalculatedField, and must come before the vector that holds the
  // expressions is emptied.
  for (Calculated &calculated : m_calculated) CVar::Release(calculated.expression);
  m_calculated.clear();
  m_entries.clear();
  m_nameIndex.clear();
  m_cursor = 0;
}

const CDbSetField::Entry *CDbSetField::FirstFieldListEntry() {
  m_cursor = 0;
  return NextFieldListEntry();
}

const CDbSetField::Entry *CDbSetField::NextFieldListEntry() {
  if (m_cursor >= Count()) return nullptr;
  return &m_entries[static_cast<size_t>(m_cursor++)];
}

const CVar *CDbSetField::FirstVisibleField() {
  m_cursor = 0;
  return NextVisibleField();
}

const CVar *CDbSetField::NextVisibleField() {
  // The cursor is a list position while the setting is on and a field number while it is off.
  // Changing the setting in mid-walk would therefore resume at an unrelated place.
  if (GetRuntimeSettings().fieldsOn) {
    while (m_cursor < Count()) {
      const Entry &entry = m_entries[static_cast<size_t>(m_cursor++)];
      if (!IsCalculated(entry)) return &entry.reference;
    }
    return nullptr;
  }
  CMerlaDriver *driver = GetCurrentTableDriver();
  if (!driver || !driver->IsOpen()) return nullptr;
  while (m_cursor < driver->GetFieldCount()) {
    const CVar &reference = driver->GetFieldReference(static_cast<uint16_t>(m_cursor++));
    if (driver->IsFieldListed(reference)) return &reference;
  }
  return nullptr;
}

bool CDbSetField::CopyVisibleFields(std::vector<CVar> &out) {
  out.clear();
  // Leaves the shared cursor at the end, so a walk already under way cannot continue afterwards.
  for (const CVar *reference = FirstVisibleField(); reference; reference = NextVisibleField()) out.push_back(*reference);
  return GetRuntimeSettings().fieldsOn &&
         std::any_of(m_entries.begin(), m_entries.end(), [this](const Entry &e) { return IsCalculated(e); });
}

const CDbSetField::Entry *CDbSetField::FindFieldListEntry(const std::string &name, int16_t slot) const {
  auto found = m_nameIndex.find(FieldListUpper(name));
  // Position 0 is a valid entry, so -1 marks both a missing name and the end of a chain.
  for (int32_t i = found == m_nameIndex.end() ? -1 : found->second; i >= 0; i = m_entries[static_cast<size_t>(i)].next)
    if (m_entries[static_cast<size_t>(i)].slot == slot) return &m_entries[static_cast<size_t>(i)];
  return nullptr;
}

const CDbSetField::Entry *CDbSetField::FindFieldListEntryByName(const std::string &name) const {
  auto found = m_nameIndex.find(FieldListUpper(name));
  return found == m_nameIndex.end() ? nullptr : &m_entries[static_cast<size_t>(found->second)];
}

bool CDbSetField::FieldListHasArea(int16_t slot) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [slot](const Entry &e) { return e.slot == slot; });
}

void CDbSetField::DropAreaFromFieldList(int16_t slot) {
  // Calculated entries count too, through the slot that was current when they were added. Without
  // a match, the list and the setting stay untouched.
  if (!FieldListHasArea(slot)) return;
  ClearFieldList();
  GetRuntimeSettings().fieldsOn = false;
}

bool CDbSetField::IsInFieldList(const CVar &reference) const {
  const FieldRefParts parts = ReadFieldRef(reference);
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry &e) {
    // Calculated entries are left out because their number is a list place: one at place 2 would
    // otherwise pass for field 2 of its slot.
    return e.calculated < 0 && e.slot == parts.slot && ReadFieldRef(e.reference).number == parts.number;
  });
}

const CDbSetField::Entry *CDbSetField::CalculatedEntryOf(const CVar &reference) const {
  const size_t place = ReadFieldRef(reference).number;
  // The place may be out of range or hold a plain field after the list was cleared and refilled,
  // hence both the bound and the IsCalculated test.
  if (reference.tag != TAG_FIELD_BY_NAME || place >= m_entries.size()) return nullptr;
  const Entry &entry = m_entries[place];
  return IsCalculated(entry) ? &entry : nullptr;
}

void CDbSetField::EvaluateCalculatedField(const Entry &entry, CVar &out) const {
  const uint16_t savedArea = CurrentWorkArea();
  CMerlaDriver *driver = GetSlotDriver(entry.slot);
  // Field names in the expression resolve against the area it was added in. If that slot has no
  // driver, the current area is used.
  if (driver) SelectWorkArea(driver->GetWorkArea());
  bool evaluating = false;
  const bool ok = EvaluateWithListOff(CalculatedOf(entry).expression, out, evaluating);
  // The caller's area is restored before any error is raised, so a failing expression does not
  // leave another area selected.
  SelectWorkArea(savedArea);
  if (!ok) RaiseErrorText(GetErrorWord(), GetErrorText().c_str());
}

std::string CDbSetField::FieldListEntryText(int32_t index) const {
  // The index is not checked; callers must keep it from 0 to Count() - 1.
  const Entry &entry = m_entries[static_cast<size_t>(index)];
  if (IsCalculated(entry)) {
    const char *source = CVar::GetCodeBlockSource(CalculatedOf(entry).expression);
    return CalculatedOf(entry).name + " = " + (source ? source : "");
  }
  CMerlaDriver *driver = GetSlotDriver(entry.slot);
  if (!driver) return {};
  std::string text = driver->GetAliasText() + "->" + driver->GetFieldName(entry.reference, false);
  // Reads back the bit AddFieldListEntry set, giving for example "CUST->NAME/R".
  if (ReadFieldRef(entry.reference).flags & kFieldReadOnly) text += "/R";
  return text;
}

CDbSetField &CurrentFieldList() {
  CWorkAreaContext &context = CurrentContext();
  // Made with capacity 0, so a session that never adds an entry reserves no room for any.
  if (!context.fieldList) context.fieldList = std::make_unique<CDbSetField>();
  return *context.fieldList;
}
