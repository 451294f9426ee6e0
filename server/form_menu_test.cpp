// Menus of a form as scripts build them: names and texts, the one tree a
// form holds, command ids, item states as the window menu shows them,
// commands routed to items and the form, shared item bitmaps, release and
// the errors of bad arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/menu.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "objects/member_helpers.h"
#include "platform/win32/user/menu.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "tests/support/objects/script_runtime.h"

namespace {

// Each test builds menus by running script lines against a form held in the script variable f,
// then checks the result from two sides: script values read back as text, and the native menu
// objects and window menus behind them. SetUp makes the form and keeps its native window in form.
// BuildBar gives the common File and Edit tree, MenuOf turns a script expression into the native
// menu, and Items reads a built window menu back into plain records. Handlers started by a menu
// command are run through the task queue before their effects are read.
class FormMenuTest : public ScriptRuntimeTest {
 protected:
  void SetUp() override {
    ScriptRuntimeTest::SetUp();
    InstallFormServices();
    ASSERT_EQ(Run("f = new Form()"), "");
    // Index 0 is the form just made only while no other form window is left open, so each test has
    // to end with its own form gone.
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    // The script variables let go of the form and menus while the runtime still stands; the base
    // class takes it down next.
    Run("f = null; m = null; a = null; b = null; keep = null");
    ScriptRuntimeTest::TearDown();
  }

  // The menu a script expression names; null for none.
  COrvikWinMenu *MenuOf(const std::string &expression) {
    // The expression's value travels through a temporary member of the form, which native code can
    // read by name. This needs form to be alive, and the pointer returned does not keep the menu
    // alive.
    Run("f.pickedMenu = " + expression);
    ScopedCell cell;
    GetMemberByName(form->GetObjectOfView(), "pickedMenu", *cell);
    Run("f.pickedMenu = null");
    if (cell->tag != TAG_OBJECT) return nullptr;
    return GetInterfaceAs<COrvikWinMenu>(CVar::GetObject(*cell), IID_COrvikWinMenu);
  }
  // Whether the expression reads without an error.
  bool Holds(const std::string &expression) { return Run("? " + expression).rfind("! ", 0) != 0; }
  // The File, Edit bar of the examples.
  void BuildBar() {
    ASSERT_EQ(RunProgram("f.root = new Menu(f, \"root\")\n"
                         "new Menu(f.root, \"File\")\n"
                         "new Menu(f.root.File, \"Open\")\n"
                         "new Menu(f.root.File, \"line\")\n"
                         "f.root.File.line.Separator = true\n"
                         "new Menu(f.root.File, \"Exit\")\n"
                         "f.root.File.Exit.ShortCut = \"CTRL+Q\"\n"
                         "new Menu(f.root, \"Edit\")\n"
                         "new Menu(f.root.Edit, \"Cut\")\n"
                         "new Menu(f.root.Edit, \"Copy\")\n"
                         "new Menu(f.root.Edit, \"Paste\")\n"),
              "");
  }
  // The window menu the form's tree builds, texts and states by position.
  struct BuiltItem {
    std::string text;
    bool checked, grayed, popup;
  };
  static std::vector<BuiltItem> Items(HMENU menu) {
    std::vector<BuiltItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[80] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      // For an item with a submenu the high byte of the state is its item count; the flags tested
      // here lie in the low byte, so they hold for both kinds.
      const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      items.push_back({text, (state & MF_CHECKED) != 0, (state & MF_GRAYED) != 0, GetSubMenu(menu, i) != nullptr});
    }
    return items;
  }

  CDefWind *form = nullptr;
};

