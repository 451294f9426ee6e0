// The Script Pad opened through its template on a main frame, with the run
// time writing into its results pane: its first placement and layout, the
// bar, the collapse around a run and what its close keeps for the next
// start; and the command window's history as the user types into it.
#include "shell/script_pad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/engine/clipboard_formats.h"
#include "data/engine/work_area_context.h"
#include "forms/control_font.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_host.h"
#include "foundation/settings_store.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_workspace.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/kernel/kernel_types.h"
#include "ide/editor/printed_page_texts.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/window_hooks.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_bar.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "shell/application.h"
#include "shell/command_window.h"
#include "shell/doc_templates.h"
#include "shell/frame_window.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/display_window.h"
#include "shell/frames/frame_services.h"
#include "shell/frames/template_classes.h"
#include "shell/message_que.h"
#include "shell/script_pad_layout.h"
#include "shell/shell_state.h"
#include "shell/system_tool_bars.h"
#include "shell/template_bars.h"
#include "shell/workspace_tools.h"
#include "tests/support/platform/temp_dir.h"
#include "tests/support/reports/script_runtime.h"

namespace {

class ScriptPadTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    PrintDriverRuntimeTest::SetUp();
    ASSERT_TRUE(SetProfileFileName(ini.c_str()));
    library = LoadLibraryA("velm0009");
    ASSERT_NE(library, nullptr);
    AfxSetResourceHandle(library);
    ASSERT_TRUE(editor::StartEditorHost());
    RegisterFrameTemplateClasses();
    RegisterScriptPadClasses();
    frame = new CFrameWindow;
    ASSERT_TRUE(frame->LoadFrame(kMainFrameResource, WS_OVERLAPPEDWINDOW));
    SetFrameWindow(frame->m_hWnd);
    app.m_pMainWnd = frame;
    frame->MoveWindow(0, 0, 800, 600);
    frame->ShowWindow(SW_SHOW);
    CreateDocTemplates();
    session.Pump();
  }
  void TearDown() override {
    ClosePad();
    DestroyToolBars();
    app.m_pMainWnd = nullptr;
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
    session.Pump();
    editor::StopEditorHost();
    AfxSetResourceHandle(nullptr);
    FreeLibrary(library);
    PrintDriverRuntimeTest::TearDown();
  }

  CDualPaneView *OpenPad() {
    EXPECT_TRUE(WorkspaceTools().OpenScriptPad());
    session.Pump();
    CDualPaneView *view = GetScriptPadView();
    EXPECT_NE(view, nullptr);
    if (view && view->InputPane()) ::SetFocus(view->InputPane()->m_hWnd);
    session.Pump();
    return view;
  }
  void ClosePad() {
    if (CDualPaneWnd *pad = ScriptPadFrame()) ::SendMessageA(pad->m_hWnd, WM_CLOSE, 0, 0);
    session.Pump();
  }
  CCommandWnd *Input() { return CommandWindow(); }
  std::string Line(int32_t line) { return Input()->LineText(line); }
  int32_t Lines() { return static_cast<int32_t>(Input()->Status()->lineCount); }
  // A results row without the blanks around it (numbers come right-aligned).
  std::string ResultsRow(int32_t row) {
    std::string text = GetScriptPadView()->ResultsPane()->RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text.erase(0, text.find_first_not_of(' '));
  }
  // Every results row that shows something, one per line.
  std::string Results() {
    std::string all;
    CDisplayWindow *pane = GetScriptPadView()->ResultsPane();
    for (int32_t row = 0; row < pane->Rows(); ++row)
      if (!ResultsRow(row).empty()) all += ResultsRow(row) + "\n";
    return all;
  }
  RECT ChildRect(HWND child) {
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, ::GetParent(child), reinterpret_cast<POINT *>(&r), 2);
    return r;
  }
  RECT StoredPosition() {
    SettingRect saved;
    ReadRectSetting(saved, "ScriptPad", "Position");
    return RECT{saved.left, saved.top, saved.right, saved.bottom};
  }

  TempDir dir;
  CWinApp app;
  std::string ini = dir / "VELMO.INI";
  HMODULE library = nullptr;
  WindowTestSession session;
  CFrameWindow *frame = nullptr;
};

