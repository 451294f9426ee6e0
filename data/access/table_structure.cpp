// The table structure: fields edited one by one with the record of what
// changed (new fields, shortened or re-typed ones that make the save convert
// data, removed ones), the primary key kept as field numbers that follow the
// fields they name, and the save that creates or restructures the table.
#include "data/access/table_structure.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "data/access/data_property_ids.h"
#include "data/access/field_object.h"
#include "data/access/sql_data_driver.h"
#include "data/access/validity_checks.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/engine_settings.h"
#include "data/engine/field_values.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/work_area_context.h"
#include "data/engine/work_areas.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"

namespace {

constexpr int kDuplicateFieldError = 28;
constexpr int kTooManyFieldsError = 36;
// Used for an inserted default field, and when a field moves to a type of variable size and has no
// usable length to keep.
constexpr int16_t kFallbackLength = 10;
constexpr int16_t kDefaultLockLength = 16;
constexpr char kLockFieldName[] = "_KORALLOCK";
constexpr uint16_t kReopenExclusive = 4;
constexpr int kDefaultFieldNameString = 34001;
constexpr uint16_t kCharacterCode = 1;
constexpr int kTableStructureDatabaseNotOpenError = 241;
constexpr int32_t kNoLastUpdate = 0x7FFFFFFF;
// Bounds and defaults are given as texts.
constexpr int32_t kTextValueForm = 3;
constexpr size_t kLanguageDriverSize = 32;  // the engine's name field

// The record of a database the session holds, for one it handed out by address.
std::shared_ptr<SessionDatabase> SharedDatabase(const SessionDatabase *database) {
  // Finds the shared record behind a bare address. A null address asks for the standard database,
  // and the result is null when the session holds no match, which Save later reports as a failure.
  CWorkAreaContext &context = CurrentContext();
  for (const auto &held : context.databases)
    if (held && (held.get() == database || (!database && held->standard))) return held;
  return nullptr;
}

// A handle that no held database has falls back to the standard database.
std::shared_ptr<SessionDatabase> DatabaseOfHandle(ENGHandle handle) {
  for (const auto &held : CurrentContext().databases)
    if (held && held->handle == handle) return held;
  return SharedDatabase(nullptr);
}

// The driver type of a table type: the standard database's own drivers, a
// server's driver otherwise.
std::string DriverTypeOf(int32_t tableType, const SessionDatabase *database) {
  // A null database is treated like the standard one, so the table type decides, and a type
  // without a name becomes "KORAL".
  if (database && !database->standard) return database->driverType;
  const char *type = TableTypeName(tableType);
  return type ? type : "KORAL";
}

}  // namespace

CStructureField::~CStructureField() {
  // GetFieldObject sets object and face together, so a face implies an object. The object is
  // detached first because a script may still hold the face after this field is gone.
  if (!face) return;
  object->DetachStructure();
  face->Release();
}

// Starts a table that does not exist yet. The database and table type are settled before
// MakeDataDriver, which reads both, and a server database overrides the type asked for.
CTableStructure::CTableStructure(const TableRequest &request) : m_newTable(true), m_workArea(CurrentWorkArea()) {
  m_database = SharedDatabase(request.database);
  m_info.tableName = m_info.formerName = request.tableName;
  m_tableType = m_database && !m_database->standard ? kStructureServer : request.tableType;
  MakeDataDriver(DriverTypeOf(request.tableType, m_database.get()));
}

// Describes the table open in the current work area. Every field keeps its original number,
// length, decimals and index mark beside the editable ones, so later edits can be measured against
// what the table has.
CTableStructure::CTableStructure() : m_workArea(CurrentWorkArea()) {
  RequireAreaInUse(m_workArea);
  m_source = &GetAreaTableDriver(m_workArea);
  m_source->CopyTableName(m_info.tableName);
  m_info.formerName = m_info.tableName;
  m_database = DatabaseOfHandle(m_source->GetDatabaseHandle());
  m_tableType = !m_source->IsStandardDatabase() ? kStructureServer
                : IsParadoxTypeName(m_source->GetDriverTypeBuffer()) ? kStructureParadox
                                                                     : kStructureKoral;
  // A server table's driver is its database's.
  MakeDataDriver(m_tableType == kStructureServer && m_database ? m_database->driverType
                                                               : std::string(m_source->GetDriverTypeBuffer()));
  EngineCursorProperties properties{};
  if (EngineGetCursorProperties(m_source->GetCursor(), &properties) == 0)
    m_languageDriver.assign(properties.languageDriver, strnlen(properties.languageDriver, sizeof properties.languageDriver));
  const auto &descriptors = m_source->FieldDescriptors();
  for (uint16_t n = 0; n < descriptors.size(); ++n) {
    const EngineFieldDescriptor &d = descriptors[n];
    auto field = std::make_unique<CStructureField>();
    field->name = d.name;
    // Both numbers are 1-based, while the methods and the key count from 0. The position is
    // renumbered as fields move; formerNumber stays, so a restructure can match the field to its
    // old column.
    field->position = static_cast<uint16_t>(n + 1);
    field->formerNumber = static_cast<uint16_t>(n + 1);
    // A type code the driver does not list gives a negative index, which is raised to 0 so that
    // the field still has a type.
    field->typeIndex = std::max<int>(m_driver->TypeIndexOfCode(d.type), 0);
    field->typeCode = TypeCodeOf(field->typeIndex);
    field->length = field->formerLength = d.units1;
    field->decimals = field->formerDecimals = d.units2;
    field->indexed = field->formerIndexed = m_source->HasTag(d.name);
    field->isNew = false;
    m_fields.push_back(std::move(field));
  }
  // Runs after the loop because it goes through m_fields by index and needs each field's type.
  ReadValiditySettings();
  std::vector<std::string> keyNames;
  std::vector<CVar> references;
  if (m_source->GetPrimaryKeyFields(keyNames, references)) SetKeyFieldNames(keyNames);
  for (CVar &reference : references) CVar::Release(reference);
  // SetKeyFieldNames marks the key as changed even when it only loads the existing one, so the
  // mark is taken back here.
  m_keyChanged = false;
}

