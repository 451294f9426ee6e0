// The Print and Print Setup dialogs as a user meets them, over a fixture
// profile with two printers: the caller's templates and setup hook, the
// orientation the driver takes coming back in the device mode, the page
// range and copies checked and handed back, the setup dialog alone, and the
// failures the caller hears of.
#include "platform/win32/comdlg/print_dialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/win32/comdlg/common_dialog_ids.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/dialog_template.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Drives the print dialogs by keyboard against a temporary win.ini and checks the PRINTDLGA block
// that comes back. This is the profile the fixture writes: Office PDF is the default printer,
// Laser PS the other, and they differ in their papers. Steps are queued with OnModal before
// PrintDlgA is called, because that call does not return until its dialog closes; they then run
// inside it in order. The templates, the hook and its log play the part of a calling program.
const char *kTwoPrinters =
    "[windows]\ndevice=Office PDF,PDF,FILE:\n"
    "[devices]\nOffice PDF=PDF,FILE:\nLaser PS=PostScript,FILE:\n"
    "[Office PDF,FILE:]\nResolution=100\nPapers=1,9\nBins=Upper tray,Manual feed\n"
    "[Laser PS,FILE:]\nResolution=100\nPapers=9\n";

// The offset counts from the start of the block, so it is added to the locked address. The name is
// copied into a string before the unlock.
std::string DeviceOf(HGLOBAL names) {
  const auto *bytes = static_cast<const char *>(GlobalLock(names));
  std::string device = bytes + reinterpret_cast<const DEVNAMES *>(bytes)->wDeviceOffset;
  GlobalUnlock(names);
  return device;
}

// Returns a copy, so a test can read fields after the block is unlocked.
DEVMODEA ModeOf(HGLOBAL mode) {
  DEVMODEA copy = *static_cast<const DEVMODEA *>(GlobalLock(mode));
  GlobalUnlock(mode);
  return copy;
}

// The program's own print template: the standard printer, range and copy
// controls, an option box 1058 of its own and a Setup button.
TemplateBytes ProgramPrintTemplate() {
  TemplateBytes t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 240, 120, "Print Form");
  t.Item(CBS_DROPDOWNLIST | WS_TABSTOP, 40, 6, 140, 80, cmb4, kComboBoxClass, "");
  t.Item(WS_TABSTOP, 186, 5, 50, 14, psh1, kButtonClass, "&Setup...");
  t.Item(0, 8, 24, 220, 8, stc12, kStaticClass, "");
  t.Item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 8, 40, 60, 10, rad1, kButtonClass, "&All");
  t.Item(BS_AUTORADIOBUTTON, 8, 54, 60, 10, rad2, kButtonClass, "S&election");
  t.Item(0, 100, 40, 60, 8, 0xFFFF, kStaticClass, "&Copies:");
  t.Item(WS_BORDER | WS_TABSTOP | WS_GROUP, 160, 38, 30, 12, edt3, kEditClass, "");
  // 1058 is 0x0422, the number rad3 has among the standard dialog ids, here given to a check box.
  // The dialog must not take it for its own page-range option.
  t.Item(BS_AUTOCHECKBOX | WS_TABSTOP, 8, 72, 160, 10, 1058, kButtonClass, "&Keep the printer's own name");
  t.Item(BS_AUTOCHECKBOX | WS_TABSTOP, 8, 86, 100, 10, chx1, kButtonClass, "Print to fi&le");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 130, 100, 50, 14, IDOK, kButtonClass, "OK");
  t.Item(WS_TABSTOP, 186, 100, 50, 14, IDCANCEL, kButtonClass, "Cancel");
  return t;
}

// Has the orientation pair rad1 and rad2 that SetupHook looks for, but no rad3 or rad4 to choose
// between the default and a specific printer.
TemplateBytes ProgramSetupTemplate() {
  TemplateBytes t(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 200, 90, "Printer Setup");
  t.Item(CBS_DROPDOWNLIST | WS_TABSTOP, 8, 6, 140, 80, cmb1, kComboBoxClass, "");
  t.Item(CBS_DROPDOWNLIST | WS_TABSTOP, 8, 24, 140, 80, cmb2, kComboBoxClass, "");
  t.Item(BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 8, 44, 60, 10, rad1, kButtonClass, "P&ortrait");
  t.Item(BS_AUTORADIOBUTTON, 8, 58, 60, 10, rad2, kButtonClass, "L&andscape");
  t.Item(BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 90, 72, 50, 14, IDOK, kButtonClass, "OK");
  t.Item(WS_TABSTOP, 146, 72, 50, 14, IDCANCEL, kButtonClass, "Cancel");
  return t;
}