bool SamePadRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(ScriptPadTest, WithoutSettingsThePadTakesTheLowerHalfWithTheInputPaneAQuarterHigh) {
  CDualPaneView *view = OpenPad();
  ASSERT_NE(view, nullptr);
  RECT client{};
  ::GetClientRect(frame->m_hWndMDIClient, &client);
  RECT pad{};
  ::GetWindowRect(ScriptPadFrame()->m_hWnd, &pad);
  ::MapWindowPoints(nullptr, frame->m_hWndMDIClient, reinterpret_cast<POINT *>(&pad), 2);
  EXPECT_TRUE(SamePadRect(pad, DefaultScriptPadRect(client)));
  EXPECT_EQ(pad.top, client.bottom / 2 + 1);
  EXPECT_EQ(pad.right, client.right * 3 / 4);

  RECT viewClient{};
  ::GetClientRect(view->m_hWnd, &viewClient);
  const RECT input = ChildRect(Input()->m_hWnd);
  const RECT results = ChildRect(view->ResultsPane()->m_hWnd);
  EXPECT_EQ(input.top, 0);
  EXPECT_EQ(input.bottom, static_cast<int>((viewClient.bottom - 5) * 0.25f));
  EXPECT_EQ(results.top, input.bottom + 5) << "the bar lies between";
  EXPECT_EQ(results.bottom, viewClient.bottom);
  EXPECT_EQ(ConsoleOutputWindow(), view->ResultsPane()) << "the run time writes into the results pane";
  EXPECT_EQ(view->ResultsPane()->Rows(), 25);
  EXPECT_EQ(view->ResultsPane()->Columns(), 80);

  // The main frame's close asks every window first: the pad never refuses
  // nor asks about its history.
  Input()->InsertString("unsaved");
  EXPECT_TRUE(::SendMessageA(ScriptPadFrame()->m_hWnd, WM_QUERYENDSESSION, 0, 0));
  EXPECT_TRUE(Input()->SendMessage(WM_QUERYENDSESSION, 0, 0));
  EXPECT_EQ(presenter.boxes, 0);
  ClosePad();
  EXPECT_EQ(ConsoleOutputWindow(), nullptr);
  EXPECT_EQ(CommandWindow(), nullptr);
  EXPECT_EQ(ReadIntSetting("ScriptPad", "Open", 0), 1);
}

// The font objects windows get once the object model fills the hooks: each
// keeps the description it is given.
std::vector<std::string> padFontTexts;
class DescribedFont : public CSupports, public IFontProps {
 public:
  void *GetInterface(int id) override { return id == IID_IFontProps ? static_cast<IFontProps *>(this) : nullptr; }
  const char *FontName(const char *, int) override { return ""; }
  long double FontPointSize(long double value, int) override { return value; }
  long double FontWidth(long double value, int) override { return value; }
  int32_t FontBold(int32_t value, int) override { return value; }
  int32_t FontStrikeout(int32_t value, int) override { return value; }
  int32_t FontUnderline(int32_t value, int) override { return value; }
  int32_t FontItalic(int32_t value, int) override { return value; }
  int32_t FontReserved() override { return 0; }
  HFONT GetFontHandle() override { return nullptr; }
  int FontBuilder(ISupports *) override { return 0; }
  void SetFontText(const char *text) override { padFontTexts.push_back(text); }
  void GetFontText(std::string &) override {}
  void SetFontTextNoSize(const char *) override {}
  void GetFontTextNoSize(std::string &) override {}
};

TEST_F(ScriptPadTest, TheResultsPaneTakesItsFontFromTheSettings) {
  CWndObjectHooks hooks;
  hooks.newDefaultFont = []() -> ISupports * { return new DescribedFont; };
  hooks.adviseFont = [](ISupports *, CWnd *) { return -1; };
  hooks.unadviseFont = [](ISupports *, int) {};
  AfxSetWindowObjectHooks(hooks);
  padFontTexts.clear();
  WriteProfileText("ScriptPad", "ResultsPaneFont", "Liberation Mono, 12");
  EXPECT_NE(OpenPad(), nullptr);
  ClosePad();
  AfxSetWindowObjectHooks(CWndObjectHooks{});
  EXPECT_NE(std::find(padFontTexts.begin(), padFontTexts.end(), "Liberation Mono, 12"), padFontTexts.end());
}

