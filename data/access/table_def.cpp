// The TableDef class. The definition looks in the database a script gives
// it, else in the current session's current database; a name that names no
// table empties the definition and reports why.
#include "data/access/table_def.h"

#include <cstdarg>
#include <memory>

#include "data/access/data_property_ids.h"
#include "data/access/database_object.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "data/engine/engine_results.h"
#include "data/engine/table_names.h"
#include "data/engine/work_areas.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/application_object.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

constexpr int kTableDefNotADatabaseError = 38;
constexpr int kTableDefDatabaseNotOpenError = 241;
// The probe and the open express the same choice with different values, 8 and 4 here against 0 and
// 1 in Describe, so the two pairs must not be exchanged.
constexpr uint16_t kProbeShared = 8;
constexpr uint16_t kProbeExclusive = 4;

// Without a current database the first one of the context serves, and without any the answer is
// null. The shared pointer keeps the record alive for as long as a definition holds it.
std::shared_ptr<SessionDatabase> CurrentDatabaseRecord() {
  CWorkAreaContext &context = CurrentContext();
  if (auto current = SharedDatabaseRecord(context, context.currentDatabase)) return current;
  return context.databases.empty() ? nullptr : context.databases[0];
}

// The Database object over the record: the current one of the database
// list when it is, else the session's standard database object; none when
// neither stands for it (a database no script object opened).
ISupports *TableDefDatabaseObject(const std::shared_ptr<SessionDatabase> &record) {
  if (!record) return nullptr;
  IApplicationDatabases *application = ApplicationDatabases();
  ISupports *list = application ? application->DatabaseList(nullptr, 0) : nullptr;
  auto *array = list ? GetInterfaceAs<IObjectArray>(list, IID_IObjectArray) : nullptr;
  ISupports *current = array ? array->CurrentDatabase(nullptr, 0) : nullptr;
  IDatabase *opened = current ? DatabaseOf(current) : nullptr;
  // The match is made on the record itself, so an object for another database is never answered.
  // The pointer returned is not counted; the constructor adds the reference it keeps.
  if (opened && opened->Record() == record) return current;
  CWorkAreaContext &context = CurrentContext();
  ISupports *standard = context.defaultDatabase;
  opened = standard ? DatabaseOf(standard) : nullptr;
  return opened && opened->Record() == record ? standard : nullptr;
}

}  // namespace

CTableDef::CTableDef(ISupports *parent) : m_parent(parent), m_database(CurrentDatabaseRecord()) {
  // This may stay null while m_database is set. Describe works from the record, so a table can be
  // described even when no script object stands for its database.
  m_databaseObject = TableDefDatabaseObject(m_database);
  if (m_databaseObject) m_databaseObject->AddRef();
  // The type name can be null, and a std::string must not be assigned from a null pointer.
  if (m_database) m_tableType = TableTypeName(m_database->defaultTableType) ? TableTypeName(m_database->defaultTableType) : "";
}

CTableDef::~CTableDef() {
  Empty();
  if (m_databaseObject) m_databaseObject->Release();
}

// The casts matter: the two interfaces are separate bases and can lie at different addresses
// within the object, so a plain "this" could be wrong for one of them. No reference is added here.
void *CTableDef::GetInterface(int id) {
  switch (id) {
    case IID_ITableDef: return static_cast<ITableDef *>(this);
    case IID_IName: return static_cast<IName *>(this);
    default: return nullptr;
  }
}

ISupports *CTableDef::Database(ISupports *database, int set) {
  // Setting the object already held does nothing. A new one replaces the record too, but the table
  // described so far stays until the next table name is set.
  if (set && database != m_databaseObject) {
    IDatabase *found = database ? DatabaseOf(database) : nullptr;
    // Null and objects that are no database both end here. The lines below use the pointers
    // unchecked and rely on the raise not returning.
    if (!found) RaiseError(kTableDefNotADatabaseError);
    // The new object is counted before the old one is released, in case the old one held the last
    // reference to it.
    database->AddRef();
    if (m_databaseObject) m_databaseObject->Release();
    m_databaseObject = database;
    m_database = found->Record();
  }
  return m_databaseObject;
}

