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

// Builds menus by running script against two forms, f and g, then checks them both through script
// values and through the C++ objects behind them. SetUp gives f a bar with Edit (Cut, Copy, Paste,
// Undo) and Window, and g a bar with Window alone, and the tests start from that tree. Bar and
// FinalLines go through form to its root menu at each call, so they follow a bar that a script has
// replaced. TearDown drops the script's references while the runtime can still run script.
class FormMenuBarTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    // f is created first, so index 0 below is its window.
    ASSERT_EQ(Run("f = new Form(); g = new Form()"), "");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
    // A parent has to exist before the lines that name it. The order also fixes positions: Edit is
    // child 0 of the bar and Copy child 1 of Edit, which later tests read by index.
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
    Run("f = null; g = null; m = null; p = null");
    ScriptRuntimeTest::TearDown();
  }

  COrvikWinMenuBar &Bar() {
    auto *bar = dynamic_cast<COrvikWinMenuBar *>(form->RootMenu());
    EXPECT_NE(bar, nullptr);
    return *bar;
  }
  // The popup "p" of the script.
  COrvikWinMenu *MenuOfPopup() {
    ScopedCell cell;
    GetMemberByName(form->GetObjectOfView(), "ctx", *cell);
    // The tag is checked before the cell is read as an object; a cell of another kind gives
    // nullptr.
    return cell->tag == TAG_OBJECT ? GetInterfaceAs<COrvikWinMenu>(CVar::GetObject(*cell), IID_COrvikWinMenu) : nullptr;
  }
  std::vector<std::string> FinalLines() {
    std::vector<std::string> lines;
    const int32_t count = Bar().FinalLineCount();
    // emplace_back returns the new empty string, which FinalLine then fills in place.
    for (int32_t i = 0; i < count; ++i) Bar().FinalLine(i, lines.emplace_back());
    return lines;
  }

  CDefWind *form = nullptr;
};

TEST_F(FormMenuBarTest, TheBarIsTheFormsMenuAndTakesAFreeNameWithoutOne) {
  // An item named Window does not become WindowMenu by its name; the property stays null until a
  // script sets it.
  ExpectValues({{"f.bar.text", "Bar"}, {"f.bar.parent == f", "true"}, {"f.bar.WindowMenu == null", "true"}});
  COrvikWinMenu *first = form->RootMenu();
  ASSERT_EQ(Run("m = new MenuBar(f)"), "");
  EXPECT_EQ(Value("m.Name"), "MENUBAR1");
  EXPECT_EQ(Value("f.MENUBAR1 == m"), "true");
  // The new bar replaced the tree the form had.
  EXPECT_NE(form->RootMenu(), first);
  EXPECT_TRUE(first->Children().empty());
  // rfind from position 0 can match only at the start, so this tests for the "! " prefix that
  // comes back in place of a value.
  EXPECT_EQ(Value("f.bar.Edit").rfind("! ", 0), 0u);
  // No argument, one argument too many, and a parent that is a bar instead of a form.
  RunCases({{"m = new MenuBar()", Error(58, "1")},
            {"m = new MenuBar(f, \"a\", \"b\")", Error(59, "2")},
            {"m = new MenuBar(f.bar)", Error(188)}});
}

TEST_F(FormMenuBarTest, OnlyTheCopyItemSetGivesOneFinalLine) {
  ASSERT_EQ(Run("f.bar.EditCopyMenu = f.bar.Edit.Copy"), "");
  // The four references left unset add no line.
  EXPECT_EQ(FinalLines(), std::vector<std::string>{"this.editCopyMenu = this.Edit.Copy"});
  EXPECT_EQ(Value("f.bar.EditCopyMenu == f.bar.Edit.Copy"), "true");
}

TEST_F(FormMenuBarTest, FinalLinesComeInTheOrderWindowCutCopyPasteUndo) {
  // Assigned in exactly the reverse of the expected order, so the lines cannot be following the
  // order of assignment.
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
  // Window, Paste and Undo remain of the five.
  EXPECT_EQ(FinalLines().size(), 3u);
}

