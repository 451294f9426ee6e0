// The cryptographic library by its ABI name.
#include "platform/engine/src/security/crypto_entries.h"

namespace crypto {

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libcrypto.so.3");
  return library;
}

}  // namespace crypto
