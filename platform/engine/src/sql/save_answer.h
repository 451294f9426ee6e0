// Saving an answer (or any row cursor) into a new Koral table.
#pragma once

#include <string>

#include "platform/engine/src/sql/row_cursor.h"

// Creates the table (replacing one of that name) in the standard database
// and appends every row of the cursor; progress goes to callback 23.
void SaveRows(RowCursor &c, ENGHandle database, const std::string &table, const std::string &driverType);
