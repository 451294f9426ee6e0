// The document window base: the standard edit commands of a focused edit
// field or combo box before the window's own, the table commands without a
// table, and printing a window on the record printer (pages in the dialog's
// order, one page without a last page, nothing when cancelled, the failure
// told and the frame enabled again) and straight to the run time's printer.
#include "shell/frames/system_mdi_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "platform/mfc/exception.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/controls/clipboard_text.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "shell/frames/frame_services.h"
#include "shell/frames/system_edit.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

namespace fs = std::filesystem;

// A document window that has a copy command of its own, and prints as many
// pages as it is told, remembering their order; a page may fail.
class PagesWindow : public CSystemMDIChildWnd {
 public:
  UINT pages = 3;
  int failOnPage = 0;
  int ownCopies = 0;
  std::vector<UINT> printed;

  BOOL OnPreparePrinting(CKXWPrintInfo *info) override {
    info->SetMaxPage(pages);
    return CSystemMDIChildWnd::OnPreparePrinting(info);
  }
  void OnPrint(CDC *dc, CKXWPrintInfo *info) override {
    if (static_cast<int>(info->currentPage) == failOnPage) throw CNotSupportedException();
    printed.push_back(info->currentPage);
    CSystemMDIChildWnd::OnPrint(dc, info);
  }
  void PaintInto(CDC *dc, const RECT *, UINT) override {
    const CRect box = ClientPaintRect();
    ::Rectangle(dc->GetSafeHdc(), box.left, box.top, box.right, box.bottom);
  }
  void OnOwnCopy() { ++ownCopies; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PagesWindow, CSystemMDIChildWnd)
  ON_COMMAND(kEditCopyCommand, OnOwnCopy)
END_MESSAGE_MAP()

// The print dialog as the test answers it: the default printer with a page
// range, or cancelled.
class PrintDialogDouble : public IWindowPrinting {
 public:
  bool cancel = false;
  WORD from = 1, to = 0xFFFF;
  PrintDevice device;
  bool portrait = true;
  std::vector<std::string> pageTexts;

  bool RunPrintDialog(CPrintDialog &dialog, HWND) override {
    if (cancel) return false;
    if (!dialog.GetDefaults()) return false;
    dialog.m_pd.nFromPage = from;
    dialog.m_pd.nToPage = to;
    return true;
  }
  class AbortBox : public IPrintAbortBox {
   public:
    explicit AbortBox(std::vector<std::string> &texts) : texts_(texts) {}
    void SetPageText(const std::string &text) override { texts_.push_back(text); }

   private:
    std::vector<std::string> &texts_;
  };
  std::unique_ptr<IPrintAbortBox> CreateAbortBox(HWND) override { return std::make_unique<AbortBox>(pageTexts); }
  bool CurrentPrintDevice(PrintDevice &current) override {
    current = device;
    return !device.device.empty();
  }
  bool PortraitOrientation() override { return portrait; }
};

class DocumentWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    port = WindowsName(tmp.path() + "/page");
    std::ofstream(tmp.path() + "/win.ini") << "[windows]\ndevice=Test Record,Record," << port
                                           << "\n[devices]\nTest Record=Record," << port << "\nTest PDF=PDF,"
                                           << WindowsName(tmp.path() + "/out.pdf") << "\n[Test Record," << port
                                           << "]\nResolution=100\n";
    frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(999, WS_OVERLAPPEDWINDOW));
    SetFrameWindow(frame->m_hWnd);
    frame->ShowWindow(SW_SHOW);
    child = new PagesWindow;
    ASSERT_TRUE(child->Create(nullptr, "Orders", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200),
                              frame, nullptr));
    edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 5, 150, 20, child->m_hWnd,
                           nullptr, nullptr, nullptr);
    combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 5, 40, 150, 80, child->m_hWnd,
                            nullptr, nullptr, nullptr);
    child->ActivateFrame();
    SetWindowPrinting(&printing);
    session.Pump();
  }
  void TearDown() override {
    SetWindowPrinting(nullptr);
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
    session.Pump();
  }
  // Whether the window's routing enables the command.
  bool Enabled(UINT id) {
    struct Probe : CCmdUI {
      bool enabled = false;
      void Enable(BOOL on) override {
        enabled = on;
        m_bEnableChanged = TRUE;
      }
      void SetText(LPCSTR) override {}
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(child, TRUE);
    return probe.enabled;
  }
  int PagesWritten() {
    int n = 0;
    while (fs::exists(tmp.path() + "/page-" + std::to_string(n + 1) + ".png")) ++n;
    return n;
  }

  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  std::string port;
  ScopedResourceLibrary resources;
  WindowTestSession session;
  PrintDialogDouble printing;
  CMDIFrameWnd *frame = nullptr;
  PagesWindow *child = nullptr;
  HWND edit = nullptr, combo = nullptr;
};