TEST_F(FormMenuTest, NamesGiveTheTextsAndTheMembers) {
  BuildBar();
  ExpectValues({{"f.root.File.text", "File"},
                {"f.root.File.Exit.text", "Exit"},
                {"f.root.File.Name", "File"},
                {"f.root.File.parent == f.root", "true"},
                {"f.root.parent == f", "true"},
                {"f.root.File.Open.Before == f.root.File.line", "true"},
                {"f.root.File.Exit.Before == f.root.File.Open", "true"},  // the last names the first
                {"f.root.Before == f.root", "true"}});
  ASSERT_EQ(Run("new Menu(f.root, \"FILE\")"), "");
  EXPECT_EQ(Value("f.root.FILE.text"), "File");
  ASSERT_EQ(Run("m = new Menu(f.root.Edit)"), "");
  // The number in a generated name is left open: for MENU12, substr(4) leaves 12 and the text must
  // be Menu12.
  const std::string name = Value("m.Name");
  ASSERT_EQ(name.rfind("MENU", 0), 0u) << name;
  EXPECT_EQ(Value("m.text"), "Menu" + name.substr(4));
  EXPECT_EQ(Value("f.root.Edit." + name + " == m"), "true");
}

TEST_F(FormMenuTest, RenamingMovesTheMemberAndItsOwnNameInAnotherCaseChangesNothing) {
  BuildBar();
  EXPECT_EQ(Run("f.root.File.Name = \"FILE\""), "");
  EXPECT_EQ(Value("f.root.File.Name"), "File");
  EXPECT_TRUE(Holds("f.root.File"));
  // keep holds the item itself, since the path f.root.File stops working once the member has moved
  // to Datei.
  EXPECT_EQ(Run("keep = f.root.File; keep.Name = \"Datei\""), "");
  EXPECT_EQ(Value("f.root.Datei == keep"), "true");
  EXPECT_FALSE(Holds("f.root.File"));
  EXPECT_EQ(Run("keep.Name = \"9lives\""), Error(105, "9lives"));
  EXPECT_EQ(Value("keep.Name"), "Datei");
}

TEST_F(FormMenuTest, ASecondMenuOfTheFormBecomesItsRootAndTheFirstLosesItsItems) {
  BuildBar();
  COrvikWinMenu *first = MenuOf("f.root");
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(Run("keep = f.root.File; f.other = new Menu(f, \"other\")"), "");
  EXPECT_EQ(form->RootMenu(), MenuOf("f.other"));
  EXPECT_TRUE(first->Children().empty());
  // A script that still held an item holds a released object.
  EXPECT_NE(Run("? keep.text").rfind("! ", 0), std::string::npos);
}

TEST_F(FormMenuTest, TheWindowMenuShowsChecksBelowTheBarAndShortcutsAfterATab) {
  BuildBar();
  // Checked on File and the shortcut on Edit are set without an error although the bar shows
  // neither; the same settings on items below the bar do show.
  ASSERT_EQ(Run("f.root.File.Checked = true; f.root.File.Open.Checked = true; f.root.Edit.Paste.Enabled = false;"
                "f.root.Edit.ShortCut = \"CTRL+E\"; f.root.File.Separator = true"),
            "");
  EXPECT_EQ(Value("f.root.File.Separator"), "false");  // it has items
  ExpectValues({{"f.root.File.Checked", "false"}, {"f.root.File.Open.Checked", "true"}});
  HMENU bar = CreateMenu();
  COrvikWinMenu::BuildWindowsMenu(*form->RootMenu(), bar);
  const std::vector<BuiltItem> top = Items(bar);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].text, "File");
  EXPECT_FALSE(top[0].checked);
  EXPECT_TRUE(top[0].popup);
  EXPECT_EQ(top[1].text, "Edit");  // a bar's own shortcut is not shown
  const std::vector<BuiltItem> file = Items(GetSubMenu(bar, 0));
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[0].text, "Open");
  EXPECT_TRUE(file[0].checked);
  EXPECT_EQ(file[1].text, "");
  EXPECT_EQ(file[2].text.substr(0, 5), "Exit\t");
  // "Exit" and the tab hold no Q, so one found here must come from the shortcut's text.
  EXPECT_NE(file[2].text.find('Q'), std::string::npos) << file[2].text;
  const std::vector<BuiltItem> edit = Items(GetSubMenu(bar, 1));
  ASSERT_EQ(edit.size(), 3u);
  EXPECT_FALSE(edit[1].grayed);
  EXPECT_TRUE(edit[2].grayed);
  // Position 2 is Exit, after Open and the separator. The window menu must carry the item's own
  // command id, or a choice could not be led back to it.
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 0), 2), static_cast<UINT>(MenuOf("f.root.File.Exit")->CommandId()));
  // This menu was never attached to a window, so nothing else frees it; its submenus go with it.
  DestroyMenu(bar);
}

