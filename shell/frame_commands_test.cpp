// The main frame's menu commands: the recent-file entries and their items on
// the File menu (numbered, shortened to the menu's width, the separator only
// while there are any), Open through a stand-in dialog, and the items greyed
// while what they need is missing.
#include "shell/frame_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "foundation/recent_file_settings.h"
#include "foundation/settings_test_support.h"
#include "objects/designer_services.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"
#include "shell/frame_dialogs.h"
#include "shell/open_dialog.h"
#include "shell/recent_file_menu.h"
#include "shell/workspace_tools.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// Checks how recent-file entries are read and shown, how Open picks its starting type, and how the
// frame's menu commands behave. The parsing, naming and request functions are called directly with
// tables of cases; the rest goes through a real frame window built by the FrameCommands fixture.
// There a command is sent as WM_COMMAND, and what it would run arrives as text in the tools
// double's typed list. Item states are read after WM_INITMENUPOPUP, which makes the frame update
// the menu. Doubles a test installs itself are local objects, so they are removed again before the
// test ends.
TEST(RecentFileEntry, TheRecordedTypeAndModeHoldOnlyWithinTheirRanges) {
  struct Case {
    const char *entry;
    const char *name;
    int type;
    int mode;
  } cases[] = {
      {"q.qry,2,9", "q.qry", 2, 3},       // 9 is no mode
      {"/w/f.jfm,4,5", "/w/f.jfm", 4, 5},
      {"/w/f.jfm,4,8", "/w/f.jfm", 4, 8},
      {"/w/f.jfm,4,0", "/w/f.jfm", 4, 3},
      {"/w/f.jfm,99,4", "/w/f.jfm", 4, 3},  // no such type: the extension decides
      {"/w/f.jfm,-1,4", "/w/f.jfm", 4, 3},
      {"/w/a.js", "/w/a.js", 12, 3},
      {"/w/readme", "/w/readme", 38, 3},  // no type is text
      {":DATA:CUSTOMER", ":DATA:CUSTOMER", 0, 3},
      {":DATA:CUSTOMER,0,4", ":DATA:CUSTOMER", 0, 4},
  };
  // A bad mode costs only the mode, a bad type costs both. "q.qry,2,9" keeps type 2 and gets mode
  // 3, while "/w/f.jfm,99,4" takes type 4 from its extension and loses its recorded mode 4 to mode
  // 3.
  for (const Case &c : cases) {
    const RecentFileOpen open = ParseRecentFileEntry(c.entry);
    EXPECT_EQ(open.name, c.name) << c.entry;
    EXPECT_EQ(open.type, c.type) << c.entry;
    EXPECT_EQ(open.mode, c.mode) << c.entry;
  }
}

TEST(RecentFileEntry, TheShownNameLosesWhatIsCurrentAndItsMiddleWhenTooWide) {
  struct Case {
    const char *entry;
    const char *directory;
    size_t width;  // the most characters that fit
    const char *shown;
  } cases[] = {
      {"/home/ann/orders.jfm,4,3", "/home/ann", 60, "orders.jfm"},
      {"/home/ann/orders.jfm,4,3", "/home/ann/", 60, "orders.jfm"},
      {"/home/annex/orders.jfm", "/home/ann", 60, "/home/annex/orders.jfm"},  // not its directory
      {"C:\\DATA\\A.DBF,0,3", "c:\\work", 60, "\\DATA\\A.DBF"},            // the current drive
      {"D:\\DATA\\A.DBF,0,3", "C:\\work", 60, "D:\\DATA\\A.DBF"},
      {":DATA:CUSTOMER,0,4", "/", 60, ":DATA:CUSTOMER"},
      {"abcdefghij", "/x", 7, "ab...ij"},    // the first half loses on a tie
      {"abcdefghijk", "/x", 8, "ab...ijk"},  // the longer second half loses first
      {"abcdefghij", "/x", 2, "...j"},       // gives up once the first half is empty
  };
  // The halves lose characters next to the gap, the longer one first and the first one on a tie.
  // For "abcdefghij" at width 7, abcde and fghij shrink in turn through "abcd...fghij",
  // "abcd...ghij" and so on down to "ab...ij", which is 7 characters.
  for (const Case &c : cases) {
    const size_t width = c.width;
    // Whether a text fits is decided by a function passed in, so a plain count of characters can
    // take the place of the menu's measured width.
    EXPECT_EQ(RecentFileDisplayName(c.entry, c.directory, [width](const std::string &t) { return t.size() <= width; }),
              c.shown)
        << c.entry;
  }
}

