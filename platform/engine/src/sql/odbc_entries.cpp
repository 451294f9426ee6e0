// The ODBC driver manager by its ABI name.
#include "platform/engine/src/sql/odbc_entries.h"

#include "platform/engine/src/engine_error.h"

namespace odbc {

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libodbc.so.2", FailDriverUnavailable);
  return library;
}

}  // namespace odbc
