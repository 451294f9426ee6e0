// The cryptographic library by its ABI name.
#include "platform/engine/src/security/crypto_entries.h"

#include "platform/engine/src/engine_error.h"

namespace crypto {

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libcrypto.so.3", FailDriverUnavailable);
  return library;
}

}  // namespace crypto