// Design mode as the test sets it.
class DesignSwitch : public IDesignerServices {
 public:
  // Tests change this while the frame is open; the frame asks again at each menu update and each
  // Open.
  bool on = true;
  bool DesignModeAvailable() override { return on; }
  void CreateQuickForm(const std::string &, int, int) override {}
  void OpenTableDesigner(const std::string &, int, int, bool) override {}
  void RunTableSecurity() override {}
};

// The Script Pad's command window takes every command the frame runs.
class FrameCommandWindowTools : public AbsentWorkspaceTools {
 public:
  // The object's own address serves as a handle that is not null. It names no window, so it must
  // not reach a window function.
  HWND CommandWindow() override { return reinterpret_cast<HWND>(this); }
  void RunInCommandWindow(const char *text) override { typed.push_back(text); }
  // Collects over the whole test, in the order the commands came.
  std::vector<std::string> typed;
};

class FrameCommands : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    // Both doubles go in before the frame is created, so the frame works with them from the start.
    previousDesigner = SetDesignerServices(&design);
    SetWorkspaceTools(&tools);
    // Not deleted anywhere in the fixture: an MFC frame deletes its own object once its window is
    // destroyed, as TearDown does.
    frame = new CFrameWindow;
    ASSERT_TRUE(frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW));
    SetFrameWindow(frame->m_hWnd);
    frame->MoveWindow(0, 0, 480, 300);
    frame->ShowWindow(SW_SHOW);
    session.Pump();
    // With no document window open, nothing precedes File on the bar, so it is at position 0.
    fileMenu = GetSubMenu(GetMenu(frame->m_hWnd), 0);
    ASSERT_NE(fileMenu, nullptr);
  }
  void TearDown() override {
    // Cleared first, so that nothing can pick up the handle of a window being destroyed.
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
    // Messages left over from the destruction are handled while the doubles are still installed.
    session.Pump();
    SetWorkspaceTools(nullptr);
    SetDesignerServices(previousDesigner);
    // The list is shared by the whole program, so it is emptied for the next test.
    SetRecentFileList({});
  }
  void RecentFiles(std::vector<const char *> entries) {
    RecentFileList list;
    SetRecentFileCapacity(list, 9);
    // Each entry goes in at the front, so they are inserted last to first. For {a, b}, b goes in
    // and then a before it, which leaves a as number 1.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) InsertRecentFileEntry(list, *it, 0);
    SetRecentFileList(list);
  }
  // The menu as it opens: its items' texts (separators "-" and their id).
  std::vector<std::string> OpenedItems(HMENU menu) {
    // Sent directly, so the frame updates and rebuilds the items without a menu loop having to
    // run.
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      char text[128] = "";
      GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
      const UINT id = GetMenuItemID(menu, i);
      // An item without text is taken for a separator: id 2035 gives "-2035", and one with no id
      // gives just "-".
      items.push_back(*text ? std::string(text) : "-" + (id && id != 0xFFFFFFFF ? std::to_string(id) : ""));
    }
    return items;
  }
  bool Greyed(HMENU menu, UINT id) {
    frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    // An id the menu does not hold gives 0xFFFFFFFF, which has the greyed bit set as well, so ask
    // only about items that exist.
    return GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED;
  }

  // Members are built from the top down and destroyed in reverse, so the resources are there
  // before the window session and outlast it.
  ScopedResourceLibrary resources;
  WindowTestSession session;
  FakeDatabaseLayer databaseLayer;
  DesignSwitch design;
  IDesignerServices *previousDesigner = nullptr;
  FrameCommandWindowTools tools;
  CFrameWindow *frame = nullptr;
  HMENU fileMenu = nullptr;
};

