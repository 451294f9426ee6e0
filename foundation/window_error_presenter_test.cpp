// The run time's dialogs as windows, run under modal drivers: the error
// dialog's controls filled from the panel (with a pinned picture), its
// answers, the lock-retry dialog retrying until the lock is had or the user
// cancels, and the window each dialog is owned by.
#include "foundation/window_error_presenter.h"

#include <gtest/gtest.h>

#include "foundation/error_dialog.h"
#include "foundation/frame_window_handles.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interface_ids.h"
#include "foundation/prompts.h"
#include "foundation/runtime_host.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_text.h"

namespace {

// Runs the presenter's two modal dialogs against a test window session and checks what they show,
// return and are owned by. Since a Run call blocks until its dialog ends, each error dialog test
// first hands the session a driver that inspects the dialog and presses keys. The retry dialog is
// driven from inside its own retry object instead, which counts the tries and injects Escape. The
// resource library, session and presenter are set up afresh in each test.
std::string ItemText(HWND dialog, int id) {
  char text[512] = {0};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

CExitPanel Panel(const std::string &source) {
  ErrorPosition position{source, "SHOWORDERS", 42, 0};
  return CExitPanel(kErrorDialogRuntime, "Program Alert", "Variable undefined: TOTAL", position, "", 0);
}

TEST(WindowErrorPresenter, TheErrorDialogShowsThePanelAndAnswersWithTheButton) {
  ScopedResourceLibrary resources;
  WindowTestSession session;
  WindowErrorPresenter presenter;
  const std::string longSource =
      "C:\\VELMORA\\APPLICATIONS\\ORDERS\\SOURCES\\FORMS\\CUSTOMERS\\ENTRY\\SCREENS\\SHOWORDERS.JS";
  CExitPanel panel = Panel(longSource);
  session.OnModal([&](HWND dialog) {
    char caption[64];
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Program Alert");
    EXPECT_EQ(ItemText(dialog, kExitPanelMessage), "Variable undefined: TOTAL");
    EXPECT_EQ(ItemText(dialog, kExitPanelSource), "SHOWORDERS.JS") << "the whole path does not fit";
    EXPECT_EQ(ItemText(dialog, kExitPanelProcedure), "SHOWORDERS");
    EXPECT_EQ(ItemText(dialog, kExitPanelLine), "42");
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kExitPanelHelp))) << "no help file";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, kExitPanelFix))) << "the source does not exist";
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
    session.Key('I', {VK_MENU});
  });
  EXPECT_EQ(presenter.RunExitPanel(panel), IDIGNORE);
  // Fix is disabled, so its mnemonic does nothing; Esc cancels.
  session.OnModal([&](HWND) {
    session.Key('F', {VK_MENU});
    // Escape is sent by a driver of its own, set after Alt+F. Had Fix reacted, the answer would be
    // its id and not IDCANCEL.
    session.OnModal([&](HWND) { session.Key(VK_ESCAPE); });
  });
  EXPECT_EQ(presenter.RunExitPanel(panel), IDCANCEL);
  session.Pump();
}

TEST(WindowErrorPresenter, TheErrorDialogLooksAsPinned) {
  ScopedResourceLibrary resources;
  WindowTestSession session;
  WindowErrorPresenter presenter;
  CExitPanel panel = Panel("C:\\ORDERS\\SHOWORDERS.JS");
  session.OnModal([&](HWND dialog) {
    // Waiting messages, painting among them, are handled before the picture is taken.
    session.Pump();
    ExpectGolden(*CaptureWindow(dialog), "foundation/testdata/error_dialog.png", {48, 0.005});
    session.Key(VK_RETURN);
  });
  EXPECT_EQ(presenter.RunExitPanel(panel), IDCANCEL) << "Enter presses the focused Cancel";
  session.Pump();
}

class ScriptedRetry : public IRetryObject {
 public:
  // Tries count from 1, so a succeedOnTry of -1 never matches and each retry fails.
  explicit ScriptedRetry(int succeedOnTry, bool cancelOnSecond = false)
      : succeedOnTry_(succeedOnTry), cancelOnSecond_(cancelOnSecond) {}
  int Retry(uint16_t argument) override {
    // The 9 is the last argument the tests give to CRetryLoc, which must arrive here unchanged.
    EXPECT_EQ(argument, 9);
    ++tries;
    if (cancelOnSecond_ && tries == 2) {
      // The key is queued while the retry runs, so the dialog finds it among the waiting messages
      // it hands on straight after this failure.
      InjectKey(VK_ESCAPE, true);
      InjectKey(VK_ESCAPE, false);
    }
    // 0 tells the dialog that the lock was had; 1 makes it try again.
    return tries == succeedOnTry_ ? 0 : 1;
  }
  int tries = 0;

 private:
  int succeedOnTry_;
  bool cancelOnSecond_;
};