// The settings as the field objects show them (texts, the keywords for today
// and now included), so that a save writes back what it read; a server's
// constraints also keep their names, by which a restructure drops them.
void CTableStructure::ReadValiditySettings() {
  for (size_t n = 0; n < m_fields.size(); ++n) {
    FieldDescription description;
    m_source->DescribeField(static_cast<uint16_t>(n), description, true);
    CStructureField &field = *m_fields[n];
    const EngineFieldType *type = m_driver->FieldType(static_cast<int16_t>(field.typeIndex));
    // The driver's logical type is preferred for reading the settings; the field's own type code
    // stands in when the driver has no entry for the index.
    field.checks = DescribedChecks(*m_driver, description, type ? static_cast<uint16_t>(type->logicalType) : field.typeCode);
    field.formerChecks = field.checks;
    // This appends, so Save empties m_columnInfo before it reads the settings again; otherwise the
    // constraints would be listed twice.
    if (description.columnInfo) m_columnInfo.push_back(*description.columnInfo);
  }
}

CTableStructure::~CTableStructure() {
  if (m_driver) m_driver->Release();
}

// The new driver is made before the old one is released, so a failure to make it leaves the
// structure with the driver it had. m_tableType and m_database must be set before the call.
void CTableStructure::MakeDataDriver(const std::string &driverType) {
  CDataDriver *driver = NewDataDriver(driverType, m_tableType, true);
  if (m_driver) m_driver->Release();
  m_driver = driver;
  if (auto *sql = dynamic_cast<CSqlDataDriver *>(m_driver)) sql->SetDatabase(m_database);
  m_driverType = driverType;
  // The field limit belongs to the driver, so it is read again whenever the driver is replaced.
  m_maxFields = static_cast<uint16_t>(m_driver->TableTypeValue(0));
}

uint16_t CTableStructure::TypeCodeOf(int typeIndex) const {
  const EngineFieldType *type = m_driver->FieldType(static_cast<int16_t>(typeIndex));
  return type ? static_cast<uint16_t>(type->logicalType) : 0;
}

// The pointer leaves as a void pointer, so each base must be cast to explicitly: with several
// bases their addresses inside the object differ, and the receiver cannot adjust them.
void *CTableStructure::GetInterface(int id) {
  switch (id) {
    case IID_ITableStructure:
    case IID_IPrimaryKey:
      return this;
    case IID_ITableProps:
      return static_cast<ITableProps *>(this);
    case IID_IName:
      return static_cast<IName *>(this);
    default:
      return nullptr;
  }
}

// ---- Fields ----

bool CTableStructure::IsDuplicate(const std::string &name, const CStructureField *except) const {
  // Names are compared without case. The field passed as `except` is skipped, which lets
  // RenameField change only the case of a name, say "Name" to "NAME".
  return std::any_of(m_fields.begin(), m_fields.end(), [&](const auto &field) {
    return field.get() != except && strcasecmp(field->name.c_str(), name.c_str()) == 0;
  });
}

// Only notes the error. The caller returns false, and GetErrorText or RaiseRecordedError turns the
// note into a text or a raised error later.
void CTableStructure::RecordError(int32_t state, int number, const std::string &text) {
  m_errorState = state;
  m_errorNumber = number;
  m_errorArgument = text;
}

void CTableStructure::Renumber() {
  for (size_t i = 0; i < m_fields.size(); ++i) m_fields[i]->position = static_cast<uint16_t>(i + 1);
}