const char *CTableDef::TableType(const char *text, int set) {
  // The type set here counts at the next Describe, which uses it to probe for the table and then
  // replaces it with the type the opened table reports.
  if (set) m_tableType = text ? text : "";
  return m_tableType.c_str();
}

const char *CTableDef::TableName(const char *text, int set) {
  // Setting a name always reads the table anew, even when the name is unchanged. The text is
  // copied into a string first, so the pointer this method returned earlier can be passed back in.
  if (set) Describe(text ? text : "");
  return m_tableName.c_str();
}

// Can be called repeatedly, since each pointer is cleared once it is released. The table name and
// type are left alone, and the table goes last, after the lists that were obtained through it.
void CTableDef::Empty() {
  m_ldName.clear();
  m_primaryKey.clear();
  for (ISupports **list : {&m_fields, &m_indexes}) {
    if (!*list) continue;
    // The list may outlive this definition in a script's variable.
    if (IObjectArray *array = GetInterfaceAs<IObjectArray>(*list, IID_IObjectArray)) array->Parent(nullptr, 1);
    (*list)->Release();
    *list = nullptr;
  }
  m_table.reset();
}

// Takes one reference, which Empty gives back. A null list stays null, and Empty skips it.
ISupports *CTableDef::Adopt(ISupports *list) {
  if (!list) return nullptr;
  list->AddRef();
  if (IObjectArray *array = GetInterfaceAs<IObjectArray>(list, IID_IObjectArray))
    array->Parent(m_wrapper, 1);  // not counted: the definition holds the list
  return list;
}

int32_t CTableDef::OpenSwitch(int32_t value, int set) {
  // Read when a table is described, so a change does not affect a table that is already open.
  if (set) m_openSwitch = value;
  return m_openSwitch;
}

int32_t CTableDef::StoredSwitch(int32_t value, int set) {
  if (set) m_storedSwitch = value;
  return m_storedSwitch;
}

void CTableDef::Describe(const std::string &name) {
  // Stored before anything can fail: after an error the definition still shows the name that was
  // asked for, but no fields, indexes or key.
  m_tableName = name;
  // The previous table's description goes in every case, so that a name
  // that names no table never shows another table's fields.
  Empty();
  // A record without an engine handle counts as not open. The error text is the database's name,
  // or empty when there is no record at all.
  if (!m_database || !m_database->handle) RaiseErrorText(kTableDefDatabaseNotOpenError, m_database ? m_database->name.c_str() : "");
  int32_t status = 0;
  const TableNameRecord record{name, TableTypeFromName(m_tableType.c_str())};
  ProbeTable(TableRequestOn(*m_database, record), status, m_openSwitch ? kProbeExclusive : kProbeShared, true);
  // A table that is not there: the open raises why. A description reads
  // only, and leaves the table to others unless the switch asks otherwise.
  constexpr int32_t kShared = 0, kExclusive = 1;
  // The driver comes from the database and the name, not from m_tableType, which took part in the
  // probe only. The table stays open afterwards, as RecordCount needs its cursor.
  m_table = OpenTableAlone(m_database, name, TableDriverTypeFor(*m_database, name),
                           m_openSwitch ? kExclusive : kShared, true);
  CXenoTable &table = *InternalTableOf(m_table.get());
  m_ldName = table.LanguageDriver();
  // This type also serves the probe for the next table name, unless a script sets another one in
  // between.
  m_tableType = table.TableType(nullptr, 0);
  std::vector<std::string> key;
  RowsetOf(table.Rowset())->PrimaryKeyFields(key);
  // The names are joined by semicolons: A and B give "A;B", and a table without a key gives an
  // empty text. It relies on Empty having cleared the previous key.
  for (const std::string &field : key) m_primaryKey += (m_primaryKey.empty() ? "" : ";") + field;
  m_fields = Adopt(RowsetOf(table.Rowset())->Fields());
  m_indexes = Adopt(table.Indexes());
}

// Asked of the engine at each call and not remembered. Without an open table or a cursor the count
// is 0; a failed call raises the engine's error.
int32_t CTableDef::RecordCount() {
  const ENGHandle cursor = m_table ? InternalTableOf(m_table.get())->Cursor() : 0;
  if (!cursor) return 0;
  uint32_t count = 0;
  if (const uint16_t result = EngineGetRecordCount(cursor, &count)) RaiseEngineError(result, true);
  return static_cast<int32_t>(count);
}

