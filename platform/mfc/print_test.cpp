// Printing a view as the class library's print command does, to the record
// printer of a fixture profile, and the print dialog's data behind it: the
// default printer's blocks, a DC for it, and the answers without a printer
// and without a dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/mfc/print_info.h"
#include "platform/mfc/view.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"

namespace {

namespace fs = std::filesystem;

// A view of three pages, each a numbered box; it counts what it was asked.
class PagesView : public CView {
 public:
  // The box widens by 40 units a page, from a right edge of 60 on page 1 to 140 on page 3, so the
  // pages differ. page_ must already be set, which OnPrint does.
  void OnDraw(CDC *pDC) override {
    CRect box(20, 20, 20 + 40 * page_, 60);
    pDC->Rectangle(&box);
    ++drawn_;
  }
  // The page count goes into the dialog's block before DoPreparePrinting reads it. With pages_ at
  // 0xFFFF the block keeps the value the CPrintInfo constructor gave it, which stands for no known
  // count.
  BOOL OnPreparePrinting(CPrintInfo *pInfo) override {
    pInfo->SetMaxPage(pages_);
    return DoPreparePrinting(pInfo);
  }
  // Copies the job's current page into page_ before the base class runs, because OnDraw gets only
  // the DC and has no other way to learn the page.
  void OnPrint(CDC *pDC, CPrintInfo *pInfo) override {
    page_ = static_cast<int>(pInfo->m_nCurPage);
    CView::OnPrint(pDC, pInfo);
  }
  UINT pages_ = 3;
  int page_ = 0;
  int drawn_ = 0;
};

class ViewPrinting : public testing::Test {
 protected:
  // Writes a profile whose default printer is named by device, driver and port, with the port set
  // to a path in the test's own directory. The temporary stream closes at the end of the
  // statement, so the file is complete before a test reads it.
  void SetUp() override {
    const std::string port = WindowsName(tmp_.path() + "/view");
    std::ofstream(tmp_.path() + "/win.ini") << "[windows]\ndevice=Test Record,Record," << port << "\n[devices]\nTest Record=Record,"
                                            << port << "\n[Test Record," << port << "]\nResolution=100\n";
  }
  TempDir tmp_;
  // Declared after tmp_ because its initialiser uses the directory's path; members are built in
  // declaration order and destroyed in reverse.
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", tmp_.path().c_str()};
};

TEST_F(ViewPrinting, DirectPrintingSendsEveryPageToTheDefaultPrinter) {
  PagesView view;
  CPrintInfo info;
  info.m_bDirect = TRUE;
  ASSERT_TRUE(view.PrintView(info));
  EXPECT_EQ(view.drawn_, 3);
  EXPECT_EQ(info.m_rectDraw.right, 800);  // the printable width at 100 dpi
  for (int page = 1; page <= 3; ++page) EXPECT_TRUE(fs::exists(tmp_.path() + "/view-" + std::to_string(page) + ".png"));
  // The loop must stop at the maximum page: a fourth file would mean it ran one page too far.
  EXPECT_FALSE(fs::exists(tmp_.path() + "/view-4.png"));
  EXPECT_EQ(info.m_pPD->GetDeviceName(), CString("Test Record"));
  EXPECT_EQ(info.m_pPD->GetDriverName(), CString("Record"));
}

TEST_F(ViewPrinting, WithoutAPageCountOnePagePrints) {
  PagesView view;
  // 0xFFFF is also the constructor's maximum, so OnPreparePrinting leaves the range as if the view
  // had given no count.
  view.pages_ = 0xFFFF;
  CPrintInfo info;
  info.m_bDirect = TRUE;
  ASSERT_TRUE(view.PrintView(info));
  EXPECT_EQ(view.drawn_, 1);
  EXPECT_FALSE(fs::exists(tmp_.path() + "/view-2.png"));
}

// Each attempt has its own CPrintInfo, while the view is shared, so drawn_ must still be 0 after
// both cancelled jobs and the final 3 belongs to the last one alone.
TEST_F(ViewPrinting, TheDialogCancelsInNonInteractiveModeAndAsksTheUserOtherwise) {
  PagesView view;
  SetNonInteractiveMode(true);
  {
    CPrintInfo info;
    EXPECT_FALSE(view.PrintView(info));
    // An extended error of zero is what tells a cancelled dialog from one that failed, since both
    // make the call return FALSE.
    EXPECT_EQ(CommDlgExtendedError(), 0u);  // cancelled
  }
  SetNonInteractiveMode(false);
  WindowTestSession session;
  {
    CPrintInfo info;
    // The handler is registered before PrintView because that call does not return until the
    // dialog has closed.
    session.OnModal([&](HWND) { session.Key(VK_ESCAPE); });
    EXPECT_FALSE(view.PrintView(info));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(view.drawn_, 0);
    EXPECT_FALSE(fs::exists(tmp_.path() + "/view-1.png"));
  }
  CPrintInfo info;
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  EXPECT_TRUE(view.PrintView(info));
  EXPECT_EQ(view.drawn_, 3);
  EXPECT_TRUE(fs::exists(tmp_.path() + "/view-3.png"));
  session.Pump();
}

// A print dialog of the program's own: its object is the dialog's window
// (OnInitDialog and OnOK see its controls), and the Setup button makes the
// setup dialog's object through AttachOnSetup, on the same block.
class OptionPrintDialog : public CPrintDialog {
 public:
  using CPrintDialog::CPrintDialog;
  BOOL OnInitDialog() override {
    // The OK button can be found only if this object is already attached to the dialog's window
    // when OnInitDialog runs.
    initialised = GetDlgItem(IDOK) != nullptr;
    return CPrintDialog::OnInitDialog();
  }
  void OnOK() override {
    okHeard = true;
    CPrintDialog::OnOK();
  }
  // Builds the setup object on this dialog's m_pd instead of a new block, so choices made in setup
  // show in the print dialog. The pointer goes to the caller; this object keeps only the count.
  CPrintDialog *AttachOnSetup() override {
    auto *setup = new OptionPrintDialog(m_pd);
    setup->outer = this;
    ++setupsMade;
    return setup;
  }
  OptionPrintDialog *outer = nullptr;
  bool initialised = false;
  bool okHeard = false;
  int setupsMade = 0;
};

// The three handlers follow the nesting of the dialogs: Alt+S in the print dialog opens setup,
// Return closes setup, and Return then accepts the print dialog.
TEST_F(ViewPrinting, AProgramsPrintDialogMakesItsSetupObjectAndHearsOk) {
  WindowTestSession session;
  OptionPrintDialog dialog(FALSE, PD_USEDEVMODECOPIES | PD_NOSELECTION);
  OptionPrintDialog *setupSeen = nullptr;
  session.OnModal([&](HWND window) {
    EXPECT_EQ(window, dialog.m_hWnd);
    session.Key('S', {VK_MENU});
  });
  session.OnModal([&](HWND setupWindow) {
    // FromHandlePermanent finds only objects attached to a window, so a null result here means
    // setup ran without its C++ object. The checks stay inside the handler, while the setup dialog
    // is still open.
    setupSeen = dynamic_cast<OptionPrintDialog *>(CWnd::FromHandlePermanent(setupWindow));
    EXPECT_TRUE(setupSeen && setupSeen->initialised && setupSeen->outer == &dialog);
    EXPECT_TRUE(setupSeen && &setupSeen->m_pd == &dialog.m_pd) << "the same block";
    session.Key(VK_RETURN);
  });
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.initialised);
  EXPECT_TRUE(dialog.okHeard);
  EXPECT_EQ(dialog.setupsMade, 1);
  EXPECT_EQ(dialog.GetDeviceName(), CString("Test Record"));
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  session.Pump();
}