TEST_F(DocumentWindow, AFocusedFieldsSelectionDecidesItsEditCommands) {
  struct Case {
    const char *what;
    bool inCombo;
    const char *text;
    int selStart, selEnd;
    UINT command;
    bool enabled;
  } cases[] = {
      {"edit, nothing selected: no cut", false, "orders", 2, 2, kEditCutCommand, false},
      {"edit, a word selected: cut", false, "orders", 0, 3, kEditCutCommand, true},
      {"edit, a word selected: clear", false, "orders", 0, 3, kEditClearCommand, true},
      {"edit, all selected: no select all", false, "orders", 0, 6, kEditSelectAllCommand, false},
      {"edit, part selected: select all", false, "orders", 1, 3, kEditSelectAllCommand, true},
      {"edit, empty: no select all", false, "", 0, 0, kEditSelectAllCommand, false},
      {"edit, nothing typed: no undo", false, "orders", 0, 0, kEditUndoCommand, false},
      {"combo, empty edit selection: no cut", true, "north", 2, 2, kEditCutCommand, false},
      {"combo, empty edit selection: no copy", true, "north", 0, 0, kEditCopyCommand, false},
      {"combo, a selection: copy", true, "north", 0, 2, kEditCopyCommand, true},
      {"combo, all selected: no select all", true, "north", 0, 5, kEditSelectAllCommand, false},
      {"combo: no undo of its own", true, "north", 0, 2, kEditUndoCommand, false},
  };
  for (const Case &c : cases) {
    HWND field = c.inCombo ? combo : edit;
    SetWindowTextA(field, c.text);
    if (c.inCombo) SendMessageA(combo, CB_SETEDITSEL, 0, MAKELPARAM(c.selStart, c.selEnd));
    else SendMessageA(edit, EM_SETSEL, c.selStart, c.selEnd);
    SetFocus(field);
    EXPECT_EQ(Enabled(c.command), c.enabled) << c.what;
  }
  PutClipboardText("pasted");
  SetFocus(edit);
  EXPECT_TRUE(Enabled(kEditPasteCommand));
  EmptyClipboardText();
  EXPECT_FALSE(Enabled(kEditPasteCommand));
}

TEST_F(DocumentWindow, CopyInAFocusedEditCopiesItsTextNotTheWindowsSelection) {
  SetWindowTextA(edit, "customer");
  SendMessageA(edit, EM_SETSEL, 0, 4);
  SetFocus(edit);
  EmptyClipboardText();
  child->SendMessage(WM_COMMAND, kEditCopyCommand, 0);
  EXPECT_EQ(ClipboardText().value_or("(none)"), "cust");
  EXPECT_EQ(child->ownCopies, 0);
  SetFocus(child->m_hWnd);
  child->SendMessage(WM_COMMAND, kEditCopyCommand, 0);
  EXPECT_EQ(child->ownCopies, 1) << "without a focused field the window copies";
}

