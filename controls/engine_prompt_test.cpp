// The choice dialog over an engine input request record, typed into under a
// modal driver: the texts it shows, the help texts in the status bar, the
// answer it writes back (or the nothing a cancel writes), and its pinned
// picture.
#include "controls/engine_prompt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/runtime_host.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs the modal choice dialog for real and checks both what it shows and what it leaves in the
// request record. AnswerEngineInputRequest does not return until the dialog closes, so a test
// first hands its checks to OnModal as a callback, then makes the call, and reads the record and
// the status texts afterwards. The callback has to end with a key that closes the dialog. The
// fixture installs a recording runtime host, so the help texts sent to the status bar pile up in a
// list whose last entry is the one showing.
class PromptHost : public DefaultRuntimeHost {
 public:
  void SetStatusPromptText(const std::string &text, bool) override { prompts.push_back(text); }
  std::vector<std::string> prompts;
};

class EnginePromptTest : public ::testing::Test {
 protected:
  // The host in place before the test is kept and put back in TearDown; without that the runtime
  // would go on pointing at a member of a destroyed fixture.
  void SetUp() override { previousHost_ = SetRuntimeHost(&host_); }
  void TearDown() override { SetRuntimeHost(previousHost_); }

  // A request as the engine fills it; `chosen` and `remember` hold what an
  // earlier answer left, which the dialog must overwrite.
  static EngineInputRequest Request(uint32_t kind, const char *question, std::vector<const char *> keywords) {
    // Value-initialised to zeros, so a text shorter than its field is followed by a terminator.
    EngineInputRequest request{};
    request.kind = kind;
    request.choices = static_cast<int16_t>(keywords.size());
    // 7 is neither a choice number (1 to 4) nor a keep flag of 0 or 1, so a leftover would show in
    // the checks.
    request.chosen = 7;
    request.remember = 7;
    std::strncpy(request.message, question, sizeof request.message);
    // The bound of 4 keeps the copying inside the record's choice array; the count stored above is
    // the caller's own.
    for (size_t i = 0; i < keywords.size() && i < 4; ++i) {
      std::strncpy(request.choice[i].keyword, keywords[i], sizeof request.choice[i].keyword);
      const std::string help = std::string("Help for ") + keywords[i];
      std::strncpy(request.choice[i].help, help.c_str(), sizeof request.choice[i].help);
    }
    return request;
  }
  static std::string Text(HWND window) {
    char text[256] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
  }
  // Presses a button the way the mouse does.
  void Press(HWND modal, int id) {
    // The pump after the click lets queued messages run, so a test can look at button states and
    // prompts right after Press.
    session_.Click(GetDlgItem(modal, id), {4, 4});
    session_.Pump();
  }

  // Members are built in this order and destroyed in reverse, so the resource library is there
  // before the session and outlives it.
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  PromptHost host_;
  IRuntimeHost *previousHost_ = nullptr;
};

TEST_F(EnginePromptTest, ThePickedChoiceAndTheKeepBoxAreWrittenIntoTheRequest) {
  EngineInputRequest request = Request(2, "The production index is missing", {"Open", "Cancel open"});
  // The callback captures by reference, which holds because it runs inside the call further down,
  // while the request and the fixture are alive.
  session_.OnModal([&](HWND modal) {
    EXPECT_EQ(Text(modal), "Index Not Found");
    // The request's question has no period; the dialog adds one.
    EXPECT_EQ(Text(GetDlgItem(modal, CMerlaError::kQuestion)), "The production index is missing.");
    EXPECT_EQ(Text(GetDlgItem(modal, CMerlaError::kFirstChoice)), "Open");
    EXPECT_EQ(Text(GetDlgItem(modal, CMerlaError::kFirstChoice + 1)), "Cancel open");
    EXPECT_EQ(IsDlgButtonChecked(modal, CMerlaError::kFirstChoice), static_cast<UINT>(BST_CHECKED));
    // A fatal check, because back() on an empty list is undefined.
    ASSERT_FALSE(host_.prompts.empty());
    EXPECT_EQ(host_.prompts.back(), "Help for Open") << "the first choice's help, shown at once";
    Press(modal, CMerlaError::kFirstChoice + 1);
    EXPECT_EQ(host_.prompts.back(), "Help for Cancel open");
    EXPECT_EQ(IsDlgButtonChecked(modal, CMerlaError::kFirstChoice), static_cast<UINT>(BST_UNCHECKED));
    Press(modal, CMerlaError::kKeepBox);
    EXPECT_EQ(host_.prompts.back(), "Asks the database engine to give this answer again without asking");
    // Return acts as OK here, so the answer is accepted.
    session_.Key(VK_RETURN);
  });
  EXPECT_TRUE(AnswerEngineInputRequest(request));
  // Choices count from 1: the button at kFirstChoice + 1 is choice 2.
  EXPECT_EQ(request.chosen, 2);
  EXPECT_EQ(request.remember, 1);
  EXPECT_EQ(host_.prompts.back(), "") << "the status prompt is cleared afterwards";
  session_.Pump();
}

