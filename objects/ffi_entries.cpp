// libffi by its ABI name, and what a native call does when it cannot be had:
// the error a library that cannot be loaded gives, ending the statement, so
// the script's try or the error dialog sees it as any other library's.
#include "objects/ffi_entries.h"

#include "script/vm/vm_errors.h"

namespace ffi {

void FailNativeCall(const char *, const std::string &why) { RaiseStatementError(305, why.c_str()); }

OnDemandLibrary &Library() {
  static OnDemandLibrary library("libffi.so.8", FailNativeCall);
  return library;
}

}  // namespace ffi