// Takes ownership, so a refused field is destroyed with the argument. The field limit is not
// checked here; the adding methods that lead here test it before they build the field.
bool CTableStructure::AppendField(std::unique_ptr<CStructureField> field, bool checkNames) {
  if (checkNames && IsDuplicate(field->name, nullptr)) {
    RecordError(kStructureDuplicateName, kDuplicateFieldError, field->name);
    return false;
  }
  field->position = static_cast<uint16_t>(m_fields.size() + 1);
  m_fields.push_back(std::move(field));
  m_modified = true;
  return true;
}

// The position counts from 0 and the new field goes in front of the one there now. A full table
// returns false without recording an error, unlike AddField.
bool CTableStructure::InsertDefaultField(int position) {
  if (m_fields.size() >= m_maxFields) return false;
  auto field = std::make_unique<CStructureField>();
  field->name = LoadResString(kDefaultFieldNameString);
  field->generatedName = true;
  field->typeIndex = std::max<int>(m_driver->TypeIndexOfCode(kCharacterCode), 0);
  field->typeCode = TypeCodeOf(field->typeIndex);
  field->length = kFallbackLength;
  // Clamped into the list: with three fields, -5 inserts at 0 and 9 inserts at 3, the end.
  const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), m_fields.size());
  m_fields.insert(m_fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(field));
  // The key stores 0-based field numbers, so those at or behind the new field move up by one. With
  // a key of 0 and 2, an insertion at 1 gives 0 and 3, which are still the same fields, so the key
  // does not count as changed.
  for (uint16_t &number : m_info.primaryKey)
    if (number >= at) ++number;
  Renumber();
  m_modified = true;
  return true;
}

bool CTableStructure::AppendDefaultField() { return InsertDefaultField(GetFieldCount()); }

bool CTableStructure::AddField(const std::string &name, uint16_t typeCode, int16_t length, int16_t decimals) {
  if (m_fields.size() >= m_maxFields) {
    RecordError(kStructureTooManyFields, kTooManyFieldsError, "");
    return false;
  }
  // A type the driver lists itself is taken as it is; any other the engine
  // translates to the driver's nearest (a short number becomes a Koral
  // numeric field). A type it cannot translate makes no field.
  int16_t type = m_driver->TypeIndexOfCode(typeCode);
  if (type < 0) {
    FieldDefinition translated;
    if (!m_driver->FieldForNameAndType(translated, name, typeCode, length, decimals)) return false;
    type = translated.typeIndex;
  }
  auto field = std::make_unique<CStructureField>();
  field->name = name;
  field->typeIndex = type;
  field->typeCode = TypeCodeOf(type);
  // A type of fixed size ignores the length asked for and takes the driver's own.
  field->length = m_driver->FixedSize(type) ? m_driver->SizeValue(type, 1) : length;
  field->decimals = decimals;
  return AppendField(std::move(field), true);
}

bool CTableStructure::AddFieldFromReference(const CVar &reference, bool checkNames) {
  if (m_fields.size() >= m_maxFields) {
    RecordError(kStructureTooManyFields, kTooManyFieldsError, "");
    return false;
  }
  // A reference names a work area slot and a 0-based field number in it. A slot without a table or
  // a number past its fields adds nothing and records no error.
  const FieldRefParts parts = ReadFieldRef(reference);
  CMerlaDriver *owner = GetSlotDriver(parts.slot);
  if (!owner || parts.number >= owner->FieldDescriptors().size()) return false;
  const EngineFieldDescriptor &d = owner->FieldDescriptors()[parts.number];
  // The source field as its own driver describes it, adapted to this one.
  FieldDefinition adopted;
  adopted.name = d.name;
  adopted.driverName = owner->GetDriverTypeBuffer();
  adopted.size = d.units1;
  adopted.decimals = d.units2;
  // Type indexes differ from driver to driver, so a driver of the source's kind is made just to
  // turn the type code into its index. AdoptField then works from that index and
  // adopted.driverName.
  CDataDriver *source = NewDataDriver(adopted.driverName, 0, false);
  adopted.typeIndex = source->TypeIndexOfCode(d.type);
  source->Release();
  // The index is tested on both sides of the adoption: first that the source driver knows the
  // type, then that this driver ended up with one of its own.
  if (adopted.typeIndex < 0 || !m_driver->AdoptField(adopted, 1) || adopted.typeIndex < 0) return false;
  return AppendDefinedField(adopted, checkNames);
}

bool CTableStructure::AddFieldFromListEntry(const CDbSetField::Entry &entry, bool checkNames) {
  CDbSetField &list = CurrentFieldList();
  if (!list.IsCalculated(entry)) return AddFieldFromReference(entry.reference, checkNames);
  if (m_fields.size() >= m_maxFields) {
    RecordError(kStructureTooManyFields, kTooManyFieldsError, "");
    return false;
  }
  CVar value;
  CVar::Init(value);
  // A calculated field has no descriptor to copy, so it is evaluated once and the type is taken
  // from the resulting value. The cell is released only after the driver has looked at it.
  list.EvaluateCalculatedField(entry, value);
  FieldDefinition made;
  const bool described = m_driver->FieldForValueType(made, value.tag, list.CalculatedOf(entry).name, value);
  CVar::Release(value);
  if (!described || made.typeIndex < 0) return false;
  return AppendDefinedField(made, checkNames);
}

