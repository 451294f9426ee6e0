// The UpdateSet class. Each end of a move is a rowset (its cursor) or a
// table name, optionally ":database:table", which the engine opens from a
// description; a destination that is matched through an index is opened
// here so that the index can be chosen first.
#include "data/access/update_set.h"

#include <cstdarg>
#include <cstring>
#include <memory>
#include <optional>

#include "data/access/data_property_ids.h"
#include "data/access/database_object.h"
#include "data/access/rowset.h"
#include "data/access/xeno_table.h"
#include "data/engine/engine_charset.h"
#include "data/engine/engine_results.h"
#include "data/engine/engine_transfer_calls.h"
#include "data/engine/table_names.h"
#include "data/engine/temporary_callback_driver.h"
#include "data/engine/work_area_context.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/extern_function.h"
#include "objects/class_descriptor.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/mfc/cmd_target.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kNotARowsetError = 60;
constexpr int kNoSourceError = 72;
constexpr int kNoDestinationError = 73;
constexpr int kUpdateSetDatabaseNotOpenError = 241;
// Room for 260 characters and a closing zero; ResultName cuts a longer name to fit.
constexpr size_t kResultNameLength = 261;

enum MoveMode : int32_t { kAppend = 0, kUpdate = 1, kAppendUpdate = 2, kDelete = 3, kCopy = 4 };

// The database a table name refers to: the named one of the current
// session, else the session's current database.
const SessionDatabase *DatabaseFor(const std::string &databaseName, int missingError) {
  CWorkAreaContext &context = CurrentContext();
  if (!databaseName.empty()) {
    const SessionDatabase *named = FindDatabaseByName(context, databaseName);
    if (!named) RaiseErrorText(kUpdateSetDatabaseNotOpenError, databaseName.c_str());
    return named;
  }
  // Without a current database the first in the session's list serves. If the list is empty too,
  // missingError is raised; Move passes a different one for each end, so the script learns which
  // end failed.
  const SessionDatabase *current = context.currentDatabase;
  if (!current && !context.databases.empty()) current = context.databases[0].get();
  if (!current) RaiseError(missingError);
  return current;
}

// One end of the move: a cursor, or a description the engine opens.
struct MoveEnd {
  ENGHandle cursor = 0;
  EngineBatchTable table{};
  bool described = false;
  // Holds a destination opened here for an index match. The cursor above then belongs to that
  // table, so this must outlive the engine call.
  HeldTable opened;
};

// A value that is no object raises the caller's error for a missing end; an object that is no
// rowset raises kNotARowsetError. Callers use the result without a null check.
CXenoRowSet *RowsetValue(const CVar &value, int error) {
  if (value.tag != TAG_OBJECT) RaiseError(error);
  CXenoRowSet *rowset = RowsetOf(CVar::GetObject(value));
  if (!rowset) RaiseError(kNotARowsetError);
  return rowset;
}

void Describe(MoveEnd &end, const SessionDatabase &database, const std::string &table) {
  end.described = true;
  end.table.database = database.handle;
  // Cuts the name to leave room for a closing zero, then pads it with zeros to the full engine
  // length, because the conversion below works in place and is told no length.
  std::string name(table.substr(0, kEngineNameLength - 1));
  name.resize(kEngineNameLength, '\0');
  if (const uint16_t failed = ConvertNameForDatabase(database.handle, name.data())) RaiseEngineError(failed, true);
  // The copy stops one short of the array and the description starts out zeroed, so the name ends
  // in a zero even when it fills the field.
  std::strncpy(end.table.tableName, name.c_str(), sizeof end.table.tableName - 1);
  if (const char *driverType = TableDriverTypeFor(database, table))
    std::strncpy(end.table.driverType, driverType, sizeof end.table.driverType - 1);
}

// A result table's name as the engine takes it (a buffer it may fill), or
// none when the script gave none.
struct ResultName {
  explicit ResultName(const std::string &text) : buffer(kResultNameLength, '\0') {
    if (text.empty()) return;
    std::strncpy(buffer.data(), text.c_str(), kResultNameLength - 1);
    given = true;
  }
  char *Pointer() { return given ? buffer.data() : nullptr; }
  std::vector<char> buffer;
  bool given = false;
};

}  // namespace

// Both ends start as empty text, so a move with an end never set is refused as lacking its source
// or destination. The parent is kept without a reference, so the destructor releases only the two
// values.
CXenoSet::CXenoSet(ISupports *parent) : m_parent(parent) {
  CVar::Init(m_source);
  CVar::Init(m_destination);
  CVar::SetCString(m_source, "");
  CVar::SetCString(m_destination, "");
}

CXenoSet::~CXenoSet() {
  CVar::Release(m_source);
  CVar::Release(m_destination);
}

// The casts matter: each interface base has its own address inside the object, and a plain this
// returned through void * would be used with the wrong method table.
void *CXenoSet::GetInterface(int id) {
  switch (id) {
    case IID_IUpdateSet: return static_cast<IUpdateSet *>(this);
    case IID_IName: return static_cast<IName *>(this);
    default: return nullptr;
  }
}

