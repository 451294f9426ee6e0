/*
 * Checks how an error number and its argument become message text, which class a number has, and
 * how raising it ends. Both test groups share one fixture: a test sets the state of hosts.host and
 * the mode flags, raises an error inside Outcome, and compares the returned words, "returned" when
 * the raise came back, with the ending it expects. The host collects the echoed lines and the
 * value parked for a script try, while the presenter keeps what its box or dialog was given. The
 * error word, text, position and reraise count are global state that one raise leaves for the
 * next, so the order of raises within a test matters.
 */
#include "foundation/runtime_error.h"

#include "foundation/interface_ids.h"
#include "objects/error_test_fixture.h"
#include "script/vm/orvik_exception.h"

namespace {

using ErrorText = ErrorReportingTest;

// Each row pairs a number and argument with the finished text: product prefix, class prefix,
// message, then two spaces and the argument. An empty argument drops the two spaces as well, which
// is why the "$" row, whose name part is empty, ends right after the message.
TEST_F(ErrorText, IsDecoratedAndPrefixedByClass) {
  struct {
    int number;
    const char *argument;
    const char *text;
  } cases[] = {
      {7, "x.dbf", "Velmora: File not found:  x.dbf"},
      {17, "", "Velmora: Warning: Object file is out of date or damaged; it is compiled again"},
      {158, "3", "Velmora: Warning: Argument out of range:  3"},
      {146, "", "Velmora: Fatal error: Not enough stack space for the call"},
      {108, "", "Velmora: Table is locked by another user"},
      // No decoration for the engine's and server's errors and an interrupt.
      {45, "code 12", "Database engine error:  code 12"},
      {46, "", "Database server error"},
      {284, "", "Program interrupted"},
      // A variable's name up to its "$", at most 32 characters.
      {167, "total$main$$x", "Velmora: Variable undefined:  total"},
      {190, "a_name_of_exactly_forty_characters_long_", "Velmora: Variable is hidden by a local declaration:  "
                                                         "a_name_of_exactly_forty_characte"},
      {190, "$", "Velmora: Variable is hidden by a local declaration"},
  };
  // The number is streamed so that a failure tells which row broke.
  for (const auto &c : cases) EXPECT_EQ(FormatErrorText(c.number, c.argument), c.text) << c.number;
}

TEST_F(ErrorText, WarningsWhileCompilingNameTheLine) {
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeCompiling;
  hosts.host.compilePosition.line = 12;
  EXPECT_EQ(FormatErrorText(17, ""), "Velmora: Warning in line 12: Object file is out of date or damaged; it is "
                                     "compiled again");
  // A COMPILE status display collects its messages undecorated.
  hosts.host.compileStatusCollects = true;
  EXPECT_EQ(FormatErrorText(17, ""), "Object file is out of date or damaged; it is compiled again");
  // Collecting treats the two warnings differently: 17 loses its class prefix too, while 158 keeps
  // "Warning: " but gets neither the product name nor the line number.
  EXPECT_EQ(FormatErrorText(158, ""), "Warning: Argument out of range");
}

TEST_F(ErrorText, ClassTable) {
  for (int n : {17, 159, 200, 202, 203, 342}) EXPECT_EQ(GetErrorClass(n), kErrorClassWarning) << n;
  // These numbers have a class of their own because their effect depends on whether an error
  // handler is installed; the test of conditional warnings below shows both effects with 158.
  for (int n : {158, 164}) EXPECT_EQ(GetErrorClass(n), kErrorClassConditionalWarning) << n;
  for (int n : {146, 147, 151, 152, 260}) EXPECT_EQ(GetErrorClass(n), kErrorClassFatal) << n;
  for (int n : {108, 109, 110, 220, 222, 223, 224, 373, 374}) EXPECT_EQ(GetErrorClass(n), kErrorClassPlain) << n;
  for (int n : {1, 7, 163, 379}) EXPECT_EQ(GetErrorClass(n), kErrorClassError) << n;
}

using RaisePath = ErrorReportingTest;

TEST_F(RaisePath, WarningIsWrittenAndTheRunGoesOn) {
  // A marker value: finding 5 again after the raise proves that the warning did not store its own
  // number 17.
  SetErrorWord(5);
  EXPECT_EQ(Outcome([] { RaiseErrorText(17, "a.jo"); }), "returned");
  // The warning arrives as two outputs, an empty one with flags 3 and then the text with flags
  // 0x13, which has the same two low bits plus 0x10.
  ASSERT_EQ(hosts.host.outputs.size(), 2u);
  EXPECT_EQ(hosts.host.outputs[0].text, "");
  EXPECT_EQ(hosts.host.outputs[0].flags, 3);
  EXPECT_EQ(hosts.host.outputs[1].text,
            "Velmora: Warning: Object file is out of date or damaged; it is compiled again:  a.jo");
  EXPECT_EQ(hosts.host.outputs[1].flags, 0x13);
  EXPECT_EQ(GetErrorWord(), 5);  // a warning leaves the error word alone

  // With talk off the same warning still returns to its raiser but writes nothing, not even the
  // empty first output.
  GetRuntimeSettings().talk = false;
  hosts.host.outputs.clear();
  EXPECT_EQ(Outcome([] { RaiseError(17); }), "returned");
  EXPECT_TRUE(hosts.host.outputs.empty());
}

TEST_F(RaisePath, ConditionalWarningIsAnErrorOnceAHandlerIsInstalled) {
  EXPECT_EQ(Outcome([] { RaiseError(158); }), "returned");
  // Nothing but the handler changes between the two raises, so it alone turns 158 from a warning
  // that returns into an error that ends at the prompt and sets the error word.
  hosts.host.errorHandler = true;
  EXPECT_EQ(Outcome([] { RaiseError(158); }), "prompt 0");
  EXPECT_EQ(GetErrorWord(), 158);
}

// The rows also fix which bit wins when two are set. The modal dialog bit gives "end 16" alone and
// together with nested evaluation, but the end-run bit beats it and gives "end 10".
TEST_F(RaisePath, ModeBitsChooseTheEnd) {
  struct {
    uint8_t byte0, byte1;
    bool inMemory;
    const char *outcome;
  } cases[] = {
      {0x00, kModeToolEvaluation, false, "end evaluation"},
      {kModeNestedEvaluation, kModeQuiet, false, "end 10"},
      {kModeNestedEvaluation, 0, true, "end 10"},
      {kModeEndRunOnError, 0, false, "end 10"},
      {kModeEndRunOnError, kModeModalDialogRun, false, "end 10"},
      {0x00, kModeModalDialogRun, false, "end 16"},
      {kModeNestedEvaluation, kModeModalDialogRun, false, "end 16"},
      {kModeReturnToPrompt, 0, false, "prompt 0"},
  };
  for (const auto &c : cases) {
    RuntimeModeScope mode;
    // Both bytes are assigned whole rather than or-ed, so no bit from the fixture or an earlier
    // row can affect the choice.
    mode.flags()[0] = c.byte0;
    mode.flags()[1] = c.byte1;
    hosts.host.inMemoryProgram = c.inMemory;
    // Cleared in every round, since the row before left 7 here and the check below would otherwise
    // pass without a new raise.
    SetErrorWord(0);
    EXPECT_EQ(Outcome([] { RaiseErrorText(7, "gone.txt"); }), c.outcome) << int(c.byte0) << " " << int(c.byte1);
    EXPECT_EQ(GetErrorWord(), 7);
    EXPECT_EQ(GetErrorText(), "gone.txt");
    EXPECT_EQ(GetCommandErrorNumber(), 7);
  }
  // Checked once after the loop: in none of the rows was the error shown or echoed, only recorded.
  EXPECT_EQ(hosts.presenter.boxes + hosts.presenter.dialogs, 0);
  EXPECT_TRUE(hosts.host.outputs.empty());
}

TEST_F(RaisePath, QuietNestedEvaluationEndsSilentlyWithTheErrorWordSet) {
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeNestedEvaluation;
  mode.flags()[1] |= kModeQuiet;
  EXPECT_EQ(Outcome([] { RaiseErrorText(163, "numeric"); }), "end 10");
  EXPECT_EQ(GetErrorWord(), 163);
  // A quiet evaluation leaves no count and no position, unlike the nested evaluation without the
  // quiet bit in the next test, which records both for a later raise.
  EXPECT_EQ(GetReraiseCount(), 0);
  EXPECT_EQ(RecordedErrorPosition().line, 0);
  EXPECT_EQ(hosts.presenter.boxes + hosts.presenter.dialogs, 0);
}

TEST_F(RaisePath, RaisedAgainTheNestedErrorShowsThePositionOfTheFirstFailure) {
  hosts.host.callActive = true;
  hosts.host.runPosition = {"C:\\APP\\INNER.JS", "CHECK", 17, 0};
  {
    // The scope ends with this block, so the nested bit is set for the first failure only and the
    // later raises take the path to the dialog.
    RuntimeModeScope mode;
    mode.flags()[0] |= kModeNestedEvaluation;
    EXPECT_EQ(Outcome([] { RaiseErrorText(7, "a.txt"); }), "end 10");
  }
  hosts.host.callActive = false;
  EXPECT_EQ(GetReraiseCount(), 1);
  EXPECT_EQ(RecordedErrorPosition().source, "C:\\APP\\INNER.JS");
  EXPECT_EQ(RecordedErrorPosition().procedure, "CHECK");
  EXPECT_EQ(RecordedErrorPosition().line, 17);

  // The caller of the evaluation catches its end and raises the error again
  // from a program that runs elsewhere now.
  hosts.host.atCommandLevel = false;
  hosts.host.runPosition = {"C:\\APP\\OUTER.JS", "MAIN", 3, 0};
  hosts.presenter.answer = IDIGNORE;
  // The count goes from 1 to 2, which marks the coming raise as a repeat of the recorded error.
  // RaiseLastError then takes the number 7 and the text "a.txt" from the global error state.
  SetReraiseCount(GetReraiseCount() + 1);
  EXPECT_EQ(Outcome([] { RaiseLastError(); }), "end 3");
  EXPECT_EQ(hosts.presenter.dialogMessage, "Velmora: File not found:  a.txt");
  EXPECT_EQ(hosts.presenter.dialogSource, "C:\\APP\\INNER.JS");
  EXPECT_EQ(hosts.presenter.dialogLine, 17);
  // Without the count the dialog shows where the run is.
  EXPECT_EQ(Outcome([] { RaiseError(7); }), "end 3");
  // The test does not reset the count itself, so this also shows that the repeated raise used it
  // up and that a new error reports its own position.
  EXPECT_EQ(hosts.presenter.dialogSource, "C:\\APP\\OUTER.JS");
  EXPECT_EQ(hosts.presenter.dialogLine, 3);
}

TEST_F(RaisePath, ScriptTryReceivesAnExceptionObjectWithNumberAndText) {
  hosts.host.tryActive = true;
  EXPECT_EQ(Outcome([] { RaiseErrorText(7, "data.dbf"); }), "end 20");
  ASSERT_EQ(hosts.host.parked.tag, TAG_OBJECT);
  auto *exception = GetInterfaceAs<IOrvikException>(hosts.host.parked.w0.object, IID_IOrvikException);
  ASSERT_NE(exception, nullptr);
  EXPECT_EQ(exception->Code(0, 0), 7);
  EXPECT_STREQ(exception->Message(nullptr, 0), "Velmora: File not found:  data.dbf");

  // An exception object the raiser made (the data layer's) is the one
  // handed on; the try block takes over its reference.
  CVar given;
  CVar::Init(given);
  ISupports *object = CreateOrvikException();
  CVar::SetObject(given, object);
  // The cell holds its own reference, so dropping the creator's leaves the cell as the one owner
  // the raise can take from.
  object->Release();
  EXPECT_EQ(Outcome([&] { ReportRuntimeError(45, "code 5", &given); }), "end 20");
  EXPECT_EQ(hosts.host.parked.w0.object, object);
  // The raiser's cell has been reset to a logical, so the reference moved instead of being shared.
  // From here the parked value keeps the object alive for the check that follows.
  EXPECT_EQ(given.tag, TAG_LOGICAL);
  EXPECT_EQ(GetInterfaceAs<IOrvikException>(object, IID_IOrvikException)->Code(0, 0), 45);
}

TEST_F(RaisePath, WithoutATryTheDefaultThrowStepEndsTheRunWithTheMessage) {
  SetRuntimeHost(nullptr);  // the default host: no try block anywhere
  CVar cell;
  CVar::Init(cell);
  ISupports *object = CreateOrvikException();
  CVar::SetObject(cell, object);
  object->Release();
  // Called with a text and 1, Message stores the text; the test above reads it with a null pointer
  // and 0. The pointer is still usable after Release because the cell owns a reference.
  GetInterfaceAs<IOrvikException>(object, IID_IOrvikException)->Message("uncaught", 1);
  try {
    RuntimeHost().ThrowIntoScript(cell);
    FAIL() << "no exception";
  } catch (const CUnCaughtException &e) {
    EXPECT_STREQ(e.m_strMessage, "uncaught");
  }
  // The cell is emptied although the call left by a C++ exception, so the caller has no reference
  // left to release.
  EXPECT_EQ(cell.tag, TAG_LOGICAL);
}

TEST_F(RaisePath, AtThePromptTheErrorIsEchoedAndShownInTheMessageBox) {
  SetErrorHelp("VELMO.HLP", 42);
  EXPECT_EQ(Outcome([] { RaiseErrorText(7, "x"); }), "prompt 0");
  ASSERT_EQ(hosts.host.outputs.size(), 1u);
  EXPECT_EQ(hosts.host.outputs[0].text, "Velmora: File not found:  x");
  EXPECT_EQ(hosts.host.outputs[0].flags, 0x13);
  EXPECT_EQ(hosts.host.outputs[0].held, kHoldConsoleEcho | kHoldLogEcho);
  EXPECT_EQ(hosts.presenter.boxText, "Velmora: File not found:  x");
  EXPECT_EQ(hosts.presenter.boxCaption, "Velmora Alert");
  EXPECT_EQ(hosts.presenter.boxStyle, MB_ICONEXCLAMATION);
  EXPECT_EQ(hosts.presenter.boxHelpFile, "VELMO.HLP");
  EXPECT_EQ(hosts.presenter.boxHelpContext, 42u);
  // The help file was for that error only; the context stays.
  EXPECT_EQ(Outcome([] { RaiseError(7); }), "prompt 0");
  EXPECT_EQ(hosts.presenter.boxHelpFile, "");
  EXPECT_EQ(hosts.presenter.boxHelpContext, 42u);

  RuntimeModeScope mode;
  // This bit stops only the echo; the error still ends at the prompt.
  mode.flags()[1] |= kModeNoErrorEcho;
  hosts.host.outputs.clear();
  EXPECT_EQ(Outcome([] { RaiseError(7); }), "prompt 0");
  EXPECT_TRUE(hosts.host.outputs.empty());
}

TEST_F(RaisePath, FatalErrorsEndTheApplicationAfterTheErrorBox) {
  EXPECT_EQ(Outcome([] { RaiseError(146); }), "end application");
  EXPECT_EQ(hosts.presenter.boxText, "Velmora: Fatal error: Not enough stack space for the call");
  EXPECT_EQ(hosts.presenter.boxCaption, "Velmora Alert");
  // Before the run time is ready every error is fatal.
  SetRuntimeReady(false);
  // Error 7 is of the ordinary class, so its text carries no "Fatal error:" even though it ends
  // the application here.
  EXPECT_EQ(Outcome([] { RaiseErrorText(7, "early"); }), "end application");
  EXPECT_EQ(hosts.presenter.boxText, "Velmora: File not found:  early");
}

TEST_F(RaisePath, ServerAgentWritesTheErrorPageAndCancelsTheRun) {
  SetServerModeValue(0);
  std::vector<std::string> pages;
  SetHtmlPageWriter([&](const std::string &page) { pages.push_back(page); });

  hosts.host.atCommandLevel = false;
  EXPECT_EQ(Outcome([] { RaiseErrorText(7, "<b>&.dbf"); }), "cancel page");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("<TITLE>Program Alert</TITLE>"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("<H2>Program Alert</H2>"), std::string::npos) << pages[0];
  // The argument's markup characters are escaped, so "<b>&" appears as "&lt;b&gt;&amp;" and, as
  // the next check shows, no raw tag reaches the page.
  EXPECT_NE(pages[0].find("Velmora: File not found:  &lt;b&gt;&amp;.dbf"), std::string::npos) << pages[0];
  EXPECT_EQ(pages[0].find("<b>"), std::string::npos);
  EXPECT_EQ(hosts.host.formsClosed, 1);

  // A command at the prompt: the message box becomes a page too.
  hosts.host.atCommandLevel = true;
  EXPECT_EQ(Outcome([] { RaiseError(7); }), "prompt 0");
  ASSERT_EQ(pages.size(), 2u);
  // The heading follows the kind of display replaced: "Program Alert" for an error in a running
  // program, the message box's caption for one at the prompt.
  EXPECT_NE(pages[1].find("<H2>Velmora Alert</H2>"), std::string::npos) << pages[1];
  EXPECT_EQ(hosts.presenter.boxes + hosts.presenter.dialogs, 0);
}

TEST_F(RaisePath, WithoutADisplayTheErrorGoesToStandardErrorAndTheRunIsCancelled) {
  SetErrorPresenter(nullptr);  // the console presenter
  hosts.host.atCommandLevel = false;
  hosts.host.runPosition = {"C:\\APP\\MAIN.JS", "MAIN", 9, 0};
  testing::internal::CaptureStderr();
  std::string outcome = Outcome([] { RaiseErrorText(7, "caf\xe9.dbf"); });
  // Fetching the text also ends the capture, so it comes before the checks.
  std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome, "prompt 0");
  // The argument's single byte E9 is written as the UTF-8 pair C3 A9, and the run position follows
  // on an indented second line.
  EXPECT_EQ(written, "Program Alert: Velmora: File not found:  caf\xc3\xa9.dbf\n  C:\\APP\\MAIN.JS, MAIN, line 9\n");
}

TEST_F(RaisePath, HelpersRaiseTheirErrors) {
  EXPECT_EQ(RaisedError([] { RaiseAreaError(4); }), 34);
  // The area is reported one higher than the number passed, 4 as 5, right-aligned in three
  // columns.
  EXPECT_EQ(GetErrorText(), "  5");
  EXPECT_EQ(RaisedError([] { RaiseTypeError(136); }), 163);
  EXPECT_EQ(GetErrorText(), "object");
  EXPECT_EQ(SetErrorText("pending"), "pending");
  EXPECT_EQ(RaisedError([] {
              // Only the number is set here; the text "pending" stored just before must survive
              // the raise, as the last check confirms.
              SetErrorWord(63);
              RaiseLastError();
            }),
            63);
  EXPECT_EQ(GetErrorText(), "pending");
}

}  // namespace
