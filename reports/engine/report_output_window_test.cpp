// The report output window: a render with output 0 opens it on page 1,
// drawn into its page bitmap; the page commands move on to the next page
// and back to a fresh first page; the white beyond a small page; scrolling
// in per cent of the page (nothing to scroll without page templates); the
// design command asks for a file, then answers that the designer is
// missing; printing and saving as HTML from the window.
#include "reports/engine/report_output_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scratch_files.h"
#include "foundation/var.h"
#include "forms/html_filing.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/doc_template.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "reports/engine/report_object.h"
#include "platform/win32/comdlg/print_dialog.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/virtual_keys.h"
#include "reports/table_script_fixture.h"
#include "server/html_fragments.h"
#include "server/html_page_stream.h"
#include "server/html_writer.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/reports/print_dialog_double.h"

extern const bool htmlTextClassRegistered;

namespace {

class OutputWindowCommandState : public CCmdUI {
 public:
  void Enable(BOOL on) override {
    enabled = on != FALSE;
    m_bEnableChanged = TRUE;
  }
  void SetRadio(BOOL on) override { radio = on != FALSE; }
  bool enabled = false;
  bool radio = false;
};

// The save dialog as the test answers it, remembering what it was asked.
class ReportFileDialogDouble : public IFileNameDialogs {
 public:
  ReportFileDialogDouble() : previous_(SetFileNameDialogs(this)) {}
  ~ReportFileDialogDouble() override { SetFileNameDialogs(previous_); }
  bool ShowFileDialog(CFileName &name, const char *, const char *, const char *defaultPattern, int dialogStyle,
                      const int *types, int typeCount) override {
    ++asked;
    style = dialogStyle;
    pattern = defaultPattern ? defaultPattern : "";
    firstType = typeCount > 0 ? types[0] : -1;
    if (answer.empty()) return false;
    name = answer.c_str();
    return true;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { return nullptr; }

  std::string answer, pattern;
  int asked = 0, style = -1, firstType = -1;

 private:
  IFileNameDialogs *previous_;
};

class ReportOutputWindowTest : public TableScriptTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallReportClasses());
    ASSERT_TRUE(htmlTextClassRegistered);
    // The record printer, the default, keeps each printed page as a picture.
    const std::string port = WindowsName(printers_ / "record");
    printers_.write("win.ini", "[windows]\ndevice=Test Record,Record," + port + "\n[devices]\nTest Record=Record," + port +
                                   "\n[Test Record," + port + "]\nResolution=100\n");
    TableScriptTest::SetUp();
    workspace_ = new CMDIFrameWnd;
    ASSERT_TRUE(workspace_->Create(nullptr, "Workspace", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
    app_.m_pMainWnd = workspace_;
    workspace_->ShowWindow(SW_SHOW);
    RegisterReportOutputClasses();
    template_ = std::make_unique<CMultiDocTemplate>(1125, RUNTIME_CLASS(CReportOutputDoc),
                                                    RUNTIME_CLASS(CReportOutputWnd), RUNTIME_CLASS(CReportOutputView));
    SetReportOutputTemplate(template_.get());
    // The three people on a small yellow page, two to a page: two pages.
    ASSERT_EQ(Run("r = new Report(); r.autoSort = false; r.output = 0; r.title = \"People\"; "
                  "p = new PageTemplate(r); r.firstPageTemplate = p; p.width = 2880; p.height = 2160; "
                  "p.marginTop = 0; p.marginLeft = 0; p.marginRight = 0; p.marginBottom = 0; p.color = \"yellow\"; "
                  "s = new StreamSource(r); fr = new StreamFrame(p); fr.top = 0; fr.left = 0; fr.width = 2880; "
                  "fr.height = 2000; fr.streamSource = s; q = new Query(\"select * from people\"); "
                  "s.rowset = q.rowset; s.detailBand.height = 900; t = new HTML(s.detailBand); t.top = 100; "
                  "t.left = 100; t.width = 2600; t.height = 600; "
                  "t.text = {|| \"<font size=5>\" + q.rowset.fields[\"NAME\"].value + \"</font>\"}"),
              "");
  }
  void TearDown() override {
    // The documents close with their windows, as the workspace closes them.
    for (int left = 8; left > 0 && workspace_->MDIGetActive(); --left) {
      ::SendMessageA(workspace_->MDIGetActive()->m_hWnd, WM_CLOSE, 0, 0);
      session_.Pump();
    }
    if (workspace_->GetSafeHwnd()) workspace_->DestroyWindow();
    app_.m_pMainWnd = nullptr;
    session_.Pump();
    SetReportOutputTemplate(nullptr);
    template_.reset();
    for (const char *name : {"t", "fr", "s", "p", "r", "q"}) Run(std::string(name) + " = null");
    TableScriptTest::TearDown();
  }

  CReport *Report() {
    const int16_t nameId = theNameTable->LookupName("r");
    CVar *variable = nameId > 0 ? NameVariable(nameId) : nullptr;
    return variable ? GetInterfaceAs<CReport>(CVar::GetObject(*variable), IID_CReport) : nullptr;
  }
  // The output window render() opened, shown and painted.
  CReportOutputWnd *Render() {
    EXPECT_EQ(Run("ok = r.render()"), "");
    EXPECT_EQ(Value("ok"), "true");
    session_.Pump();
    return dynamic_cast<CReportOutputWnd *>(workspace_->MDIGetActive());
  }
  static CReportOutputView *View(CReportOutputWnd *frame) {
    return dynamic_cast<CReportOutputView *>(frame->GetActiveView());
  }
  static OutputWindowCommandState State(CReportOutputWnd *frame, UINT command) {
    OutputWindowCommandState state;
    state.m_nID = command;
    state.DoUpdate(frame, TRUE);
    return state;
  }
  void Command(CReportOutputWnd *frame, UINT command) {
    ::SendMessageA(frame->m_hWnd, WM_COMMAND, command, 0);
    session_.Pump();
  }
  static SCROLLINFO Bar(CReportOutputView *view, int bar) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(view->m_hWnd, bar, &info);
    return info;
  }