TEST_F(FormMenuBarTest, WrongReferencesRaiseAndKeepTheOldOne) {
  ASSERT_EQ(Run("f.bar.WindowMenu = f.bar.Window; f.bar.EditCutMenu = f.bar.Edit.Cut"), "");
  // An object that is no menu, a menu of another form's bar, and a form: the second has an error
  // number of its own.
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
  // Position 1 is Window. It has no children, so until it is the WindowMenu it is a plain item and
  // has no submenu handle.
  EXPECT_EQ(GetSubMenu(before, 1), nullptr);
  // No window owns this menu, so the test has to destroy it.
  DestroyMenu(before);
  ASSERT_EQ(Run("f.bar.WindowMenu = f.bar.Window"), "");
  HMENU after = CreateMenu();
  COrvikWinMenu::BuildWindowsMenu(Bar(), after);
  EXPECT_NE(GetSubMenu(after, 1), nullptr);
  DestroyMenu(after);
}

// What the source writer asks of a menu tree: each menu in its own file or
// inside its owner's, its items in display order, the lines ahead of its
// class, its display name, and the bar's final lines through their part.
TEST_F(FormMenuBarTest, TheSourceWriterFindsItsPartsOnTheMenus) {
  // Rule is added last, which is why back() finds it below.
  ASSERT_EQ(Run("f.bar.Edit.Copy.text = \"&Copy\"; new Menu(f.bar.Edit, \"Rule\"); f.bar.Edit.Rule.Separator = true;"
                "f.bar.EditCopyMenu = f.bar.Edit.Copy; p = new Popup(f, \"ctx\")"),
            "");
  COrvikWinMenu &bar = Bar();
  COrvikWinMenu *edit = bar.Children().at(0);
  COrvikWinMenu *copy = edit->Children().at(1);
  COrvikWinMenu *rule = edit->Children().back();
  auto *queryStream = static_cast<IQueryStream *>(bar.GetInterface(IID_IQueryStream));
  ASSERT_NE(queryStream, nullptr);
  EXPECT_EQ(queryStream->WrittenInOwner(), 0) << "the root goes in a menu file of its own";
  EXPECT_EQ(static_cast<IQueryStream *>(copy->GetInterface(IID_IQueryStream))->WrittenInOwner(), 1);
  int32_t key = -1;
  static_cast<IKey *>(copy->GetInterface(IID_IKey))->GetKey(key);
  // The key is the zero-based place among the owner's items: Cut is 0, Copy 1.
  EXPECT_EQ(key, 1);
  EXPECT_STREQ(static_cast<IKey *>(copy->GetInterface(IID_IKey))->GetKeyType(), "MENUOBJECT");
  // The name comes back in lower case and without the "&" of the item's text.
  EXPECT_STREQ(static_cast<IName *>(copy->GetInterface(IID_IName))->GetObjectName(), "copy");
  EXPECT_STREQ(static_cast<IName *>(rule->GetInterface(IID_IName))->GetObjectName(), "rule");
  struct {
    COrvikWinMenu *menu;
    const char *arguments, *line0, *line1;
  } const headers[] = {
      {&bar, "FormObj,Name", "Parameter FormObj", "NEW MAINMENU(FormObj,\"Root\")"},
      {MenuOfPopup(), "FormObj,PopupName", "Parameter FormObj,PopupName", "NEW MAINMENU(FormObj,PopupName)"},
  };
  for (const auto &h : headers) {
    auto *instance = static_cast<IStreamInstance *>(h.menu->GetInterface(IID_IStreamInstance));
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->GetCommandArguments(), h.arguments);
    ASSERT_EQ(instance->GetCommandCount(), 2);
    std::string line;
    instance->GetCommandText(line, 0, "MAINMENU");
    EXPECT_EQ(line, h.line0);
    // The same string is passed again, so the call must replace its contents and not append.
    instance->GetCommandText(line, 1, "MAINMENU");
    EXPECT_EQ(line, h.line1);
  }
  auto *finalStream = static_cast<IFinalStream *>(bar.GetInterface(IID_IFinalStream));
  ASSERT_NE(finalStream, nullptr);
  ASSERT_EQ(finalStream->FinalLineCount(), 1);
  std::string line;
  finalStream->FinalLine(0, line);
  EXPECT_EQ(line, "this.editCopyMenu = this.Edit.Copy");
  EXPECT_EQ(copy->GetInterface(IID_IFinalStream), nullptr) << "only a bar has final lines";
}

}  // namespace
