// The run-time prompts under modal drivers: the table layer's yes/no
// question, the new-property dialog refusing an empty field, the more
// prompt going on or interrupting and keeping its place, and their pinned
// pictures; without a display the more prompt never waits.
#include "controls/run_prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/message_box.h"
#include "foundation/compiler_messages.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "foundation/settings_test_support.h"
#include "foundation/startup_switches.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/script/vm/console_devices.h"

namespace {

// Texts longer than 255 characters come back cut, since the buffer's last byte is kept for the
// NUL.
std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Gives each test a settings file, a window session and a presenter that shows real message boxes.
// The members are built before SetUp runs and destroyed after TearDown, so the resource library is
// there when SetUp reads the message texts from it.
class RunPromptsTest : public SettingsFileTest {
 protected:
  void SetUp() override {
    SettingsFileTest::SetUp();
    // The earlier presenter is kept because TearDown has to put it back: presenter_ dies with the
    // fixture, and the installed pointer must not outlive it.
    previous_ = SetErrorPresenter(&presenter_);
    LoadCompilerMessages([](int id) { return std::string(LoadResString(static_cast<UINT>(id))); });
  }
  void TearDown() override {
    // Empties the message texts again, so what SetUp loaded does not carry over into later tests.
    LoadCompilerMessages([](int) { return std::string(); });
    SetErrorPresenter(previous_);
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  MessageBoxPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
};

TEST_F(RunPromptsTest, TheTableLayersQuestionIsAnsweredYesOrNo) {
  for (char key : {'N', 'Y'}) {
    // The driver is registered first because AskYesNoQuestion does not return until the box is
    // answered; the lambda runs while the box is up.
    session_.OnModal([&](HWND box) {
      EXPECT_EQ(WindowText(box), "Velmora Alert");
      EXPECT_EQ(WindowText(GetDlgItem(box, COrvikMessageBox::kTextItem)),
                "The database engine asks a question: Rebuild the index?");
      EXPECT_EQ(GetDlgCtrlID(GetFocus()), 201) << "No is the default";
      // Alt with the letter picks the button by its mnemonic, so the "Y" round proves that the
      // default, No, can be overruled.
      session_.Key(key, {VK_MENU});
    });
    EXPECT_EQ(AskYesNoQuestion("Rebuild the index?"), key == 'Y');
    session_.Pump();
  }
}

// Follows one dialog through a refusal and a second try: the name is emptied, Enter raises the
// message box, Enter closes that, and the next modal step is the same dialog again with the focus
// in the name field. The typed value "0.15" has to survive the refusal.
TEST_F(RunPromptsTest, ANewPropertyNeedsANameAndAValue) {
  std::string name = "discount", value = "";
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(WindowText(GetDlgItem(dialog, CNewPropertyDialog::kNameEdit)), "discount");
    SetDlgItemTextA(dialog, CNewPropertyDialog::kNameEdit, "");
    SetFocus(GetDlgItem(dialog, CNewPropertyDialog::kValueEdit));
    session_.Type("0.15");
    // This nested driver is for the message box. It is in place before the Enter that ends the
    // outer lambda, as that key is what makes the box appear.
    session_.OnModal([&](HWND box) {
      EXPECT_EQ(WindowText(GetDlgItem(box, COrvikMessageBox::kTextItem)),
                "A new property needs both a name and a value.");
      session_.Key(VK_RETURN);
      session_.OnModal([&](HWND still) {
        EXPECT_EQ(GetFocus(), GetDlgItem(still, CNewPropertyDialog::kNameEdit)) << "back in the name field";
        session_.Type("rate");
        session_.Key(VK_RETURN);
      });
    });
    session_.Key(VK_RETURN);
  });
  // The dialog holds references to both strings, so they must outlive it; their new values can be
  // read as soon as DoModal has returned.
  CNewPropertyDialog dialog(nullptr, name, value);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(name, "rate");
  EXPECT_EQ(value, "0.15");

  // Escape leaves through cancel, which must not write to the caller's strings.
  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  std::string keptName = "kept", keptValue = "1";
  CNewPropertyDialog cancelled(nullptr, keptName, keptValue);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  EXPECT_EQ(keptName, "kept");
  session_.Pump();
}