// ---- The script class ----
namespace {

// The interface method is a template argument, so each row gets an accessor of its own at compile
// time and a wrong method name does not compile.
template <auto Op>
constexpr PropertyDescriptor DefRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_ITableDef, Accessor<Op>);
}
constexpr uint32_t kTableDefReadOnly = kPropReadOnly | kPropNeverStreamed;
PropertyDescriptor tableDefParentRow = DefRow<&ITableDef::Parent>(kPropIdTableDefParent, "parent", kPropTypeObject, kTableDefReadOnly);
PropertyDescriptor tableDefDatabaseRow =
    DefRow<&ITableDef::Database>(kPropIdTableDefDatabase, "database", kPropTypeObject, kPropNeverStreamed);
PropertyDescriptor tableDefFieldsRow = DefRow<&ITableDef::Fields>(kPropIdTableDefFields, "fields", kPropTypeObject, kTableDefReadOnly);
PropertyDescriptor indexesRow =
    DefRow<&ITableDef::Indexes>(kPropIdTableDefIndexes, "indexes", kPropTypeObject, kTableDefReadOnly);
PropertyDescriptor tableDefLdNameRow = DefRow<&ITableDef::LdName>(kPropIdTableDefLdName, "ldName", kPropTypeText, kTableDefReadOnly);
PropertyDescriptor primaryKeyRow =
    DefRow<&ITableDef::PrimaryKey>(kPropIdTableDefPrimaryKey, "primaryKey", kPropTypeText, kPropReadOnly);
PropertyDescriptor recordCountRow =
    DefRow<&ITableDef::RecordCount>(kPropIdTableDefRecordCount, "recordCount", kPropTypeInteger, kTableDefReadOnly);
// A write from a script ends in Describe and opens the table, so the database and tableType must
// be set before it to have an effect on that table.
PropertyDescriptor tableNameRow = DefRow<&ITableDef::TableName>(kPropIdTableDefTableName, "tableName", kPropTypeText);
PropertyDescriptor tableTypeRow = DefRow<&ITableDef::TableType>(kPropIdTableDefTableType, "tableType", kPropTypeText);
// The null pointer ends the list, so a new row has to go before it.
PropertyDescriptor *const tableDefProperties[] = {&ClassNameRow,  &tableDefParentRow,     &tableDefDatabaseRow,    &tableDefFieldsRow,
                                                  &indexesRow,    &tableDefLdNameRow,     &primaryKeyRow,  &recordCountRow,
                                                  &tableNameRow,  &tableTypeRow,  nullptr};
MethodDescriptor tableDefNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t tableDefNoEvents[] = {kEndOfEvents};
const ClassDescriptor tableDefClass = {"TableDef", tableDefProperties, tableDefNoMethods, tableDefNoEvents};
// One map for the class: every definition passes this same pointer when it asks for its wrapper.
CDispatchMap *tableDefClassMap = nullptr;

// "TableDef::TableDef": no argument, or the object that becomes the parent.
ISupports *NewTableDef(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments are used after va_end, so the values have to be taken from the list here, in the
  // constructor.
  CMethodArguments arguments(count, list);
  va_end(list);
  if (!arguments.CheckCount(0, 1)) return nullptr;
  // An argument that is not an object is no error; the definition then simply has no parent.
  return NewTableDefObject(arguments.Has(0) && arguments[0].tag == TAG_OBJECT ? CVar::GetObject(arguments[0])
                                                                              : nullptr);
}

constexpr int32_t tableDefConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor tableDefConstructorRecord = {"TableDef::TableDef", NativeEntryOf(&NewTableDef), 1 | kBuiltinVarArgs,
                                             tableDefConstructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool tableDefClassRegistered = RegisterBuiltinDescriptor(tableDefConstructorRecord);

ISupports *CTableDef::ScriptObject() { return WrapperOf(this, m_wrapper, tableDefClass, tableDefClassMap); }

// The wrapper is requested before a script receives the object, so that m_wrapper is in place when
// the first table name is set and Adopt makes it the parent of the lists.
ISupports *NewTableDefObject(ISupports *parent) {
  auto *definition = new CTableDef(parent);
  return HandOverToFace(*definition, definition->ScriptObject());
}