  // The page pictures the record printer made.
  int PrintedPages() const {
    int pages = 0;
    while (std::filesystem::exists(printers_ / ("record-" + std::to_string(pages + 1) + ".png"))) ++pages;
    return pages;
  }

  TempDir printers_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", printers_.path().c_str()};
  WindowTestSession session_;
  CWinApp app_;
  CMDIFrameWnd *workspace_ = nullptr;
  std::unique_ptr<CMultiDocTemplate> template_;
};

TEST_F(ReportOutputWindowTest, OutputZeroShowsTheFirstPageWithWhiteBeyondIt) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetDocument()->GetTitle(), CString("People"));
  EXPECT_EQ(view->RenderedPage(), 1);
  EXPECT_FALSE(view->LastPage());

  // The page (192 by 144 pixels at 96 dpi) sits at the top left; the rest
  // of the client area is white.
  RECT client{};
  ::GetClientRect(view->m_hWnd, &client);
  ASSERT_GT(client.right, 200);
  ASSERT_GT(client.bottom, 150);
  std::unique_ptr<Surface> picture = CaptureWindow(view->m_hWnd);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->Get(180, 5), 0xFFFF00u) << "the page's colour";
  EXPECT_EQ(picture->Get(client.right - 5, 5), kWhitePixel) << "right of the page";
  EXPECT_EQ(picture->Get(5, client.bottom - 5), kWhitePixel) << "below the page";
  ExpectGolden(*picture, "reports/engine/testdata/output_window_page1.png", {8, 0.01});

  // Nothing to scroll either way: both bars are kept but disabled.
  for (int bar : {SB_VERT, SB_HORZ}) EXPECT_EQ(Bar(view, bar).nMax, 0) << bar;
}

