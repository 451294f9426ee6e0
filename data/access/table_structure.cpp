// The table structure: fields edited one by one with the record of what
// changed (new fields, shortened or re-typed ones that make the save convert
// data, removed ones), the primary key kept as field numbers that follow the
// fields they name, and the save that creates or restructures the table.
#include "data/access/table_structure.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_names.h"
#include "data/engine/field_values.h"
#include "data/engine/work_areas.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"

namespace {

constexpr int kDuplicateFieldError = 28;
constexpr int kTooManyFieldsError = 36;
constexpr int16_t kFallbackLength = 10;
constexpr int16_t kDefaultLockLength = 16;
constexpr char kLockFieldName[] = "_KORALLOCK";
constexpr uint16_t kReopenExclusive = 4;
constexpr int kDefaultFieldNameString = 34001;

}  // namespace

CTableStructure::CTableStructure(const TableRequest &request) : m_newTable(true) {
  m_info.tableName = m_info.formerName = request.tableName;
  const char *type = TableTypeName(request.tableType);
  m_driver = std::make_unique<CStructureDriver>(type ? type : "KORAL");
}

CTableStructure::CTableStructure() {
  const uint16_t area = CurrentWorkArea();
  RequireAreaInUse(area);
  m_source = &GetAreaTableDriver(area);
  m_source->CopyTableName(m_info.tableName);
  m_info.formerName = m_info.tableName;
  m_driver = std::make_unique<CStructureDriver>(m_source->GetDriverTypeBuffer());
  const auto &descriptors = m_source->FieldDescriptors();
  for (uint16_t n = 0; n < descriptors.size(); ++n) {
    const EngineFieldDescriptor &d = descriptors[n];
    auto field = std::make_unique<CStructureField>();
    field->name = d.name;
    field->position = static_cast<uint16_t>(n + 1);
    field->formerNumber = static_cast<uint16_t>(n + 1);
    for (int i = 0; i < m_driver->GetTypeCount(); ++i)
      if (m_driver->GetType(i).physicalType == d.type) field->typeIndex = i;
    field->typeCode = m_driver->GetTypeCount() ? m_driver->GetType(field->typeIndex).typeCode : d.type;
    field->length = field->formerLength = d.units1;
    field->decimals = field->formerDecimals = d.units2;
    field->indexed = field->formerIndexed = m_source->HasTag(d.name);
    field->isNew = false;
    m_fields.push_back(std::move(field));
  }
  std::vector<std::string> keyNames;
  std::vector<CVar> references;
  if (m_source->GetPrimaryKeyFields(keyNames, references)) SetKeyFieldNames(keyNames);
  m_keyChanged = false;
}

CTableStructure::~CTableStructure() = default;

void *CTableStructure::GetInterface(int id) {
  switch (id) {
    case IID_ITableStructure:
    case IID_ITableProps:
    case IID_IName:
    case IID_IPrimaryKey:
      return this;
    default:
      return nullptr;
  }
}

// ---- Fields ----

bool CTableStructure::IsDuplicate(const std::string &name, const CStructureField *except) const {
  return std::any_of(m_fields.begin(), m_fields.end(), [&](const auto &field) {
    return field.get() != except && strcasecmp(field->name.c_str(), name.c_str()) == 0;
  });
}

void CTableStructure::RecordError(int32_t state, int number, const std::string &text) {
  m_errorState = state;
  m_errorNumber = number;
  m_errorArgument = text;
}

void CTableStructure::Renumber() {
  for (size_t i = 0; i < m_fields.size(); ++i) m_fields[i]->position = static_cast<uint16_t>(i + 1);
}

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

bool CTableStructure::InsertDefaultField(int position) {
  if (m_fields.size() >= m_driver->GetMaxFieldCount()) return false;
  auto field = std::make_unique<CStructureField>();
  field->name = LoadResString(kDefaultFieldNameString);
  field->generatedName = true;
  field->typeIndex = std::max(m_driver->FindTypeByCode(1), 0);
  field->typeCode = m_driver->GetTypeCount() ? m_driver->GetType(field->typeIndex).typeCode : 1;
  field->length = kFallbackLength;
  const size_t at = std::min(static_cast<size_t>(std::max(position, 0)), m_fields.size());
  m_fields.insert(m_fields.begin() + static_cast<std::ptrdiff_t>(at), std::move(field));
  for (uint16_t &number : m_info.primaryKey)
    if (number >= at) ++number;
  Renumber();
  m_modified = true;
  return true;
}

bool CTableStructure::AppendDefaultField() { return InsertDefaultField(GetFieldCount()); }