TEST_F(ScriptPadTest, TheBarDraggedToTheTopStoresZeroWhichTheNextStartReadsAsAHalf) {
  CDualPaneView *view = OpenPad();
  ASSERT_NE(view, nullptr);
  HWND bar = view->Bar()->m_hWnd;
  ::SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 2));
  ::SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, static_cast<uint16_t>(-300)));
  ::SendMessageA(bar, WM_LBUTTONUP, 0, MAKELPARAM(10, static_cast<uint16_t>(-300)));
  session.Pump();
  EXPECT_FLOAT_EQ(view->Ratio(), 0.0f);
  EXPECT_EQ(ChildRect(Input()->m_hWnd).bottom, 0) << "the input pane is zero-high";
  ClosePad();
  EXPECT_EQ(ReadIntSetting("ScriptPad", "PaneRatio", 25), 0);
  view = OpenPad();
  ASSERT_NE(view, nullptr);
  EXPECT_FLOAT_EQ(view->Ratio(), 0.5f);
  // A double click on the bar halves the view as well.
  view->SetRatio(0.2f);
  ::SendMessageA(view->Bar()->m_hWnd, WM_LBUTTONDBLCLK, 0, 0);
  EXPECT_FLOAT_EQ(view->Ratio(), 0.5f);
}

TEST_F(ScriptPadTest, ABarIsMadeAnewOnlyWhenThePanesChangeAxis) {
  CDualPaneView *view = OpenPad();
  ASSERT_NE(view, nullptr);
  CSeparatorBarWnd *first = view->Bar();
  view->SetPanePosition(kResultsAbove);
  EXPECT_EQ(view->Bar(), first) << "0 to 1 keeps the bar";
  EXPECT_EQ(view->Bar()->BarCursor(), ::LoadCursorA(nullptr, IDC_SIZENS));
  RECT viewClient{};
  ::GetClientRect(view->m_hWnd, &viewClient);
  EXPECT_EQ(ChildRect(view->ResultsPane()->m_hWnd).top, 0) << "the results above";
  view->SetPanePosition(kInputLeft);
  ASSERT_NE(view->Bar(), nullptr);
  EXPECT_EQ(view->Bar()->Orientation(), kInputLeft);
  EXPECT_EQ(view->Bar()->BarCursor(), ::LoadCursorA(nullptr, IDC_SIZEWE)) << "the new bar has the left-right cursor";
  EXPECT_TRUE(::IsWindowVisible(view->Bar()->m_hWnd));
  EXPECT_EQ(ChildRect(Input()->m_hWnd).left, 0);
  EXPECT_EQ(ChildRect(view->ResultsPane()->m_hWnd).right, viewClient.right);
}

// A run collapses the pad to its results pane, which stays where it was on
// the screen; the close puts the expanded rectangle in the settings.
TEST_F(ScriptPadTest, ClosingWhileCollapsedKeepsTheExpandedRectangle) {
  CDualPaneView *view = OpenPad();
  ASSERT_NE(view, nullptr);
  RECT before{};
  ::GetWindowRect(ScriptPadFrame()->m_hWnd, &before);
  ::MapWindowPoints(nullptr, frame->m_hWndMDIClient, reinterpret_cast<POINT *>(&before), 2);
  RECT resultsBefore{};
  ::GetWindowRect(view->ResultsPane()->m_hWnd, &resultsBefore);
  view->Collapse();
  session.Pump();
  EXPECT_TRUE(view->IsCollapsed());
  EXPECT_FALSE(::IsWindowVisible(Input()->m_hWnd));
  RECT collapsed{};
  ::GetWindowRect(ScriptPadFrame()->m_hWnd, &collapsed);
  ::MapWindowPoints(nullptr, frame->m_hWndMDIClient, reinterpret_cast<POINT *>(&collapsed), 2);
  EXPECT_GT(collapsed.top, before.top) << "the input pane's height is gone";
  RECT resultsAfter{};
  ::GetWindowRect(view->ResultsPane()->m_hWnd, &resultsAfter);
  EXPECT_LE(std::abs(resultsAfter.top - resultsBefore.top), 6) << "the results stay in place";

  ClosePad();
  EXPECT_TRUE(SamePadRect(StoredPosition(), before));

  // Outside the normal desktop the position is not written at all.
  view = OpenPad();
  ASSERT_NE(view, nullptr);
  WriteRectSetting("ScriptPad", "Position", 1, 2, 303, 204);
  view->Collapse();
  const int32_t state = ShellState().SetState(3);
  ClosePad();
  ShellState().SetState(state);
  EXPECT_TRUE(SamePadRect(StoredPosition(), RECT{1, 2, 303, 204}));
}

