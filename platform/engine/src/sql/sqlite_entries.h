// SQLite's entries as the engine calls them: the library loads when local
// SQL, an SQLite alias or the security system's store is first used.
#pragma once

#include <sqlite3.h>

#include "platform/win32/kernel/on_demand_library.h"

namespace sqlite {

// Gives the engine its own set of SQLite functions in the namespace sqlite, all tied to the one
// library object that Library() returns. Callers write sqlite::sqlite3_step and the like, while
// types and constants such as sqlite3_stmt and SQLITE_ROW come straight from sqlite3.h. Library()
// builds its object on the first call and returns the same one afterwards, so the entries share a
// single library.
OnDemandLibrary &Library();

// A function of SQLite needs its line in this list before code can call it with the sqlite::
// prefix. Without the prefix, the name means the declaration in sqlite3.h, which the linker would
// have to resolve. The entries sqlite3_column_table_name and sqlite3_column_origin_name exist only
// in a library built with SQLITE_ENABLE_COLUMN_METADATA; live answers, blob subtypes and
// FieldOrigin depend on them.
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_bind_blob)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_bind_double)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_bind_int64)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_bind_null)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_bind_text)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_bind_value)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_busy_timeout)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_changes)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_clear_bindings)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_close)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_close_v2)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_blob)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_bytes)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_count)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_decltype)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_double)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_int)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_int64)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_name)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_origin_name)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_table_name)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_text)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_type)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_column_value)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_create_module_v2)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_declare_vtab)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_errmsg)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_errstr)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_exec)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_extended_result_codes)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_finalize)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_free)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_last_insert_rowid)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_libversion_number)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_mprintf)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_open_v2)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_prepare_v2)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_progress_handler)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_reset)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_result_blob)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_result_double)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_result_error)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_result_int)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_result_int64)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_result_null)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_result_text)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_set_authorizer)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_step)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_blob)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_bytes)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_double)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_dup)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_free)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_int)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_int64)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_text)
VELMORA_ON_DEMAND_ENTRY(Library, sqlite3_value_type)

}  // namespace sqlite
