/*
 * The tests raise run-time errors, or open the error dialog directly, with a presenter whose
 * answer is chosen beforehand and a host that records what was done to it. Outcome turns the
 * exception that leaves a raise into text, so one comparison shows both its kind and its code.
 * Host state, mode flags and the answer have to be set before the raise, since the dialog and what
 * follows it depend on them. The table of control states goes around the raise and asks a
 * CExitPanel for its initial controls.
 */
#include "foundation/error_dialog.h"

#include "platform/win32/kernel/drive_map.h"
#include "objects/error_test_fixture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

class ErrorDialogTest : public ErrorReportingTest {
 protected:
  void SetUp() override {
    ErrorReportingTest::SetUp();
    hosts.host.atCommandLevel = false;  // a program runs
    // The line must not be 0, or the host's GetRunPosition would report that nothing runs.
    hosts.host.runPosition = {"C:\\APP\\MAIN.JS", "MAIN", 9, 0};
  }
};

TEST_F(ErrorDialogTest, AnswersCancelIgnoreAndFix) {
  struct {
    int answer;
    uint8_t byte0;
    const char *outcome;
    int formsClosed;
  } cases[] = {
      {IDCANCEL, 0, "prompt 0", 1},
      {IDCANCEL, kModeSuspended, "suspend 3", 1},
      {IDIGNORE, 0, "end 3", 0},
      {kExitPanelFix, 0, "end 1", 1},
      {kExitPanelFix, kModeCompiling, "end 12", 0},
      {9, 0, "returned", 0},  // a button of its own returns to the raiser
  };
  // The host lives through the whole loop, so its counters go back to 0 for each row; otherwise
  // the second row would find formsClosed at 2 where it expects 1.
  for (const auto &c : cases) {
    RuntimeModeScope mode;
    mode.flags()[0] = c.byte0;
    hosts.presenter.answer = c.answer;
    hosts.host.formsClosed = 0;
    hosts.host.taskQueueClears = 0;
    EXPECT_EQ(Outcome([] { RaiseErrorText(7, "a.txt"); }), c.outcome) << c.answer;
    EXPECT_EQ(hosts.presenter.dialogCaption, "Program Alert");
    // The detail text follows the message after a colon and two spaces; a raise without one gives
    // the message alone.
    EXPECT_EQ(hosts.presenter.dialogMessage, "Velmora: File not found:  a.txt");
    EXPECT_EQ(hosts.host.formsClosed, c.formsClosed) << c.answer;
    EXPECT_EQ(hosts.host.taskQueueClears, 1);
  }
}

TEST_F(ErrorDialogTest, FixRecordsThePositionAndSwitchesTheRunWindow) {
  hosts.presenter.answer = kExitPanelFix;
  hosts.host.runWindowState = 0x02;
  EXPECT_EQ(Outcome([] { RaiseError(7); }), "end 1");
  EXPECT_EQ(RecordedErrorPosition().source, "C:\\APP\\MAIN.JS");
  EXPECT_EQ(RecordedErrorPosition().procedure, "MAIN");
  EXPECT_EQ(RecordedErrorPosition().line, 9);
  EXPECT_EQ(RecordedErrorPosition().kind, kErrorDialogRuntime);
  EXPECT_EQ(hosts.host.runWindowState, 5);
  // The first raise left 5 here. Starting again from 4 shows that this state is kept, while 2 was
  // changed to 5.
  hosts.host.runWindowState = 0x04;
  EXPECT_EQ(Outcome([] { RaiseError(7); }), "end 1");
  EXPECT_EQ(hosts.host.runWindowState, 0x04);
}

TEST_F(ErrorDialogTest, CancelWhileCompilingWritesTheMessageAndTakesTheCompilerPosition) {
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeCompiling;
  hosts.host.compilePosition = {"C:\\APP\\A_VERY_LONG_DIRECTORY_NAME_THAT_GOES_ON\\AND_ON_AND_ON\\AND_FURTHER\\FORM.JFM",
                                "FORM", 40, 0};
  EXPECT_EQ(Outcome([] { RaiseError(7); }), "prompt 0");
  EXPECT_EQ(hosts.presenter.dialogSource, "FORM.JFM");  // more than 75 characters
  EXPECT_EQ(hosts.presenter.dialogLine, 40);
  EXPECT_EQ(hosts.host.lineEnds, 1);
  // An assertion that ends the test, because the lines below index the first output.
  ASSERT_EQ(hosts.host.outputs.size(), 1u);
  EXPECT_EQ(hosts.host.outputs[0].text, "Velmora: File not found");
  EXPECT_EQ(hosts.host.outputs[0].flags, 3);
  EXPECT_EQ(hosts.host.outputs[0].held, kHoldConsoleEcho);
}