// The window layer's print services with the record printer chosen in the
// print dialog.
class PadRecordPrinting : public IWindowPrinting {
 public:
  bool RunPrintDialog(CPrintDialog &dialog, HWND) override {
    flags = dialog.m_pd.Flags;
    dialog.m_pd.hDC = CreateDC("WINSPOOL", "Test Record", nullptr, nullptr);
    return dialog.m_pd.hDC != nullptr;
  }
  std::unique_ptr<IPrintAbortBox> CreateAbortBox(HWND) override { return nullptr; }
  bool CurrentPrintDevice(PrintDevice &) override { return false; }
  bool PortraitOrientation() override { return true; }
  DWORD flags = 0;
};

// The pad prints its history's text page by page, not a picture of itself.
TEST_F(ScriptPadTest, PrintingThePadPrintsTheCommandWindowsText) {
  TempDir settingsDir;
  ScopedEnv settingsEnv{"VELMORA_SETTINGS_DIR", settingsDir.path().c_str()};
  const std::string job = WindowsName(dir / "job");
  settingsDir.write("win.ini", "[windows]\ndevice=Test Record,Record," + job + "\n[devices]\nTest Record=Record," +
                                   job + "\n[Test Record," + job + "]\nResolution=100\nPapers=9\n");
  ASSERT_NE(OpenPad(), nullptr);
  std::string text;
  for (int i = 1; i <= 130; ++i) text += "x = " + std::to_string(i) + "\n";
  Input()->InsertString(text.c_str());
  ::SetWindowTextA(ScriptPadFrame()->m_hWnd, "RUN.JS - Velmora Program");
  PadRecordPrinting printing;
  SetWindowPrinting(&printing);
  ScriptPadFrame()->SendMessage(WM_COMMAND, 2029, 0);
  SetWindowPrinting(nullptr);
  EXPECT_NE(printing.flags & PD_NOSELECTION, 0u) << "no block: no selection to offer";
  int pages = 0;
  while (std::filesystem::exists(dir / ("job-" + std::to_string(pages + 1) + ".emf"))) ++pages;
  EXPECT_GT(pages, 1);
  EXPECT_LT(pages, 130);
  // The command window's own title heads the pages, also while the pad's
  // frame shows a running program's title.
  const std::vector<editor::PrintedText> first = editor::TextsOfPage(dir / "job-1.emf");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0].text, "Command Window");
}

// ---- the command window -------------------------------------------------------------------------

TEST_F(ScriptPadTest, EnterRunsTheLastLineIntoTheResultsWithoutACopy) {
  ASSERT_NE(OpenPad(), nullptr);
  session.Type("? \"x\"");
  session.Key(VK_RETURN);
  EXPECT_EQ(Results(), "x\n");
  EXPECT_EQ(Lines(), 2);
  EXPECT_EQ(Line(1), "? \"x\"");
  EXPECT_EQ(Line(2), "");
  EXPECT_EQ(Input()->CursorLine(), 2);
  session.Key(VK_DOWN);
  EXPECT_EQ(Input()->CursorLine(), 2) << "Down on the empty last line does nothing";
  EXPECT_EQ(Lines(), 2);
  session.Key(VK_RETURN);
  EXPECT_EQ(Lines(), 2) << "an empty line runs nothing";
}

