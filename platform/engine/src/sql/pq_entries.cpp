// The PostgreSQL client library by its ABI name.
#include "platform/engine/src/sql/pq_entries.h"

#include "platform/engine/src/engine_error.h"

namespace pq {

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libpq.so.5", FailDriverUnavailable);
  return library;
}

}  // namespace pq
