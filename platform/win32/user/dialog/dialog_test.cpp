// Dialogs from template bytes: their geometry in dialog units, the dialog
// manager's keyboard rules over a fixture dialog run modally under modal
// drivers, message boxes under a driver and without interaction, the owner
// disabled for a modal run, and the refusal of modal runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/message_recorder.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Checks dialogs from the outside, through the public calls and simulated keys. Templates are put
// together with TemplateBytes and opened over the fixture's owner window, either left open for
// inspection and destroyed by the test, or run modally. A modal run does not return until it ends,
// so a test queues a driver with OnModal first; the run calls it with the dialog once it has
// nothing to do, and keys the driver sends are handled after it returns. Where commands matter,
// LoggingProc writes them to a CommandLog on the test's stack, which must outlive the run.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

// The commands a dialog received, in order; ends the run on IDOK and IDCANCEL
// only when asked to.
struct CommandLog {
  std::vector<int> commands;
  bool endOnOkCancel = false;
};

// The log arrives as the creation parameter and is kept in DWLP_USER for later messages. TRUE for
// WM_INITDIALOG lets the creator focus the first tab stop.
INT_PTR CALLBACK LoggingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    auto *log = reinterpret_cast<CommandLog *>(GetWindowLongPtrA(dialog, DWLP_USER));
    log->commands.push_back(LOWORD(wParam));
    if (log->endOnOkCancel && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

// Gives each test a visible 640 by 480 owner window. The session is declared first, so it is built
// before the recorder and the window class and destroyed after them.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExA(0, cls_.name(), "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                             nullptr, nullptr);
    session_.Pump();
  }
  void TearDown() override {
    DestroyWindow(owner_);
    session_.Pump();
  }

  WindowTestSession session_;
  MessageRecorder recorder_;
  TestWindowClass cls_{"VelmoraDialogOwner", MessageRecorder::Procedure};
  HWND owner_ = nullptr;
};

// With base units of 6 by 12, the third item's left edge 7 * 6 / 4 = 10.5 rounds to 11 and its
// right edge 57 * 6 / 4 = 85.5 to 86. Odd coordinates are there to land on such halves.
TEST_F(DialogTest, DialogUnitsComeFromTheDialogFont) {
  TemplateBytes bytes(kDialogStyle, 0, 0, 200, 100, "Geometry");
  struct Case {
    short x, y, cx, cy;
    RECT pixels;  // x * 6 / 4 and y * 12 / 8, rounded half up
  } cases[] = {
      {0, 0, 200, 100, {0, 0, 300, 150}},
      {10, 10, 50, 14, {15, 15, 90, 36}},
      {7, 83, 50, 14, {11, 125, 86, 146}},
      {143, 5, 50, 13, {215, 8, 290, 27}},
  };
  WORD id = 100;
  for (const Case &c : cases) bytes.Item(BS_PUSHBUTTON, c.x, c.y, c.cx, c.cy, id++, kButtonClass, "b");
  HWND dialog = CreateDialogIndirectParamA(nullptr, bytes.data(), owner_, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, 300);
  EXPECT_EQ(client.bottom, 150);
  id = 100;
  for (const Case &c : cases) {
    HWND item = GetDlgItem(dialog, id++);
    RECT r;
    GetWindowRect(item, &r);
    // GetWindowRect answers in screen coordinates; taking the rectangle as two points brings it
    // into the dialog's client area, where the expected pixels are.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
    EXPECT_EQ(r.left, c.pixels.left) << c.x;
    EXPECT_EQ(r.top, c.pixels.top) << c.y;
    EXPECT_EQ(r.right, c.pixels.right) << c.cx;
    EXPECT_EQ(r.bottom, c.pixels.bottom) << c.cy;
    // MapDialogRect works on edges, so the size is added to the position first. The result must
    // equal the placing done at creation.
    RECT mapped{c.x, c.y, c.x + c.cx, c.y + c.cy};
    MapDialogRect(dialog, &mapped);
    EXPECT_TRUE(EqualRect(&mapped, &c.pixels));
  }
  // The template lacks WS_VISIBLE: the dialog waits hidden.
  EXPECT_FALSE(IsWindowVisible(dialog));
  char name[16];
  GetClassNameA(dialog, name, sizeof name);
  EXPECT_STREQ(name, "#32770");
  DestroyWindow(dialog);
}