// The results pane's selection goes to the clipboard through the command
// window's Copy; a press in the command window drops it; 2053 empties the
// results.
TEST_F(ScriptPadTest, CopyTakesTheResultsSelectionUntilAPressInTheCommandWindow) {
  ASSERT_NE(OpenPad(), nullptr);
  session.Type("? \"copied\"");
  session.Key(VK_RETURN);
  CDisplayWindow *results = GetScriptPadView()->ResultsPane();
  const int height = results->LineHeight(), width = results->AverageWidth();
  const LPARAM from = MAKELPARAM(0, height + height / 2), to = MAKELPARAM(6 * width, height + height / 2);
  results->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, from);
  results->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, to);
  results->SendMessage(WM_LBUTTONUP, 0, to);
  ASSERT_TRUE(results->HasSelection());
  Input()->SendMessage(WM_COMMAND, editor::kCmdEditCopy, 0);
  char *text = GetClipboardText(CF_TEXT, true);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "copied");
  FreeClipboardTextCopy(text);

  session.Click(Input()->m_hWnd, POINT{5, 5});
  EXPECT_FALSE(results->HasSelection());
  Input()->SendMessage(WM_COMMAND, 2053, 0);
  EXPECT_EQ(Results(), "");
  EXPECT_EQ(results->CursorRow(), 0);
  EXPECT_EQ(results->CursorColumn(), 0);
}

TEST_F(ScriptPadTest, AnEditedHistoryLineRunsItsNewTextAndGetsItsOldTextBack) {
  ASSERT_NE(OpenPad(), nullptr);
  session.Type("? 1");
  session.Key(VK_RETURN);
  session.Type("? 2");
  session.Key(VK_RETURN);
  GetScriptPadView()->ResultsPane()->Clear(' ', kNormalAttribute);
  session.Key(VK_UP);
  session.Key(VK_UP);
  session.Key(VK_END);
  session.Type("5");
  EXPECT_EQ(Line(1), "? 15");
  session.Key(VK_RETURN);
  EXPECT_NE(Results().find("15"), std::string::npos) << Results();
  EXPECT_EQ(Line(1), "? 1") << "the history keeps the old text";
  EXPECT_EQ(Line(3), "? 15") << "what ran is appended";
  EXPECT_EQ(Line(4), "");
  EXPECT_EQ(Lines(), 4);

  // Moving away with Up puts the old text back too.
  session.Key(VK_UP);
  session.Key(VK_UP);
  session.Key(VK_END);
  session.Type("9");
  EXPECT_EQ(Line(2), "? 29");
  session.Key(VK_UP);
  EXPECT_EQ(Line(2), "? 2");
  EXPECT_EQ(Input()->CursorLine(), 1);

  // A press on another line puts the old text back as well.
  session.Key(VK_END);
  session.Type("7");
  EXPECT_EQ(Line(1), "? 17");
  session.Click(Input()->m_hWnd, POINT{Input()->LeftMargin() + 2, Input()->LineHeight() * 3 / 2});
  EXPECT_EQ(Input()->CursorLine(), 2);
  EXPECT_EQ(Line(1), "? 1");
  session.Key(VK_UP);

  // An unchanged earlier line runs and is copied to the end.
  session.Key(VK_RETURN);
  EXPECT_EQ(Line(4), "? 1");
  EXPECT_EQ(Lines(), 5);
}

TEST_F(ScriptPadTest, AMarkedBlockRunsAsOneLineJoinedBySemicolons) {
  ASSERT_NE(OpenPad(), nullptr);
  Input()->InsertString("? 1\n? 2\n? 3");
  Input()->MarkRange(edit_kernel::BlockSpan{0, {1, 1}, {4, 3}}, edit_kernel::kBlockNonInclusive);
  session.Key(VK_RETURN);
  EXPECT_EQ(Results(), "1\n2\n3\n");
  // The history holds the block's lines again, below the text.
  EXPECT_EQ(Line(4), "? 1");
  EXPECT_EQ(Line(6), "? 3");
  EXPECT_EQ(Line(7), "");
  EXPECT_EQ(Input()->CursorLine(), 7);
}

TEST_F(ScriptPadTest, TextsBecomeOneCommandLine) {
  struct Case {
    const char *text, *line;
  };
  const Case cases[] = {
      {"a\rb\rc", "a;b;c"},
      {"a\tb\nc", "a b c"},
      {"a\r\n", "a  "},
      {"a\r\nb", "a; b"},
  };
  for (const Case &c : cases) EXPECT_EQ(SingleCommandLine(c.text), c.line) << c.text;
}

