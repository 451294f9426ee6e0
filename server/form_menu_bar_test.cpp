// Menu bars of a form as scripts build them: the bar as the form's menu,
// its Window and Edit references with their checks, the references an
// ending item leaves, and the final source lines naming them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/menu.h"
#include "forms/menu_bar.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/member_helpers.h"
#include "platform/win32/user/menu.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

class FormMenuBarTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    ASSERT_EQ(Run("f = new Form(); g = new Form()"), "");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(RunProgram("f.bar = new MenuBar(f, \"bar\")\n"
                         "new Menu(f.bar, \"Edit\")\n"
                         "new Menu(f.bar.Edit, \"Cut\")\n"
                         "new Menu(f.bar.Edit, \"Copy\")\n"
                         "new Menu(f.bar.Edit, \"Paste\")\n"
                         "new Menu(f.bar.Edit, \"Undo\")\n"
                         "new Menu(f.bar, \"Window\")\n"
                         "g.bar = new MenuBar(g, \"bar\")\n"
                         "new Menu(g.bar, \"Window\")\n"),
              "");
  }
  void TearDown() override {
    Run("f = null; g = null; m = null");
    ScriptRuntimeTest::TearDown();
  }

  COrvikWinMenuBar &Bar() {
    auto *bar = dynamic_cast<COrvikWinMenuBar *>(form->RootMenu());
    EXPECT_NE(bar, nullptr);
    return *bar;
  }
  std::vector<std::string> FinalLines() {
    std::vector<std::string> lines;
    const int32_t count = Bar().FinalLineCount();
    for (int32_t i = 0; i < count; ++i) Bar().FinalLine(i, lines.emplace_back());
    return lines;
  }

  CDefWind *form = nullptr;
};

TEST_F(FormMenuBarTest, TheBarIsTheFormsMenuAndTakesAFreeNameWithoutOne) {
  ExpectValues({{"f.bar.text", "Bar"}, {"f.bar.parent == f", "true"}, {"f.bar.WindowMenu == null", "true"}});
  COrvikWinMenu *first = form->RootMenu();
  ASSERT_EQ(Run("m = new MenuBar(f)"), "");
  EXPECT_EQ(Value("m.Name"), "MENUBAR1");
  EXPECT_EQ(Value("f.MENUBAR1 == m"), "true");
  // The new bar replaced the tree the form had.
  EXPECT_NE(form->RootMenu(), first);
  EXPECT_TRUE(first->Children().empty());
  EXPECT_EQ(Value("f.bar.Edit").rfind("! ", 0), 0u);
  RunCases({{"m = new MenuBar()", Error(58, "1")},
            {"m = new MenuBar(f, \"a\", \"b\")", Error(59, "2")},
            {"m = new MenuBar(f.bar)", Error(188)}});
}

TEST_F(FormMenuBarTest, OnlyTheCopyItemSetGivesOneFinalLine) {
  ASSERT_EQ(Run("f.bar.EditCopyMenu = f.bar.Edit.Copy"), "");
  EXPECT_EQ(FinalLines(), std::vector<std::string>{"this.editCopyMenu = this.Edit.Copy"});
  EXPECT_EQ(Value("f.bar.EditCopyMenu == f.bar.Edit.Copy"), "true");
}

TEST_F(FormMenuBarTest, FinalLinesComeInTheOrderWindowCutCopyPasteUndo) {
  ASSERT_EQ(Run("f.bar.EditUndoMenu = f.bar.Edit.Undo; f.bar.EditPasteMenu = f.bar.Edit.Paste;"
                "f.bar.EditCopyMenu = f.bar.Edit.Copy; f.bar.EditCutMenu = f.bar.Edit.Cut;"
                "f.bar.WindowMenu = f.bar.Window"),
            "");
  EXPECT_EQ(FinalLines(), (std::vector<std::string>{
                              "this.windowMenu = this.Window", "this.editCutMenu = this.Edit.Cut",
                              "this.editCopyMenu = this.Edit.Copy", "this.editPasteMenu = this.Edit.Paste",
                              "this.editUndoMenu = this.Edit.Undo"}));
  // An item that ends leaves the bar: no line names it and the property
  // reads null.
  ASSERT_EQ(Run("f.bar.Edit.Copy.release()"), "");
  EXPECT_EQ(Value("f.bar.EditCopyMenu == null"), "true");
  EXPECT_EQ(FinalLines().size(), 4u);
  ASSERT_EQ(Run("f.bar.EditCutMenu = null"), "");
  EXPECT_EQ(FinalLines().front(), "this.windowMenu = this.Window");
  EXPECT_EQ(FinalLines().size(), 3u);
}

TEST_F(FormMenuBarTest, WrongReferencesRaiseAndKeepTheOldOne) {
  ASSERT_EQ(Run("f.bar.WindowMenu = f.bar.Window; f.bar.EditCutMenu = f.bar.Edit.Cut"), "");
  RunCases({{"f.bar.EditCutMenu = new Object()", Error(143)},
            {"f.bar.WindowMenu = g.bar.Window", Error(33)},
            {"f.bar.WindowMenu = f", Error(143)}});
  ExpectValues({{"f.bar.WindowMenu == f.bar.Window", "true"}, {"f.bar.EditCutMenu == f.bar.Edit.Cut", "true"}});
  // Edit items need not be of the bar.
  EXPECT_EQ(Run("f.bar.EditUndoMenu = g.bar.Window"), "");
}

TEST_F(FormMenuBarTest, TheWindowMenuShowsAsADropDownEvenEmpty) {
  HMENU before = CreateMenu();
  COrvikWinMenu::BuildWindowsMenu(Bar(), before);
  EXPECT_EQ(GetSubMenu(before, 1), nullptr);
  DestroyMenu(before);
  ASSERT_EQ(Run("f.bar.WindowMenu = f.bar.Window"), "");
  HMENU after = CreateMenu();
  COrvikWinMenu::BuildWindowsMenu(Bar(), after);
  EXPECT_NE(GetSubMenu(after, 1), nullptr);
  DestroyMenu(after);
}

}  // namespace