TEST_F(ErrorDialogTest, InterruptDialogHasItsCaptionAndSuspendButton) {
  hosts.presenter.answer = 9;
  EXPECT_EQ(ShowErrorDialog(kErrorDialogInterrupt, "Program interrupted", false, "", 0), 9);
  EXPECT_EQ(hosts.presenter.dialogCaption, "Program Interrupted");
  EXPECT_EQ(hosts.presenter.dialogControls.fixCaption, "&Suspend");
}

TEST_F(ErrorDialogTest, ControlsFollowTheErrorAndTheMode) {
  TempDir dir;
  std::string source = *LinuxPathToWindowsName(dir.write("main.js", "x = 1\n"));
  struct {
    uint16_t word;
    uint8_t byte0, byte1, byte2;
    bool sourceExists;
    bool fix, ignore, control9;
  } cases[] = {
      {7, 0, 0, 0, true, true, true, true},
      {107, 0, 0, 0, true, false, false, true},
      {292, 0, 0, 0, true, true, false, true},
      {221, kModeCompiling, kModeNoErrorEcho, kModeNoIgnore, true, true, true, true},
      {7, kModeCompiling, kModeNoErrorEcho, 0, true, false, true, false},
      {7, kModeCompiling, 0, kModeNoIgnore, true, true, true, true},
      {7, 0, 0, kModeNoIgnore, true, true, false, true},
      {7, 0, 0, 0, false, false, true, true},
  };
  // Rows are best read in pairs: with kModeNoIgnore, error 7 loses Ignore when running but keeps
  // it when compiling.
  for (const auto &c : cases) {
    RuntimeModeScope mode;
    mode.flags()[0] = c.byte0;
    mode.flags()[1] = c.byte1;
    mode.flags()[2] = c.byte2;
    // The panel's constructor takes no error number; the panel learns it from this word.
    SetErrorWord(c.word);
    ErrorPosition position{c.sourceExists ? source : source + ".gone", "MAIN", 1, 0};
    CExitPanel panel(kErrorDialogRuntime, "Program Alert", "text", position, "", 0);
    CExitPanel::Controls controls = panel.InitialControls();
    EXPECT_EQ(controls.fixEnabled, c.fix) << c.word << " " << int(c.byte0);
    EXPECT_EQ(controls.ignoreEnabled, c.ignore) << c.word << " " << int(c.byte0);
    EXPECT_EQ(controls.control9Enabled, c.control9) << c.word << " " << int(c.byte0);
    EXPECT_FALSE(controls.helpShown);
    EXPECT_EQ(controls.fixCaption, "");
  }
  CExitPanel withHelp(kErrorDialogRuntime, "", "", ErrorPosition{}, "VELMO.HLP", 7);
  EXPECT_TRUE(withHelp.InitialControls().helpShown);
}

TEST_F(ErrorDialogTest, CancelOfAServerRequestsProgram) {
  SetServerModeValue(3);
  std::string page;
  // The writer holds a reference to the local page, and TearDown removes it. Each call replaces
  // the text, so the search below sees the last page written.
  SetHtmlPageWriter([&](const std::string &p) { page = p; });
  EXPECT_EQ(Outcome([] { CancelRunningProgram(); }), "cancel page");
  EXPECT_EQ(hosts.host.withCleared, 1);
  EXPECT_EQ(Outcome([] { ShowErrorDialog(kErrorDialogInterrupt, "stop", false, "", 0); }), "cancel page");
  EXPECT_NE(page.find("<H2>Program Interrupted</H2>"), std::string::npos) << page;
  EXPECT_EQ(hosts.presenter.dialogs, 0);
}

}  // namespace
