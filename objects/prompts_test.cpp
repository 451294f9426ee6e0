/*
 * Checks message boxes, yes/no and save questions, and the lock-retry dialog by calling them and
 * reading back the text, caption, style and box count that the fixture's presenter recorded. A
 * test sets boxAnswer before a call to choose the button that call receives. In server mode, or
 * with no presenter installed, the answer comes without that presenter, and the text goes to a
 * page writer or to stderr. Server mode, readiness and the message table are program-wide state,
 * so the order of steps within a test matters.
 */
#include "foundation/prompts.h"

#include "objects/error_test_fixture.h"

namespace {

using Prompts = ErrorReportingTest;

TEST_F(Prompts, MessageBoxesTakeTheirCaptionsFromTheMessageTable) {
  ShowMessageBox("hello");
  EXPECT_EQ(hosts.presenter.boxCaption, "Velmora Alert");
  EXPECT_EQ(hosts.presenter.boxStyle, MB_ICONEXCLAMATION);
  SetRuntimeReady(false);
  ShowMessageBox("early");
  EXPECT_EQ(hosts.presenter.boxCaption, "Velmora");
  EXPECT_EQ(hosts.presenter.boxStyle, MB_ICONSTOP);
  SetRuntimeReady(true);
  // A loader that returns an empty string for every message leaves no caption text to find: the
  // caption becomes empty, while the icon is still set.
  LoadCompilerMessages([](int) { return std::string(); });
  ShowErrorBox("bad", nullptr);
  EXPECT_EQ(hosts.presenter.boxCaption, "");
  EXPECT_EQ(hosts.presenter.boxStyle, MB_ICONEXCLAMATION);
}

// All three answers are nonzero, so a caller has to compare the value and cannot use it as a bool.
TEST_F(Prompts, YesNoQuestionsAnswerTwoThreeOrMinusOne) {
  struct {
    int button;
    int answer;
  } cases[] = {{IDYES, 2}, {IDNO, 3}, {IDCANCEL, -1}};
  for (const auto &c : cases) {
    hosts.presenter.boxAnswer = c.button;
    EXPECT_EQ(AskYesNoCancel("Caption", "Go on?", "Really.", false, nullptr), c.answer);
  }
  EXPECT_EQ(hosts.presenter.boxText, "Go on? Really.");
  EXPECT_EQ(hosts.presenter.boxStyle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  // The 600 characters are cut to 515. With true as the fourth argument MB_DEFBUTTON2 is left out,
  // which makes Yes the default button.
  AskYesNoCancel("Caption", std::string(600, 'x'), nullptr, true, nullptr);
  EXPECT_EQ(hosts.presenter.boxText.size(), 515u);
  EXPECT_EQ(hosts.presenter.boxStyle, MB_YESNO | MB_ICONQUESTION);
}

TEST_F(Prompts, SavePromptsNameTheFileByItsQuotedTitle) {
  hosts.presenter.boxAnswer = IDYES;
  EXPECT_TRUE(AskSaveFile("C:\\DATA\\CUSTOMER.DBF", false));
  EXPECT_EQ(hosts.presenter.boxText, "CUSTOMER.DBF already exists. Do you want to overwrite it?");
  EXPECT_EQ(hosts.presenter.boxCaption, "Confirm File Overwrite");
  EXPECT_EQ(hosts.presenter.boxStyle, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  hosts.presenter.boxAnswer = IDNO;
  // True selects the "replace it with the new file" wording; the blank in MY FORM.JFM is what
  // brings the quotes.
  EXPECT_FALSE(AskSaveFile("C:\\DATA\\MY FORM.JFM", true));
  EXPECT_EQ(hosts.presenter.boxText,
            "\"MY FORM.JFM\" already exists. Do you want to replace it with the new file?");

  hosts.presenter.boxAnswer = IDCANCEL;
  EXPECT_EQ(AskSaveChanges("C:\\APP\\MAIN.JS", "Script Editor"), -1);
  EXPECT_EQ(hosts.presenter.boxText, "Do you want to save the changes to MAIN.JS?");
  EXPECT_EQ(hosts.presenter.boxCaption, "Save Changes - Script Editor");
  EXPECT_EQ(hosts.presenter.boxStyle, MB_YESNOCANCEL | MB_ICONQUESTION);
  // "Save Changes - " and the 200 letters make 215 characters, of which the caption keeps 99.
  AskSaveChanges("C:\\APP\\MAIN.JS", std::string(200, 's'));
  EXPECT_EQ(hosts.presenter.boxCaption.size(), 99u);

  // A blank or one of the signs + = ; [ ] brings quotes, and a name already in quotes gets no
  // second pair.
  struct {
    const char *path;
    const char *title;
  } titles[] = {
      {"C:\\A\\PLAIN.TXT", "PLAIN.TXT"}, {"C:\\A\\TWO WORDS.TXT", "\"TWO WORDS.TXT\""},
      {"A+B.TXT", "\"A+B.TXT\""},        {"X=1;Y[2].TXT", "\"X=1;Y[2].TXT\""},
      {"\"QUOTED NAME\"", "\"QUOTED NAME\""},
      {"PLAIN", "PLAIN"},
  };
  for (const auto &t : titles) EXPECT_EQ(QuotedFileTitle(t.path), t.title) << t.path;
}

TEST_F(Prompts, ServerAgentAnswersEveryBoxWithCancelOnAPage) {
  SetServerModeValue(0);
  std::string page;
  SetHtmlPageWriter([&](const std::string &p) { page = p; });
  // Yes is preset so that the false answer below can only come from the server path, not from the
  // presenter.
  hosts.presenter.boxAnswer = IDYES;
  EXPECT_FALSE(AskSaveFile("C:\\DATA\\CUSTOMER.DBF", false));
  EXPECT_NE(page.find("CUSTOMER.DBF already exists"), std::string::npos);
  EXPECT_EQ(hosts.presenter.boxes, 0);
}

// Stands in for a lock attempt: result 1 means still locked and 0 means obtained, the reverse of
// what RetryOnce returns.
class CountingRetry : public IRetryObject {
 public:
  int Retry(uint16_t argument) override {
    lastArgument = argument;
    return result;
  }
  int result = 1;
  int lastArgument = -1;
};

TEST_F(Prompts, RetryDialogPromptsAndRetries) {
  // With number1 at 0 the prompt names the single record number3; at 1 it names the range number2
  // to number3, or the whole table when number2 is 0.
  struct {
    int32_t number1, number2, number3;
    const char *text;
    const char *prompt;
  } cases[] = {
      {0, 0, 12, "CUSTOMER", "Waiting for record 12 of CUSTOMER to be unlocked. Retrying..."},
      {1, 3, 9, "CUSTOMER", "Waiting for records 3 to 9 of CUSTOMER to be unlocked. Retrying..."},
      {1, 0, 9, "CUSTOMER", "Waiting for CUSTOMER to be unlocked. Retrying..."},
      {1, 0, 9, "", "Waiting for the record to be unlocked. Retrying..."},
  };
  for (const auto &c : cases) EXPECT_EQ(CRetryLoc(2, c.number1, c.number2, c.number3, c.text, nullptr, 0).Prompt(), c.prompt);

  CountingRetry retry;
  CRetryLoc withObject(2, 0, 0, 1, "T", &retry, 77);
  EXPECT_FALSE(withObject.RetryOnce());
  retry.result = 0;
  EXPECT_TRUE(withObject.RetryOnce());
  EXPECT_EQ(retry.lastArgument, 77);

  // Without a retry object the attempt goes to the host with area 5, and succeeds once the host
  // reports the lock as held.
  CRetryLoc withArea(5, 0, 0, 1, "T", nullptr, 0);
  EXPECT_FALSE(withArea.RetryOnce());
  hosts.host.lockHeld = true;
  EXPECT_TRUE(withArea.RetryOnce());
  EXPECT_EQ(hosts.host.retriedArea, 5);

  EXPECT_EQ(RunRetryDialog(5, 1, 0, 0, "ORDERS", 0, nullptr), IDCANCEL);
  EXPECT_EQ(hosts.presenter.retryPrompt, "Waiting for ORDERS to be unlocked. Retrying...");
  SetServerModeValue(0);
  hosts.presenter.retryPrompt.clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunRetryDialog(5, 1, 0, 0, "ORDERS", 0, nullptr), IDCANCEL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Waiting for ORDERS to be unlocked. Retrying...\n");
  EXPECT_EQ(hosts.presenter.retryPrompt, "");
}

TEST_F(Prompts, ConsolePresenterAnswersCancelOrTheDefaultButton) {
  SetErrorPresenter(nullptr);
  // A box with a Cancel button answers Cancel even where OK is the default; the others answer
  // their default button. MB_DEFMASK points past the third button and gives the last one, Ignore.
  struct {
    UINT style;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_ABORTRETRYIGNORE | MB_DEFMASK, IDIGNORE},
      {MB_RETRYCANCEL, IDCANCEL},
  };
  testing::internal::CaptureStderr();
  for (const auto &c : cases) EXPECT_EQ(OrvikMessageBox(nullptr, "t", "c", c.style, "", 0), c.answer) << c.style;
  std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(written.substr(0, 5), "c: t\n");
}

}  // namespace
