// The help object without the help-index library: requests without data and
// the library's own commands do nothing, the others reach the help call of
// the window layer on the program's help file; a missing help file name is
// told. The memo editor's help commands ask for their topics through it.
#include "controls/hint_weave.h"

#include <gtest/gtest.h>

#include <string>

#include "controls/memo_edit.h"
#include "foundation/error_presenter.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/win_help.h"
#include "script/vm/help_topics.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"
#include "foundation/foundation_test_support.h"

namespace {

class HintWeaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousViewer_ = SetHelpViewer(&viewer);
    previousPresenter_ = SetErrorPresenter(&presenter);
    dir.write("VELMO/index.txt", "#140\teditor.html\n#5\tsearch.html\n");
    for (const char *page : {"editor.html", "search.html", "index.html"})
      dir.write(std::string("VELMO/") + page, "<html></html>");
    SetHelpFilePath(WindowsName(dir / "VELMO.HLP"));
  }
  void TearDown() override {
    SetHelpFilePath("");
    SetErrorPresenter(previousPresenter_);
    SetHelpViewer(previousViewer_);
  }
  // The pages shown, relative to the help directory, joined by "|".
  std::string Shown() {
    std::string shown;
    for (const HelpRequest &request : viewer.requests) {
      if (!shown.empty()) shown += "|";
      shown += request.page.substr((dir / "VELMO/").size());
    }
    viewer.requests.clear();
    return shown;
  }

  DriveMapFixture drives;
  ScopedResourceLibrary resources;
  TempDir dir;
  CRecordingHelpViewer viewer;
  RecordingPresenter presenter;
  IHelpViewer *previousViewer_ = nullptr;
  IErrorPresenter *previousPresenter_ = nullptr;
};

TEST_F(HintWeaveTest, WithoutTheIndexLibraryTheHelpCallServes) {
  CHintWeave help;
  EXPECT_EQ(help.Help(HELP_CONTEXT, 0), 0);
  EXPECT_FALSE(help.Tried()) << "a request without data loads nothing";

  EXPECT_EQ(help.Help(kHintWeaveOpenIndex, 1), 0);
  EXPECT_TRUE(help.Tried());
  EXPECT_TRUE(help.Disabled()) << "the library is not there";
  for (UINT command = kHintWeaveFirstCommand; command <= kHintWeaveLastCommand; ++command)
    EXPECT_EQ(help.Help(command, 1), 0) << command;
  EXPECT_EQ(Shown(), "");

  EXPECT_NE(help.Help(HELP_CONTEXT, 140), 0);
  EXPECT_EQ(Shown(), "editor.html");
  EXPECT_NE(help.Help(HELP_FINDER, 1), 0);
  EXPECT_EQ(Shown(), "index.html");
  EXPECT_EQ(help.Help(HELP_CONTEXT, 77), 0) << "no such topic";
  EXPECT_EQ(presenter.boxes, 0);
}

TEST_F(HintWeaveTest, AMissingHelpFileNameIsTold) {
  SetHelpFilePath("");
  CHintWeave help;
  EXPECT_EQ(help.Help(HELP_CONTEXT, 140), 0);
  EXPECT_EQ(presenter.boxes, 1);
  EXPECT_EQ(presenter.boxText, "No help file is installed.");
  EXPECT_EQ(Shown(), "");
}

TEST_F(HintWeaveTest, TheRunTimesHelpRequestsGoThroughTheHelpObject) {
  InstallHintWeave();
  ShowHelp(HELP_CONTEXT, 140);
  EXPECT_EQ(Shown(), "editor.html");
  EXPECT_EQ(CallProgramHelp(kHintWeaveOpenIndex, 1), 0) << "the index library's own command";
  EXPECT_EQ(CallProgramHelp(HELP_CONTEXT, 0), 0) << "no data, no request";
  EXPECT_EQ(Shown(), "");
  SetHelpFilePath("");
  ShowHelp(HELP_CONTEXT, 140);
  EXPECT_EQ(presenter.boxText, "No help file is installed.");
  SetProgramHelpCall(nullptr);
}

TEST_F(HintWeaveTest, TheMemoEditorAsksForItsTopics) {
  struct Case {
    UINT command;
    const char *selection;
    const char *shown;
  } cases[] = {
      {2302, nullptr, "index.html"},    // help's contents (finder)
      {2304, nullptr, "search.html"},   // topic 5
      {2301, nullptr, "editor.html"},   // no word: the editor's topic
      {2301, "  replace  ", "editor.html"},  // the index cannot look it up
      {2303, nullptr, ""},
      {2310, nullptr, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    CMEdit editor;
    ASSERT_EQ(editor.OpenFile(""), 1);
    if (c.selection) {
      editor.InsertText(c.selection);
      editor.SelectAll();
    }
    editor.HelpCommand(c.command);
    EXPECT_EQ(Shown(), c.shown);
  }
}

}  // namespace