TEST_F(ReportOutputWindowTest, ThePageCommandsWalkThePagesAndStartAgain) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(State(frame, kReportNextPageCommand).enabled);
  EXPECT_FALSE(State(frame, kReportFirstPageCommand).enabled) << "already on page 1";
  const OutputWindowCommandState run = State(frame, kReportRunCommand);
  EXPECT_TRUE(run.enabled);
  EXPECT_TRUE(run.radio);
  std::unique_ptr<Surface> first = CaptureWindow(view->m_hWnd);

  Command(frame, kReportNextPageCommand);
  EXPECT_EQ(view->RenderedPage(), 2);
  EXPECT_TRUE(view->LastPage());
  EXPECT_EQ(Report()->ReportPage(), 2) << "page 2 continued the same render";
  EXPECT_FALSE(State(frame, kReportNextPageCommand).enabled) << "page 2 is the last";
  EXPECT_TRUE(State(frame, kReportFirstPageCommand).enabled);
  std::unique_ptr<Surface> second = CaptureWindow(view->m_hWnd);
  int differing = 0;
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 192; ++x) differing += first->Get(x, y) != second->Get(x, y);
  EXPECT_GT(differing, 0) << "page 2 shows its own row";

  // Back to page 1, rendered from the report's start.
  Command(frame, kReportFirstPageCommand);
  EXPECT_EQ(view->RenderedPage(), 1);
  EXPECT_EQ(Report()->ReportPage(), 1);
  EXPECT_FALSE(view->LastPage());
  std::unique_ptr<Surface> again = CaptureWindow(view->m_hWnd);
  differing = 0;
  for (int y = 0; y < 144; ++y)
    for (int x = 0; x < 192; ++x) differing += first->Get(x, y) != again->Get(x, y);
  EXPECT_EQ(differing, 0) << "the same first page again";
}