TEST_F(ViewPrinting, ReturnDefaultGivesTheDefaultPrintersBlocks) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  // PD_RETURNDEFAULT fills the blocks without showing a dialog, and PD_RETURNIC also asks for an
  // information context in hDC.
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
  ASSERT_TRUE(PrintDlgA(&pd));
  const auto *mode = static_cast<const DEVMODEA *>(GlobalLock(pd.hDevMode));
  EXPECT_STREQ(reinterpret_cast<const char *>(mode->dmDeviceName), "Test Record");
  EXPECT_EQ(mode->dmPrintQuality, 100);
  GlobalUnlock(pd.hDevMode);
  const auto *names = static_cast<const char *>(GlobalLock(pd.hDevNames));
  // wDeviceOffset counts characters from the start of the DEVNAMES block, hence the addition to a
  // char pointer.
  EXPECT_STREQ(names + reinterpret_cast<const DEVNAMES *>(names)->wDeviceOffset, "Test Record");
  EXPECT_EQ(reinterpret_cast<const DEVNAMES *>(names)->wDefault, DN_DEFAULTPRN);
  GlobalUnlock(pd.hDevNames);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 100);
  // Asked again with the blocks still set: refused, as the dialog does.
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{PDERR_RETDEFFAILURE});
  // The DC and both global blocks belong to the caller once PrintDlgA has succeeded.
  DeleteDC(pd.hDC);
  GlobalFree(pd.hDevMode);
  GlobalFree(pd.hDevNames);

  // Replaces the profile with one that names no default printer. The second request uses a fresh
  // structure, since handles left from the first would be refused for a different reason.
  std::ofstream(tmp_.path() + "/win.ini") << "[devices]\n";
  PRINTDLGA none{};
  none.lStructSize = sizeof none;
  none.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlgA(&none));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{PDERR_NODEFAULTPRN});
}

}  // namespace
