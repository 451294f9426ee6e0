// SQLite by its ABI name.
#include "platform/engine/src/sql/sqlite_entries.h"

namespace sqlite {

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libsqlite3.so.0");
  return library;
}

}  // namespace sqlite