bool CTableStructure::AppendDefinedField(const FieldDefinition &definition, bool checkNames) {
  auto field = std::make_unique<CStructureField>();
  field->name = definition.name;
  field->typeIndex = definition.typeIndex;
  field->typeCode = TypeCodeOf(definition.typeIndex);
  field->length = definition.size;
  field->decimals = definition.decimals;
  return AppendField(std::move(field), checkNames);
}

bool CTableStructure::RenameField(int field, const std::string &name) {
  CStructureField &target = *m_fields[Index(field)];
  if (IsDuplicate(name, &target)) {
    m_errorState = kStructureDuplicateName;
    return false;
  }
  target.name = name;
  target.generatedName = false;
  target.changed = true;
  m_modified = true;
  return true;
}

// Setting the type a field already has does nothing, so it neither marks the field nor drops its
// checks.
void CTableStructure::SetFieldType(int field, int typeIndex) {
  CStructureField &target = *m_fields[Index(field)];
  if (target.typeIndex == typeIndex) return;
  const auto type = static_cast<int16_t>(typeIndex);
  // Read before typeIndex is overwritten, since the length rule below depends on whether the old
  // type had a fixed size.
  const bool wasFixed = m_driver->FixedSize(static_cast<int16_t>(target.typeIndex));
  const int16_t defaultSize = m_driver->DefaultSize(type), maximum = m_driver->SizeValue(type, 1);
  // A fixed type takes its default size. Between variable types a length strictly between default
  // and maximum is kept. With a default of 1 and a maximum of 100, 40 stays 40, while 100 becomes
  // 10. If the maximum is 10 or less, the default size stands instead.
  int16_t length = defaultSize;
  if (!m_driver->FixedSize(type)) {
    if (wasFixed)
      length = kFallbackLength;
    else if (target.length > defaultSize && target.length < maximum)
      length = target.length;
    else if (maximum > kFallbackLength)
      length = kFallbackLength;
  }
  target.typeIndex = typeIndex;
  target.typeCode = TypeCodeOf(typeIndex);
  target.length = length;
  // Decimals beyond what the new type allows fall to 0, not to the limit.
  if (target.decimals > m_driver->SizeValue(type, 3)) target.decimals = 0;
  if (!m_driver->CanIndex(type)) target.indexed = false;
  // A new field has no stored data, so only a field the table already has calls for a conversion.
  if (!target.isNew) m_dataConversion = true;
  target.changed = true;
  // Bounds, default, picture and lookup were given for the old type.
  target.checks = FieldChecks{.required = target.checks.required};
}

void CTableStructure::SetFieldLength(int field, int16_t length) {
  CStructureField &target = *m_fields[Index(field)];
  target.length = length;
  target.changed = true;
  // Compared with the length read from the table, not the last one set. For a field read as 20,
  // going to 30 and then 25 converts nothing, but 15 does.
  if (!target.isNew && length < target.formerLength) m_dataConversion = true;
}

void CTableStructure::SetFieldDecimals(int field, int16_t decimals) {
  CStructureField &target = *m_fields[Index(field)];
  target.decimals = decimals;
  target.changed = true;
  // For decimals a change in either direction counts, where for the length only a shorter one
  // does.
  if (!target.isNew && decimals != target.formerDecimals) m_dataConversion = true;
}

void CTableStructure::DeleteField(int field) {
  const size_t at = Index(field);
  std::unique_ptr<CStructureField> removed = std::move(m_fields[at]);
  m_fields.erase(m_fields.begin() + static_cast<std::ptrdiff_t>(at));
  // A field the table already has is kept in m_deleted, from which Definition lists the columns to
  // drop. A field that was only added here simply disappears.
  if (!removed->isNew) {
    m_dataConversion = true;
    m_deleted.push_back(std::move(removed));
  }
  m_modified = true;
  std::vector<uint16_t> &key = m_info.primaryKey;
  const auto inKey = std::find(key.begin(), key.end(), at);
  // In a Paradox structure, losing a key field that is not the last clears the whole key;
  // otherwise only that field leaves it. With a key of 0, 1 and 2, deleting field 1 empties a
  // Paradox key, and deleting field 2 leaves 0 and 1.
  if (inKey != key.end()) {
    m_keyChanged = true;
    if (IsParadox() && key.size() > 1 && inKey + 1 != key.end())
      key.clear();
    else
      key.erase(inKey);
  }
  // The key names its fields by number: those behind the removed one move up.
  for (uint16_t &number : key)
    if (number > at) --number;
  Renumber();
}

