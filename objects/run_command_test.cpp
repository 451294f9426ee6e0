// The RUN service: a command becomes an argument vector (blanks and quotes as
// the Windows C run time reads them), a shell runs only a shell command line
// asked to go through the command interpreter, and a program that cannot be
// started answers its error code or raises 160.
#include "script/vm/run_command.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

namespace {

TEST(IsShellCommandLine, OnlyWhatAShellInterprets) {
  struct Case {
    const char *text;
    bool shell;
  } cases[] = {
      {"editor file.txt", false},
      {"prog \"a b\" c\\\"d", false},
      {"prog %TEMP%", false},
      {"ls | sort", true},
      {"prog > out.txt", true},
      {"a; b", true},
      {"echo $HOME", true},
      {"rm *.tmp", true},
      {"echo 'quoted'", true},
      {"two\nlines", true},
  };
  for (const Case &c : cases) EXPECT_EQ(IsShellCommandLine(c.text), c.shell) << c.text;
}

class RunCommandTest : public ScriptRuntimeTest {
 protected:
  TempDir dir;
  std::string out = dir / "args.txt";
};

TEST_F(RunCommandTest, ArgumentsWithBlanksAndQuotesArriveAsTheyWereMeant) {
  const std::string command = "  run_probe " + out + " \"two words\" \"say \\\"hi\\\"\" plain  ";
  for (int mode : {kRunWait | kRunQuiet, kRunWait | kRunThroughShell | kRunQuiet}) {
    EXPECT_EQ(RunCommand(command.c_str(), mode), 0u) << mode;
    EXPECT_EQ(TempDir::read(out), "two words\nsay \"hi\"\nplain\n") << mode;
  }
}

TEST_F(RunCommandTest, AStartedProgramAnswersZeroWhateverItsExitStatus) {
  ScopedEnv status("RUN_PROBE_STATUS", "3");
  EXPECT_EQ(RunCommand(("run_probe " + out + " x").c_str(), kRunWait), 0u);
  EXPECT_EQ(TempDir::read(out), "x\n");
  EXPECT_EQ(host.navigatorRefreshes, 1) << "the navigator shows what the program left";
}

TEST_F(RunCommandTest, AShellCommandLineRunsInAShellOnlyWhenTheInterpreterIsAskedFor) {
  const std::string command = "echo from the shell > " + out;
  EXPECT_EQ(RunCommand(command.c_str(), kRunWait | kRunThroughShell | kRunQuiet), 0u);
  EXPECT_EQ(TempDir::read(out), "from the shell\n");
  // Without the interpreter the program gets the ">" and the name as
  // arguments.
  EXPECT_EQ(RunCommand(("run_probe " + out + " > x").c_str(), kRunWait | kRunQuiet), 0u);
  EXPECT_EQ(TempDir::read(out), ">\nx\n");
}

TEST_F(RunCommandTest, AMissingProgramAnswersItsCodeQuietlyOrRaises160) {
  EXPECT_EQ(RunCommand("no_such_program_here x", kRunQuiet), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RaisedError([] { RunCommand("no_such_program_here x", 0); }), 160);
}

}  // namespace