TEST_F(DialogTest, InTheThreeDimensionalLookABorderedControlSinksIn) {
  for (const DWORD look : {DWORD(0), DWORD(DS_3DLOOK)}) {
    TemplateBytes bytes(kDialogStyle | look, 0, 0, 120, 40, "Look");
    bytes.Item(ES_AUTOHSCROLL | WS_BORDER, 5, 5, 100, 12, 11, kEditClass, "");
    HWND dialog = CreateDialogIndirectParamA(nullptr, bytes.data(), owner_, nullptr, 0);
    ASSERT_NE(dialog, nullptr);
    HWND edit = GetDlgItem(dialog, 11);
    const bool sunken = (GetWindowLongPtrA(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
    const bool bordered = (GetWindowLongPtrA(edit, GWL_STYLE) & WS_BORDER) != 0;
    EXPECT_EQ(sunken, look != 0);
    EXPECT_EQ(bordered, look == 0);
    DestroyWindow(dialog);
  }
}

TEST_F(DialogTest, AnItemThatCannotBeMadeFailsTheDialog) {
  TemplateBytes bytes(kDialogStyle, 0, 0, 100, 50, "Broken");
  // 0x90 is no known class ordinal, so the second item fails after the first button has been made:
  // the half-built dialog must go as a whole.
  bytes.Item(0, 5, 5, 20, 10, 1, kButtonClass, "ok").Item(0, 5, 20, 20, 10, 2, 0x90, "no such class");
  EXPECT_EQ(CreateDialogIndirectParamA(nullptr, bytes.data(), owner_, nullptr, 0), nullptr);
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), owner_, nullptr, 0), -1);
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, nullptr, owner_, nullptr, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(GetWindow(owner_, GW_ENABLEDPOPUP), nullptr);
}

// The fixture dialog: a labelled edit, a group of three automatic radio
// buttons, a check box, and OK, Cancel and Help buttons.
TemplateBytes FixtureDialog() {
  TemplateBytes bytes(kDialogStyle | DS_CENTER, 0, 0, 220, 120, "Keyboard");
  // The order matters to the keyboard test. The label stands just before the edit, so its mnemonic
  // leads there; WS_GROUP on the check box closes the run of radio buttons; and only the first of
  // these is a tab stop, so Tab enters the group there and leaves it in one step.
  bytes.Item(SS_LEFT, 5, 5, 40, 10, 10, kStaticClass, "&Name:")
      .Item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 5, 100, 12, 11, kEditClass, "")
      .Item(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 25, 60, 10, 21, kButtonClass, "&Red")
      .Item(BS_AUTORADIOBUTTON, 5, 37, 60, 10, 22, kButtonClass, "&Green")
      .Item(BS_AUTORADIOBUTTON, 5, 49, 60, 10, 23, kButtonClass, "&Blue")
      .Item(BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 5, 65, 60, 10, 30, kButtonClass, "&Verbose")
      .Item(BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 160, 5, 50, 14, IDOK, kButtonClass, "OK")
      .Item(BS_PUSHBUTTON | WS_TABSTOP, 160, 22, 50, 14, IDCANCEL, kButtonClass, "Cancel")
      .Item(BS_PUSHBUTTON | WS_TABSTOP, 160, 39, 50, 14, 40, kButtonClass, "&Help");
  return bytes;
}