// Records what SetupHook saw: how often it was initialised, with which block, and whether the
// orientation buttons existed by then.
struct SetupHookLog {
  int initialised = 0;
  PRINTDLGA *seen = nullptr;
  bool foundOrientation = false;
};
// SetupHook reaches the log through this pointer. The test aims it at a local and clears it before
// that local goes.
SetupHookLog *setupLog = nullptr;

// Returning FALSE leaves each message to the dialog, so the hook observes without changing
// anything.
UINT_PTR CALLBACK SetupHook(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG && setupLog) {
    ++setupLog->initialised;
    setupLog->seen = reinterpret_cast<PRINTDLGA *>(lParam);
    setupLog->foundOrientation = GetDlgItem(dialog, rad1) && GetDlgItem(dialog, rad2);
  }
  return FALSE;
}

// The template's bytes in a block of their own size.
HGLOBAL GlobalTemplate(const TemplateBytes &bytes) {
  // Parsed to learn where the last item ends. The 1u << 16 is a bound handed to the parser, not
  // the real length; the copy uses itemsEnd. Null when parsing fails.
  std::optional<DialogTemplate> parsed = ParseDialogTemplate(bytes.data(), 1u << 16);
  return parsed ? CopyToGlobalMemory(bytes.data(), parsed->itemsEnd) : nullptr;
}

// Gives each test its own profile directory, window session and block. Members are built in order
// of declaration, so tmp_ must stay ahead of settings_, which takes its path.
class PrintDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // dialog reads it.
    std::ofstream(tmp_.path() + "/win.ini") << kTwoPrinters;
    pd_.lStructSize = sizeof pd_;
    pd_.nCopies = 1;
  }
  void TearDown() override {
    session_.Pump();
    // The handles in the block are the caller's after PrintDlgA, so whichever ones a test leaves
    // set are released here.
    if (pd_.hDevMode) GlobalFree(pd_.hDevMode);
    if (pd_.hDevNames) GlobalFree(pd_.hDevNames);
    if (pd_.hDC) DeleteDC(pd_.hDC);
  }
  // Takes the longest control text for the message, since the button captions of these boxes are
  // shorter.
  std::string Told(HWND box) {
    std::string text;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      char buffer[256] = "";
      GetWindowTextA(c, buffer, sizeof buffer);
      if (std::string(buffer).size() > text.size()) text = buffer;
    }
    return text;
  }

  TempDir tmp_;
  ScopedEnv settings_{"VELMORA_SETTINGS_DIR", tmp_.path().c_str()};
  WindowTestSession session_;
  PRINTDLGA pd_{};
};