// Checks an object before assigning, so a refused value leaves the old one in place. Anything
// else, even a number, is accepted here and judged only when Move runs.
void CXenoSet::Store(CVar &slot, const CVar &value) {
  if (value.tag == TAG_OBJECT && !RowsetOf(CVar::GetObject(value))) RaiseError(kNotARowsetError);
  CVar::Assign(value, slot);
}

void CXenoSet::Source(CVar &cell, int set) {
  if (set)
    Store(m_source, cell);
  else
    CVar::Assign(m_source, cell);
}

void CXenoSet::Destination(CVar &cell, int set) {
  if (set)
    Store(m_destination, cell);
  else
    CVar::Assign(m_destination, cell);
}

namespace {
// A null text is stored as an empty one. The pointer returned is the member's own storage, so it
// holds only until that property is next set or the object goes.
const char *TextProperty(std::string &field, const char *text, int set) {
  if (set) field = text ? text : "";
  return field.c_str();
}
}  // namespace

const char *CXenoSet::KeyViolationTableName(const char *text, int set) {
  return TextProperty(m_keyViolationTable, text, set);
}
const char *CXenoSet::ProblemTableName(const char *text, int set) { return TextProperty(m_problemTable, text, set); }
const char *CXenoSet::ChangedTableName(const char *text, int set) { return TextProperty(m_changedTable, text, set); }
const char *CXenoSet::IndexName(const char *text, int set) { return TextProperty(m_indexName, text, set); }

// No property row below exposes this, so a script's move runs with the initial 1.
int32_t CXenoSet::Transliterate(int32_t value, int set) {
  if (set) m_transliterate = value;
  return m_transliterate;
}

int32_t CXenoSet::OptionWord(int32_t value, int set) {
  if (set) m_optionWord = value;
  return m_optionWord;
}

// Turns each end into either an open cursor or a table description, makes one engine call with the
// pair, and raises an engine failure only after letting go of a destination it opened itself.
int32_t CXenoSet::Move(int32_t mode) {
  // Only the modes that look for existing records use the index name: append and copy ignore it,
  // and update with an empty name selects no index.
  const bool matched = (mode == kUpdate || mode == kAppendUpdate || mode == kDelete) && !m_indexName.empty();
  MoveEnd source;
  if (CVar::Flags(m_source) & TF_CHARACTER) {
    const std::string text(ArgumentText(m_source));
    if (text.empty()) RaiseError(kNoSourceError);
    std::string databaseName, table;
    // ":stock:parts" splits into "stock" and "parts"; a plain "parts" leaves the database name
    // empty, and DatabaseFor falls back on the current database.
    SplitDatabaseTableName(text, databaseName, table);
    Describe(source, *DatabaseFor(databaseName, kNoSourceError), table);
  } else {
    source.cursor = RowsetValue(m_source, kNoSourceError)->EngineCursor();
  }
  MoveEnd destination;
  // A destination table named here has no work area: the engine makes its
  // expression keys through a stand-in lent for the move.
  std::string destinationTable;
  if (CVar::Flags(m_destination) & TF_CHARACTER) {
    const std::string text(ArgumentText(m_destination));
    if (text.empty()) RaiseError(kNoDestinationError);
    std::string databaseName, table;
    SplitDatabaseTableName(text, databaseName, table);
    destinationTable = table;
    const SessionDatabase &database = *DatabaseFor(databaseName, kNoDestinationError);
    if (matched) {
      constexpr int32_t kShared = 0;
      destination.opened = OpenTableAlone(SharedDatabaseRecord(CurrentContext(), &database), table,
                                          TableDriverTypeFor(database, table), kShared, false);
      CXenoTable &opened = *InternalTableOf(destination.opened.get());
      // SelectIndex does nothing on a closed table, so it has to follow the open. The cursor is
      // taken only afterwards, with the index already chosen.
      opened.SelectIndex(m_indexName);
      destination.cursor = opened.Cursor();
    } else {
      Describe(destination, database, table);
    }
  } else {
    CXenoRowSet *rowset = RowsetValue(m_destination, kNoDestinationError);
    // This sets the index on the script's own rowset, and Move does not change it back afterwards.
    if (matched) rowset->IndexName(m_indexName.c_str(), 1);
    destination.cursor = rowset->EngineCursor();
  }
  // The engine gets pointers into these buffers, so they must live until the call returns.
  // Whatever it writes there is not copied back to the properties.
  ResultName keyViolations(m_keyViolationTable), problems(m_problemTable), changed(m_changedTable);
  uint16_t result;
  {
    CWaitCursor wait;
    // Made only for a destination given by name. The block ends its life before the table is
    // released below.
    std::optional<TemporaryCallbackDriver> keys;
    if (!destinationTable.empty()) keys.emplace(destinationTable);
    // A described end passes its description and a cursor of 0; any other end passes a null
    // description and its cursor.
    result = EngineBatchMove(source.described ? &source.table : nullptr, source.cursor,
                             destination.described ? &destination.table : nullptr, destination.cursor,
                             static_cast<uint16_t>(mode), 0, nullptr, nullptr, nullptr, 0, keyViolations.Pointer(),
                             problems.Pointer(), changed.Pointer(), &m_problemCount, &m_keyViolationCount,
                             &m_changedCount, m_abortOnProblem, m_abortOnKeyViolation, &m_recordCount,
                             static_cast<uint16_t>(m_transliterate));
  }
  // The result is already saved, so the table can be released first and an engine error raised
  // afterwards.
  destination.opened.reset();
  if (result) RaiseEngineError(result, true);
  return 1;
}

