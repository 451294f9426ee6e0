// libffi loaded when a native call first needs it: a call that cannot have
// the library or one of its entries ends its statement with "Library cannot
// be loaded" naming what is missing, each time it is made, and a script's
// try catches it as any other error.
#include "objects/ffi_entries.h"

#include "objects/builtin_registry.h"
#include "objects/extern_function.h"
#include "foundation/runtime_error.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Asks a library that cannot be had (0) or an entry libffi lacks (1) the way
// the native call asks libffi, with libffi's failure.
void AskMissing(int32_t which) {
  static OnDemandLibrary absent("libvelmora-absent.so.0", ffi::FailNativeCall);
  if (which == 0) absent.Entry("ffi_call");
  if (which == 1) ffi::Library().Entry("ffi_velmora_absent");
}

constexpr int32_t askMissingTypes[] = {kTypeVoid, kTypeInt32};
const BuiltinDescriptor askMissing = {"AskMissingFfi", NativeEntryOf(&AskMissing), 2, askMissingTypes};
[[maybe_unused]] const bool ffiEntriesRegistered = RegisterBuiltinDescriptor(askMissing);

class FfiOnDemand : public ScriptRuntimeTest {};

TEST_F(FfiOnDemand, WhatCannotBeHadEndsTheStatementWithItsName) {
  struct Case {
    int which;
    const char *why;
  };
  const Case cases[] = {
      {0, "libvelmora-absent.so.0 cannot be loaded."},
      {1, "libffi.so.8 lacks ffi_velmora_absent."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    const std::string call = "AskMissingFfi(" + std::to_string(c.which) + ")";
    // Asked twice: the failure is not remembered as a success.
    EXPECT_EQ(Run(call + "\n" + call + "\n? \"not reached\""), "! " + FormatErrorText(305, c.why));
    EXPECT_EQ(Run("try { " + call + " } catch (Exception e) { ? e.code }\n" + "try { " + call +
                  " } catch (Exception e) { ? e.code }"),
              "       305\n       305\n");  // numbers print right-aligned in ten places
  }
}

}  // namespace
