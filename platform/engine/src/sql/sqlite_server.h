// SQLite database files as server aliases: tables through keyset cursors
// over rowid, the catalogue from sqlite_master, BEGIN and savepoints.
// Statements run on the database's SQL connection like local SQL.
#pragma once

#include <memory>

#include "platform/engine/src/sql/server_driver.h"
#include "platform/engine/src/sql/sql_connection.h"

std::shared_ptr<ServerDriver> NewSqliteServer(std::shared_ptr<SqlConnection> connection);
