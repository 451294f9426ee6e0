// SQLite by its ABI name.
#include "platform/engine/src/sql/sqlite_entries.h"

#include "platform/engine/src/engine_error.h"

namespace sqlite {

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libsqlite3.so.0", FailDriverUnavailable);
  return library;
}

}  // namespace sqlite