void CTableStructure::SwapFields(int a, int b) {
  std::swap(m_fields[Index(a)], m_fields[Index(b)]);
  // The key goes on naming the same fields: a key of 0 and 2 becomes 1 and 2 when fields 0 and 1
  // are swapped. The else keeps a number just switched from being switched back.
  for (uint16_t &number : m_info.primaryKey) {
    if (number == a)
      number = static_cast<uint16_t>(b);
    else if (number == b)
      number = static_cast<uint16_t>(a);
  }
  // Neither field was edited, but both have a new place in the table, so both are marked as
  // changed.
  m_fields[Index(a)]->changed = m_fields[Index(b)]->changed = true;
  Renumber();
  m_modified = true;
}

void CTableStructure::SetFieldIndexed(int field, bool indexed) {
  CStructureField &target = *m_fields[Index(field)];
  target.indexed = indexed;
  target.changed = true;
}

// A failed save gives the text kept from the driver. The other recorded states format their error
// number, and without a number the text is empty.
std::string CTableStructure::GetErrorText() const {
  if (m_errorState == kStructureSaveFailed) return m_saveError;
  if (m_errorState == kStructureErrorRecorded || m_errorState == kStructureDuplicateName ||
      m_errorState == kStructureTooManyFields)
    return m_errorNumber ? FormatErrorText(m_errorNumber, m_errorArgument.c_str()) : std::string();
  return {};
}

void CTableStructure::RaiseRecordedError() const {
  // A pending runtime error is preferred over the engine's result code. If the save failed with
  // neither, kEngNotApplicable is reported, so a failed save is never raised with a zero result.
  if (m_errorState == kStructureSaveFailed && PendingRuntimeError().number)
    RaisePendingRuntimeError();
  else if (m_errorState == kStructureSaveFailed)
    ReportEngineError(m_saveResult ? m_saveResult : kEngNotApplicable, true);
  else if (m_errorNumber != 0)
    RaiseErrorText(m_errorNumber, m_errorArgument.c_str());
}

bool CTableStructure::IsModified() const {
  // Changes of type, length, decimals or index set only the field's own mark, and m_modified
  // covers the list itself, so both have to be asked.
  return m_modified || m_keyChanged || std::any_of(m_fields.begin(), m_fields.end(), [](const auto &field) {
           return field->changed || field->ValidityChanged();
         });
}

// For a type of fixed size the driver's size is reported, whatever length the field stores.
int16_t CTableStructure::GetFieldLength(int field) const {
  const CStructureField &target = *m_fields[Index(field)];
  const auto type = static_cast<int16_t>(target.typeIndex);
  return m_driver->FixedSize(type) ? m_driver->SizeValue(type, 1) : target.length;
}

// Finds the field by address and gives its 0-based number, one less than its position, or -1 when
// the field is no longer in the list.
int CTableStructure::NumberOf(const CStructureField &field) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (m_fields[i].get() == &field) return static_cast<int>(i);
  return -1;
}

ISupports *CTableStructure::GetFieldObject(int field) {
  CStructureField &target = *m_fields[Index(field)];
  // The script object is made on the first request and kept with the field, so later calls give
  // the same one. Each call adds a reference that the caller must release.
  if (!target.face) {
    auto *object = new CFieldProps(*this, target, m_fieldOverride != 0);
    target.object = object;
    target.face = HandOverToFace(*object, object->ScriptObject());
    // Where the driver or server keeps no validity settings, the object's validity members are
    // protected.
    object->ProtectValidityMembers(!SupportsValidity());
  }
  target.face->AddRef();
  return target.face;
}

void CTableStructure::SetFieldParent(const CVar &value, int field) {
  ISupports *parent = value.tag == TAG_NULL ? nullptr : CVar::GetObject(value);
  // Called only to make sure that the field's object exists, since the next line uses it directly.
  GetFieldObject(field)->Release();  // the field keeps its own reference
  m_fields[Index(field)]->object->Parent(parent, 1);
}

std::string CTableStructure::GetFieldTypeName(int field) {
  return m_driver->TypeName(static_cast<int16_t>(m_fields[Index(field)]->typeIndex));
}

// Compares without case and gives a 0-based number. When nothing matches, `number` is left as it
// was.
bool CTableStructure::FindField(const std::string &name, int &number) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (strcasecmp(m_fields[i]->name.c_str(), name.c_str()) == 0) {
      number = static_cast<int>(i);
      return true;
    }
  return false;
}

bool CTableStructure::EnsureLockField(int16_t length) {
  // Lengths from 8 to 24 are taken as given; any other, such as 7 or 30, becomes 16.
  if (length < 8 || length > 24) length = kDefaultLockLength;
  for (int i = 0; i < GetFieldCount(); ++i)
    if (IsLockField(i)) {
      // An existing lock field is resized only when its length differs, so a call that changes
      // nothing does not mark the structure as modified.
      if (m_fields[Index(i)]->length != length) SetFieldLength(i, length);
      m_info.lockField = true;
      return true;
    }
  const bool added = AddField(kLockFieldName, kLockFieldTypeCode, length, 0);
  if (added) m_info.lockField = true;
  return added;
}