// Runs the prompt twice. The first run is answered with OK and leaves its place in the settings;
// the second starts from a shifted place, is checked there and is then interrupted with Escape.
TEST_F(RunPromptsTest, TheMorePromptGoesOnWithOkAndInterruptsOtherwise) {
  session_.OnModal([&](HWND dialog) {
    EXPECT_EQ(WindowText(dialog), "More");
    session_.Key(VK_RETURN);
  });
  EXPECT_NO_THROW(RunMorePrompt());
  // The key exists by now because the dialog writes its rectangle when its window is destroyed.
  const std::string stored = FileValue("Dialogs", "More");
  RECT where;
  // A refused text leaves the rectangle unset, so the test must stop here and not go on to
  // calculate with it. Below, both corners are moved by the same 40 and 30, which keeps the size;
  // a changed size would make the dialog ignore the stored place.
  ASSERT_TRUE(ParseStoredPosition(stored, &where)) << stored;

  // The place is kept: moved by the user, it comes back there.
  WriteBehind("Dialogs", "More",
              (std::to_string(where.left + 40) + " " + std::to_string(where.top + 30) + " " +
               std::to_string(where.right + 40) + " " + std::to_string(where.bottom + 30))
                  .c_str());
  session_.OnModal([&](HWND dialog) {
    RECT now;
    GetWindowRect(dialog, &now);
    EXPECT_EQ(now.left, where.left + 40);
    EXPECT_EQ(now.top, where.top + 30);
    session_.Key(VK_ESCAPE);
  });
  // At the command level an interrupt ends the command.
  ConsolePrintDevices devices;
  EXPECT_THROW(RunMorePrompt(), CEndPromptException);
  session_.Pump();
}