bool CTableStructure::AddField(const std::string &name, uint16_t typeCode, int16_t length, int16_t decimals) {
  if (m_fields.size() >= m_driver->GetMaxFieldCount()) {
    RecordError(kStructureTooManyFields, kTooManyFieldsError, "");
    return false;
  }
  // A type the driver does not offer makes no field.
  const int type = m_driver->FindTypeByCode(typeCode);
  if (type < 0) return false;
  auto field = std::make_unique<CStructureField>();
  field->name = name;
  field->typeIndex = type;
  field->typeCode = typeCode;
  field->length = m_driver->HasFixedLength(type) ? m_driver->GetType(type).defaultSize : length;
  field->decimals = decimals;
  return AppendField(std::move(field), true);
}

bool CTableStructure::AddFieldFromReference(const CVar &reference, bool checkNames) {
  if (m_fields.size() >= m_driver->GetMaxFieldCount()) {
    RecordError(kStructureTooManyFields, kTooManyFieldsError, "");
    return false;
  }
  const FieldRefParts parts = ReadFieldRef(reference);
  CMerlaDriver *owner = GetSlotDriver(parts.slot);
  if (!owner || parts.number >= owner->FieldDescriptors().size()) return false;
  const EngineFieldDescriptor &d = owner->FieldDescriptors()[parts.number];
  auto field = std::make_unique<CStructureField>();
  field->name = d.name;
  field->typeIndex = -1;
  for (int i = 0; i < m_driver->GetTypeCount(); ++i)
    if (m_driver->GetType(i).physicalType == d.type) field->typeIndex = i;
  if (field->typeIndex < 0) return false;
  field->typeCode = m_driver->GetType(field->typeIndex).typeCode;
  field->length = d.units1;
  field->decimals = d.units2;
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

void CTableStructure::SetFieldType(int field, int typeIndex) {
  CStructureField &target = *m_fields[Index(field)];
  if (target.typeIndex == typeIndex) return;
  const StructureFieldType &type = m_driver->GetType(typeIndex);
  const bool wasFixed = m_driver->HasFixedLength(target.typeIndex);
  int16_t length = type.defaultSize;
  if (!m_driver->HasFixedLength(typeIndex)) {
    if (wasFixed)
      length = kFallbackLength;
    else if (target.length > type.defaultSize && target.length < type.maximumSize)
      length = target.length;
    else if (type.maximumSize > kFallbackLength)
      length = kFallbackLength;
  }
  target.typeIndex = typeIndex;
  target.typeCode = type.typeCode;
  target.length = length;
  if (target.decimals > type.maximumDecimals) target.decimals = 0;
  if (!m_driver->CanIndex(typeIndex)) target.indexed = false;
  if (!target.isNew) m_dataConversion = true;
  target.changed = true;
}

void CTableStructure::SetFieldLength(int field, int16_t length) {
  CStructureField &target = *m_fields[Index(field)];
  target.length = length;
  target.changed = true;
  if (!target.isNew && length < target.formerLength) m_dataConversion = true;
}

void CTableStructure::SetFieldDecimals(int field, int16_t decimals) {
  CStructureField &target = *m_fields[Index(field)];
  target.decimals = decimals;
  target.changed = true;
  if (!target.isNew && decimals != target.formerDecimals) m_dataConversion = true;
}

void CTableStructure::DeleteField(int field) {
  const size_t at = Index(field);
  std::unique_ptr<CStructureField> removed = std::move(m_fields[at]);
  m_fields.erase(m_fields.begin() + static_cast<std::ptrdiff_t>(at));
  if (!removed->isNew) {
    m_dataConversion = true;
    m_deleted.push_back(std::move(removed));
  }
  m_modified = true;
  std::vector<uint16_t> &key = m_info.primaryKey;
  const auto inKey = std::find(key.begin(), key.end(), at);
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
  for (uint16_t &number : m_info.primaryKey) {
    if (number == a)
      number = static_cast<uint16_t>(b);
    else if (number == b)
      number = static_cast<uint16_t>(a);
  }
  m_fields[Index(a)]->changed = m_fields[Index(b)]->changed = true;
  Renumber();
  m_modified = true;
}

void CTableStructure::SetFieldIndexed(int field, bool indexed) {
  CStructureField &target = *m_fields[Index(field)];
  target.indexed = indexed;
  target.changed = true;
}

std::string CTableStructure::GetErrorText() const {
  if (m_errorState == kStructureSaveFailed) return GetEngineErrorText(m_saveResult);
  if (m_errorState == kStructureErrorRecorded || m_errorState == kStructureDuplicateName ||
      m_errorState == kStructureTooManyFields)
    return m_errorNumber ? FormatErrorText(m_errorNumber, m_errorArgument.c_str()) : std::string();
  return {};
}

void CTableStructure::RaiseRecordedError() const {
  if (m_errorState == kStructureSaveFailed)
    ReportEngineError(m_saveResult, true);
  else if (m_errorNumber != 0)
    RaiseErrorText(m_errorNumber, m_errorArgument.c_str());
}

bool CTableStructure::IsModified() const {
  return m_modified || m_keyChanged ||
         std::any_of(m_fields.begin(), m_fields.end(), [](const auto &field) { return field->changed; });
}

int16_t CTableStructure::GetFieldLength(int field) const {
  const CStructureField &target = *m_fields[Index(field)];
  return m_driver->GetTypeCount() && m_driver->HasFixedLength(target.typeIndex)
             ? m_driver->GetType(target.typeIndex).defaultSize
             : target.length;
}

bool CTableStructure::FindField(const std::string &name, int &number) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (strcasecmp(m_fields[i]->name.c_str(), name.c_str()) == 0) {
      number = static_cast<int>(i);
      return true;
    }
  return false;
}

