// The table layer's answers to the floors below it about fields: a field
// reference becomes its value, its text or its type letter through the
// driver of its slot, a value is stored into it, and a name read by a script
// is looked up among the fields of the selected work area, or of the area
// an alias prefix names.
#include "data/engine/field_services.h"

#include <cmath>
#include <cstring>
#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/field_list.h"
#include "data/engine/memo_readers.h"
#include "data/engine/table_commands.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/field_reference.h"
#include "foundation/name_table.h"
#include "foundation/runtime_settings.h"
#include "foundation/runtime_error.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "script/vm/memo_line_readers.h"
#include "script/vm/visible_fields.h"
#include "script/vm/work_area_names.h"

namespace {

constexpr int kFieldNotFoundError = 25;
constexpr int kAreaNotInUseError = 34;
constexpr int kFieldServicesUnknownAliasError = 178;

// The calculated entry of the field list that a reference by name (tag 47)
// stands for; one the list no longer holds is an unknown field (25), and
// null when the error was resumed.
const CDbSetField::Entry *CalculatedEntryOf(const CVar &reference) {
  const CDbSetField::Entry *entry = CurrentFieldList().CalculatedEntryOf(reference);
  if (!entry) RaiseErrorText(kFieldNotFoundError, nullptr);
  return entry;
}

// A calculated entry has a name and a value, but no field to read, write
// or describe.
CMerlaDriver &DriverOf(const CVar &reference) {
  if (reference.tag == TAG_FIELD_BY_NAME) {
    const CDbSetField::Entry *entry = CalculatedEntryOf(reference);
    if (entry) RaiseErrorText(kFieldNotFoundError, CurrentFieldList().CalculatedOf(*entry).name.c_str());
  }
  CMerlaDriver *driver = GetSlotDriver(CVar::FieldSlot(reference));
  if (!driver || !driver->IsOpen()) RaiseAreaError(CVar::FieldSlot(reference));
  return *driver;
}


class CTableFieldServices final : public IFieldRefServices {
 public:
  void FieldRefToValue(CVar &cell) override {
    if (cell.tag == TAG_FIELD_BY_NAME) {
      const CDbSetField::Entry *entry = CalculatedEntryOf(cell);
      CVar::Init(cell);  // a reference owns nothing
      if (entry) CurrentFieldList().EvaluateCalculatedField(*entry, cell);
      return;
    }
    CMerlaDriver &driver = DriverOf(cell);
    const CVar reference = cell;
    FieldValueOf(driver, reference, cell);
  }
  void MemoFieldToString(CVar &cell) override {
    CMerlaDriver &driver = DriverOf(cell);
    const CVar reference = cell;
    CVar::Init(cell);
    std::string text = driver.ReadMemoText(reference, true);
    if (text.empty())
      CVar::SetBlank(cell, TAG_BLANK_STRING, 0);
    else
      CVar::SetString(cell, text.data(), static_cast<int32_t>(text.size()));
  }
  int32_t GetFieldRefText(const CVar &reference, char *buffer, int32_t offset, int32_t width, int) override {
    return DriverOf(reference).GetText(reference, buffer, offset, width);
  }
  void AssignFieldRefValue(const CVar &reference, const CVar &value) override {
    DriverOf(reference).AssignField(reference, value);
  }
  std::string FormatFieldRefValue(const CVar &reference) override {
    return DriverOf(reference).GetFieldDisplayText(reference);
  }
  std::string GetBlobPlaceholderText(const CVar &reference) override {
    return DriverOf(reference).GetFieldRawText(reference);
  }
  char GetFieldRefTypeLetter(const CVar &reference) override { return DriverOf(reference).GetFieldTypeLetter(reference); }
  std::string GetFieldRefName(const CVar &reference) override {
    if (reference.tag == TAG_FIELD_BY_NAME) {
      const CDbSetField::Entry *entry = CalculatedEntryOf(reference);
      return entry ? CurrentFieldList().CalculatedOf(*entry).name : std::string();
    }
    CMerlaDriver &driver = DriverOf(reference);
    const std::string alias = driver.GetAliasText();
    const std::string name = driver.GetFieldName(reference, false);
    return alias.empty() ? name : alias + "->" + name;
  }
  uint32_t OpenBlobField(const CVar &reference, int mode) override {
    return DriverOf(reference).OpenBlob(reference, static_cast<uint16_t>(mode));
  }
  uint32_t ReadBlobField(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) override {
    return DriverOf(reference).ReadBlobBytes(reference, offset, count, buffer);
  }
  uint16_t WriteBlobField(const CVar &reference, uint32_t offset, uint32_t count, const void *data) override {
    return DriverOf(reference).WriteBlobBytes(reference, offset, count, data);
  }
  uint16_t SetBlobFieldSize(const CVar &reference, uint32_t size) override {
    return DriverOf(reference).TruncateBlob(reference, size);
  }
  void FreeBlobField(const CVar &reference) override { DriverOf(reference).FreeBlob(reference); }
  uint32_t GetBlobFieldSubtype(const CVar &reference) override { return DriverOf(reference).GetBlobHeaderSize(reference); }
  uint16_t GetSlotWorkArea(int16_t slot) override {
    CMerlaDriver *driver = GetSlotDriver(slot);
    return driver ? driver->GetWorkArea() : 0xFFFF;
  }
  bool IsAreaEofOrBof(uint16_t workArea) override {
    // The same numbering as GetSlotWorkArea's: from 0.
    CMerlaDriver &driver = GetAreaTableDriver(workArea);
    return driver.IsEof() || driver.IsBof();
  }
  // No transaction log exists yet: outside a transaction nothing is logged.
  void LogFieldRefChange(const CVar &) override {}
  void LogAreaChange(uint16_t) override {}
  void RaiseEngineError(uint16_t code) override { ReportEngineError(code, true); }
};

// With the field list on, a name is a field only through the list: the
// entry of the selected area's field of that name, else the first of that
// name. A field of another area reads that area's record; a calculated
// entry is evaluated (it cannot be assigned to).
bool FindListField(const std::string &name, CMerlaDriver *selected, CVar &out, bool evaluate) {
  CDbSetField &list = CurrentFieldList();
  const CDbSetField::Entry *entry =
      selected ? list.FindFieldListEntry(name, static_cast<int16_t>(selected->GetDriverSlot())) : nullptr;
  if (!entry) entry = list.FindFieldListEntryByName(name);
  if (!entry) return false;
  if (list.IsCalculated(*entry)) {
    if (!evaluate) return false;
    list.EvaluateCalculatedField(*entry, out);
    return true;
  }
  out = entry->reference;
  if (evaluate) FieldRefToValue(out);
  return true;
}

// The field a name denotes as seen from an area's table: through the field
// list while it is in force, else that table's own field.
bool FindFieldOf(int16_t nameId, CMerlaDriver *driver, CVar &out, bool evaluate) {
  if (GetRuntimeSettings().fieldsOn && CurrentFieldList().Count() > 0)
    return FindListField(NameText(nameId), driver, out, evaluate);
  if (!driver || !driver->IsOpen()) return false;
  const CVar *reference = driver->FindFieldReference(NameText(nameId));
  if (!reference) return false;
  out = *reference;
  if (evaluate) FieldRefToValue(out);
  return true;
}

class CTableFieldNames final : public IWorkAreaNames {
 public:
  bool FindField(int16_t nameId, CVar &out, bool evaluate) override {
    return FindFieldOf(nameId, GetCurrentTableDriver(), out, evaluate);
  }
  bool FindAreaField(int16_t nameId, uint16_t workArea, CVar &out) override {
    return FindFieldOf(nameId, GetAreaDriver(workArea), out, false);
  }
  uint16_t FindAreaByAlias(const std::string &alias) override { return ::FindAreaByAlias(alias); }
  int16_t GetAreaSlot(uint16_t workArea) override { return ::GetAreaSlot(workArea); }
  uint16_t CurrentWorkArea() override { return ::CurrentWorkArea(); }
  void SelectWorkArea(uint16_t workArea) override { ::SelectWorkArea(workArea); }
  // The area's own field, whatever the field list holds: the prefix names
  // the table. An error resumed from leaves `out` as it came.
  void FindAliasField(const std::string &alias, int16_t nameId, CVar &out) override {
    const uint16_t area = AreaOfName(alias);
    CMerlaDriver *driver = area == kNoWorkArea ? nullptr : GetAreaDriver(area);
    if (area == kNoWorkArea) return RaiseErrorText(kFieldServicesUnknownAliasError, alias.c_str());
    if (!driver || !driver->IsOpen()) return RaiseErrorText(kAreaNotInUseError, alias.c_str());
    const CVar *reference = driver->FindFieldReference(NameText(nameId));
    if (!reference) return RaiseErrorText(kFieldNotFoundError, NameText(nameId));
    out = *reference;
    FieldRefToValue(out);
  }
};

// The fields a listing of the run time shows: the current session's field
// list walk.
class CTableVisibleFields final : public IVisibleFields {
 public:
  bool IsAreaInUse(uint16_t workArea) override {
    CMerlaDriver *driver = GetAreaDriver(workArea);
    return driver && driver->IsOpen();
  }
  const CVar *FirstVisibleField() override { return CurrentFieldList().FirstVisibleField(); }
  const CVar *NextVisibleField() override { return CurrentFieldList().NextVisibleField(); }
  std::string GetFieldRefName(const CVar &fieldRef) override { return DriverOf(fieldRef).GetFieldName(fieldRef, false); }
};

CTableFieldServices fieldServices;
CTableFieldNames fieldNames;
CTableVisibleFields visibleFields;
IFieldRefServices *previousFieldServices = nullptr;
IWorkAreaNames *previousFieldNames = nullptr;
IMemoLineReaders *previousMemoLineReaders = nullptr;
IVisibleFields *previousVisibleFields = nullptr;

}  // namespace

void InstallFieldServices() {
  previousFieldServices = SetFieldRefServices(&fieldServices);
  previousFieldNames = SetWorkAreaNames(&fieldNames, OpenTableCount());
  previousMemoLineReaders = SetMemoLineReaders(&TableMemoLineReaders());
  previousVisibleFields = SetVisibleFields(&visibleFields);
}

void RemoveFieldServices() {
  SetFieldRefServices(previousFieldServices);
  SetWorkAreaNames(previousFieldNames);
  SetMemoLineReaders(previousMemoLineReaders);
  SetVisibleFields(previousVisibleFields);
  previousVisibleFields = nullptr;
  previousFieldServices = nullptr;
  previousFieldNames = nullptr;
  previousMemoLineReaders = nullptr;
}