TEST_F(ScriptPadTest, TheOldestLinesLeaveBeyondTheHistoryLimit) {
  ASSERT_NE(OpenPad(), nullptr);
  std::string text;
  for (int i = 1; i < CCommandWnd::kHistoryLimit; ++i) text += "x = " + std::to_string(i) + "\n";
  Input()->InsertString(text.c_str());
  ASSERT_EQ(Lines(), CCommandWnd::kHistoryLimit);
  WorkspaceTools().RunInCommandWindow("? 1");
  EXPECT_EQ(Lines(), CCommandWnd::kHistoryLimit + 1);
  EXPECT_EQ(Line(1), "x = 1");
  WorkspaceTools().RunInCommandWindow("? 2");
  EXPECT_EQ(Lines(), CCommandWnd::kHistoryLimit + 1);
  EXPECT_EQ(Line(1), "x = 2") << "the first line went";
  EXPECT_EQ(Line(CCommandWnd::kHistoryLimit), "? 2");
  EXPECT_EQ(Input()->CursorLine(), CCommandWnd::kHistoryLimit + 1);
  EXPECT_EQ(Results(), "1\n2\n");
}

// Page Down never leaves the cursor beyond the last line, even where the
// pad lets a click put it there, and the pad's option is as it was after
// the key.
TEST_F(ScriptPadTest, PageDownStopsAtTheLastLine) {
  ASSERT_NE(OpenPad(), nullptr);
  Input()->InsertString("? 1\n? 2\n? 3\n");
  Input()->GoTo(1, 1);
  uint32_t &options = Input()->Status()->options;
  options |= 0x20000;
  for (int press = 0; press < 6; ++press) {
    session.Key(VK_NEXT);
    EXPECT_LE(Input()->CursorLine(), Lines()) << press;
  }
  EXPECT_NE(options & 0x20000, 0u);
  EXPECT_EQ(Line(1), "? 1") << "no history line changed";
}

// A host that collapses the pad as the shell's does, and notes what the
// pad looked like while the program ran.
class CollapsingHost : public ScriptTestHost {
 public:
  void CollapseCommandWindowForRun(const std::string &title) override {
    titles.push_back(title);
    CCommandWnd::CollapseForRun(title.c_str());
    CDualPaneView *view = GetScriptPadView();
    collapsedDuringRun = view && view->IsCollapsed();
  }
  std::vector<std::string> titles;
  bool collapsedDuringRun = false;
};

TEST_F(ScriptPadTest, AProgramStartedFromThePadRunsWithOnlyTheResultsShown) {
  CDualPaneView *view = OpenPad();
  ASSERT_NE(view, nullptr);
  CollapsingHost collapsing;
  SetRuntimeHost(&collapsing);
  dir.write("shown.js", "? \"in the program\"\r\n");
  ASSERT_EQ(Run("set path to \"" + dir.path() + "\""), "");
  session.Type("shown()");
  session.Key(VK_RETURN);
  SetRuntimeHost(&host);
  ASSERT_EQ(collapsing.titles.size(), 1u) << "only the program at the top collapses the pad";
  EXPECT_EQ(collapsing.titles[0], "shown.js - Velmora Program");  // named as the file is
  EXPECT_TRUE(collapsing.collapsedDuringRun);
  EXPECT_FALSE(view->IsCollapsed()) << "the pad grows back when the program ends";
  EXPECT_FALSE(Input()->IsCollapsedForRun());
  char title[64] = {};
  ::GetWindowTextA(ScriptPadFrame()->m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "Command Window");
  EXPECT_NE(Results().find("in the program"), std::string::npos) << Results();

  // Collapsing outside a command from the pad does nothing.
  CCommandWnd::CollapseForRun("not from the pad");
  EXPECT_FALSE(view->IsCollapsed());
}

// The desktop coming back after a state of its own grows the pad again,
// without taking the focus from where it is; asking for the state it is in
// changes nothing.
TEST_F(ScriptPadTest, TheDesktopComingBackGrowsThePadWithoutTakingTheFocus) {
  CDualPaneView *view = OpenPad();
  ASSERT_NE(view, nullptr);
  Input()->SetExecuting(true);
  CCommandWnd::CollapseForRun("a program");
  Input()->SetExecuting(false);
  ASSERT_TRUE(view->IsCollapsed());
  const HWND focus = ::GetFocus();
  ASSERT_NE(focus, Input()->m_hWnd);
  EXPECT_EQ(ShellState().SetState(kNormalDesktop), kNormalDesktop);
  EXPECT_TRUE(view->IsCollapsed()) << "no change of state, no change of the pad";
  EXPECT_EQ(ShellState().SetState(3), kNormalDesktop);
  EXPECT_TRUE(view->IsCollapsed());
  EXPECT_EQ(ShellState().SetState(kNormalDesktop), 3);
  EXPECT_FALSE(view->IsCollapsed());
  EXPECT_FALSE(Input()->IsCollapsedForRun());
  char title[64] = {};
  ::GetWindowTextA(ScriptPadFrame()->m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "Command Window");
  EXPECT_EQ(::GetFocus(), focus);
}