TEST(WindowErrorPresenter, TheRetryDialogRetriesUntilTheLockIsHadOrTheUserCancels) {
  ScopedResourceLibrary resources;
  WindowTestSession session;
  WindowErrorPresenter presenter;
  ScriptedRetry third(3);
  CRetryLoc dialog(1, 0, 0, 12, "CUSTOMER", &third, 9);
  EXPECT_EQ(presenter.RunRetryDialog(dialog), IDOK);
  // The tries return 1, 1 and 0, so the dialog ends on the third.
  EXPECT_EQ(third.tries, 3);

  ScriptedRetry never(-1, true);
  CRetryLoc cancelled(1, 0, 0, 12, "CUSTOMER", &never, 9);
  EXPECT_EQ(presenter.RunRetryDialog(cancelled), IDCANCEL);
  // Escape arrives during the second try, and the count staying at 2 shows that no retry follows
  // the cancel.
  EXPECT_EQ(never.tries, 2);
  session.Pump();
}

// A form control (interface 54) on a form of its own.
class FormControl : public CWnd {
 public:
  // Answering to this interface id is what makes a plain window count as a form control.
  void *GetInterface(int id) override { return id == IID_COrvikPanelObject ? this : CWnd::GetInterface(id); }
};

// The retry dialog keeps retrying without a pause, so its owner is seen
// from inside a retry, while the dialog is the active window.
class RetryNoticingItsOwner : public ScriptedRetry {
 public:
  // It never gets the lock and cancels on the second try, so the dialog ends by itself once the
  // owner has been noted.
  RetryNoticingItsOwner() : ScriptedRetry(-1, true) {}
  int Retry(uint16_t argument) override {
    // Noted only while still null, so a later try does not replace an owner already found.
    if (!owner) owner = GetWindow(GetActiveWindow(), GW_OWNER);
    return ScriptedRetry::Retry(argument);
  }
  HWND owner = nullptr;
};

// Lets a test choose the compile status window; null means that no compile is running.
class CompileStatusHost : public DefaultRuntimeHost {
 public:
  HWND status = nullptr;
  HWND CompileStatusWindow() override { return status; }
};

TEST(WindowErrorPresenter, EachDialogIsOwnedWhereTheUserWorks) {
  ScopedResourceLibrary resources;
  WindowTestSession session;
  WindowErrorPresenter presenter;
  CompileStatusHost host;
  // The host lives on this test's stack, so the previous one is put back at the end.
  IRuntimeHost *previous = SetRuntimeHost(&host);
  CWnd frame, form, status;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
  ASSERT_TRUE(form.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
  ASSERT_TRUE(status.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
  FormControl control;
  // A child of the form, so a dialog opened for it is expected to be owned by the form and not by
  // the control.
  ASSERT_TRUE(control.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, form.GetSafeHwnd(),
                               nullptr));
  SetFrameWindow(frame.GetSafeHwnd());
  struct Case {
    const char *what;
    bool focusOnControl, compiling;
    // The two owners differ only in the compiling case: the error dialog then goes over the frame,
    // while the retry dialog still follows the focus.
    HWND errorOwner, retryOwner;
  } cases[] = {
      {"no form control has the focus", false, false, frame.GetSafeHwnd(), frame.GetSafeHwnd()},
      {"a form control has the focus", true, false, form.GetSafeHwnd(), form.GetSafeHwnd()},
      {"a compile error goes over the frame", true, true, frame.GetSafeHwnd(), form.GetSafeHwnd()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ::SetFocus(c.focusOnControl ? control.GetSafeHwnd() : nullptr);
    host.status = c.compiling ? status.GetSafeHwnd() : nullptr;
    CExitPanel panel = Panel("SHOWORDERS.JS");
    session.OnModal([&](HWND dialog) {
      EXPECT_EQ(GetWindow(dialog, GW_OWNER), c.errorOwner);
      // Disabled only while compiling; in the other cases the presenter must leave it enabled.
      EXPECT_EQ(IsWindowEnabled(status.GetSafeHwnd()), !c.compiling) << "the status window waits under the dialog";
      session.Key(VK_ESCAPE);
    });
    EXPECT_EQ(presenter.RunExitPanel(panel), IDCANCEL);
    // Checked after the dialog has ended: the status window must be usable again in the compiling
    // case too.
    EXPECT_TRUE(IsWindowEnabled(status.GetSafeHwnd()));
    // The form took the focus back from its control when it was activated again.
    ::SetFocus(c.focusOnControl ? control.GetSafeHwnd() : nullptr);
    RetryNoticingItsOwner never;
    CRetryLoc retry(1, 0, 0, 12, "CUSTOMER", &never, 9);
    EXPECT_EQ(presenter.RunRetryDialog(retry), IDCANCEL);
    EXPECT_EQ(never.owner, c.retryOwner);
  }
  // The frame handle is shared program state and would otherwise name a destroyed window after
  // this test.
  SetFrameWindow(nullptr);
  SetRuntimeHost(previous);
  session.Pump();
}

}  // namespace
