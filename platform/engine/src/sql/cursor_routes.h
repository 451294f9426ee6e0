// The cursor operations that row cursors answer: the ordinal table sends
// each of these ordinals here first; a handle that is not a row cursor (or,
// for a table open, a database that is not an SQL alias) goes on to the
// table code.
#pragma once

#include "platform/win32/kernel/module_exports.h"

// Points the table's entries of the routed ordinals at their routes.
void RouteSqlCursorOperations(ModuleOrdinalExport *table);
