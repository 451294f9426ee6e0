// The PostgreSQL client library by its ABI name.
#include "platform/engine/src/sql/pq_entries.h"

namespace pq {

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libpq.so.5");
  return library;
}

}  // namespace pq