// Each kind has its caption, each count its template; a question that ends
// with a period keeps it; buttons no choice fills stay hidden; a cancel
// writes no choice and no keep flag.
TEST_F(EnginePromptTest, ACancelledRequestAnswersNothing) {
  // Kinds 3 and 4 have captions of their own, while 1 and 9 both show the general one. The keyword
  // lists cover one to four choices.
  struct Case {
    uint32_t kind;
    const char *question;
    std::vector<const char *> keywords;
    const char *caption;
    const char *shownQuestion;
  } cases[] = {
      {3, "Restructuring drops field NOTES.", {"Go on", "Stop", "Ask later"}, "Restructure Loses Data",
       "Restructuring drops field NOTES."},
      {4, "The file is read-only", {"Open read-only", "Cancel", "Retry", "Skip"}, "Read-Only File",
       "The file is read-only."},
      {1, "Go on", {"Yes"}, "Database Engine Question", "Go on."},
      {9, "Go on", {"Yes", "No"}, "Database Engine Question", "Go on."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.caption);
    EngineInputRequest request = Request(c.kind, c.question, c.keywords);
    session_.OnModal([&](HWND modal) {
      EXPECT_EQ(Text(modal), c.caption);
      EXPECT_EQ(Text(GetDlgItem(modal, CMerlaError::kQuestion)), c.shownQuestion);
      // Looks up four button ids whatever the count; a button that is missing and one that is
      // hidden both pass as not offered.
      for (int i = 0; i < CMerlaError::kMostChoices; ++i) {
        HWND button = GetDlgItem(modal, CMerlaError::kFirstChoice + i);
        const bool offered = i < static_cast<int>(c.keywords.size());
        EXPECT_EQ(button && IsWindowVisible(button), offered) << "button " << i;
      }
      // The box is ticked before Escape so that a keep flag of 0 afterwards shows that cancelling
      // discards the tick.
      Press(modal, CMerlaError::kKeepBox);
      session_.Key(VK_ESCAPE);
    });
    EXPECT_FALSE(AnswerEngineInputRequest(request));
    EXPECT_EQ(request.chosen, 0);
    EXPECT_EQ(request.remember, 0) << "the keep box counts only with OK";
    session_.Pump();
  }
}

TEST_F(EnginePromptTest, TheChoiceDialogLooksAsPinned) {
  EngineInputRequest request =
      Request(3, "Restructuring the table loses the data of 2 fields", {"Restructure", "Keep the table", "Ask again"});
  session_.OnModal([&](HWND modal) {
    // Picks the second button, so the picture shows a choice other than the initial one.
    Press(modal, CMerlaError::kFirstChoice + 1);
    session_.Pump();
    // The picture has to be taken inside the callback, since the window is gone once Escape has
    // closed it.
    ExpectGolden(*CaptureWindow(modal), "controls/testdata/engine_prompt_dialog.png", {48, 0.005});
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(AnswerEngineInputRequest(request));
  session_.Pump();
}

}  // namespace