TEST_F(ReportOutputWindowTest, ScrollingMovesInPerCentOfThePageAndStaysInRange) {
  // A page ten times the window's height and width.
  ASSERT_EQ(Run("p.width = 28800; p.height = 21600"), "");
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  RECT client{};
  ::GetClientRect(view->m_hWnd, &client);
  const int pageStep = client.bottom * 15 * 100 / 21600;
  ASSERT_GT(pageStep, 1);
  EXPECT_EQ(Bar(view, SB_VERT).nMax, 100);
  EXPECT_EQ(static_cast<int>(Bar(view, SB_VERT).nPage), pageStep);

  struct Case {
    WPARAM request;
    int expected;
  } cases[] = {
      {SB_LINEDOWN, 1},
      {SB_PAGEDOWN, 1 + pageStep},
      {SB_LINEUP, pageStep},
      {SB_PAGEUP, 0},
      {SB_LINEUP, 0},
      {MAKEWPARAM(SB_THUMBPOSITION, 150), 100},
      {MAKEWPARAM(SB_THUMBTRACK, 40), 40},
  };
  for (const Case &c : cases) {
    ::SendMessageA(view->m_hWnd, WM_VSCROLL, c.request, 0);
    EXPECT_EQ(view->VerticalPosition(), c.expected) << c.request;
    // The bar itself stops where its page still fits in the range.
    EXPECT_EQ(Bar(view, SB_VERT).nPos, std::min(c.expected, 101 - pageStep)) << c.request;
  }
  ::SendMessageA(view->m_hWnd, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(view->HorizontalPosition(), 1);
  EXPECT_EQ(view->VerticalPosition(), 40) << "each bar keeps its own position";
  session_.Pump();
  // The part shown is the page's, from 40 per cent down: the page colour
  // fills the window.
  std::unique_ptr<Surface> picture = CaptureWindow(view->m_hWnd);
  EXPECT_EQ(picture->Get(client.right / 2, client.bottom / 2), 0xFFFF00u);
}

TEST_F(ReportOutputWindowTest, APageAsTallAsTheWindowPagesByAHundredPerCent) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  RECT client{};
  ::GetClientRect(view->m_hWnd, &client);
  // Make the page exactly the client area's height, then start again.
  ASSERT_EQ(Run("p.height = " + std::to_string(client.bottom * 15)), "");
  Command(frame, kReportFirstPageCommand);
  ::SendMessageA(view->m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(view->VerticalPosition(), 100);
  ::SendMessageA(view->m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(view->VerticalPosition(), 100) << "clamped";
  ::SendMessageA(view->m_hWnd, WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(view->VerticalPosition(), 0);
}

TEST_F(ReportOutputWindowTest, TheDesignCommandAsksForAFileThenSaysTheDesignerIsMissing) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  struct Case {
    const char *answer;  // empty: the dialog is cancelled
    int error;
  } cases[] = {{"", 0}, {"people.jrp", 16}};
  for (const Case &c : cases) {
    ReportFileDialogDouble dialogs;
    dialogs.answer = c.answer;
    EXPECT_EQ(RaisedError([frame] { frame->OnCmdMsg(WM_COMMAND, kReportDesignCommand, CN_COMMAND, nullptr); }), c.error)
        << c.answer;
    EXPECT_EQ(dialogs.asked, 1) << "a report never saved asks for its file";
    EXPECT_EQ(dialogs.style, kFileDialogSave);
    EXPECT_EQ(dialogs.pattern, "*.jrp");
    EXPECT_EQ(dialogs.firstType, 10);
    session_.Pump();
    EXPECT_EQ(workspace_->MDIGetActive(), frame) << "the window stays: " << c.answer;
    EXPECT_EQ(View(frame)->RenderedPage(), 1);
  }
}

// Printing from the window: the print dialog (the program's, here its
// stand-in), then the whole report on the printer; the window starts again
// at a freshly rendered first page. A cancelled dialog prints nothing and
// leaves the window where it was; without the program's dialog the command
// says it is not available.
TEST_F(ReportOutputWindowTest, PrintingConfirmedReturnsToAFreshFirstPage) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  Command(frame, kReportNextPageCommand);
  ASSERT_EQ(view->RenderedPage(), 2);

  EXPECT_EQ(RaisedError([frame] { frame->OnCmdMsg(WM_COMMAND, kReportPrintCommand, CN_COMMAND, nullptr); }), 380);
  EXPECT_EQ(view->RenderedPage(), 2);

  PrintDialogDouble dialogs;
  const bool nonInteractive = IsNonInteractiveMode();
  SetNonInteractiveMode(false);
  session_.OnModal([this](HWND) { session_.Key(VK_ESCAPE); });
  Command(frame, kReportPrintCommand);
  EXPECT_EQ(dialogs.made, 1);
  EXPECT_FALSE(dialogs.madeSetupOnly);
  EXPECT_EQ(dialogs.madeFlags, DWORD(PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES));
  EXPECT_EQ(PrintedPages(), 0);
  EXPECT_EQ(view->RenderedPage(), 2) << "cancelled: the window stays";

  session_.OnModal([this](HWND) { session_.Key(VK_RETURN); });
  Command(frame, kReportPrintCommand);
  SetNonInteractiveMode(nonInteractive);
  EXPECT_EQ(PrintedPages(), 2) << "the whole report";
  EXPECT_EQ(view->RenderedPage(), 1);
  EXPECT_FALSE(view->LastPage());
  EXPECT_EQ(Report()->ReportPage(), 1) << "page 1 rendered again from the start";
  EXPECT_TRUE(State(frame, kReportNextPageCommand).enabled);
  EXPECT_EQ(Value("r.output"), "0") << "the report's own output is kept";
}

TEST_F(ReportOutputWindowTest, SavingAsHtmlWritesTheFileAndReturnsToAFreshFirstPage) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  Command(frame, kReportNextPageCommand);
  // The page stream goes through a scratch file on its way into the HTML;
  // the controls file their HTML through the server floor's writer.
  const std::string keptTemporary = TemporaryDirectory();
  SetTemporaryDirectory(printers_.path() + "/");
  CHtmlFragments fragments{GetPageWriter()};
  IHTML *keptFiling = SetHtmlFiling(&fragments);
  ReportFileDialogDouble dialogs;
  Command(frame, kReportSaveAsHtmlCommand);
  EXPECT_EQ(dialogs.asked, 1);
  EXPECT_EQ(dialogs.style, kFileDialogSave);
  EXPECT_EQ(dialogs.pattern, "*.htm");
  EXPECT_EQ(view->RenderedPage(), 2) << "cancelled: the window stays";

  const std::string file = printers_ / "people.htm";
  dialogs.answer = WindowsName(file);
  Command(frame, kReportSaveAsHtmlCommand);
  const std::string html = TempDir::read(file);
  EXPECT_NE(html.find("<title>People</title>"), std::string::npos) << html.substr(0, 200);
  for (const char *name : {"Ann", "Bob", "Cy"}) EXPECT_NE(html.find(name), std::string::npos) << name;
  EXPECT_EQ(view->RenderedPage(), 1);
  EXPECT_EQ(Report()->ReportPage(), 1);
  EXPECT_EQ(Value("r.output"), "0");
  EXPECT_EQ(Value("r.outputFilename"), "");
  SetHtmlFiling(keptFiling);
  SetTemporaryDirectory(keptTemporary);
}

