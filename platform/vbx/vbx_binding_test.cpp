// The binding to the host library: loaded by name from the program's
// directory on the first forwarded call, every entry point bound by name,
// a failed load and a missing entry point both reported through the hooks
// (never a call to nowhere).
#include "platform/vbx/vbx_binding.h"

#include "platform/win32/kernel/last_error.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

std::string hostFileName;
std::string failedFile;
DWORD failedError = 0;
std::string missingName;

struct BindingFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void RecordLoadFailure(const char *fileName, DWORD error, HMODULE) {
  failedFile = fileName;
  failedError = error;
  throw BindingFailure("load");
}

[[noreturn]] void RecordMissingEntry(const char *name) {
  missingName = name;
  throw BindingFailure("entry");
}

class VbxBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    failedFile.clear();
    missingName.clear();
    SetVbxBindingHooks({[] { return hostFileName; }, RecordLoadFailure, RecordMissingEntry});
  }
};

// The loader holds one host for the program's life, so the cases that load
// another one run in a fresh child process of their own (the "threadsafe"
// style starts the program again rather than forking this one, which may
// hold the real host already); each step's failure is its exit code.
template <typename Steps>
void RunInChild(Steps steps) {
  std::fflush(nullptr);
  std::_Exit(steps());
}

TEST_F(VbxBinding, AHostMissingFromTheProgramsDirectoryFailsTheFirstCallWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunInChild([] {
                hostFileName = "NOVBXHST.DLL";
                try {
                  VBXSetMode(VBX_MODE_RUN);
                  return 1;
                } catch (const BindingFailure &) {
                }
                if (failedFile != "NOVBXHST.DLL") return 2;
                if (failedError != static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) return 3;
                if (IsVbxHostLoaded()) return 4;
                // Nothing was kept of the failure: a later call loads the host.
                hostFileName = "VBXPART.DLL";
                VBXSetMode(7);
                if (VBXTwp2PixX(0) != 7 || !IsVbxHostLoaded()) return 5;
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(VbxBinding, AnEntryPointTheHostLacksFailsItsCallByName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunInChild([] {
                hostFileName = "VBXPART.DLL";
                VBXSetMode(VBX_MODE_DESIGN);
                try {
                  VBXGetHwnd(nullptr);
                  return 1;
                } catch (const BindingFailure &) {
                }
                if (missingName != "VBXGetHwnd") return 2;
                if (VBXTwp2PixX(0) != VBX_MODE_DESIGN) return 3;  // the bound entries still work
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(VbxBinding, TheRealHostExportsEveryEntryPointTheProgramCalls) {
  hostFileName = kVbxHostDefaultFileName;
  EnsureVbxHostLoaded();
  ASSERT_EQ(VbxEntryPointCount(), 70);
  EXPECT_STREQ(VbxEntryPointName(0), "VBXInitHost32");
  EXPECT_STREQ(VbxEntryPointName(69), "VBXGetBasicStringBuf");
  // The entries the program never calls need not exist; every other must.
  const char *const notCalled[] = {"VBXInitHost32",      "VBXGetPropName",           "VBXGetEventName",
                                   "VBXGetBasicStringPtr", "VBXSetDialogParent",       "VBXGetPropInfoEnumListBuf",
                                   "VBXGetVbxFileBuf",   "VBXGetVbxLib"};
  for (int n = 0; n < VbxEntryPointCount(); ++n) {
    bool optional = false;
    for (const char *name : notCalled) optional = optional || std::strcmp(name, VbxEntryPointName(n)) == 0;
    EXPECT_EQ(IsVbxEntryPointBound(n), !optional) << VbxEntryPointName(n);
  }
}

}  // namespace