TEST_F(DocumentWindow, WithoutATableTheTableCommandsFollowTheirNoTableRule) {
  struct Case {
    UINT id;
    bool enabled;
  } cases[] = {
      {2031, false}, {2174, false}, {2151, true},  {3136, true},  {2152, true},  {3113, true}, {2170, false},
      {2171, false}, {2172, true},  {2173, true},  {2175, true},  {3111, true},  {2183, true}, {3112, true},
      {3130, true},
  };
  SetFocus(child->m_hWnd);
  for (const Case &c : cases) EXPECT_EQ(Enabled(c.id), c.enabled) << c.id;
}

TEST_F(DocumentWindow, PagesPrintInTheDialogsOrderEvenBackwards) {
  printing.from = 3;
  printing.to = 1;
  child->SendMessage(WM_COMMAND, 2029, 0);
  EXPECT_EQ(child->printed, (std::vector<UINT>{3, 2, 1}));
  EXPECT_EQ(PagesWritten(), 3);
  EXPECT_EQ(printing.pageTexts, (std::vector<std::string>{"Printing page 3 of 3", "Printing page 2 of 3",
                                                          "Printing page 1 of 3"}));
  EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
}

TEST_F(DocumentWindow, APageRangeIsKeptWithinTheWindowsPages) {
  printing.from = 2;
  printing.to = 9;
  child->SendMessage(WM_COMMAND, 2029, 0);
  EXPECT_EQ(child->printed, (std::vector<UINT>{2, 3}));
}

TEST_F(DocumentWindow, AWindowWithoutALastPagePrintsOnePage) {
  child->pages = 0xFFFF;
  child->SendMessage(WM_COMMAND, 2029, 0);
  EXPECT_EQ(child->printed, (std::vector<UINT>{1}));
  EXPECT_EQ(PagesWritten(), 1);
  EXPECT_EQ(printing.pageTexts, (std::vector<std::string>{"Printing page 1"}));
}

TEST_F(DocumentWindow, ACancelledDialogPrintsNothing) {
  printing.cancel = true;
  child->SendMessage(WM_COMMAND, 2029, 0);
  EXPECT_TRUE(child->printed.empty());
  EXPECT_EQ(PagesWritten(), 0);
}

TEST_F(DocumentWindow, AFailureMidPageIsToldAndTheFrameIsEnabledAgain) {
  ErrorHostScope<> hosts;
  child->failOnPage = 2;
  child->SendMessage(WM_COMMAND, 2029, 0);
  EXPECT_EQ(child->printed, (std::vector<UINT>{1}));
  EXPECT_EQ(hosts.presenter.boxes, 1);
  EXPECT_EQ(hosts.presenter.boxText, "The window could not be printed.");
  EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
  EXPECT_EQ(PagesWritten(), 0) << "the document is aborted";
}

TEST_F(DocumentWindow, PrintingToTheRunTimesPrinterNeedsAPrintDriver) {
  EXPECT_EQ(RaisedError([this] { child->PrintWindowToPrinter(); }), 131);
  printing.device = {"No Such Printer", "PDF", "nowhere"};
  EXPECT_EQ(RaisedError([this] { child->PrintWindowToPrinter(); }), 196);
  EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
}

TEST_F(DocumentWindow, ALandscapeWindowPrintsOneLandscapePageToThePdfPrinter) {
  printing.device = {"Test PDF", "PDF", WindowsName(tmp.path() + "/out.pdf")};
  printing.portrait = false;
  child->PrintWindowToPrinter();
  EXPECT_EQ(child->printed, (std::vector<UINT>{1}));
  const std::string info = tmp.path() + "/info.txt";
  ASSERT_EQ(std::system(("pdfinfo " + tmp.path() + "/out.pdf > " + info).c_str()), 0);
  std::ifstream in(info);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int pages = 0;
  double width = 0, height = 0;
  const size_t count = text.find("Pages:");
  ASSERT_NE(count, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + count, "Pages: %d", &pages), 1) << text;
  EXPECT_EQ(pages, 1);
  const size_t size = text.find("Page size:");
  ASSERT_NE(size, std::string::npos) << text;
  ASSERT_EQ(std::sscanf(text.c_str() + size, "Page size: %lf x %lf", &width, &height), 2) << text;
  EXPECT_GT(width, height) << text;
}

}  // namespace
