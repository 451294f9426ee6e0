// The query a form gets for a table chosen in a dialog: the database it runs
// on and the query itself, both held as the form's members, and the clearing
// of a form's queries and databases before another choice replaces them.
#pragma once

#include <string>

class ISupports;

// ":database:table" split into its database and table; any other reference
// is a table (or a query or SQL file) with no database.
struct TableQueryReference {
  std::string database;
  std::string table;
};
TableQueryReference SplitTableQueryReference(const std::string &reference);

// For ":database:table" the owner's Database member of that alias (made,
// opened and held as "database1", "database2", ... when it has none) and a
// new active query over the table on it; for a table name a query over that
// table; for an ".sql" or ".qry" file a query running the file's statement.
// The query is held as the owner's "query1", "query2", ... member and shown
// by its companion icon. `query` comes with one reference for the caller,
// `rowset` is the query's own. Whatever fails is raised and leaves no new
// member behind.
void AddTableQueryToOwner(ISupports *owner, const std::string &reference, ISupports *&query, ISupports *&rowset);

// Removes the owner's Query members and its Database members other than the
// one of `databaseName` (compared without case; an empty name keeps none).
void ClearOwnerDataObjects(ISupports *owner, const std::string &databaseName);