// The program's templates stand in for the dialogs' own; its Setup button
// opens the setup template on the same block, whose hook sees it; landscape
// chosen there comes back in the device mode, as the driver took it, with
// the default printer's names; the option box of the template stays the
// program's.
TEST_F(PrintDialogTest, TemplatesAndASetupHookGiveBackTheOrientationTheDriverChose) {
  TemplateBytes print = ProgramPrintTemplate(), setup = ProgramSetupTemplate();
  pd_.Flags = PD_ENABLEPRINTTEMPLATEHANDLE | PD_ENABLESETUPTEMPLATEHANDLE | PD_ENABLESETUPHOOK | PD_USEDEVMODECOPIES |
              PD_NOSELECTION;
  pd_.hPrintTemplate = GlobalTemplate(print);
  pd_.hSetupTemplate = GlobalTemplate(setup);
  pd_.lpfnSetupHook = SetupHook;
  SetupHookLog log;
  setupLog = &log;
  bool optionChecked = false;
  session_.OnModal([&](HWND dialog) {
    char caption[64];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Print Form");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, rad2))) << "no selection to print";
    // Alt+S presses Setup in the program's template, which opens the second dialog while the first
    // is still running.
    session_.Key('S', {VK_MENU});
  });
  session_.OnModal([&](HWND setupDialog) {
    char caption[64];
    GetWindowTextA(setupDialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Printer Setup");
    EXPECT_EQ(IsDlgButtonChecked(setupDialog, rad1), static_cast<UINT>(BST_CHECKED));
    session_.Key('A', {VK_MENU});
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND dialog) {
    session_.Key('K', {VK_MENU});
    // Queued from within a step, so the Alt+K above has been handled before the box is read.
    // dialog is captured by value because the outer parameter is gone by then.
    session_.OnModal([&, dialog](HWND) {
      optionChecked = IsDlgButtonChecked(dialog, 1058) == BST_CHECKED;
      session_.Key(VK_RETURN);
    });
  });
  ASSERT_TRUE(PrintDlgA(&pd_));
  EXPECT_TRUE(optionChecked) << "1058 is the program's check box, not a page-range choice";
  EXPECT_FALSE(pd_.Flags & PD_PAGENUMS);
  EXPECT_EQ(log.initialised, 1);
  EXPECT_EQ(log.seen, &pd_);
  EXPECT_TRUE(log.foundOrientation);
  EXPECT_EQ(DeviceOf(pd_.hDevNames), "Office PDF");
  EXPECT_EQ(ModeOf(pd_.hDevMode).dmOrientation, DMORIENT_LANDSCAPE);
  // The test made the template blocks, and they stay its own to free after the call.
  GlobalFree(pd_.hPrintTemplate);
  GlobalFree(pd_.hSetupTemplate);
  setupLog = nullptr;
}

// Pages outside the document are refused with the dialog's message; the
// range, the copies and the collating (also in the device mode) and a DC
// come back.
TEST_F(PrintDialogTest, ThePageRangeIsCheckedAndTheCopiesComeBack) {
  pd_.Flags = PD_USEDEVMODECOPIES | PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_RETURNDC;
  // The document runs from page 1 to 5, so the 9 typed below is refused and the 3 is accepted.
  pd_.nMinPage = 1, pd_.nMaxPage = 5, pd_.nFromPage = 1, pd_.nToPage = 5;
  std::string told;
  // Input given in a driver waits for the dialog: one field per step.
  auto typeInto = [&](HWND dialog, int id, const char *text) {
    SetFocus(GetDlgItem(dialog, id));
    SendDlgItemMessageA(dialog, id, EM_SETSEL, 0, -1);
    session_.Type(text);
  };
  session_.OnModal([&](HWND dialog) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, chx1)));
    session_.Key('P', {VK_MENU});
  });
  session_.OnModal([&](HWND dialog) { typeInto(dialog, edt1, "2"); });
  session_.OnModal([&](HWND dialog) {
    typeInto(dialog, edt2, "9");
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND box) {
    told = Told(box);
    session_.Key(VK_RETURN);
  });
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, edt2)) << "the wrong number is to be typed again";
    // Typed without selecting first. Had the 3 joined the 9, the result would again lie outside 1
    // to 5, so an nToPage of 3 shows that the refused text was replaced.
    session_.Type("3");
  });
  session_.OnModal([&](HWND dialog) {
    // The device mode collates (the printer's default); these copies do not.
    EXPECT_EQ(IsDlgButtonChecked(dialog, chx2), static_cast<UINT>(BST_CHECKED));
    CheckDlgButton(dialog, chx2, BST_UNCHECKED);
    typeInto(dialog, edt3, "3");
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(PrintDlgA(&pd_));
  EXPECT_NE(told.find("between 1 and 5"), std::string::npos) << told;
  EXPECT_TRUE(pd_.Flags & PD_PAGENUMS);
  EXPECT_EQ(pd_.nFromPage, 2);
  EXPECT_EQ(pd_.nToPage, 3);
  EXPECT_EQ(pd_.nCopies, 3);
  EXPECT_EQ(ModeOf(pd_.hDevMode).dmCopies, 3);
  EXPECT_EQ(ModeOf(pd_.hDevMode).dmCollate, DMCOLLATE_FALSE);
  EXPECT_TRUE(ModeOf(pd_.hDevMode).dmFields & DM_COLLATE);
  EXPECT_FALSE(pd_.Flags & PD_COLLATE);
  ASSERT_NE(pd_.hDC, nullptr);
  // 100 is the Resolution given in the profile, which ties the DC to the chosen printer.
  EXPECT_EQ(GetDeviceCaps(pd_.hDC, LOGPIXELSX), 100);
}

// The setup dialog alone: another printer chosen there comes back with its
// own paper; Cancel leaves the caller's blocks as they were.
TEST_F(PrintDialogTest, ThePrintSetupDialogAloneChoosesThePrinter) {
  pd_.Flags = PD_PRINTSETUP;
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, rad3), static_cast<UINT>(BST_CHECKED)) << "the default printer";
    HWND printers = GetDlgItem(dialog, cmb1);
    SetFocus(printers);
    const LRESULT laser = SendMessageA(printers, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>("Laser PS"));
    // The order of the list is not assumed: the arrow key depends on whether Laser PS stands after
    // the current entry. With two printers, one step reaches it.
    const LRESULT now = SendMessageA(printers, CB_GETCURSEL, 0, 0);
    session_.Key(laser > now ? VK_DOWN : VK_UP);
    session_.Key(VK_RETURN);
  });
  ASSERT_TRUE(PrintDlgA(&pd_));
  EXPECT_EQ(DeviceOf(pd_.hDevNames), "Laser PS");
  // The profile gives Laser PS paper 9 alone, which is DMPAPER_A4.
  EXPECT_EQ(ModeOf(pd_.hDevMode).dmPaperSize, DMPAPER_A4);
  {
    const auto *bytes = static_cast<const char *>(GlobalLock(pd_.hDevNames));
    EXPECT_EQ(reinterpret_cast<const DEVNAMES *>(bytes)->wDefault, 0) << "a specific printer";
    GlobalUnlock(pd_.hDevNames);
  }
  // Kept to show that Cancel leaves the very same handle in the block, not an equal copy.
  HGLOBAL names = pd_.hDevNames;
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(IsDlgButtonChecked(dialog, rad4), static_cast<UINT>(BST_CHECKED));
    session_.Key('D', {VK_MENU});  // back to the default printer
  });
  session_.OnModal([&](HWND dialog) {
    char printer[64] = "";
    GetDlgItemTextA(dialog, cmb1, printer, sizeof printer);
    EXPECT_STREQ(printer, "Office PDF");
    EXPECT_EQ(IsDlgButtonChecked(dialog, rad3), static_cast<UINT>(BST_CHECKED));
    session_.Key(VK_ESCAPE);
  });
  EXPECT_FALSE(PrintDlgA(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(pd_.hDevNames, names);
  EXPECT_EQ(DeviceOf(pd_.hDevNames), "Laser PS") << "a printer chosen before starts the next dialog";
}

TEST_F(PrintDialogTest, FailuresAnswerFalseWithTheirExtendedError) {
  struct Case {
    const char *what;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"print hook asked, none given", PD_ENABLEPRINTHOOK, CDERR_NOHOOK},
      {"setup hook asked, none given", PD_ENABLESETUPHOOK, CDERR_NOHOOK},
      {"template by name, no module", PD_ENABLEPRINTTEMPLATE, CDERR_NOHINSTANCE},
      {"template by handle, none", PD_ENABLESETUPTEMPLATEHANDLE, CDERR_NOTEMPLATE},
  };
  // Each case gets a fresh block with a single flag set and the handle, module or hook it calls
  // for left null. No OnModal step is queued, as these calls fail without a dialog to drive.
  for (const Case &c : cases) {
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.Flags = c.flags;
    EXPECT_FALSE(PrintDlgA(&pd)) << c.what;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
  }
  // Opening the file again truncates it, which leaves a profile with no default and no printers.
  std::ofstream(tmp_.path() + "/win.ini") << "[devices]\n";
  PRINTDLGA none{};
  none.lStructSize = sizeof none;
  EXPECT_FALSE(PrintDlgA(&none));
  EXPECT_EQ(CommDlgExtendedError(), DWORD{PDERR_NODEFAULTPRN});
  // The block that just failed for want of a printer now ends with no error, so this mode takes
  // effect ahead of that failure. It is switched off again because later dialogs would otherwise
  // be cancelled too.
  SetNonInteractiveMode(true);
  EXPECT_FALSE(PrintDlgA(&none));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "nobody to ask: cancelled";
  SetNonInteractiveMode(false);
}

TEST_F(PrintDialogTest, TheDialogsLookAsPinned) {
  pd_.Flags = PD_NOSELECTION;
  session_.OnModal([&](HWND dialog) {
    session_.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(dialog);
    ExpectGolden(*picture, "platform/win32/comdlg/testdata/print_dialog.png", {48, 0.005});
    session_.Key('S', {VK_MENU});
  });
  session_.OnModal([&](HWND dialog) {
    session_.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(dialog);
    ExpectGolden(*picture, "platform/win32/comdlg/testdata/print_setup_dialog.png", {48, 0.005});
    session_.Key(VK_ESCAPE);
  });
  // The setup dialog was opened from the Print dialog, so two pictures come from one call. Its
  // Escape returns to the Print dialog, and this one closes that as well.
  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  EXPECT_FALSE(PrintDlgA(&pd_));
}

}  // namespace
