// The table-open request record, the database layer's request to open a
// table: the table's name, the database's name (empty when none), the table
// type and the database object.
#pragma once

#include <cstdint>

#include "platform/mfc/string.h"

struct IDatabase;

struct OpenTableRequest {
  char tableName[260];
  char databaseName[260];
  int32_t tableType;    // 1 Koral, 2 Paradox
  IDatabase *database;  // null: the session's standard database
};

// Empty names, table type 1 (or the given type), no database object.
void InitOpenTableSpec(OpenTableRequest &request);
void InitOpenTableSpecOfType(OpenTableRequest &request, int type);

// The request's table name for display: when it names a database, the
// delimiter, the database name and the delimiter again first; then the table
// name, quoted when it needs quotes.
void FormatTableName(const OpenTableRequest &request, char delimiter, CString &out);

// Whether the run-time settings' default table type is the Paradox type.
bool IsCurrentTableTypeTwo();