TEST_F(FrameCommands, TheRecentFilesAreNumberedItemsBetweenTheirSeparatorAndExit) {
  RecentFiles({"/srv/app/orders.jfm,4,3", "/srv/app/q.qry,2,9", "/srv/app/notes"});
  const std::vector<std::string> items = OpenedItems(fileMenu);
  // Three entries with the separators around them and Exit make the last six items.
  const std::vector<std::string> tail(items.end() - 6, items.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"-2035", "&1 /srv/app/orders.jfm", "&2 /srv/app/q.qry", "&3 /srv/app/notes",
                                            "-2048", "E&xit"}));
  // Opened again with one entry fewer: the items are rebuilt, not added to.
  RecentFiles({"/srv/app/q.qry,2,9", "/srv/app/orders.jfm,4,3"});
  // One entry fewer, so the tail is five items. A leftover from the first opening would push the
  // separator 2035 out of it.
  const std::vector<std::string> again = OpenedItems(fileMenu);
  EXPECT_EQ(std::vector<std::string>(again.end() - 5, again.end()),
            (std::vector<std::string>{"-2035", "&1 /srv/app/q.qry", "&2 /srv/app/orders.jfm", "-2048", "E&xit"}));
  // An empty list takes the separator too.
  RecentFiles({});
  const std::vector<std::string> none = OpenedItems(fileMenu);
  // Database Administration directly before 2048 shows that the entries and their separator are
  // both gone.
  EXPECT_EQ(std::vector<std::string>(none.end() - 3, none.end()),
            (std::vector<std::string>{"&Database Administration...", "-2048", "E&xit"}));
  // 0xFFFFFFFF is the answer for an item that is not in the menu.
  EXPECT_EQ(GetMenuState(fileMenu, kRecentFileSeparator, MF_BYCOMMAND), 0xFFFFFFFFu);
}

TEST_F(FrameCommands, AnEntryOpensWithItsRecordedTypeAndAModeInRange) {
  RecentFiles({"/srv/app/q.qry,2,9", "/srv/app/a.js,12,4", "/srv/app/readme"});
  // Puts the entries into the menu as opening it would; the first of them gets id 2036.
  OpenedItems(fileMenu);
  // Four ids for three entries: 2039 stands for an index past the end of the list and must run
  // nothing.
  for (UINT id : {2036u, 2037u, 2038u, 2039u}) frame->SendMessage(WM_COMMAND, id, 0);
  EXPECT_EQ(tools.typed, (std::vector<std::string>{"_sys.queries.design(\"/srv/app/q.qry\")",
                                                   "_sys.scripts.run(\"/srv/app/a.js\")",
                                                   "_sys.scripts.design(\"/srv/app/readme\")"}))
      << "mode 9 opens for design; an entry without a type opens as text; item 4 does not exist";
}

TEST_F(FrameCommands, ALongNameIsShortenedToTheMenusWidth) {
  RecentFiles({"/srv/applications/accounting/year_end/reports_of_the_whole_year/summary_by_region.jrp,10,3",
               "/srv/app/orders.jfm,4,3"});
  std::unique_ptr<Surface> picture;
  // Queued before the menu is shown, because TrackPopupMenu returns only once the menu has closed.
  // The picture is taken while it is open, and then Esc ends it.
  session.OnModal([&](HWND modal) {
    picture = CaptureWindow(modal);
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  });
  // With TPM_RETURNCMD a choice would be returned instead of sent to the frame, so no command can
  // run from here.
  TrackPopupMenu(fileMenu, TPM_RETURNCMD, 10, 10, 0, frame->m_hWnd, nullptr);
  session.Pump();
  char text[256] = "";
  // The shortened text stays in the menu after it closes, so it can be read now.
  GetMenuStringA(fileMenu, kFirstRecentFileCommand, text, sizeof text, MF_BYCOMMAND);
  const std::string shown = text + 3;  // after "&1 "
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  EXPECT_EQ(shown.substr(0, 5), "/srv/") << shown;
  // The end of the name survives the cut; "region.jrp" is 10 characters long.
  EXPECT_EQ(shown.substr(shown.size() - 10), "region.jrp") << shown;
  EXPECT_TRUE(FitsRecentFileWidth(shown));
  // Three characters give way to four wide ones. If that still fitted, the name would have been
  // cut shorter than the width requires.
  EXPECT_FALSE(FitsRecentFileWidth(shown.substr(0, shown.size() - 3) + "wwww")) << "only as much cut as needed";
  ASSERT_TRUE(picture);
  ExpectGolden(*picture, "shell/testdata/recent_files_menu.png", {48, 0.005});
}

// About (2317) opens the About box, owned by the frame, on every window.
TEST_F(FrameCommands, AboutOpensTheAboutBox) {
  std::string caption;
  HWND owner = nullptr;
  // The caption and the owner are read inside the handler, since the box no longer exists once the
  // command returns.
  session.OnModal([&](HWND box) {
    char text[64] = "";
    GetWindowTextA(box, text, sizeof text);
    caption = text;
    owner = GetWindow(box, GW_OWNER);
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
  });
  HMENU help = nullptr;
  // The Help menu is found by the command it holds, not by its place on the bar.
  for (int i = 0; i < GetMenuItemCount(GetMenu(frame->m_hWnd)); ++i)
    if (HMENU sub = GetSubMenu(GetMenu(frame->m_hWnd), i); GetMenuState(sub, 2317, MF_BYCOMMAND) != 0xFFFFFFFFu) help = sub;
  ASSERT_NE(help, nullptr);
  EXPECT_FALSE(Greyed(help, 2317));
  frame->SendMessage(WM_COMMAND, 2317, 0);
  session.Pump();
  EXPECT_EQ(caption, "About Velmora");
  EXPECT_EQ(owner, frame->m_hWnd);
}