TEST_F(FormMenuTest, CommandsReachTheEnabledItemAndAlwaysTheForm) {
  BuildBar();
  // Events are heard while the form is ready.
  ASSERT_EQ(Run("x = 0; sel = 0; f.root.File.Exit.onClick = {|| x = 5}"), "");
  // The form is not ready yet, so the handler that would set x to 5 must not run.
  form->RunMenuCommand(MenuOf("f.root.File.Exit")->CommandId());
  GetTaskQueue()->RunAll();
  EXPECT_EQ(Value("x"), "0");
  form->SetReady(true);
  ASSERT_EQ(Run("x = 0; sel = 0; f.root.File.Exit.onClick = {|| x = x + 1}; f.root.Edit.Cut.onClick = {|| x = x + 10};"
                "f.OnSelection = {|n| sel = n}; f.root.Edit.Cut.Enabled = false"),
            "");
  const int32_t exitId = MenuOf("f.root.File.Exit")->CommandId();
  const int32_t cutId = MenuOf("f.root.Edit.Cut")->CommandId();
  struct {
    int32_t id;
    const char *x;
  } const cases[] = {{exitId, "1"}, {cutId, "1"}, {30000, "1"}};
  // x adds up over the cases: Exit makes it 1, the disabled Cut would make it 11, and 30000
  // belongs to no item. The form's OnSelection hears all three ids.
  for (const auto &c : cases) {
    form->RunMenuCommand(c.id);
    GetTaskQueue()->RunAll();
    EXPECT_EQ(Value("x"), c.x) << c.id;
    EXPECT_EQ(Value("sel"), std::to_string(c.id));
  }
}

TEST_F(FormMenuTest, CommandIdsRunRoundAndPassOverIdsInUse) {
  BuildBar();
  const int32_t openId = MenuOf("f.root.File.Open")->CommandId();
  ASSERT_EQ(openId, 3);  // root 1, file 2
  EXPECT_EQ(MenuOf("f.root.Edit.Paste")->CommandId(), 9);
  // Up to 32765, passing over 2330, the command of the popup keys.
  int32_t calls = 0;
  bool popupCommandGiven = false;
  // Ids 10 to 32765 are 32756 numbers, less the skipped 2330 makes 32755 calls. The bound on calls
  // ends the loop if 32765 never comes.
  for (int32_t id = 0; id != 32765 && calls <= 32765; ++calls) {
    id = form->NextMenuCommandId();
    popupCommandGiven |= id == 2330;
  }
  EXPECT_EQ(calls, 32765 - 10);
  EXPECT_FALSE(popupCommandGiven);
  // 1 to 9 are held by the bar's items.
  EXPECT_EQ(form->NextMenuCommandId(), 10);
  ASSERT_EQ(Run("f.root.File.Open.release()"), "");
  while (form->NextMenuCommandId() != 32765) {
  }
  // After 32765 the count starts over; root and File still hold 1 and 2, so the released 3 is the
  // first free one.
  EXPECT_EQ(form->NextMenuCommandId(), openId);
}