void CTableStructure::SetProtection(const EngineTableRights &descriptor) {
  // The copy keeps the table's access levels with its group and field
  // rights: opening them up to every level would publish a protected table.
  m_protection = descriptor;
  m_protectionSupplied = true;
}

void CTableStructure::DeleteAllFields() {
  // Goes from the last field to the first so that the numbers still to come stay valid, and uses
  // DeleteField so that the table's own fields are recorded as dropped.
  for (int i = GetFieldCount() - 1; i >= 0; --i) DeleteField(i);
}

bool CTableStructure::IsParadox() const { return IsParadoxTypeName(m_driverType.c_str()); }

bool CTableStructure::IsServerType(int32_t serverType) const {
  return m_database && !m_database->standard && m_database->serverType == serverType;
}

bool CTableStructure::SupportsPrimaryKey() const {
  if (!m_database || m_database->standard) return IsParadox();
  return m_driver->IndexFlag(6) && !(IsServerType(3) && m_database->serverVersion <= 5);
}

bool CTableStructure::SupportsValidity() const {
  // IsServerType is true only when there is a database, so the version behind it is never read
  // through a null pointer.
  return m_driver->ChecksSupported() && !(IsServerType(3) && m_database->serverVersion < 6);
}

bool CTableStructure::IsKeyAcceptable() const {
  // Only a new table on a server can be refused; there the key must have a field unless the
  // driver's value is nonzero.
  if (!m_database || m_database->standard || !m_newTable) return true;
  return m_driver->DescriptionValue() != 0 || !m_info.primaryKey.empty();
}

// Bounds given as texts are written only by drivers that keep validity
// settings, and only with the table they are created with.
bool CTableStructure::ValiditySettingsWritable() const {
  if (!m_newTable || m_keyChanged) return false;
  if (!SupportsValidity()) return true;
  return std::none_of(m_fields.begin(), m_fields.end(), [](const auto &field) {
    return !field->checks.minimum.empty() || !field->checks.maximum.empty();
  });
}

void CTableStructure::SetTableSpec(const TableRequest &request) {
  // formerName is left alone: Save compares the two names to see whether an existing table must
  // also be renamed.
  m_info.tableName = request.tableName;
  if (request.database) m_database = SharedDatabase(request.database);
}

// Returns true only when the driver was replaced. The database may have changed even when the
// result is false, because it is settled first.
bool CTableStructure::SetDriverType(const std::string &driverType, const std::string &databaseName) {
  const std::string current = m_database ? m_database->name : std::string();
  if (strcasecmp(current.c_str(), databaseName.c_str()) != 0) {
    SessionDatabase *named = databaseName.empty() ? nullptr : FindDatabaseByName(CurrentContext(), databaseName);
    // Raised before anything is assigned, so a database that is not open leaves the structure
    // unchanged.
    if (!databaseName.empty() && !named) RaiseErrorText(kTableStructureDatabaseNotOpenError, databaseName.c_str());
    // An empty name arrives here as null and selects the standard database.
    m_database = SharedDatabase(named);
  }
  if (m_driver && strcasecmp(m_driverType.c_str(), driverType.c_str()) == 0) return false;
  m_tableType = m_database && !m_database->standard ? kStructureServer
                : IsParadoxTypeName(driverType.c_str()) ? kStructureParadox
                                                        : kStructureKoral;
  MakeDataDriver(driverType);
  // The language driver the engine's configuration gives tables of the
  // type in a folder database; a server's tables keep the server's own.
  m_languageDriver = m_database && !m_database->standard ? std::string()
                                                          : GetDriverLanguageDriver(driverType.c_str(), kLanguageDriverSize);
  return true;
}

bool CTableStructure::CanAddLockField() const {
  if (!m_driver->IsKoral()) return false;
  for (int i = 0; i < GetFieldCount(); ++i)
    if (IsLockField(i)) return false;
  return true;
}

// ---- The primary key ----

bool CTableStructure::GetKeyFieldNames(std::vector<std::string> &names) const {
  names.clear();
  // A key number past the end of the fields is skipped, yet the result tells whether the key has
  // entries, not whether names were found.
  for (uint16_t number : m_info.primaryKey)
    if (number < m_fields.size()) names.push_back(m_fields[number]->name);
  return !m_info.primaryKey.empty();
}

void CTableStructure::SetKeyFieldNames(const std::vector<std::string> &names) {
  m_info.primaryKey.clear();
  for (const std::string &name : names) {
    int number = 0;
    // Stops at the first unknown name and keeps the fields before it: for A, X and B with no field
    // X, the key is A alone.
    if (!FindField(name, number)) break;
    m_info.primaryKey.push_back(static_cast<uint16_t>(number));
  }
  m_keyChanged = true;
}