// The open dialog, answering as the test says and keeping what it was asked.
class OpenDialogDouble : public IOpenFileDialog {
 public:
  OpenFileAnswer answer;
  std::vector<OpenFileRequest> asked;
  // Until a test sets an answer, the default one counts as Cancel.
  OpenFileAnswer Ask(HWND, const OpenFileRequest &request) override {
    asked.push_back(request);
    return answer;
  }
};

TEST_F(FrameCommands, OpenStartsFromTheActiveWindowsKindAndOpensTheChoice) {
  OpenDialogDouble dialog;
  SetOpenFileDialog(&dialog);
  // Cancelled: nothing runs.
  frame->SendMessage(WM_COMMAND, 2015, 0);
  // A table of a database, for design and then (design off) fixed to run.
  dialog.answer = {true, true, "DATA", "CUSTOMER", false};
  // The alias and the table name come back separately and are joined as ":DATA:CUSTOMER" in the
  // command.
  frame->SendMessage(WM_COMMAND, 2015, 0);
  // The answer stays the same and only design mode changes, so the second command differs just in
  // run instead of design.
  design.on = false;
  frame->SendMessage(WM_COMMAND, 2015, 0);
  design.on = true;
  // A file chosen with the run choice.
  dialog.answer = {true, false, "", "/srv/app/ORDERS.JRP", true};
  // The extension is in capitals and is still recognised as a report's.
  frame->SendMessage(WM_COMMAND, 2015, 0);
  SetOpenFileDialog(nullptr);

  // Four requests but only three commands below, because the cancelled one ran nothing.
  ASSERT_EQ(dialog.asked.size(), 4u);
  EXPECT_EQ(dialog.asked[0].name, "*.jfm") << "no window: a form";
  EXPECT_TRUE(dialog.asked[0].offerRunChoice);
  EXPECT_FALSE(dialog.asked[2].offerRunChoice) << "design off: the choice is fixed to run";
  EXPECT_EQ(tools.typed, (std::vector<std::string>{"_sys.tables.design(\":DATA:CUSTOMER\")",
                                                   "_sys.tables.run(\":DATA:CUSTOMER\")",
                                                   "_sys.reports.run(\"/srv/app/ORDERS.JRP\")"}));
}

TEST_F(FrameCommands, CtrlOTypedInTheFrameADocumentWindowOrAWindowItOwnsAsksForAFileToOpen) {
  // The program's loop hands keys to the application's pre-translation,
  // which asks the focused window and the windows up to the frame.
  CWinApp app;
  // Set by hand, as no application start-up runs here, and cleared at the end because TearDown
  // destroys the frame.
  app.m_pMainWnd = frame;
  OpenDialogDouble dialog;
  SetOpenFileDialog(&dialog);
  auto *document = new CMDIChildWnd;  // ends its own object with its window
  ASSERT_TRUE(document->Create(nullptr, "Orders", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100},
                               frame));
  // This object is on the stack, so its window is destroyed explicitly before the test returns.
  CWnd owned;  // as a form that is no document window
  ASSERT_TRUE(owned.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, frame->GetSafeHwnd(),
                             nullptr));
  // Control goes down before the letter and up after it, so the letter is read with Control held.
  // The queue is then emptied as the program's loop does it.
  auto type = [&](bool control, BYTE key) {
    if (control) InjectKey(VK_CONTROL, true);
    InjectKey(key, true);
    InjectKey(key, false);
    if (control) InjectKey(VK_CONTROL, false);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message taken as a shortcut must not be dispatched as well, or the key would also reach
      // the focused window.
      if (app.PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  };
  const struct {
    const char *where;
    HWND focus;
  } cases[] = {{"the frame", frame->m_hWnd}, {"a document window", document->m_hWnd}, {"an owned window", owned.m_hWnd}};
  size_t asked = 0;
  for (const auto &c : cases) {
    ::SetFocus(c.focus);
    session.Pump();
    type(true, 'O');
    // The macro evaluates its arguments once, so the expected count grows by exactly one for each
    // window.
    EXPECT_EQ(dialog.asked.size(), ++asked) << c.where;
    type(false, 'O');
    // Shows that the request came from the combination with Control and not from the key itself.
    EXPECT_EQ(dialog.asked.size(), asked) << c.where << ": the letter alone is no command";
  }
  SetOpenFileDialog(nullptr);
  owned.DestroyWindow();
  document->DestroyWindow();
  app.m_pMainWnd = nullptr;
  session.Pump();
}

