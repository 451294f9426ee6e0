// A form's query over a chosen table: the database found among the form's
// members or made there, the query made beside it, and the clearing of both
// kinds of member when the form's choice is replaced.
#include "data/access/table_query_owner.h"

#include <strings.h>

#include "data/access/companion_position.h"
#include "data/access/member_naming.h"
#include "data/access/database_object.h"
#include "data/access/query_object.h"
#include "foundation/dispatch.h"
#include "foundation/file_types.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "objects/child_objects.h"

namespace {

constexpr int kTableQuerySqlFileType = 3, kTableQueryFileType = 2;

bool TableQueryNameHasTypeExtension(const std::string &name, int type) {
  const std::string extension = GetFileTypeExtension(type);
  return name.size() >= extension.size() &&
         strcasecmp(name.c_str() + name.size() - extension.size(), extension.c_str()) == 0;
}

// Quoted, so that a path with blanks or a name that is also an SQL word is
// read as the table's name and never as part of the statement.
std::string QuotedTableQueryName(const std::string &name) {
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

const char *TableQueryDatabaseAlias(ISupports *database) {
  auto *props = GetInterfaceAs<IDatabaseProps>(database, IID_IDatabaseProps);
  const char *name = props ? props->DatabaseName(nullptr, 0) : nullptr;
  return name ? name : "";
}

ISupports *OwnerDatabaseNamed(ISupports *owner, const std::string &name) {
  for (ISupports *database : CollectChildObjectsByClass(owner, "Database"))
    if (strcasecmp(TableQueryDatabaseAlias(database), name.c_str()) == 0) return database;
  return nullptr;
}

void RemoveOwnerDataObject(ISupports *owner, ISupports *object) {
  if (auto *position = GetInterfaceAs<ICompanionPositionObject>(object, IID_CCompanionPositionObject))
    position->RemoveFromOwner(object, owner);
}

}  // namespace

TableQueryReference SplitTableQueryReference(const std::string &reference) {
  if (reference.size() > 1 && reference[0] == ':') {
    const size_t second = reference.find(':', 1);
    if (second != std::string::npos && second > 1)
      return {reference.substr(1, second - 1), reference.substr(second + 1)};
  }
  return {"", reference};
}

void AddTableQueryToOwner(ISupports *owner, const std::string &reference, ISupports *&query, ISupports *&rowset) {
  query = rowset = nullptr;
  const TableQueryReference parts = SplitTableQueryReference(reference);
  ISupports *database = nullptr;
  ISupports *madeDatabase = nullptr;
  if (!parts.database.empty()) {
    database = OwnerDatabaseNamed(owner, parts.database);
    if (!database) {
      // Opened before it is held, so a refused alias leaves the form as it was.
      madeDatabase = database = NewDatabaseObject(parts.database);
    }
  }
  ISupports *made = nullptr;
  try {
    if (madeDatabase) HoldNewObjectInOwner(owner, madeDatabase, "database");
    const bool statementFile = TableQueryNameHasTypeExtension(parts.table, kTableQuerySqlFileType) ||
                               TableQueryNameHasTypeExtension(parts.table, kTableQueryFileType);
    const std::string sql =
        statementFile ? "@" + parts.table : "SELECT * FROM " + QuotedTableQueryName(parts.table);
    made = CreateQueryObject(2, owner, nullptr, nullptr, false);
    auto *props = GetInterfaceAs<IQueryProps>(made, IID_IQueryProps);
    if (database) props->Database(database, 1);
    props->Sql(sql.c_str(), 1);
    props->Active(1, 1);
    rowset = props->Rowset();
  } catch (...) {
    if (made) {
      RemoveOwnerDataObject(owner, made);
      made->Release();
    }
    if (madeDatabase) {
      RemoveOwnerDataObject(owner, madeDatabase);
      madeDatabase->Release();
    }
    rowset = nullptr;
    throw;
  }
  if (madeDatabase) madeDatabase->Release();
  query = made;
}

void ClearOwnerDataObjects(ISupports *owner, const std::string &databaseName) {
  for (ISupports *query : CollectChildObjectsByClass(owner, "Query")) RemoveOwnerDataObject(owner, query);
  for (ISupports *database : CollectChildObjectsByClass(owner, "Database"))
    if (databaseName.empty() || strcasecmp(TableQueryDatabaseAlias(database), databaseName.c_str()) != 0)
      RemoveOwnerDataObject(owner, database);
}
