// What a script sees when the VBX host cannot serve a call: a host missing
// from the program's directory writes the load error line to the console and
// raises the run-time error that the loader's code maps to, naming the file;
// an entry point the host lacks raises error 16.
#include "objects/error_test_fixture.h"
#include "objects/vbx_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

class VbxBindingErrors : public ErrorReportingTest {};

// The loader holds one host for the program's life: each case starts the
// program again (the "threadsafe" style) so that it meets an unloaded one,
// and answers by its exit code.
template <typename Steps>
void RunInFreshChild(Steps steps) {
  std::fflush(nullptr);
  std::_Exit(steps());
}

TEST_F(VbxBindingErrors, AMissingHostWritesTheLoadErrorLineAndRaisesTheMappedError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunInFreshChild([this] {
                VbxBindingHooks hooks = ObjectModelVbxHooks();
                hooks.fileName = [] { return std::string("NOVBXHST.DLL"); };
                SetVbxBindingHooks(hooks);
                if (Outcome([] { VBXSetMode(VBX_MODE_RUN); }) == "returned") return 1;
                if (GetErrorWord() != 305 || GetErrorText() != "NOVBXHST.DLL") return 2;
                if (hosts.host.outputs.empty()) return 3;  // the line comes before the error's report
                if (hosts.host.outputs[0].text != "Load Error for NOVBXHST.DLL is 7e, handle is 0") return 4;
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(VbxBindingErrors, AnEntryPointTheHostLacksRaisesError16) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunInFreshChild([] {
                VbxBindingHooks hooks = ObjectModelVbxHooks();
                hooks.fileName = [] { return std::string("VBXPART.DLL"); };
                SetVbxBindingHooks(hooks);
                if (Outcome([] { VBXSetMode(VBX_MODE_RUN); }) != "returned") return 1;
                if (Outcome([] { VBXGetHwnd(nullptr); }) == "returned" || GetErrorWord() != 16) return 2;
                return 0;
              }),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(VbxBindingErrors, TheHostsFileNameComesFromTheResourceLibrary) {
  EXPECT_EQ(ObjectModelVbxHooks().fileName(), "VBXHOST.DLL");
}

}  // namespace
