// CDialog and the control wrappers over the window layer: the object is
// attached to its dialog from the first message, OnInitDialog and the OK and
// command handlers run from the message map, owner-draw questions come back
// to the control's object, and refused runs leave nothing behind.
#include "platform/mfc/dialog.h"

#include <gtest/gtest.h>

#include "platform/mfc/controls.h"
#include "platform/mfc/message_map.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs one small options dialog through three lives: a modal run, a run the window layer refuses,
// and a modeless one. The tests share a template built in memory and a dialog class whose flag,
// counters and saved text record which handlers ran. Input goes in as key strokes, so a result is
// reached only through focus, dialog keys and the message map. The assertions then read the
// recorded values, partly while the window is up and partly after it has gone.
constexpr int kList = 101, kName = 102, kApply = 103;

// The order of the items is the tab order the tests rely on: the edit comes first and gets the
// initial focus, and one Tab leads to the list. OK is the default button, so Enter presses it from
// the list. The A of "&Apply" is what makes Alt+A work.
TemplateBytes OptionsTemplate() {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 180, 100, "Options");
  bytes.Item(ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 5, 5, 100, 12, kName, kEditClass, "")
      .Item(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | WS_TABSTOP, 5, 20, 100, 60, kList, kListBoxClass, "")
      .Item(BS_DEFPUSHBUTTON | WS_TABSTOP, 120, 5, 50, 14, IDOK, kButtonClass, "OK")
      .Item(BS_PUSHBUTTON | WS_TABSTOP, 120, 22, 50, 14, IDCANCEL, kButtonClass, "Cancel")
      .Item(BS_PUSHBUTTON | WS_TABSTOP, 120, 39, 50, 14, kApply, kButtonClass, "&Apply");
  return bytes;
}

class CountingCheckList : public CCheckListBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++drawn;
    CCheckListBox::DrawItem(item);
  }
  int drawn = 0;
};

// The handlers only record that they ran.
class COptionsDialog : public CDialog {
 public:
  BOOL OnInitDialog() override {
    initialised = true;
    // The object must be attached before the calls below, which go through m_list to the list's
    // window.
    m_list.SubclassDlgItem(kList, this);
    for (const char *name : {"Tables", "Forms", "Reports"}) m_list.AddString(name);
    // Checks "Forms", the second row, from code. The test expects a single change notice in all,
    // the one from the Space key, so this call must not raise one.
    m_list.SetCheck(1, 1);
    SetDlgItemTextA(m_hWnd, kName, "default");
    // TRUE leaves the initial focus to the dialog layer, which picks the edit.
    return TRUE;
  }
  void OnApply() { ++applied; }
  void OnCheckChange() { ++checkChanges; }
  // The text is read before the base handler ends the run, because the edit is gone by the time
  // DoModal returns.
  void OnOK() override {
    CString text;
    GetDlgItem(kName)->GetWindowText(text);
    nameAtOk = static_cast<LPCSTR>(text);
    CDialog::OnOK();
  }

  CountingCheckList m_list;
  bool initialised = false;
  int applied = 0;
  int checkChanges = 0;
  std::string nameAtOk;

  DECLARE_MESSAGE_MAP()
};

// OnOK has no entry here because it overrides a virtual of CDialog; only the button and list
// notices of this class need routing.
BEGIN_MESSAGE_MAP(COptionsDialog, CDialog)
ON_BN_CLICKED(kApply, OnApply)
ON_CONTROL(CLBN_CHKCHANGE, kList, OnCheckChange)
END_MESSAGE_MAP()

TEST(MfcDialogs, ADialogObjectRunsModallyThroughItsMessageMap) {
  WindowTestSession session;
  TemplateBytes bytes = OptionsTemplate();
  COptionsDialog dialog;
  ASSERT_TRUE(dialog.InitModalIndirect(bytes.data()));
  // The callback is set before DoModal, which does not return until the dialog ends. Each nested
  // callback checks the effect of the keys sent by the one around it.
  session.OnModal([&](HWND hwnd) {
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &dialog);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName);
    EXPECT_GT(dialog.m_list.drawn, 0) << "the list's drawing questions reach its object";
    session.Type("x");
    // Alt+A clicks Apply by its mnemonic while the edit has the focus, and the focus stays there:
    // the single Tab that follows must end on the list.
    session.Key('A', {VK_MENU});
    session.Key(VK_TAB);
    session.OnModal([&](HWND) {
      EXPECT_EQ(GetFocus(), dialog.m_list.GetSafeHwnd());
      // Space toggles the current row, so row 2 goes from 0 to 1 while row 1 keeps the check from
      // OnInitDialog and row 0 stays clear.
      dialog.m_list.SetCurSel(2);
      session.Key(VK_SPACE);
      session.OnModal([&](HWND) {
        EXPECT_EQ(dialog.m_list.GetCheck(2), 1);
        EXPECT_EQ(dialog.m_list.GetCheck(1), 1);
        EXPECT_EQ(dialog.m_list.GetCheck(0), 0);
        session.Key(VK_RETURN);
      });
    });
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.applied, 1);
  EXPECT_EQ(dialog.checkChanges, 1);
  EXPECT_EQ(dialog.nameAtOk, "x") << "the edit's text was selected when it took the focus";
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr) << "the object lets go of its window after the run";
  session.Pump();  // the Enter key's release, which outlives the dialog
}

TEST(MfcDialogs, ARefusedRunAttachesNothing) {
  WindowTestSession session;
  TemplateBytes bytes = OptionsTemplate();
  COptionsDialog dialog;
  dialog.InitModalIndirect(bytes.data());
  // The refusal is set for the whole window layer, not for this dialog, so it has to be cleared
  // again before anything else runs.
  SetModalRefusal([] { return true; });
  // Keeps whatever the refused run writes to stderr out of the test log; the text itself is not
  // checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(dialog.DoModal(), -1);
  testing::internal::GetCapturedStderr();
  SetModalRefusal(nullptr);
  EXPECT_FALSE(dialog.initialised);
  // The next window made elsewhere is not taken for the dialog.
  HWND other = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
  EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
  DestroyWindow(other);
}

TEST(MfcDialogs, AModelessDialogTakesItsKeysThroughPreTranslateMessage) {
  WindowTestSession session;
  TemplateBytes bytes = OptionsTemplate();
  COptionsDialog dialog;
  ASSERT_TRUE(dialog.CreateIndirect(bytes.data()));
  ShowWindow(dialog.GetSafeHwnd(), SW_SHOW);
  // Injected keys go to the window with the focus, so the edit needs it before they are queued.
  SetFocus(GetDlgItem(dialog.GetSafeHwnd(), kName));
  // Alt goes down before A and up after it, so that A arrives as an Alt combination.
  InjectKey(VK_MENU, true);
  InjectKey('A', true);
  InjectKey('A', false);
  InjectKey(VK_MENU, false);
  MSG msg;
  // With no modal loop, the test pumps the queue itself. The dialog is asked first, and a message
  // it takes must not be dispatched as well, or the key would be handled twice.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!dialog.PreTranslateMessage(&msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  EXPECT_EQ(dialog.applied, 1);
  dialog.DestroyWindow();
}

}  // namespace
