// The ODBC driver manager's entries as the engine calls them: the manager
// and its module loader load when the first ODBC alias connects, so a session
// that never reaches an ODBC server does not load them.
#pragma once

#include "platform/engine/src/sql/odbc_headers.h"

#include "platform/win32/kernel/on_demand_library.h"

namespace odbc {

OnDemandLibrary &Library();

VELMORA_ON_DEMAND_ENTRY(Library, SQLAllocHandle)
VELMORA_ON_DEMAND_ENTRY(Library, SQLBindParameter)
VELMORA_ON_DEMAND_ENTRY(Library, SQLCancel)
VELMORA_ON_DEMAND_ENTRY(Library, SQLColAttribute)
VELMORA_ON_DEMAND_ENTRY(Library, SQLColumns)
VELMORA_ON_DEMAND_ENTRY(Library, SQLConnect)
VELMORA_ON_DEMAND_ENTRY(Library, SQLDescribeCol)
VELMORA_ON_DEMAND_ENTRY(Library, SQLDisconnect)
VELMORA_ON_DEMAND_ENTRY(Library, SQLEndTran)
VELMORA_ON_DEMAND_ENTRY(Library, SQLExecDirect)
VELMORA_ON_DEMAND_ENTRY(Library, SQLExecute)
VELMORA_ON_DEMAND_ENTRY(Library, SQLFetch)
VELMORA_ON_DEMAND_ENTRY(Library, SQLFreeHandle)
VELMORA_ON_DEMAND_ENTRY(Library, SQLFreeStmt)
VELMORA_ON_DEMAND_ENTRY(Library, SQLGetData)
VELMORA_ON_DEMAND_ENTRY(Library, SQLGetDiagRec)
VELMORA_ON_DEMAND_ENTRY(Library, SQLGetInfo)
VELMORA_ON_DEMAND_ENTRY(Library, SQLMoreResults)
VELMORA_ON_DEMAND_ENTRY(Library, SQLNumResultCols)
VELMORA_ON_DEMAND_ENTRY(Library, SQLPrepare)
VELMORA_ON_DEMAND_ENTRY(Library, SQLPrimaryKeys)
VELMORA_ON_DEMAND_ENTRY(Library, SQLProcedureColumns)
VELMORA_ON_DEMAND_ENTRY(Library, SQLProcedures)
VELMORA_ON_DEMAND_ENTRY(Library, SQLRowCount)
VELMORA_ON_DEMAND_ENTRY(Library, SQLSetConnectAttr)
VELMORA_ON_DEMAND_ENTRY(Library, SQLSetEnvAttr)
VELMORA_ON_DEMAND_ENTRY(Library, SQLStatistics)
VELMORA_ON_DEMAND_ENTRY(Library, SQLTables)

}  // namespace odbc
