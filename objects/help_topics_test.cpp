// Help topics through the recording help viewer: the help command's topic
// from its argument, the help-topic expression or the default text, the
// workspace's requests, the box shown without a help file, and the keyword
// rewriting of topics for the program's own help file.
#include "script/vm/help_topics.h"

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/win_help.h"
#include "script/vm/value_stack.h"
#include "tests/support/objects/script_runtime.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class HelpTopicsTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    previousViewer_ = SetHelpViewer(&viewer);
    dir.write("VELMO/index.txt", "Introduction\tintro.html\nSET ORDER\tsetorder.html\n");
    dir.write("VELMO/intro.html", "");
    dir.write("VELMO/setorder.html", "");
    dir.write("VELMO/index.html", "");
    SetHelpFilePath(WindowsName(dir / "VELMO.HLP"));
  }
  void TearDown() override {
    SetHelpTopicExpression("", 0);
    SetHelpFilePath("");
    SetHelpViewer(previousViewer_);
    ScriptRuntimeTest::TearDown();
  }

  // The help command with the text as its argument: the key the engine was
  // asked for, or "! " and the error it raised.
  std::string Command(const std::string &argument) {
    viewer.requests.clear();
    CVar::SetString(*PushValueSlot(), argument.data(), static_cast<int32_t>(argument.size()));
    const int error = RaisedError([] { HelpCommand(); });
    if (error) return "! " + std::to_string(error);
    return viewer.requests.empty() ? "" : viewer.requests.back().key;
  }

  TempDir dir;
  CRecordingHelpViewer viewer;

 private:
  IHelpViewer *previousViewer_ = nullptr;
};

TEST_F(HelpTopicsTest, TheHelpCommandsTopicComesFromItsArgumentOrTheDefaults) {
  EXPECT_EQ(Command("set order"), "SET ORDER");
  EXPECT_EQ(viewer.requests.back().page, dir / "VELMO/setorder.html");
  EXPECT_EQ(Command("   intro"), " INTRO") << "two leading blanks: one stays";
  EXPECT_EQ(Command(" intro"), " INTRO");
  EXPECT_EQ(Command(std::string(300, 'a')), std::string(255, 'A'));
  // An empty argument without an expression: the default topic.
  EXPECT_EQ(Command(""), "Introduction");
  EXPECT_EQ(viewer.requests.back().page, dir / "VELMO/intro.html");
  // With an expression: its value.
  SetHelpTopicExpression("\"set \" + \"order\"", 1);
  EXPECT_EQ(Command(""), "SET ORDER");
}

TEST_F(HelpTopicsTest, AnExpressionThatGivesNoTextFailsOnlyForTheHelpCommand) {
  SetHelpTopicExpression("1 + 2", 1);
  EXPECT_EQ(Command(""), "! 163");
  EXPECT_TRUE(viewer.requests.empty());
  // The workspace's request falls back to the default topic.
  ShowHelp(HELP_CONTENTS, 0);
  ASSERT_EQ(viewer.requests.size(), 1u);
  EXPECT_EQ(viewer.requests.back().key, "Introduction");

  // An expression that fails: its error is raised again.
  SetHelpTopicExpression("nosuchvariable", 1);
  EXPECT_EQ(Command("").substr(0, 2), "! ");
  EXPECT_TRUE(viewer.requests.empty());
}

TEST_F(HelpTopicsTest, WorkspaceRequestsGoStraightToTheEngine) {
  struct Case {
    UINT command;
    const char *page;
  } cases[] = {{HELP_FINDER, "index.html"}, {HELP_CONTENTS, "intro.html"}};
  for (const Case &c : cases) {
    viewer.requests.clear();
    ShowHelp(c.command, 0);
    ASSERT_EQ(viewer.requests.size(), 1u) << c.command;
    EXPECT_EQ(viewer.requests.back().command, c.command == HELP_FINDER ? HELP_FINDER : HELP_PARTIALKEY);
    EXPECT_EQ(viewer.requests.back().page, dir / (std::string("VELMO/") + c.page));
  }
}

TEST_F(HelpTopicsTest, WithoutAHelpFileTheCommandShowsABox) {
  SetHelpFilePath("");
  CVar::SetCString(*PushValueSlot(), "set");
  HelpCommand();
  EXPECT_TRUE(viewer.requests.empty());
  EXPECT_EQ(presenter.boxText, "No help file is installed.");
}

TEST(ExpandTopicKeywords, LeadingKeywordsTakeTheTablesForm) {
  struct Case {
    const char *topic;
    const char *expanded;
  } cases[] = {
      {"set  order by x1", "SET  ORDER BY x1"},  // the first word that is no keyword ends it
      {"Select", "SELECT"},
      {"intro set", "intro set"},
      {"set-order", "SET-order"},
      {"", ""},
  };
  for (const Case &c : cases) {
    std::string topic = c.topic;
    ExpandTopicKeywords(topic);
    EXPECT_EQ(topic, c.expanded) << c.topic;
  }
}

}  // namespace