TEST_F(DialogTest, TheDialogManagerFollowsTheKeyboardTable) {
  struct Step {
    BYTE key;
    BYTE held;  // a modifier key held down, or 0
    int focus;                 // the control id with the focus afterwards
    std::vector<int> checked;  // the buttons checked afterwards
    std::vector<int> commands;  // the commands this step gave
    int defaultButton;          // the push button drawn as the default
  };
  // Each row starts from the state the one before it left. Tab reaches 21 without checking it,
  // since arrows, not Tab, click a radio button; Down from 23 wraps to 21. The letter V alone
  // works as a mnemonic because the focused OK button takes no characters, and it clears the check
  // box again. Alt+N passes from the label to the edit, Alt+H presses Help without moving the
  // focus, and Shift+Tab from the edit wraps round to Help, which then becomes the default.
  const std::vector<Step> steps = {
      {VK_TAB, 0, 21, {}, {}, IDOK},
      {VK_DOWN, 0, 22, {22}, {22}, IDOK},
      {VK_DOWN, 0, 23, {23}, {23}, IDOK},
      {VK_DOWN, 0, 21, {21}, {21}, IDOK},
      {VK_TAB, 0, 30, {21}, {}, IDOK},
      {VK_SPACE, 0, 30, {21, 30}, {30}, IDOK},
      {VK_TAB, 0, IDOK, {21, 30}, {}, IDOK},
      {VK_TAB, 0, IDCANCEL, {21, 30}, {}, IDCANCEL},
      {VK_TAB, VK_SHIFT, IDOK, {21, 30}, {}, IDOK},
      {'V', 0, 30, {21}, {30}, IDOK},
      {'N', VK_MENU, 11, {21}, {}, IDOK},
      {VK_RETURN, 0, 11, {21}, {IDOK}, IDOK},
      {'H', VK_MENU, 11, {21}, {40}, IDOK},
      {VK_TAB, VK_SHIFT, 40, {21}, {}, 40},
      {VK_RETURN, 0, 40, {21}, {40}, 40},
      {VK_ESCAPE, 0, 40, {21}, {IDCANCEL}, 40},
  };
  // endOnOkCancel stays false, so the Enter and Esc steps are logged and the run goes on.
  CommandLog log;
  TemplateBytes bytes = FixtureDialog();
  size_t done = 0;
  // A std::function, so that the lambda can name itself and queue itself again. `done` counts the
  // keys sent: on entry it is the number of the step whose effect is now to be checked, and 0
  // means nothing has been sent yet.
  std::function<void(HWND)> drive = [&](HWND dialog) {
    if (done > 0) {
      const Step &step = steps[done - 1];
      SCOPED_TRACE("step " + std::to_string(done));
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), step.focus);
      std::vector<int> checked;
      for (int id : {21, 22, 23, 30})
        if (IsDlgButtonChecked(dialog, id)) checked.push_back(id);
      EXPECT_EQ(checked, step.checked);
      EXPECT_EQ(log.commands, step.commands);
      for (int id : {IDOK, IDCANCEL, 40}) {
        // The button type in the style changes as the default moves, so exactly one of the three
        // push buttons must carry it.
        bool isDefault = (GetWindowLongPtrA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        EXPECT_EQ(isDefault, id == step.defaultButton) << "button " << id;
      }
    }
    log.commands.clear();
    if (done == steps.size()) {
      // 77 is no control's id, so the answer below can come from this call alone.
      EndDialog(dialog, 77);
      return;
    }
    const Step &next = steps[done++];
    if (next.held)
      session_.Key(next.key, {next.held});
    else
      session_.Key(next.key);
    // A driver serves one turn, so it is queued again after the key is sent and looks at the
    // result when the run is idle once more.
    session_.OnModal(drive);
  };
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), 11) << "the first tab stop has the focus";
    drive(dialog);
  });
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), owner_, &LoggingProc, reinterpret_cast<LPARAM>(&log)), 77);
  EXPECT_EQ(done, steps.size());
}

TEST_F(DialogTest, AModalRunDisablesItsOwnerUntilItEnds) {
  CommandLog log;
  log.endOnOkCancel = true;
  TemplateBytes bytes = FixtureDialog();
  session_.OnModal([&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(owner_));
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetParent(dialog), owner_);
    session_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), owner_, &LoggingProc, reinterpret_cast<LPARAM>(&log)),
            IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner_));
  EXPECT_EQ(log.commands, std::vector<int>{IDCANCEL});
}

