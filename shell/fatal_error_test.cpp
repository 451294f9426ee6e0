// Processor faults: the report on standard error and the end of the
// program, and a server agent's replacement started from an argument
// vector that keeps its settings folder and pipe number.
#include "shell/fatal_error.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/startup_switches.h"
#include "tests/support/platform/temp_dir.h"

namespace {

TEST(FatalError, TheReplacementsArgumentsKeepThePipeNumberUnlessItIsZero) {
  using Arguments = std::vector<std::string>;
  EXPECT_EQ(RestartArguments("/opt/velmo", "", 0), (Arguments{"/opt/velmo", "-pr0", "-pw0"}));
  EXPECT_EQ(RestartArguments("/opt/velmo", "C:\\srv\\app\\", 7),
            (Arguments{"/opt/velmo", "-CC:\\srv\\app\\", "-pn7", "-pr0", "-pw0"}));
}

TEST(FatalErrorDeathTest, AMemoryFaultIsReportedAndEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ParseCommandLineSwitches("", nullptr);
        PrepareFatalErrorTexts();
        InstallFatalErrorHandler("/nonexistent/velmo", "");
        raise(SIGSEGV);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(FatalErrorDeathTest, AServerAgentStartsItsReplacementWithoutAShell) {
  // The child must see this test's folder: it is forked, not run again.
  GTEST_FLAG_SET(death_test_style, "fast");
  TempDir dir;
  // The replacement notes its arguments, one a line.
  const std::string program = dir.write("agent", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.args\"\n");
  chmod(program.c_str(), 0700);
  EXPECT_EXIT(
      {
        ParseCommandLineSwitches("-PN3 -PW0", nullptr);
        PrepareFatalErrorTexts();
        InstallFatalErrorHandler(program, "C:\\my settings\\");
        raise(SIGBUS);
      },
      ::testing::ExitedWithCode(1), "");
  for (int tries = 0; tries < 500 && access((program + ".args").c_str(), F_OK) != 0; ++tries) usleep(10000);
  usleep(50000);  // the script may still be writing
  EXPECT_EQ(TempDir::read(program + ".args"), "-CC:\\my settings\\\n-pn3\n-pr0\n-pw0\n");
}

TEST(FatalErrorDeathTest, WithTrappingOffTheFaultIsNotCaught) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ParseCommandLineSwitches("-X", nullptr);
        PrepareFatalErrorTexts();
        InstallFatalErrorHandler("/nonexistent/velmo", "");
        signal(SIGSEGV, SIG_DFL);
        raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