void CTableStructure::ClearKey() {
  // Clearing an empty key changes nothing, but m_keyCleared is set either way. Definition asks for
  // the old key to be dropped only if the key is still empty at the save.
  if (!m_info.primaryKey.empty()) m_keyChanged = true;
  m_info.primaryKey.clear();
  m_keyCleared = true;
}

void CTableStructure::GetIndexableFields(std::vector<std::string> &names) const {
  names.clear();
  // A Paradox structure offers every field whose type can be indexed; the others offer only those
  // also marked as indexed.
  for (const auto &field : m_fields)
    if (m_driver->CanIndex(static_cast<int16_t>(field->typeIndex)) && (IsParadox() || field->indexed))
      names.push_back(field->name);
}

// ---- Table properties ----

const char *CTableStructure::LanguageDriverName(const char *text, int set) {
  // A null text empties the name, which leaves the choice to the driver's default. The returned
  // pointer refers to the member and holds only until the name changes.
  if (set) m_languageDriver = text ? text : "";
  return m_languageDriver.c_str();
}

int32_t CTableStructure::BytesUsed() {
  // Fields of 10 and 8 therefore use 19 bytes.
  int32_t bytes = 1;  // the deletion mark
  for (int i = 0; i < GetFieldCount(); ++i) bytes += GetFieldLength(i);
  return bytes;
}

int32_t CTableStructure::BytesRemaining() {
  // Never negative: a record already over the driver's limit has 0 bytes remaining.
  return std::max<int32_t>(m_driver->TableTypeValue(1) - BytesUsed(), 0);
}

int32_t CTableStructure::LastUpdate() {
  return m_newTable || !m_source ? kNoLastUpdate : m_source->GetLastUpdate();
}

// ---- Names ----

const char *CTableStructure::GetObjectName() {
  // Kept in a member because the caller gets a bare pointer, which must outlive this call; the
  // next call overwrites it.
  m_fileName = FileNamePart(m_info.tableName);
  return m_fileName.c_str();
}

// Texts and objects are filled in step, one pair for each field. The objects come without a
// reference, so they last only as long as their fields unless the caller adds one.
int CTableStructure::ListChildren(std::vector<std::string> &texts, std::vector<ISupports *> &objects) {
  for (int i = 0; i < GetFieldCount(); ++i) {
    texts.push_back(m_fields[Index(i)]->name);
    ISupports *face = GetFieldObject(i);
    face->Release();  // the field keeps its own reference
    objects.push_back(face);
  }
  return 1;
}

// ---- The script class ----
namespace {

template <auto Op>
constexpr PropertyDescriptor PropRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_ITableProps, Accessor<Op>);
}
// Marks the properties that are worked out from the structure; LanguageDriverName is the one a
// script can set.
constexpr uint32_t kTableStructureReadOnly = kPropReadOnly | kPropNeverStreamed;
PropertyDescriptor languageDriverRow = PropRow<&ITableProps::LanguageDriverName>(
    kPropIdTablePropLanguageDriverName, "LanguageDriverName", kPropTypeText);
PropertyDescriptor tableStructureTableTypeRow =
    PropRow<&ITableProps::TableType>(kPropIdTablePropTableType, "TableType", kPropTypeText, kTableStructureReadOnly);
PropertyDescriptor lastUpdateRow =
    PropRow<&ITableProps::LastUpdate>(kPropIdTablePropLastUpdate, "LastUpdate", kPropTypeInteger, kTableStructureReadOnly);
PropertyDescriptor bytesUsedRow =
    PropRow<&ITableProps::BytesUsed>(kPropIdTablePropBytesUsed, "BytesUsed", kPropTypeInteger, kTableStructureReadOnly);
PropertyDescriptor bytesRemainingRow = PropRow<&ITableProps::BytesRemaining>(
    kPropIdTablePropBytesRemaining, "BytesRemaining", kPropTypeInteger, kTableStructureReadOnly);
PropertyDescriptor *const tablePropProperties[] = {&languageDriverRow, &tableStructureTableTypeRow,      &lastUpdateRow,
                                                   &bytesUsedRow,      &bytesRemainingRow, nullptr};
MethodDescriptor tableStructureNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t tableStructureNoEvents[] = {kEndOfEvents};
const ClassDescriptor tablePropClass = {"TableProp", tablePropProperties, tableStructureNoMethods, tableStructureNoEvents};
CDispatchMap *tablePropClassMap = nullptr;

}  // namespace

ISupports *CTableStructure::GetScriptObject() {
  return WrapperOf(this, m_wrapper, tablePropClass, tablePropClassMap);
}

// ---- Saving ----