TEST_F(FormMenuTest, ReleaseEndsTheTreeAndItsMembers) {
  BuildBar();
  ASSERT_EQ(Run("keep = f.root.File.Exit; f.root.File.release()"), "");
  EXPECT_EQ(MenuOf("f.root")->Children().size(), 1u);
  EXPECT_FALSE(Holds("f.root.File"));
  EXPECT_NE(Run("? keep.text").rfind("! ", 0), std::string::npos);
  ASSERT_EQ(Run("f.root.release()"), "");
  EXPECT_EQ(form->RootMenu(), nullptr);
  EXPECT_FALSE(Holds("f.root"));
  // The form's end ends its tree, also an item a script still holds.
  ASSERT_EQ(Run("f.root = new Menu(f, \"root\"); keep = new Menu(f.root, \"x\"); f.release(); f = null"), "");
  // The form is gone here, so form and MenuOf, which reads through it, must not be used after this
  // point.
  EXPECT_EQ(Value("keep.text"), Error(281));
}

TEST_F(FormMenuTest, ItemsOfOneBitmapSourceShareIt) {
  BuildBar();
  ASSERT_EQ(Run("f.root.File.Open.CheckedBitmap = \"resource 610\"; f.root.File.Exit.UncheckedBitmap = \"  resource   610\""),
            "");
  // Both spellings count as one source despite the extra blanks, one use for each item.
  EXPECT_EQ(MenuBitmapUses("resource 610"), 2);
  const HBITMAP shared = FindMenuBitmap("resource 610");
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(Run("f.root.File.Open.release()"), "");
  EXPECT_EQ(MenuBitmapUses("resource 610"), 1);
  // The remaining user keeps the same handle; releasing one item must not destroy or reload a
  // bitmap another still shows.
  EXPECT_EQ(FindMenuBitmap("resource 610"), shared);
  // A source that cannot be read keeps the old one.
  EXPECT_NE(Run("f.root.File.Exit.UncheckedBitmap = \"resource 9\"").rfind("! ", 0), std::string::npos);
  // The text read back has lost its leading blanks but keeps the three inner ones, while the
  // bitmap is still found under the single-blank spelling.
  EXPECT_EQ(Value("f.root.File.Exit.UncheckedBitmap"), "resource   610");
  EXPECT_EQ(MenuBitmapUses("resource 610"), 1);
  ASSERT_EQ(Run("f.root.File.Exit.UncheckedBitmap = \"\""), "");
  EXPECT_EQ(MenuBitmapUses("resource 610"), 0);
}

TEST_F(FormMenuTest, BadArgumentsAndValuesRaiseAndChangeNothing) {
  BuildBar();
  RunCases({{"m = new Menu()", Error(58, "1")},
            {"m = new Menu(f, \"a\", \"b\")", Error(59, "2")},
            {"m = new Menu(new Object())", Error(188)},
            {"f.root.File.Exit.ShortCut = \"CTRL+NOSUCHKEY\"", Error(323, "CTRL+NOSUCHKEY")}});
  // The rejected key leaves the shortcut set by BuildBar in place.
  EXPECT_EQ(Value("f.root.File.Exit.ShortCut"), "CTRL+Q");
  EXPECT_EQ(Run("f.root.File.parent = f.root.File.Open"), "");  // a menu never goes under its own item
  EXPECT_EQ(Value("f.root.File.parent == f.root"), "true");
}

TEST_F(FormMenuTest, AMenuMovesToAnotherParent) {
  BuildBar();
  ASSERT_EQ(Run("keep = f.root.File.Exit; keep.parent = f.root.Edit"), "");
  EXPECT_EQ(Value("f.root.Edit.Exit == keep"), "true");
  EXPECT_FALSE(Holds("f.root.File.Exit"));
  // File had Open, line and Exit; the move takes one out, and the moved item joins Edit as its
  // last.
  EXPECT_EQ(MenuOf("f.root.File")->Children().size(), 2u);
  EXPECT_EQ(MenuOf("f.root.Edit")->Children().back(), MenuOf("keep"));
}

}  // namespace