TEST_F(DialogTest, AnEndedRunGivesTheActivationBackToItsOwnerEvenWhenAWindowBesideItTookIt) {
  // The owner is a window that the enabled main window owns in turn (a form
  // beside its frame): the hidden dialog's activation falls to the main
  // window while the owner is still disabled, and must come back.
  HWND form = CreateWindowExA(0, cls_.name(), "Form", WS_POPUP | WS_VISIBLE, 20, 20, 200, 100, owner_, nullptr, nullptr,
                              nullptr);
  // The run below gets this child as its parent, so it has to find and disable the form, the
  // top-level window that holds it.
  HWND field = CreateWindowExA(0, cls_.name(), "", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, form, nullptr, nullptr, nullptr);
  SetActiveWindow(form);
  SetFocus(field);
  session_.Pump();
  CommandLog log;
  log.endOnOkCancel = true;
  TemplateBytes bytes = FixtureDialog();
  session_.OnModal([&](HWND dialog) {
    EXPECT_FALSE(IsWindowEnabled(form));
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetActiveWindow(), dialog);
    session_.Key(VK_ESCAPE);
  });
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), field, &LoggingProc, reinterpret_cast<LPARAM>(&log)),
            IDCANCEL);
  session_.Pump();
  EXPECT_EQ(GetActiveWindow(), form);
  const HWND focus = GetFocus();
  EXPECT_TRUE(focus == form || IsChild(form, focus)) << "the keys typed next go to the form";
  DestroyWindow(form);
  session_.Pump();
}

TEST_F(DialogTest, ModalRunsThatCannotWaitAnswerAtOnce) {
  CommandLog log;
  TemplateBytes bytes = FixtureDialog();
  // The refusal and the non-interactive mode hold for the whole process, so the test takes both
  // back before it ends.
  SetModalRefusal([] { return true; });
  testing::internal::CaptureStderr();
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), owner_, &LoggingProc, reinterpret_cast<LPARAM>(&log)), -1);
  // A message box is a modal run too: with no driver queued, a box that
  // waited here would end the test with its report of open loops.
  EXPECT_EQ(MessageBoxA(owner_, "Replace the record?", "Refused box", MB_YESNOCANCEL), -1);
  SetNonInteractiveMode(true);
  EXPECT_EQ(MessageBoxA(owner_, "Still refused", "Refused box", MB_OK), -1) << "the refusal comes first";
  SetNonInteractiveMode(false);
  SetModalRefusal(nullptr);
  SetNonInteractiveMode(true);
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, bytes.data(), owner_, &LoggingProc, reinterpret_cast<LPARAM>(&log)),
            IDCANCEL);
  SetNonInteractiveMode(false);
  std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("\"Keyboard\" refused"), std::string::npos) << logged;
  EXPECT_NE(logged.find("\"Keyboard\" answered Cancel"), std::string::npos) << logged;
  EXPECT_NE(logged.find("message box \"Refused box\" refused while a request is served: Replace the record?"),
            std::string::npos)
      << logged;
  // Neither answer went through the dialog procedure as a command.
  EXPECT_TRUE(log.commands.empty());
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(DialogTest, MessageBoxesAnswerTheDriverOrAtOnceWithoutInteraction) {
  session_.OnModal([&](HWND box) {
    char caption[64];
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Save");
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDYES) << "the first button is the default";
    // The letter without Alt is enough: the focused button takes no characters, so it serves as
    // the No button's mnemonic.
    session_.Key('N');
  });
  EXPECT_EQ(MessageBoxA(owner_, "Save the changes?", "Save", MB_YESNOCANCEL), IDNO);
  session_.OnModal([&](HWND) { session_.Key(VK_RETURN); });
  // The second button of this box is Cancel, so Enter answers IDCANCEL.
  EXPECT_EQ(MessageBoxA(owner_, "Retry?", "Lock", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  EXPECT_EQ(MessageBoxA(owner_, "Done.", "Note", MB_OK), IDOK) << "Esc answers a lone OK";
  session_.OnModal([&](HWND box) {
    session_.Key(VK_ESCAPE);  // no Cancel: Esc does nothing
    // This driver is reached only if the box is still open after Esc; Alt+Y then ends it.
    session_.OnModal([&](HWND) { session_.Key('Y', {VK_MENU}); });
    (void)box;
  });
  EXPECT_EQ(MessageBoxA(owner_, "Sure?", "Ask", MB_YESNO), IDYES);

  // Without interaction a box that has a Cancel button answers Cancel, and the others answer their
  // default button: MB_DEFBUTTON2 turns MB_YESNO's answer from Yes to No.
  struct Case {
    UINT style;
    int answer;
  } cases[] = {
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON1, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_OK, IDOK},
  };
  SetNonInteractiveMode(true);
  for (const Case &c : cases) {
    // Captured afresh for each case, so that text logged by an earlier box cannot satisfy it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(owner_, "The text", "The caption", c.style), c.answer) << std::hex << c.style;
    std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("The caption"), std::string::npos);
    EXPECT_NE(logged.find("The text"), std::string::npos);
  }
  SetNonInteractiveMode(false);
}