// A report without page templates has a page of no height: nothing moves,
// whatever is asked.
TEST_F(ReportOutputWindowTest, AReportWithoutPageTemplatesScrollsNothing) {
  ASSERT_EQ(Run("e = new Report(); e.title = \"Empty\""), "");
  const int16_t nameId = theNameTable->LookupName("e");
  CReport *empty = GetInterfaceAs<CReport>(CVar::GetObject(*NameVariable(nameId)), IID_CReport);
  ASSERT_NE(empty, nullptr);
  ASSERT_TRUE(OpenReportOutputWindow(*empty, "Empty"));
  session_.Pump();
  auto *frame = dynamic_cast<CReportOutputWnd *>(workspace_->MDIGetActive());
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  for (WPARAM request : {WPARAM(SB_PAGEDOWN), WPARAM(SB_LINEDOWN), WPARAM(SB_PAGEUP), MAKEWPARAM(SB_THUMBTRACK, 50)}) {
    ::SendMessageA(view->m_hWnd, WM_VSCROLL, request, 0);
    ::SendMessageA(view->m_hWnd, WM_HSCROLL, request, 0);
    EXPECT_EQ(view->VerticalPosition(), 0) << request;
    EXPECT_EQ(view->HorizontalPosition(), 0) << request;
  }
  session_.Pump();
  ::SendMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
  session_.Pump();
  EXPECT_EQ(Run("e = null"), "");
}

// Palette changes the main frame hands on: the window repaints for
// another's change unless it has the focus, and always when asked to
// realise its own.
TEST_F(ReportOutputWindowTest, PaletteChangesRepaintTheWindow) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  RECT dirty{};
  ASSERT_FALSE(::GetUpdateRect(frame->m_hWnd, &dirty, FALSE)) << "painted";
  EXPECT_EQ(::SendMessageA(frame->m_hWnd, WM_QUERYNEWPALETTE, 0, 0), 1);
  EXPECT_TRUE(::GetUpdateRect(frame->m_hWnd, &dirty, FALSE));
  session_.Pump();
  ::SetFocus(frame->m_hWnd);
  session_.Pump();
  ::SendMessageA(frame->m_hWnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(workspace_->m_hWnd), 0);
  EXPECT_FALSE(::GetUpdateRect(frame->m_hWnd, &dirty, FALSE)) << "the window with the focus keeps its page";
  ::SetFocus(nullptr);
  session_.Pump();
  ::SendMessageA(frame->m_hWnd, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(workspace_->m_hWnd), 0);
  EXPECT_TRUE(::GetUpdateRect(frame->m_hWnd, &dirty, FALSE));
  session_.Pump();
}

TEST_F(ReportOutputWindowTest, ClosingTheWindowLetsTheReportGo) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  ::SendMessageA(frame->m_hWnd, WM_CLOSE, 0, 0);
  session_.Pump();
  EXPECT_EQ(workspace_->MDIGetActive(), nullptr);
  // The report opens a window again, starting from its first page.
  CReportOutputWnd *again = Render();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(View(again)->RenderedPage(), 1);
  EXPECT_EQ(Report()->ReportPage(), 1);
}

TEST_F(ReportOutputWindowTest, TheWindowKeepsShowingPagesAfterTheProgramDroppedTheReport) {
  CReportOutputWnd *frame = Render();
  ASSERT_NE(frame, nullptr);
  CReportOutputView *view = View(frame);
  ASSERT_NE(view, nullptr);
  // The program that rendered it ends: its variables go.
  for (const char *name : {"t", "fr", "s", "p", "r"}) ASSERT_EQ(Run(std::string(name) + " = null"), "") << name;
  Command(frame, kReportNextPageCommand);
  EXPECT_EQ(view->RenderedPage(), 2);
  EXPECT_TRUE(view->LastPage());
  Command(frame, kReportFirstPageCommand);
  EXPECT_EQ(view->RenderedPage(), 1);
  EXPECT_FALSE(view->LastPage());
}

TEST_F(ReportOutputWindowTest, WithoutTheWorkspacesTemplateOutputZeroIsNotAvailable) {
  SetReportOutputTemplate(nullptr);
  EXPECT_EQ(Run("ok = r.render()"), Error(16, "report output window"));
  EXPECT_EQ(workspace_->MDIGetActive(), nullptr);
}

}  // namespace
