// The table-open request record.
#include "foundation/open_table_request.h"

#include "foundation/database_layer_services.h"
#include "foundation/file_name.h"

void InitOpenTableSpecOfType(OpenTableRequest &request, int type) {
  // Only the two terminators are written; the rest of each 260-byte buffer keeps its old contents,
  // so the names must be read as strings.
  request.tableName[0] = '\0';
  request.databaseName[0] = '\0';
  request.tableType = type;
  request.database = nullptr;
}

void InitOpenTableSpec(OpenTableRequest &request) { InitOpenTableSpecOfType(request, kKoralTableType); }

void FormatTableName(const OpenTableRequest &request, char delimiter, CString &out) {
  out.Empty();
  // Delimiter ':' and database SALES give ":SALES:" before the table name; without a database no
  // delimiter appears.
  if (request.databaseName[0]) out = CString(delimiter) + request.databaseName + CString(delimiter);
  CString table;
  CFileName::GetQuoted(request.tableName, table);
  out += table;
}

bool IsCurrentTableTypeTwo() { return IsParadoxTableType(DatabaseLayerServices().DefaultTableType()); }
