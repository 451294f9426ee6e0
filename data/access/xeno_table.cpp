// The internal table: its open and close through its rowset, index making
// and dropping from index definitions, and the whole-table operations
// (pack, re-index, empty). Engine failures are raised as the engine-error
// layer words them.
#include "data/access/xeno_table.h"

#include <strings.h>

#include <cstring>

#include "data/access/data_property_ids.h"
#include "data/access/database_object.h"
#include "data/access/index_definition.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_name_calls.h"
#include "data/engine/temporary_callback_driver.h"
#include "data/engine/work_area_context.h"
#include "foundation/compiler_messages.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/property_rows.h"

namespace {

constexpr int kNoDatabaseError = 38;
constexpr int kRenameOpenError = 39;
constexpr int kXenoTableWrongTypeError = 163;
constexpr int kNotAnIndexFieldMessage = 136;
constexpr int kUnnamedIndexError = 166;
constexpr int kNoKeyFieldsError = 174;
constexpr int kExpressionTooLongError = 183;
constexpr int kNotPossibleError = 236;
constexpr int kNotAnIndexError = 376;
// The limit is inclusive: CreateIndex accepts an expression of 220 characters and refuses one of
// 221.
constexpr size_t kLongestExpression = 220;
constexpr uint16_t kTranslationMode = 2;

// Zero is success. Code after a call to this can rely on the engine call having worked.
void RaiseOnFailure(uint16_t result) {
  if (result) RaiseEngineError(result, true);
}

// The names of a ";"-separated list, blanks around each trimmed.
std::vector<std::string> SplitFieldList(const std::string &text) {
  std::vector<std::string> names;
  size_t start = 0;
  // The test is <= so that the piece after the last separator is looked at too. "A; B ;" gives "A"
  // and "B": the last pass starts at 6, the text's size, finds an empty piece and drops it.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string name = text.substr(start, end - start);
    // For a piece of blanks only, the search finds nothing and this erases the whole piece; the
    // next line then has an empty string to work on, which is harmless because npos + 1 is 0.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

// strncpy writes no closing zero when the text fills the space, so the last byte is set by hand.
// With size 4, "abcdef" becomes "abc". The size must be at least 1.
void CopyText(char *destination, size_t size, const std::string &text) {
  std::strncpy(destination, text.c_str(), size - 1);
  destination[size - 1] = '\0';
}

}  // namespace

// The rowset is not made here, because it needs the table's script face. NewInternalTable calls
// CreateRowset once the face exists; the cursor is reached through the rowset, so opening and
// closing depend on that step.
CXenoTable::CXenoTable() = default;

CXenoTable::~CXenoTable() {
  // An exception leaving a destructor would end the program, so a failed close is swallowed. The
  // close must come before the releases, since it works through the rowset.
  try {
    Close();
  } catch (...) {
    // Reported by the close; the table goes all the same.
  }
  if (m_rowset) m_rowset->Release();
  if (m_databaseObject) m_databaseObject->Release();
}

// The primary key interface is answered by the rowset, and only once there is one.
void *CXenoTable::GetInterface(int id) {
  if (id == IID_ITableClass) return static_cast<ITableClass *>(this);
  if (id == IID_IPrimaryKey && m_rowset) return m_rowset->GetInterface(id);
  return nullptr;
}

void CXenoTable::CreateRowset(ISupports *face) { m_rowset = NewRowset(face); }

CXenoRowSet *CXenoTable::RowsetObject() const { return RowsetOf(m_rowset); }

// Asked of the rowset each time, so no second copy of the handle can go stale. The methods here
// take 0 to mean that the table is closed.
ENGHandle CXenoTable::Cursor() const { return RowsetObject()->EngineCursor(); }

// Acts only on a change of state, and any nonzero value counts as true, so setting 5 on an open
// table does nothing. The answer is read afresh, because Open can return 0 without raising.
int32_t CXenoTable::Active(int32_t value, int set) {
  const bool open = Cursor() != 0;
  if (set && (value != 0) != open) {
    if (value)
      Open(0);
    else
      Close();
  }
  return Cursor() != 0;
}

const char *CXenoTable::TableName(const char *text, int set) {
  if (set) {
    if (Cursor()) RaiseError(kRenameOpenError);
    m_tableName = text ? text : "";
  }
  return m_tableName.c_str();
}

// Only Open reads the mode, so a change made while the table is open waits for the next open.
int32_t CXenoTable::Mode(int32_t value, int set) {
  if (set) m_mode = value;
  return m_mode;
}

ISupports *CXenoTable::Indexes() { return RowsetObject()->IndexList(); }

ISupports *CXenoTable::Database(ISupports *database, int set) {
  if (set) {
    IDatabase *opened = DatabaseOf(database);
    if (!opened) RaiseError(kNoDatabaseError);
    // The new reference is taken before the old one is dropped; otherwise setting the same object
    // again could destroy it midway.
    database->AddRef();
    if (m_databaseObject) m_databaseObject->Release();
    m_databaseObject = database;
    m_database = opened->Record();
  }
  return m_databaseObject;
}

// Sets only the record that the engine calls use; Database still answers with the object it had.
void CXenoTable::UseDatabase(std::shared_ptr<SessionDatabase> database) { m_database = std::move(database); }

const char *CXenoTable::TableType(const char *text, int set) {
  // The type of an open table is its driver's.
  if (set && !Cursor()) m_tableType = text ? text : "";
  return m_tableType.c_str();
}

// Needs an open cursor. It runs again after each index change because the index methods test
// controllingIndex in these properties, and m_koral decides how indexes are named.
void CXenoTable::ReadProperties() {
  RaiseOnFailure(EngineGetCursorProperties(Cursor(), &m_properties));
  m_tableType = m_properties.driverType;
  m_koral = strcasecmp(m_properties.driverType, "KORAL") == 0;
}

int32_t CXenoTable::Open(int32_t) {
  if (!m_database) RaiseError(kNoDatabaseError);
  ENGHandle cursor = 0;
  TemporaryCallbackDriver keys(m_tableName);
  // No password is asked for (no prompt exists, and a server agent must
  // never show one): a protected table fails with the engine's own error.
  const uint16_t result =
      OpenTableCursorWithCharset(m_database->handle, m_tableName.c_str(), m_tableType.c_str(), 0, m_readOnly ? 1 : 0,
                                 static_cast<uint16_t>(m_mode), kTranslationMode, &cursor);
  RaiseOnFailure(result);
  // The rowset takes the cursor first, because ReadProperties and the name query below reach it
  // through Cursor().
  if (!RowsetObject()->OpenOnCursor(cursor, *m_database, false)) return 0;
  ReadProperties();
  char name[261] = {};
  uint16_t length = 0;
  // A failure here is not raised: the full name stays as it was, and Pack uses the plain table
  // name when it is empty.
  if (EngineGetProperty(Cursor(), kPropCursorFileName, name, sizeof name, &length) == 0) {
    ConvertNameFromStandard(name);
    m_fullName = name;
  }
  return 1;
}

// Closing twice is harmless, so the destructor can call this at any time. The table name, type and
// mode are kept, which lets Pack close the table and open it again.
void CXenoTable::Close() {
  if (!Cursor()) return;
  RowsetObject()->CloseRowset(true);
  m_properties = {};
  m_fullName.clear();
}

void CXenoTable::SelectIndex(const std::string &name) {
  if (Cursor()) RowsetObject()->IndexName(name.c_str(), 1);
}

std::string CXenoTable::ProductionIndexName() const {
  // The table's name may carry its own extension (".dbf").
  const size_t dot = m_tableName.find_last_of('.');
  const size_t slash = m_tableName.find_last_of("\\/:");
  // A dot counts as the start of an extension only after the last separator. "C:\data\orders.dbf"
  // loses ".dbf", while "C:\data.v2\orders" is kept whole, its dot at 7 standing before the slash
  // at 10.
  const std::string base = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                               ? m_tableName.substr(0, dot)
                               : m_tableName;
  return base + GetFileTypeExtension(GetFileTypeFromExtension(".mdx"));
}

// Key fields come from the index's field text if it has any, with every field ascending; otherwise
// from its list of field objects, each with its own direction.
void CXenoTable::FillKeyFields(IDbIndex &index, EngineIndexDescription &description) {
  std::vector<std::string> names;
  std::vector<uint16_t> descending;
  const std::string text = index.FieldsText(nullptr, 0);
  if (!text.empty()) {
    names = SplitFieldList(text);
    descending.assign(names.size(), 0);
  } else {
    auto *list = GetInterfaceAs<IInternalIndex>(index.FieldsList(), IID_IInternalIndex);
    auto *array = GetInterfaceAs<IObjectArray>(index.FieldsList(), IID_IObjectArray);
    if (!list || !array) RaiseErrorText(kXenoTableWrongTypeError, CompilerMessage(kNotAnIndexFieldMessage));
    CVar length{};
    array->Length(length, 0);
    // A length that is not numeric counts as 0, which ends in the error for no key fields below.
    const int32_t count = CVar::Flags(length) & TF_NUMERIC ? length.w0.n : 0;
    for (int32_t n = 0; n < count; ++n) {
      ISupports *element = nullptr;
      list->ItemAt(n, &element);
      auto *field = element ? GetInterfaceAs<IDbIndexField>(element, IID_IDbIndexField) : nullptr;
      if (!field) RaiseErrorText(kXenoTableWrongTypeError, CompilerMessage(kNotAnIndexFieldMessage));
      names.emplace_back(field->FieldName(nullptr, 0));
      descending.push_back(field->Descending(0, 0) != 0);
    }
  }
  if (names.empty()) RaiseError(kNoKeyFieldsError);
  // The engine's record has a fixed number of key slots; the loop below writes without checking,
  // so this test must come first.
  if (names.size() > sizeof description.keyFields / sizeof(uint16_t)) RaiseError(kNotPossibleError);
  description.keyFieldCount = static_cast<uint16_t>(names.size());
  for (size_t n = 0; n < names.size(); ++n) {
    // An unknown name goes as field 0, which the engine refuses by name.
    description.keyFields[n] = static_cast<uint16_t>(RowsetObject()->FieldNumberOf(names[n].c_str()) + 1);
    description.fieldDescending[n] = descending[n];
  }
}

// Translates the definition object into the engine's description, adds the index, and replaces an
// existing one on request. A wrong object raises even when the table is closed; with a right one,
// a closed table returns 1 and nothing is made.
int32_t CXenoTable::CreateIndex(ISupports *object, bool replace) {
  IDbIndex *index = object ? GetInterfaceAs<IDbIndex>(object, IID_IDbIndex) : nullptr;
  if (!index) RaiseError(kNotAnIndexError);
  if (!Cursor()) return 1;
  EngineIndexDescription description{};
  const std::string name = index->IndexName(nullptr, 0);
  // For this driver type the index is a tag inside the production index file, so the script's name
  // goes into tagName; for others it is the index name itself.
  if (m_koral) {
    CopyText(description.indexName, sizeof description.indexName, ProductionIndexName());
    CopyText(description.tagName, sizeof description.tagName, name);
  } else {
    CopyText(description.indexName, sizeof description.indexName, name);
  }
  description.maintained = 1;
  const std::string expression = index->Expression(nullptr, 0);
  const std::string condition = index->ForExpression(nullptr, 0);
  // Key expression and condition obey the same rules: they are refused unless m_koral is set, and
  // each is limited in length on its own.
  for (const std::string *text : {&expression, &condition}) {
    if (text->empty()) continue;
    if (!m_koral) RaiseError(kNotPossibleError);
    if (text->size() > kLongestExpression) RaiseError(kExpressionTooLongError);
  }
  if (expression.empty()) {
    FillKeyFields(*index, description);
  } else {
    description.expression = 1;
    CopyText(description.keyExpression, sizeof description.keyExpression, expression);
  }
  if (!condition.empty()) {
    description.subset = 1;
    CopyText(description.condition, sizeof description.condition, condition);
  }
  description.descending = index->Descending(0, 0) != 0;
  description.unique = index->Unique(0, 0) != 0;
  // The sense is turned round: a CaseSensitive of 0 sets the caseInsensitive flag to 1.
  description.caseInsensitive = index->CaseSensitive(0, 0) == 0;
  description.primary = index->Primary(0, 0) != 0;
  if (m_properties.controllingIndex) RaiseOnFailure(EngineSwitchCursorIndex(Cursor(), "", "", 0, 0));
  TemporaryCallbackDriver keys(m_tableName);
  const bool paradox = strcasecmp(m_properties.driverType, "PARADOX") == 0;
  // With one plain key field on this driver the name is sent blank, so a missing name is no error.
  // Elsewhere only a primary index may go unnamed: two key fields, no name and not primary raises
  // kUnnamedIndexError.
  if (paradox && description.keyFieldCount == 1 && !description.expression) {
    description.indexName[0] = '\0';
  } else if (name.empty() && !description.primary) {
    RaiseError(kUnnamedIndexError);
  }
  uint16_t result = EngineAddIndex(m_database->handle, Cursor(), nullptr, nullptr, &description, nullptr, 1);
  // An index of that name is replaced only when the caller asked for it.
  if (result == kEngIndexExists && replace) {
    result = EngineDeleteIndex(m_database->handle, Cursor(), nullptr, nullptr, m_koral ? "" : description.indexName,
                               description.tagName, 0, 1);
    // The second add decides the outcome. If the delete failed, the caller is told that the index
    // exists, not the delete's own code.
    if (result == 0) result = EngineAddIndex(m_database->handle, Cursor(), nullptr, nullptr, &description, nullptr, 1);
    else result = kEngIndexExists;
  }
  // Refreshed before the result is raised, because a failed replacement may already have dropped
  // the old index.
  ReadProperties();
  RowsetObject()->IndexesChanged();
  RaiseOnFailure(result);
  return 1;
}

int32_t CXenoTable::DeleteIndex(const char *name) {
  if (!Cursor()) return 1;
  const std::string index = name ? name : "";
  if (m_properties.controllingIndex) RaiseOnFailure(EngineSwitchCursorIndex(Cursor(), "", "", 0, 0));
  TemporaryCallbackDriver keys(m_tableName);
  // The same naming rule as in CreateIndex: the name is passed as a tag when m_koral is set,
  // otherwise as the index name.
  const uint16_t result =
      m_koral ? EngineDeleteIndex(m_database->handle, Cursor(), nullptr, nullptr, "", index.c_str(), 0, 1)
              : EngineDeleteIndex(m_database->handle, Cursor(), nullptr, nullptr, index.c_str(), "", 0, 1);
  ReadProperties();
  RowsetObject()->IndexesChanged();
  RaiseOnFailure(result);
  return 1;
}

int32_t CXenoTable::Pack() {
  if (!Cursor()) return 1;
  ReadProperties();
  EngineTableDescriptor description{};
  // Name, type and database handle are copied before the table is closed, since Close clears
  // m_fullName and the properties.
  CopyText(description.tableName, sizeof description.tableName, m_fullName.empty() ? m_tableName : m_fullName);
  CopyText(description.driverType, sizeof description.driverType, m_properties.driverType);
  description.packFlag = 1;
  const ENGHandle database = m_database->handle;
  Active(0, 1);
  TemporaryCallbackDriver keys(m_tableName);
  const uint16_t result = RestructureTableWithCharset(database, 1, &description, nullptr, nullptr, nullptr);
  // Reopened before the result is raised, so a failed pack still tries to leave the table open as
  // it was found.
  Active(1, 1);
  RaiseOnFailure(result);
  return 1;
}

int32_t CXenoTable::Regenerate() {
  if (!Cursor()) return 1;
  TemporaryCallbackDriver keys(m_tableName);
  RaiseOnFailure(EngineRegenerateAllIndexes(Cursor()));
  return 1;
}

int32_t CXenoTable::Empty() {
  if (!Cursor()) return 1;
  TemporaryCallbackDriver keys(m_tableName);
  RaiseOnFailure(EmptyTableWithCharset(m_database->handle, Cursor(), nullptr, nullptr));
  // Reached only when the engine has emptied the table; a failure raises above and leaves the
  // rowset unrefreshed.
  RowsetObject()->RefreshAfterChange();
  return 1;
}

// ---- The script class ----
namespace {

template <auto Op>
constexpr PropertyDescriptor TableRow(uint32_t id, const char *name, int32_t type, uint32_t flags) {
  return PlainPropertyRow(id, name, type, flags, IID_ITableClass, Accessor<Op>);
}
constexpr uint32_t kXenoTableReadOnly = kPropReadOnly | kPropNeverStreamed;
PropertyDescriptor xenoTableTableNameRow =
    TableRow<&ITableClass::TableName>(kPropIdTableName, "TableName", kPropTypeText, 0);
PropertyDescriptor xenoTableIndexesRow = TableRow<&ITableClass::Indexes>(kPropIdTableIndexes, "indexes", kPropTypeObject, kXenoTableReadOnly);
PropertyDescriptor xenoTableRowsetRow = TableRow<&ITableClass::Rowset>(kPropIdTableRowset, "rowset", kPropTypeObject, kXenoTableReadOnly);
// Active, Mode, Database and TableType have no row here, so these rows do not offer them to
// scripts. The closing null ends the list.
PropertyDescriptor *const tableProperties[] = {&ClassNameRow, &xenoTableIndexesRow, &xenoTableTableNameRow, &xenoTableRowsetRow, nullptr};
MethodDescriptor xenoTableNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t xenoTableNoEvents[] = {kEndOfEvents};
const ClassDescriptor tableClass = {"Table", tableProperties, xenoTableNoMethods, xenoTableNoEvents};
CDispatchMap *tableClassMap = nullptr;

}  // namespace

ISupports *CXenoTable::ScriptObject() { return WrapperOf(this, m_wrapper, tableClass, tableClassMap); }

// The order is fixed: the face is made first and takes over the table, then the rowset is created
// with that face.
ISupports *NewInternalTable() {
  auto *table = new CXenoTable;
  ISupports *face = HandOverToFace(*table, table->ScriptObject());
  table->CreateRowset(face);
  return face;
}

// The downcast holds only while CXenoTable is the one class that answers IID_ITableClass; another
// class doing so would be misread here.
CXenoTable *InternalTableOf(ISupports *face) {
  return static_cast<CXenoTable *>(GetInterfaceAs<ITableClass>(face, IID_ITableClass));
}

HeldTable OpenTableAlone(std::shared_ptr<SessionDatabase> database, const std::string &name, const char *driverType,
                         int32_t mode, bool readOnly) {
  // Held from the start, so a raise from Open releases the half-made table. Database, name, type,
  // mode and read-only flag are all set before Open, which reads them.
  HeldTable face(NewInternalTable());
  CXenoTable *table = InternalTableOf(face.get());
  table->UseDatabase(std::move(database));
  table->TableName(name.c_str(), 1);
  table->TableType(driverType ? driverType : "", 1);
  table->Mode(mode, 1);
  table->SetReadOnly(readOnly);
  table->Open(0);
  return face;
}