// Feeds the dialog stored texts it must turn down, either in the parser or in the comparison with
// the window's size. "100 80 100 80" parses but is 0 wide and 0 high; "x y z w" parses as four
// zeros and fails in the same way.
TEST_F(RunPromptsTest, AStoredPlaceOfAnotherSizeIsNotUsed) {
  struct Case {
    const char *stored;
    bool used;
  } cases[] = {
      {"100 80 100 80", false},   // no size
      {"100 80", false},          // fewer than four numbers
      {"x y z w", false},         // numbers of another size
      {"", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    // Closing the dialog overwrites the key with its real place, so each round has to write its
    // own text first.
    WriteBehind("Dialogs", "More", c.stored);
    session_.OnModal([&](HWND dialog) {
      RECT now;
      GetWindowRect(dialog, &now);
      // Looks at the corner 100, 80 that two of the texts name; the window must not have been
      // moved there.
      EXPECT_FALSE(now.left == 100 && now.top == 80);
      session_.Key(VK_RETURN);
    });
    RunMorePrompt();
    session_.Pump();
  }
}

// Needs no fixture, as the parser touches neither windows nor settings. "10x 20 300 200" shows
// that the rest of a field after its digits is skipped, and the "junk" case that text after the
// fourth number is ignored.
TEST(StoredPosition, TheFourNumbersAreReadFieldByField) {
  struct Case {
    const char *text;
    bool read;
    RECT rect;
  } cases[] = {
      {"10 20 300 200", true, {10, 20, 300, 200}},
      {"10\t 20  300\t\t200 junk", true, {10, 20, 300, 200}},
      {"-5 -6 100 90", true, {-5, -6, 100, 90}},
      {"10x 20 300 200", true, {10, 20, 300, 200}},
      {"10 20 300", false, {}},
      {"", false, {}},
  };
  for (const Case &c : cases) {
    RECT rect{};
    EXPECT_EQ(ParseStoredPosition(c.text, &rect), c.read) << c.text;
    // On a refusal the parser leaves the rectangle alone, so there is nothing to compare.
    if (c.read) {
      EXPECT_EQ(rect.left, c.rect.left) << c.text;
      EXPECT_EQ(rect.top, c.rect.top) << c.text;
      EXPECT_EQ(rect.right, c.rect.right) << c.text;
      EXPECT_EQ(rect.bottom, c.rect.bottom) << c.text;
    }
  }
}

// Tries three separate reasons for not waiting: a presenter without windows, the non-interactive
// switch and the server mode. No modal driver is registered, so nothing here would answer a
// dialog.
TEST_F(RunPromptsTest, WithoutADisplayTheMorePromptNeverWaits) {
  SetErrorPresenter(nullptr);  // the console presenter: nobody sees windows
  EXPECT_NO_THROW(RunMorePrompt());
  // The window presenter is back before the next switch is tried; otherwise the missing display
  // alone would explain the result.
  SetErrorPresenter(&presenter_);
  SetNonInteractiveMode(true);
  EXPECT_NO_THROW(RunMorePrompt());
  SetNonInteractiveMode(false);
  SetServerModeValue(0);
  EXPECT_NO_THROW(RunMorePrompt());
  SetServerModeValue(-1);
  // A dialog would have stored its place when it closed, so the absent entry shows that none was
  // opened in the three runs.
  EXPECT_EQ(FileValue("Dialogs", "More"), "<none>") << "no dialog ran";
}

// A host that keeps what the status bar was told.
class StatusRecordingHost : public DefaultRuntimeHost {
 public:
  void SetStatusPromptText(const std::string &text, bool) override { prompts.push_back(text); }
  // The texts in the order they arrived; the last one is what the status bar would show now.
  std::vector<std::string> prompts;
};

// Drives the choice once for each result: Enter at once gives 1, a click on the second button and
// then Enter gives 2, Escape gives 0. Each round starts with the focus on a window of the test's
// own, so its return can be checked.
TEST_F(RunPromptsTest, TheBinaryKindIsChosenAndTheFocusGoesBack) {
  StatusRecordingHost host;
  IRuntimeHost *previousHost = SetRuntimeHost(&host);
  HWND owner = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  struct Case {
    const char *drive;  // "enter", "second" (click it, then Enter), "escape"
    int answer;
  } cases[] = {{"enter", 1}, {"second", 2}, {"escape", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.drive);
    SetFocus(owner);
    // Texts from the round before would otherwise satisfy the checks below.
    host.prompts.clear();
    session_.OnModal([&](HWND dialog) {
      EXPECT_EQ(IsDlgButtonChecked(dialog, CBinaryTypeDialog::kFirstChoice), BST_CHECKED) << "the first at start";
      EXPECT_EQ(IsDlgButtonChecked(dialog, CBinaryTypeDialog::kSecondChoice), BST_UNCHECKED);
      const std::string drive = c.drive;
      if (drive != "second") {
        session_.Key(drive == "escape" ? VK_ESCAPE : VK_RETURN);
        return;
      }
      session_.Click(GetDlgItem(dialog, CBinaryTypeDialog::kSecondChoice), {4, 4});
      // The click leaves the dialog open, so a second driver takes the next step on the same
      // dialog, once the click has moved the check mark and the focus.
      session_.OnModal([&](HWND clicked) {
        EXPECT_EQ(IsDlgButtonChecked(clicked, CBinaryTypeDialog::kFirstChoice), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(clicked, CBinaryTypeDialog::kSecondChoice), BST_CHECKED);
        EXPECT_EQ(host.prompts.empty() ? std::string() : host.prompts.back(), LoadResString(32219)) << "the focused choice describes itself";
        session_.Key(VK_RETURN);
      });
    });
    EXPECT_EQ(ChooseBinaryType(nullptr), c.answer);
    EXPECT_EQ(GetFocus(), owner) << "the focus is back where it was";
    // A round may send no text at all. If it sent some, the last must be empty, or a choice's
    // description would stay after the dialog is gone.
    if (!host.prompts.empty()) EXPECT_EQ(host.prompts.back(), "") << "no description outlives its choice";
  }
  DestroyWindow(owner);
  // The host is a local object and has to be uninstalled before it goes out of scope.
  SetRuntimeHost(previousHost);
  session_.Pump();
}

// First takes the selection away to see OK refused, then selects entry 1 (ORDERS) and expects its
// id, 27. The result is thus the entry's id and not its place in the list.
TEST_F(RunPromptsTest, AnAliasIsChosenOnlyWhenOneIsSelected) {
  const std::vector<AliasChoice> aliases = {{"CUSTOMERS", 11}, {"ORDERS", 27}, {"PARTS", 40}};
  session_.OnModal([&](HWND dialog) {
    HWND list = GetDlgItem(dialog, CAppendToAlias::kList);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0) << "the first entry is selected";
    // An index of -1 tells a list box to drop its selection.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    session_.Key(VK_RETURN);
    session_.OnModal([&, dialog](HWND still) {
      EXPECT_EQ(still, dialog) << "OK without a selection keeps the dialog open";
      SendMessageA(GetDlgItem(still, CAppendToAlias::kList), LB_SETCURSEL, 1, 0);
      session_.Key(VK_RETURN);
    });
  });
  CAppendToAlias dialog(nullptr, aliases);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.ChosenId(), 27);

  session_.OnModal([&](HWND) { session_.Key(VK_ESCAPE); });
  CAppendToAlias cancelled(nullptr, aliases);
  EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
  // Cancel never sets the chosen id, so it keeps its initial 0.
  EXPECT_EQ(cancelled.ChosenId(), 0);
  session_.Pump();
}

TEST_F(RunPromptsTest, ThePromptsLookAsPinned) {
  session_.OnModal([&](HWND dialog) {
    // Lets the waiting paint messages run, so that the picture shows a fully drawn dialog.
    session_.Pump();
    ExpectGolden(*CaptureWindow(dialog), "controls/testdata/more_prompt.png", {48, 0.005});
    // Enter and not Escape, because an interrupt would leave RunMorePrompt by an exception.
    session_.Key(VK_RETURN);
  });
  RunMorePrompt();
  std::string name = "discount", value = "0.15";
  session_.OnModal([&](HWND dialog) {
    session_.Pump();
    ExpectGolden(*CaptureWindow(dialog), "controls/testdata/new_property_dialog.png", {48, 0.005});
    session_.Key(VK_ESCAPE);
  });
  CNewPropertyDialog(nullptr, name, value).DoModal();
  session_.Pump();
}

}  // namespace