TEST_F(DialogTest, AMessageBoxLooksAsPinned) {
  session_.OnModal([&](HWND box) {
    // Lets the box finish painting before its picture is taken.
    session_.Pump();
    std::unique_ptr<Surface> picture = CaptureWindow(box);
    ExpectGolden(*picture, "platform/win32/user/testdata/message_box.png", {48, 0.005});
    session_.Key(VK_RETURN);
  });
  EXPECT_EQ(MessageBoxA(owner_, "The table is in use by another user.\nTry again?", "Velmora",
                        MB_YESNO | MB_ICONQUESTION),
            IDYES);
}

TEST_F(DialogTest, DialogItemHelpersReadAndWriteControls) {
  TemplateBytes bytes(kDialogStyle, 0, 0, 100, 60, "Items");
  bytes.Item(ES_AUTOHSCROLL, 5, 5, 60, 12, 1, kEditClass, "")
      .Item(LBS_NOTIFY, 5, 20, 60, 30, 2, kListBoxClass, "")
      .Item(CBS_DROPDOWNLIST, 70, 5, 25, 40, 3, kComboBoxClass, "");
  HWND dialog = CreateDialogIndirectParamA(nullptr, bytes.data(), owner_, nullptr, 0);
  ASSERT_NE(dialog, nullptr);
  // A minus sign is refused for unsigned values, and 99999999999 is beyond the 4294967295 that 32
  // bits hold; both give 0 with the flag FALSE.
  struct Case {
    const char *text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
  } cases[] = {
      {" 42 ", FALSE, 42, TRUE}, {"-7", TRUE, static_cast<UINT>(-7), TRUE}, {"-7", FALSE, 0, FALSE},
      {"4x", FALSE, 0, FALSE},   {"", FALSE, 0, FALSE},                      {"99999999999", FALSE, 0, FALSE},
  };
  for (const Case &c : cases) {
    SetDlgItemTextA(dialog, 1, c.text);
    // Neither TRUE nor FALSE, so a call that leaves the flag alone is noticed.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, 1, &translated, c.isSigned), c.value) << c.text;
    EXPECT_EQ(translated, c.translated) << c.text;
  }
  SetDlgItemInt(dialog, 1, static_cast<UINT>(-12), TRUE);
  char text[16];
  GetDlgItemTextA(dialog, 1, text, sizeof text);
  EXPECT_STREQ(text, "-12");
  SendDlgItemMessageA(dialog, 2, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  EXPECT_EQ(SendDlgItemMessageA(dialog, 2, LB_GETCOUNT, 0, 0), 1);
  // No DM_SETDEFID was sent, so the dialog still names IDOK, although item 1 here is an edit.
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  DestroyWindow(dialog);
}

}  // namespace