// The popups a person opens on the frame's menu bar, counted by a
// subclass of the frame's procedure.
WNDPROC framePopupsNext = nullptr;
int framePopupsOpened = 0;
LRESULT CALLBACK CountFramePopups(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITMENUPOPUP && !HIWORD(lParam)) ++framePopupsOpened;
  return CallWindowProcA(framePopupsNext, hwnd, message, wParam, lParam);
}

// Opening the frame's menus one after the other asks each item whether the
// pad handles it (File > Close among them); none acts: the pad stays open
// with its history and results.
TEST_F(ScriptPadTest, OpeningEveryMenuOfTheFrameLeavesThePadAsItWas) {
  ASSERT_NE(OpenPad(), nullptr);
  session.Type("? \"kept\"");
  session.Key(VK_RETURN);
  const int32_t lines = Lines();
  const std::string history = Line(1), results = Results();
  const int menus = ::GetMenuItemCount(::GetMenu(frame->m_hWnd));
  ASSERT_GT(menus, 1);
  framePopupsOpened = 0;
  framePopupsNext = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountFramePopups)));
  session.OnModal([&](HWND) {
    session.Key(VK_DOWN);  // the first menu drops down
    for (int i = 1; i < menus; ++i) session.Key(VK_RIGHT);
    session.Key(VK_ESCAPE);
    session.Key(VK_ESCAPE);
  });
  session.Key(VK_MENU);
  ::SetWindowLongPtrA(frame->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(framePopupsNext));
  EXPECT_GE(framePopupsOpened, menus);
  ASSERT_NE(ScriptPadFrame(), nullptr) << "the pad is still open";
  ASSERT_NE(Input(), nullptr);
  EXPECT_EQ(Lines(), lines);
  EXPECT_EQ(Line(1), history);
  EXPECT_EQ(Results(), results);
}

// The editor options come with the workspace's options dialog: while none
// is installed the command is greyed and does nothing; with one it runs for
// the command window, which has the keyboard again afterwards.
TEST_F(ScriptPadTest, TheEditorOptionsRunOnlyWhereTheWorkspaceHasThem) {
  ASSERT_NE(OpenPad(), nullptr);
  struct OptionsWorkspace final : IEditorWorkspace {
    CMultiDocTemplate *FindDocTemplate(UINT) override { return nullptr; }
    bool OpenFileByTypeAvailable() override { return false; }
    bool OpenFileByType(int, int, const char *) override { return false; }
    bool EditorOptionsAvailable() override { return available; }
    void RunEditorOptions() override {
      ++runs;
      ::SetFocus(GetScriptPadView()->ResultsPane()->m_hWnd);
    }
    bool available = false;
    int runs = 0;
  } workspace;
  IEditorWorkspace *previous = SetEditorWorkspace(&workspace);
  struct Probe : CCmdUI {
    void Enable(BOOL on) override { enabled = on != FALSE; }
    bool enabled = true;
  };
  for (const bool available : {false, true}) {
    SCOPED_TRACE(available);
    workspace.available = available;
    Probe probe;
    probe.m_nID = 2203;
    probe.DoUpdate(Input(), FALSE);
    EXPECT_EQ(probe.enabled, available);
    workspace.runs = 0;
    Input()->SendMessage(WM_COMMAND, 2203, 0);
    EXPECT_EQ(workspace.runs, available ? 1 : 0);
    EXPECT_EQ(::GetFocus(), Input()->m_hWnd);
  }
  SetEditorWorkspace(previous);
}