TEST(OpenRequestForTemplate, EachKindOfWindowStartsTheDialogOnItsType) {
  struct Case {
    unsigned templateId;
    const char *selection;
    int tableType;
    const char *name;
    int type;
    bool database;
  } cases[] = {
      {1125, "", 1, "*.jrp", 10, false},
      {1106, "", 1, "*.jfm", 4, false},
      {1115, "", 1, "*.js", 12, false},
      {1118, "", 1, "*.js", 12, false},
      {1126, "", 1, "*.dbf", 0, false},
      {1127, "", 2, "*.db", 1, false},
      {1131, "", 1, "*.gif", 21, false},
      {1124, "", 1, "*.jfm", 4, false},
      {1104, ":DATA:CUSTOMER", 1, "CUSTOMER", 0, true},
      {1104, "/srv/app/a.jrp", 1, "/srv/app/a.jrp", 10, false},
      {1104, ".js", 1, "*.js", 12, false},  // an untitled file: no name
      {1104, "", 1, "*.jfm", 4, false},
  };
  // For template 1104 the selection decides: ":DATA:CUSTOMER" is split into alias DATA and table
  // CUSTOMER, a file name gives the type of its extension, and ".js" alone becomes the pattern
  // "*.js". An empty selection falls back to forms, as template 1124 does.
  for (const Case &c : cases) {
    const OpenFileRequest request = OpenRequestForTemplate(c.templateId, c.selection, c.tableType, true);
    EXPECT_EQ(request.name, c.name) << c.templateId << c.selection;
    EXPECT_EQ(request.type, c.type) << c.templateId << c.selection;
    EXPECT_EQ(request.database, c.database) << c.templateId << c.selection;
    // The alias matters only for a table of a database.
    if (c.database) EXPECT_EQ(request.alias, "DATA");
  }
}

// A dialog provider that has only the count dialog.
class CountDialogOnly : public IFrameDialogs {
 public:
  bool Provides(UINT command) override { return command == 2184; }
  void Run(UINT command, HWND) override { ran.push_back(command); }
  std::vector<UINT> ran;
};

TEST_F(FrameCommands, ItemsAreGreyedWhileWhatTheyNeedIsMissing) {
  HMENU bar = GetMenu(frame->m_hWnd);
  HMENU newMenu = GetSubMenu(fileMenu, 0);
  HMENU tableMenu = GetSubMenu(bar, 1);
  HMENU helpMenu = GetSubMenu(bar, 4);
  EXPECT_FALSE(Greyed(newMenu, 2001));
  EXPECT_FALSE(Greyed(fileMenu, 2015));
  // Takes effect at the next Greyed call, because that updates the menu again before reading the
  // state.
  design.on = false;
  EXPECT_TRUE(Greyed(newMenu, 2001)) << "no new files without design";
  EXPECT_TRUE(Greyed(newMenu, 2010));
  EXPECT_FALSE(Greyed(fileMenu, 2015)) << "open is always there";
  EXPECT_TRUE(Greyed(tableMenu, 2184)) << "no dialog installed";
  EXPECT_TRUE(Greyed(fileMenu, 2034));
  EXPECT_TRUE(Greyed(helpMenu, 2302)) << "no help file";
  CountDialogOnly dialogs;
  SetFrameDialogs(&dialogs);
  // Being provided is enough to enable the item, even with no table open.
  EXPECT_FALSE(Greyed(tableMenu, 2184));
  // The provider is asked about each id, so its presence alone does not enable the other dialogs.
  EXPECT_TRUE(Greyed(tableMenu, 2151));
  // 2184 is one of the table commands, so OnFrameDialog stops at the unused work area before it
  // reaches Run.
  frame->SendMessage(WM_COMMAND, 2184, 0);
  SetFrameDialogs(nullptr);
  EXPECT_TRUE(dialogs.ran.empty()) << "no table is open in the selected work area";
}

}  // namespace