// ---- The script class ----
namespace {

template <auto Op>
constexpr PropertyDescriptor SetRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IUpdateSet, Accessor<Op>);
}
PropertyDescriptor updateSetParentRow = SetRow<&IUpdateSet::Parent>(kPropIdUpdateSetParent, "parent", kPropTypeObject,
                                                           kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor sourceRow = SetRow<&IUpdateSet::Source>(kPropIdUpdateSetSource, "source", kPropTypeValue);
PropertyDescriptor destinationRow =
    SetRow<&IUpdateSet::Destination>(kPropIdUpdateSetDestination, "destination", kPropTypeValue);
PropertyDescriptor keyViolationRow = SetRow<&IUpdateSet::KeyViolationTableName>(
    kPropIdUpdateSetKeyViolationTableName, "keyViolationTableName", kPropTypeText, kPropStreamedWhenChanged);
PropertyDescriptor problemRow = SetRow<&IUpdateSet::ProblemTableName>(
    kPropIdUpdateSetProblemTableName, "problemTableName", kPropTypeText, kPropStreamedWhenChanged);
PropertyDescriptor changedRow = SetRow<&IUpdateSet::ChangedTableName>(
    kPropIdUpdateSetChangedTableName, "changedTableName", kPropTypeText, kPropStreamedWhenChanged);
PropertyDescriptor updateSetIndexNameRow = SetRow<&IUpdateSet::IndexName>(kPropIdUpdateSetIndexName, "indexName",
                                                                 kPropTypeText, kPropStreamedWhenChanged);
PropertyDescriptor *const updateSetProperties[] = {&ClassNameRow, &updateSetParentRow,  &sourceRow,    &destinationRow,
                                                   &keyViolationRow, &problemRow, &changedRow, &updateSetIndexNameRow,
                                                   nullptr};

// The mode is a template argument, so each script method gets its own function and the script
// passes nothing. A wrong argument count gives 0 without starting a move.
template <int32_t Mode>
int32_t CallMove(IUpdateSet &set, const CMethodArguments &arguments) {
  return arguments.CheckCount(0, 0) ? set.Move(Mode) : 0;
}
constexpr int32_t updateSetLogicalResult[] = {kTypeLogical};
constexpr NativeSignature updateSetLogicalVarArgs = {1 | kSignatureVarArgs, updateSetLogicalResult};
template <int32_t Mode>
MethodDescriptor MoveMethod(const char *name) {
  return {-1, name, IID_IUpdateSet, VarArgsMethod<IUpdateSet, int32_t, CallMove<Mode>>(), &updateSetLogicalVarArgs};
}
MethodDescriptor updateSetMethods[] = {
    MoveMethod<kAppend>("append"), MoveMethod<kUpdate>("update"), MoveMethod<kAppendUpdate>("appendUpdate"),
    MoveMethod<kDelete>("delete"), MoveMethod<kCopy>("copy"),     {0, nullptr, 0, nullptr, nullptr},
};
constexpr int32_t updateSetNoEvents[] = {kEndOfEvents};
const ClassDescriptor updateSetClass = {"UpdateSet", updateSetProperties, updateSetMethods, updateSetNoEvents};
CDispatchMap *updateSetClassMap = nullptr;

// "UpdateSet::UpdateSet": no argument, or the object that becomes the parent.
ISupports *NewUpdateSet(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments are still read after va_end, so CMethodArguments must have taken what it needs
  // from the list by then.
  CMethodArguments arguments(count, list);
  va_end(list);
  if (!arguments.CheckCount(0, 1)) return nullptr;
  // An argument that is no object does not raise here; the set is made without a parent.
  ISupports *parent = arguments.Has(0) && arguments[0].tag == TAG_OBJECT ? CVar::GetObject(arguments[0])
                                                                                  : nullptr;
  return NewUpdateSetObject(parent);
}

constexpr int32_t updateSetConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor updateSetConstructorRecord = {"UpdateSet::UpdateSet", NativeEntryOf(&NewUpdateSet),
                                             1 | kBuiltinVarArgs, updateSetConstructorTypes};

}  // namespace

// Named by the layer's installation, so that programs keep this module.
extern const bool updateSetClassRegistered = RegisterBuiltinDescriptor(updateSetConstructorRecord);

ISupports *CXenoSet::ScriptObject() { return WrapperOf(this, m_wrapper, updateSetClass, updateSetClassMap); }

// The caller receives the script face, not the set. The set is handed over to that face, so
// nothing here deletes it.
ISupports *NewUpdateSetObject(ISupports *parent) {
  auto *set = new CXenoSet(parent);
  return HandOverToFace(*set, set->ScriptObject());
}
