// Printing a document window through the services the shell installs: the
// window layer's Print dialog asks, as a user answers it, which pages go to
// the record printer; a window printed straight to the printer device, and
// its job's name; the run time's printer device and orientation are what its
// printer reference and print state say.
#include "shell/window_printing_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/foundation_test_support.h"
#include "foundation/frame_window_handles.h"
#include "foundation/res_string.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "reports/printer_print_driver.h"
#include "shell/frames/system_mdi_child.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "platform/win32/user/window_family.h"

namespace {

namespace fs = std::filesystem;

// A document window of three pages that remembers which it printed.
class ThreePageWindow : public CSystemMDIChildWnd {
 public:
  std::vector<UINT> printed;
  BOOL OnPreparePrinting(CKXWPrintInfo *info) override {
    info->SetMaxPage(3);
    return CSystemMDIChildWnd::OnPreparePrinting(info);
  }
  void OnPrint(CDC *dc, CKXWPrintInfo *info) override {
    printed.push_back(info->currentPage);
    CSystemMDIChildWnd::OnPrint(dc, info);
  }
  void PaintInto(CDC *dc, const RECT *, UINT) override {
    ::Rectangle(dc->GetSafeHdc(), 10, 10, 100, 60);
  }
};

class ShellWindowPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    port = WindowsName(tmp.path() + "/page");
    std::ofstream(tmp.path() + "/win.ini") << "[windows]\ndevice=Test Record,Record," << port
                                           << "\n[devices]\nTest Record=Record," << port << "\nTest PDF=PDF,"
                                           << WindowsName(tmp.path() + "/out.pdf") << ",LPT9:\n[Test Record," << port
                                           << "]\nResolution=100\n";
    frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(999, WS_OVERLAPPEDWINDOW));
    SetFrameWindow(frame->m_hWnd);
    frame->ShowWindow(SW_SHOW);
    child = new ThreePageWindow;
    ASSERT_TRUE(child->Create(nullptr, "Orders", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200),
                              frame, nullptr));
    child->ActivateFrame();
    InstallWindowPrinting();
    session.Pump();
  }
  void TearDown() override {
    SetWindowPrinting(nullptr);
    SetFrameWindow(nullptr);
    frame->DestroyWindow();
    session.Pump();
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
  CMDIFrameWnd *frame = nullptr;
  ThreePageWindow *child = nullptr;
};

TEST_F(ShellWindowPrinting, ThePrintDialogAsksWhichPagesGoToThePrinter) {
  struct Case {
    const char *from;  // null: all pages
    const char *to;
    BYTE key;
    std::vector<UINT> printed;
  } cases[] = {
      {nullptr, nullptr, VK_RETURN, {1, 2, 3}},
      {"2", "3", VK_RETURN, {2, 3}},
      {nullptr, nullptr, VK_ESCAPE, {}},
  };
  for (const Case &c : cases) {
    child->printed.clear();
    HWND owner = nullptr;
    session.OnModal([&](HWND dialog) {
      owner = GetWindow(dialog, GW_OWNER);
      if (c.from) {
        SendDlgItemMessageA(dialog, rad3, BM_CLICK, 0, 0);
        SetDlgItemTextA(dialog, edt1, c.from);
        SetDlgItemTextA(dialog, edt2, c.to);
      }
      SetFocus(GetDlgItem(dialog, IDOK));
      session.Key(c.key);
    });
    child->OnFilePrint();
    session.Pump();
    EXPECT_EQ(child->printed, c.printed) << (c.from ? c.from : "all");
    EXPECT_EQ(owner, frame->m_hWnd) << "the printing window's frame owns the dialog";
    EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
  }
  EXPECT_EQ(PagesWritten(), 3) << "the record printer's pages of the largest job";
}

// A window printed straight to the run time's printer goes to the printer
// the printer text names, the printer device made first as for every
// printer output (266 while no printer is configured, nothing printed). Its
// job is named by the resource library's document name and the window's
// text, which the PDF printer keeps as the file's title.
TEST_F(ShellWindowPrinting, AWindowPrintedToThePrinterIsAJobNamedByTheDocumentNameAndTheWindowsText) {
  RuntimeReadyScope ready;
  EXPECT_EQ(RaisedError([this] { child->PrintWindowToPrinter(); }), 266);
  EXPECT_TRUE(child->printed.empty());
  EXPECT_TRUE(IsWindowEnabled(frame->m_hWnd));
  EXPECT_FALSE(fs::exists(tmp.path() + "/out.pdf"));

  SetDefaultPrinterName("PDF,Test PDF");
  child->PrintWindowToPrinter();
  EXPECT_NE(DeviceReference(kPrinterDevice), nullptr) << "made from the printer text";
  DeletePrintDriver(DeviceReference(kPrinterDevice));
  SetDefaultPrinterName("");
  session.Pump();
  EXPECT_EQ(child->printed, (std::vector<UINT>{1}));
  const std::string name = std::string(LoadResString(31255)) + " - [Orders]";
  EXPECT_NE(TempDir::read(tmp.path() + "/out.pdf").find("/Title (" + name + ")"), std::string::npos) << name;
}

TEST_F(ShellWindowPrinting, TheRunTimesPrinterAndOrientationComeFromItsDeviceAndPrintState) {
  CShellWindowPrinting printing;
  PrintDevice device;
  EXPECT_EQ(RaisedError([&] { printing.CurrentPrintDevice(device); }), 266) << "no printer configured";
  IPrintDriver *&printer = DeviceReference(kPrinterDevice);
  CreatePrinterPrintDriverFor(printer, "PDF", "Test PDF", "LPT1");
  EXPECT_TRUE(printing.CurrentPrintDevice(device));
  DeletePrintDriver(printer);
  EXPECT_EQ(device.device, "Test PDF");
  EXPECT_EQ(device.driver, "PDF");
  EXPECT_EQ(device.port, "LPT1") << "the printer device's own port";

  const std::string before = PrintOrientationText();
  for (const char *text : {"DEFAULT", "PORTRAIT", "LANDSCAPE"}) {
    SetPrintOrientationText(text);
    EXPECT_EQ(printing.PortraitOrientation(), std::string(text) != "LANDSCAPE") << text;
  }
  SetPrintOrientationText(before);
}

}  // namespace
