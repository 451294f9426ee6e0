// What the table-security dialogs need of the current database: whether it
// is the session's default one (a directory of tables), the names of its
// tables of one driver, and a listed table's full file name, by which the
// engine's security calls find it.
#pragma once

#include <string>
#include <vector>

bool DefaultDatabaseIsCurrent();
// The current database's tables whose names end with the extension
// (".dbf", ".db"), as its table list gives them.
std::vector<std::string> CurrentTablesWithExtension(const char *extension);
// The table's full file name: the session's directory before it in the
// default database, the database's directory in another directory
// database, the name itself on a server.
std::string TableFullName(const std::string &name);
