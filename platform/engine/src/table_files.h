// Table names of a database as files: which driver a name means and the
// file it names, for the operations that open, create, copy, rename,
// delete or list tables.
#pragma once

#include <string>

#include "platform/engine/src/session.h"

// The database behind a handle (of the current session's engine).
const Database &DatabaseOf(ENGHandle handle);
// The file of a table name: the driver given, else by extension, else the
// session's default driver with its extension ("X" -> "X.DBF"). Only
// Koral tables exist: other drivers answer kEngNotApplicable.
std::string TableFile(const Database &db, const std::string &name, const std::string &driverType);