TableDefinition CTableStructure::Definition() const {
  TableDefinition definition;
  definition.database = m_database;
  // A restructure has to find the table under its present name, so the former one goes in. Save
  // puts the new name in its place when it creates a table.
  definition.tableName = m_info.formerName;
  definition.driverName = m_driverType;
  definition.languageDriver = m_languageDriver;
  definition.security = GetProtection();
  for (const auto &field : m_fields) {
    FieldDefinition f;
    f.name = field->name;
    f.driverName = m_driverType;
    f.typeIndex = static_cast<int16_t>(field->typeIndex);
    f.size = field->length;
    f.decimals = field->decimals;
    f.typeLetter = m_driver->TypeLetter(f.typeIndex);
    f.indexKind = field->indexed ? 1 : 0;
    f.checks = field->checks;
    f.valueForm = kTextValueForm;
    // Zero tells the driver that the field is new; any other number is the 1-based column its data
    // comes from.
    f.formerNumber = field->isNew ? 0 : field->formerNumber;
    f.changed = field->changed;
    f.formerIndexKind = field->formerIndexed ? 1 : 0;
    f.formerChecks = field->formerChecks;
    definition.fields.push_back(f);
  }
  for (const auto &field : m_deleted) definition.droppedFields.push_back({field->formerNumber, field->name});
  for (uint16_t number : m_info.primaryKey)
    if (number < m_fields.size()) definition.primaryKey.push_back(m_fields[number]->name);
  definition.columnInfo = m_columnInfo;
  definition.primaryKeyChanged = m_keyChanged;
  // A key cleared and then set again is a changed key, not a dropped one.
  definition.dropOldPrimaryKey = m_keyCleared && m_info.primaryKey.empty();
  return definition;
}

// Creates a new table, or restructures the existing one and renames it if needed. A false result
// comes with the error state set, for GetErrorText and RaiseRecordedError.
bool CTableStructure::Save(bool reopen) {
  if (!m_database) {
    m_saveResult = kEngNotApplicable;
    m_errorState = kStructureSaveFailed;
    return false;
  }
  // Emptied first so that RaiseRecordedError, which prefers a pending error, does not raise one
  // left from before this save.
  PendingRuntimeError() = PendingError{};
  const TableDefinition definition = Definition();
  bool saved = false;
  if (m_newTable) {
    TableDefinition created = definition;
    created.tableName = m_info.tableName;
    saved = m_driver->CreateTable(created);
  } else {
    // The open table is suspended while the driver rebuilds it, and resumed below even when the
    // restructure or the rename returns false. It resumes under the new name only if both worked.
    m_source->SuspendTable();
    saved = m_driver->RestructureTable(definition);
    // Compared without case, so a name that differs only in case causes no rename.
    const bool renamed = strcasecmp(m_info.tableName.c_str(), m_info.formerName.c_str()) != 0;
    if (saved && renamed) saved = RenameSavedTable();
    m_source->ResumeTable(saved && renamed ? m_info.tableName.c_str() : nullptr, kReopenExclusive);
  }
  if (!saved) {
    m_saveResult = m_driver->LastResult();
    m_saveError = m_driver->ErrorText();
    m_errorState = kStructureSaveFailed;
    return false;
  }
  m_modified = false;
  // With these and the field marks below reset, IsModified starts afresh after a successful save.
  m_keyChanged = m_keyCleared = false;
  for (const auto &field : m_fields) field->changed = false;
  const bool created = m_newTable;
  m_newTable = false;
  m_info.formerName = m_info.tableName;
  // What the table now keeps is what a next save starts from.
  m_columnInfo.clear();
  // A table just created was not read through m_source, so the checks it was given become the
  // former ones. A restructured table is read again, which also collects its constraints anew.
  if (created)
    for (const auto &field : m_fields) field->formerChecks = field->checks;
  else
    ReadValiditySettings();
  // Only a created table has to be opened here; a restructured one was already resumed above.
  if (created && reopen) {
    TableRequest open;
    open.tableName = m_info.tableName;
    open.database = m_database.get();
    open.tableType = m_tableType == kStructureParadox ? 2 : 1;
    // Opens in the work area that was current when the structure was made, even if another has
    // been selected since.
    OpenTableInArea(open, m_workArea, kReopenExclusive, -1, true);
  }
  return true;
}

// The restructured table takes its new name through the engine's rename.
bool CTableStructure::RenameSavedTable() {
  // formerName still holds the old name here, because Save brings it up to date only after the
  // rename has succeeded.
  const uint16_t result = RenameTableWithCharset(m_database->handle, m_info.formerName.c_str(),
                                                 m_driverType.c_str(), m_info.tableName.c_str());
  if (result) ReportEngineError(result, false);
  return result == 0;
}

CTableStructure *NewTableStructure(const TableRequest *request) {
  // Without a request the structure describes the table open in the current work area, which must
  // therefore be in use.
  return request ? new CTableStructure(*request) : new CTableStructure();
}
