// Our tables inside the local SQL connection: the virtual-table module that
// reads a table through an engine cursor (a seek on the record number for a
// rowid, a scan otherwise) and writes through the same cursor, so indexes,
// locks and checks apply as for any other writer.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/src/sql/sql_connection.h"

// Registers the module on a standard database's connection.
void RegisterLocalTables(SqlConnection &connection);
// Makes temp."name" the table that table names in the connection's
// database (resolved as a table open resolves it); throws the open's failure.
void AttachLocalTable(SqlConnection &connection, const std::string &name, const std::string &table);
// Removes temp."name" when it is one of our tables, closing its cursor.
void DetachLocalTable(SqlConnection &connection, const std::string &name);
// Index file `file`, made (or dropped) on the table the cursor has open, is
// opened with that table whenever it is attached from now on (or no more).
ENGResult RememberLocalIndex(SqlConnection &connection, ENGHandle cursor, const std::string &file);
ENGResult ForgetLocalIndex(SqlConnection &connection, ENGHandle cursor, const std::string &file);
// Detaches all our tables once no statement or answer of the connection
// is left: besides the caller's own copy of `connection` only its database
// holds it.
void DetachIdleLocalTables(const std::shared_ptr<SqlConnection> &connection);
// The cursor of one of our attached tables (0 when not attached).
ENGHandle LocalTableCursor(SqlConnection &connection, const std::string &name);
// The subtype of the column of our attached table temp."name" when the
// column is a BLOB field (memo, binary, OLE ...); none for any other.
std::optional<uint16_t> LocalBlobSubtype(SqlConnection &connection, const std::string &name, const std::string &column);
// Whether temp."name" is one of our tables.
bool IsLocalTable(SqlConnection &connection, const std::string &name);