// The pad coming forward makes its command window's data session the
// active one; going behind leaves the active session alone.
TEST_F(ScriptPadTest, ActivatingThePadMakesItsSessionTheActiveOne) {
  ASSERT_NE(OpenPad(), nullptr);
  const int32_t padSession = Input()->Session();
  const int32_t other = GetFreeSessionNumber();
  ASSERT_NE(other, padSession);
  CreateSessionContext(other, 0);
  SetActiveSession(other);
  const HWND pad = ScriptPadFrame()->m_hWnd;
  ScriptPadFrame()->SendMessage(WM_MDIACTIVATE, reinterpret_cast<WPARAM>(pad), 0);
  EXPECT_EQ(ActiveSession(), other) << "deactivated";
  ScriptPadFrame()->SendMessage(WM_MDIACTIVATE, 0, reinterpret_cast<LPARAM>(pad));
  EXPECT_EQ(ActiveSession(), padSession);
  CloseSession(other);
}

// What the pad looked like while a suspended program waited: a window
// that notes it when the suspended state's loop delivers its message.
struct SuspendedPadLook {
  bool collapsed = true;
  bool focusInInput = false;
  std::string title;
};
SuspendedPadLook suspendedPadLook;

LRESULT CALLBACK NoteSuspendedPadProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_USER + 1) return DefWindowProcA(hwnd, message, wParam, lParam);
  suspendedPadLook.collapsed = GetScriptPadView()->IsCollapsed();
  suspendedPadLook.focusInInput = ::GetFocus() == CommandWindow()->m_hWnd;
  char title[64] = {};
  ::GetWindowTextA(ScriptPadFrame()->m_hWnd, title, sizeof title);
  suspendedPadLook.title = title;
  return 0;
}

// A program started from the pad and suspended gives the pad back to the
// user until it resumes; then the pad shrinks again under the program's
// title and the program runs on from the pad.
TEST_F(ScriptPadTest, ASuspendedProgramGivesThePadBackUntilItResumes) {
  CDualPaneView *view = OpenPad();
  ASSERT_NE(view, nullptr);
  CMessageQue queue(16);
  CMessageQue *previousQueue = GetMessageQue();
  SetMessageQue(&queue);
  Input()->SetExecuting(true);
  CCommandWnd::CollapseForRun("RUN.JS - Velmora Program");
  ASSERT_TRUE(view->IsCollapsed());
  TestWindowClass noteClass{"NoteSuspendedPad", &NoteSuspendedPadProc};
  const HWND note = CreateWindowExA(0, noteClass.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  suspendedPadLook = SuspendedPadLook{};
  ::PostMessageA(note, WM_USER + 1, 0, 0);
  CShellHost shellHost;
  shellHost.RunSuspendedLoop();  // resumes once nothing is left to do
  DestroyWindow(note);
  EXPECT_FALSE(suspendedPadLook.collapsed);
  EXPECT_TRUE(suspendedPadLook.focusInInput);
  EXPECT_EQ(suspendedPadLook.title, "Command Window");
  EXPECT_TRUE(view->IsCollapsed()) << "resumed";
  EXPECT_TRUE(Input()->IsExecuting());
  char title[64] = {};
  ::GetWindowTextA(ScriptPadFrame()->m_hWnd, title, sizeof title);
  EXPECT_STREQ(title, "RUN.JS - Velmora Program") << "the title it had";
  Input()->SetExecuting(false);
  CCommandWnd::RestoreAfterRun(false);
  SetMessageQue(previousQueue);
}

// The start-up command is typed where the cursor is and runs when the
// queue reaches it, as Enter would run it.
TEST_F(ScriptPadTest, TheStartupCommandIsTypedIntoThePadAndRunsThere) {
  ASSERT_NE(OpenPad(), nullptr);
  WorkspaceTools().PasteInCommandWindow("? 6 * 7");
  EXPECT_EQ(Results(), "") << "not before the queue gets to it";
  session.Pump();
  EXPECT_EQ(Results(), "42\n");
  EXPECT_EQ(Line(1), "? 6 * 7");
  EXPECT_EQ(Line(2), "");
}

TEST_F(ScriptPadTest, APadWithAHistoryAndResultsLooksAsItShould) {
  ASSERT_NE(OpenPad(), nullptr);
  session.Type("? \"hello\"");
  session.Key(VK_RETURN);
  session.Pump();
  ExpectGolden(*CaptureWindow(ScriptPadFrame()->m_hWnd), "shell/testdata/script_pad.png", {48, 0.005});
}

}  // namespace