bool CTableStructure::EnsureLockField(int16_t length) {
  if (length < 8 || length > 24) length = kDefaultLockLength;
  for (int i = 0; i < GetFieldCount(); ++i)
    if (IsLockField(i)) {
      if (m_fields[Index(i)]->length != length) SetFieldLength(i, length);
      m_info.lockField = true;
      return true;
    }
  const bool added = AddField(kLockFieldName, CStructureDriver::kLockFieldType, length, 0);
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
  for (int i = GetFieldCount() - 1; i >= 0; --i) DeleteField(i);
}

bool CTableStructure::IsParadox() const { return strcasecmp(m_driver->GetDriverType().c_str(), "PARADOX") == 0; }

bool CTableStructure::SupportsPrimaryKey() const { return IsParadox(); }

bool CTableStructure::CanAddLockField() const {
  if (!m_driver->IsKoral()) return false;
  for (int i = 0; i < GetFieldCount(); ++i)
    if (IsLockField(i)) return false;
  return true;
}

// ---- The primary key ----

bool CTableStructure::GetKeyFieldNames(std::vector<std::string> &names) const {
  names.clear();
  for (uint16_t number : m_info.primaryKey)
    if (number < m_fields.size()) names.push_back(m_fields[number]->name);
  return !m_info.primaryKey.empty();
}

void CTableStructure::SetKeyFieldNames(const std::vector<std::string> &names) {
  m_info.primaryKey.clear();
  for (const std::string &name : names) {
    int number = 0;
    if (!FindField(name, number)) break;
    m_info.primaryKey.push_back(static_cast<uint16_t>(number));
  }
  m_keyChanged = true;
}

void CTableStructure::ClearKey() {
  if (!m_info.primaryKey.empty()) m_keyChanged = true;
  m_info.primaryKey.clear();
}

void CTableStructure::GetIndexableFields(std::vector<std::string> &names) const {
  names.clear();
  for (const auto &field : m_fields)
    if (m_driver->CanIndex(field->typeIndex) && (IsParadox() || field->indexed)) names.push_back(field->name);
}

// ---- Table properties ----

int32_t CTableStructure::BytesUsed() const {
  int32_t bytes = 1;  // the deletion mark
  for (int i = 0; i < GetFieldCount(); ++i) bytes += GetFieldLength(i);
  return bytes;
}

int32_t CTableStructure::BytesRemaining() const {
  return std::max<int32_t>(m_driver->GetMaxRecordSize() - BytesUsed(), 0);
}

// ---- Saving ----

bool CTableStructure::Save() {
  m_info.fields.clear();
  for (const auto &field : m_fields) m_info.fields.push_back(field.get());
  m_info.deletedFields.clear();
  for (const auto &field : m_deleted) m_info.deletedFields.push_back(field.get());
  m_info.protection = GetProtection();
  uint16_t result = 0;
  if (m_info.protection) {
    // The engine protects a table only through the security administrator;
    // a copy cannot carry the protection yet, and is not made unprotected.
    result = kEngNotApplicable;
  } else if (!m_newTable) {
    m_source->SuspendTable();
    result = m_driver->RestructureTable(m_info);
    const bool renamed = strcasecmp(m_info.tableName.c_str(), m_info.formerName.c_str()) != 0;
    m_source->ResumeTable(result == 0 && renamed ? m_info.tableName.c_str() : nullptr, kReopenExclusive);
  } else {
    result = m_driver->CreateTable(m_info);
  }
  m_saveResult = result;
  if (result != 0) {
    m_errorState = kStructureSaveFailed;
    return false;
  }
  m_modified = false;
  for (const auto &field : m_fields) field->changed = false;
  m_newTable = false;
  return true;
}

CTableStructure *NewTableStructure(const TableRequest *request) {
  return request ? new CTableStructure(*request) : new CTableStructure();
}
