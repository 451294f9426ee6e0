// The data-definition statements of local SQL, run with the engine's own
// table and index operations: CREATE TABLE, CREATE [UNIQUE] INDEX and
// DROP INDEX. Other definitions are refused rather than left to the SQL
// engine, which would change only its own in-memory catalogue.
#pragma once

#include <string>

#include "platform/engine/src/sql/sql_connection.h"

// Whether the text is a definition statement (CREATE, DROP, ALTER).
bool IsDefinition(const std::string &text);
// Runs one; throws its failure.
void RunDefinition(SqlConnection &connection, const std::string &text);
