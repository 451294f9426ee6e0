// The leave-field protocol as a user meets it, under modal drivers: a table
// dialog with one checked field, OK, Cancel and an Apply glyph button. A
// failing field keeps the focus against clicks, Enter and mnemonics, and
// reports once; Cancel needs no check. Also the character filter, the
// search values of the find dialogs and the remembered dialog positions.
#include "controls/valid_controls.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/dialog_bases.h"
#include "controls/search_value.h"
#include "controls/message_box.h"
#include "foundation/dialog_value_helpers.h"
#include "foundation/error_presenter.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_types.h"
#include "foundation/foundation_test_support.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/var.h"
#include "foundation/settings_test_support.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/system_metrics.h"
#include "platform/win32/user/testing/dialog_template_bytes.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"
#include "tests/support/foundation/upper_floor_doubles.h"

namespace {

// These ids stay clear of IDOK (1) and IDCANCEL (2), so each entry in a dialog's recorded commands
// points to one button of the template.
constexpr WORD kField = 12, kApply = 3;

// Holds at most 255 characters and the terminator. The buffer starts zeroed, so a window without
// text gives an empty string.
std::string TextOf(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The edit is the first item with a tab stop, so it has the focus when the dialog opens. The tests
// type and press keys on that assumption, and the first of them asserts it.
TemplateBytes FieldTemplate() {
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 200, 60, "Find");
  bytes.Item(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 10, 10, 100, 12, kField, kEditClass, "");
  bytes.NamedItem(WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 34, 50, 14, IDOK, CGlyphButton::kClassName, "OK");
  bytes.NamedItem(WS_TABSTOP, 70, 34, 50, 14, IDCANCEL, CGlyphButton::kClassName, "&Cancel");
  bytes.NamedItem(WS_TABSTOP, 130, 34, 50, 14, kApply, CGlyphButton::kClassName, "&Apply");
  return bytes;
}

// A table dialog whose field fails its check while it reads "bad"; it
// counts its reports and the button commands it receives.
class FieldDialog : public COrvikDialog2 {
 public:
  // Only a reference to the template is kept, so the bytes must outlive the dialog. The fixture's
  // member does, as the dialogs are locals of the test bodies.
  explicit FieldDialog(const TemplateBytes &bytes) : COrvikDialog2(0, nullptr, nullptr, nullptr), bytes_(bytes) {}
  // The template has to be set before the modal loop starts. The qualified call then goes straight
  // to CDialog::DoModal, past any override in a class between.
  INT_PTR DoModal() override {
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }
  BOOL OnInitDialog() override {
    // The controls exist only from here on, so this is the earliest place to attach to them. The
    // field and Apply get the address of the same flag that OnCommand sets, which is how a control
    // learns the outcome of a check it provoked. Cancel is passed as an exempt window, so that
    // leaving for it needs no check.
    field.SubclassDlgItem(kField, &failed, this, nullptr, ::GetDlgItem(m_hWnd, IDCANCEL), 0, 0);
    SubclassButtons(*this);
    apply.SubclassDlgItem(kApply, this, 0, &failed, nullptr, false);
    return COrvikDialog2::OnInitDialog();
  }

  CMsgValidEdit field;
  CMsgValidGButton apply;
  int reports = 0;
  // Tests read this list before they close the dialog with Escape, because Escape arrives as an
  // IDCANCEL command and would be recorded as well.
  std::vector<WORD> commands;

 protected:
  // The check runs twice for one failure: silently when the focus leaves, then with report set
  // once the focus is back. Only the second run counts, so a refused click adds 1 to reports and
  // not 2.
  bool Check(bool report) {
    const bool passes = TextOf(field.m_hWnd) != "bad";
    if (!passes && report) ++reports;
    return passes;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kField && HIWORD(wParam) == EN_KILLFOCUS) {
      // BeginKillFocusValidation has to come first, since it clears the flag left by an earlier
      // failure. When it answers false, the focus is outside the dialog and the text is not looked
      // at. With "bad" in the field and a click on OK, the flag goes to 0, Check(false) fails and
      // the flag becomes 1.
      if (BeginKillFocusValidation(&failed, m_hWnd) && !Check(false)) {
        failed = 1;
        // Posted rather than done here, because EN_KILLFOCUS arrives in the middle of a focus
        // change, and setting the focus now would interfere with it.
        PostMessage(kRefocusMessage, kField, 0);
      }
      return TRUE;
    }
    // BN_CLICKED is 0, so commands without a notification code are recorded too. The entry is made
    // before the base class runs, which may end the dialog on this very command.
    if (HIWORD(wParam) == BN_CLICKED) commands.push_back(LOWORD(wParam));
    return COrvikDialog2::OnCommand(wParam, lParam);
  }
  // The second half of the protocol. The focus returns first and the report follows, so the user
  // is back in the field when told. Check reads the text afresh, so a text mended in the meantime
  // is not reported. A refocus message with another id goes on to the base class.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kRefocusMessage && wParam == kField) {
      ::SetFocus(field.m_hWnd);
      Check(true);
      return 0;
    }
    return COrvikDialog2::WindowProc(message, wParam, lParam);
  }

 private:
  const TemplateBytes &bytes_;
};

class ValidControlsTest : public SettingsFileTest {
 protected:
  // The result is in screen coordinates, as the injected mouse input of the tests needs. Halves
  // are dropped: edges 100 and 151 give 125.
  POINT ScreenCentre(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  }

  // Members are built in this order and destroyed in reverse, so the resource library is in place
  // before the window session starts and is released after it has ended.
  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  TemplateBytes bytes_ = FieldTemplate();
};

// The click makes the field lose the focus or be checked, the failed flag stops OK, and the posted
// kRefocusMessage brings the single report. Only after the text is mended does Enter reach OK and
// end the dialog.
TEST_F(ValidControlsTest, OkOnAFailingFieldReportsOnceAndKeepsTheFocus) {
  FieldDialog dialog(bytes_);
  session_.OnModal([&](HWND box) {
    HWND field = GetDlgItem(box, kField);
    ASSERT_EQ(GetFocus(), field);
    SetWindowTextA(field, "bad");
    session_.Click(GetDlgItem(box, IDOK), {6, 6});
    // The box and the field are captured by value because they are locals of the outer driver,
    // which may have returned when this one runs. The dialog can stay a reference, as it lives
    // until DoModal is over.
    session_.OnModal([&, box, field](HWND still) {
      EXPECT_EQ(still, box) << "the dialog stays open";
      EXPECT_EQ(dialog.reports, 1);
      EXPECT_EQ(GetFocus(), field);
      EXPECT_TRUE(dialog.commands.empty()) << "OK sent nothing";
      SetWindowTextA(field, "good");
      session_.Key(VK_RETURN);
    });
  });
  EXPECT_EQ(dialog.DoModal(), IDOK) << "Enter presses OK once the field passes";
  // Still 1: the check that Enter provokes passes on "good" and adds no report.
  EXPECT_EQ(dialog.reports, 1);
  session_.Pump();
}

// Enter does not move the focus by itself, so this covers the check in place: the same flag and
// the same single report as for a click, with the dialog still open.
TEST_F(ValidControlsTest, EnterOnAFailingFieldKeepsTheDialog) {
  FieldDialog dialog(bytes_);
  session_.OnModal([&](HWND box) {
    SetWindowTextA(GetDlgItem(box, kField), "bad");
    session_.Key(VK_RETURN);
    session_.OnModal([&, box](HWND still) {
      EXPECT_EQ(still, box);
      EXPECT_EQ(GetFocus(), GetDlgItem(box, kField));
      EXPECT_EQ(dialog.reports, 1);
      session_.Key(VK_ESCAPE);
    });
  });
  EXPECT_EQ(dialog.DoModal(), 0) << "Escape still cancels, and a table dialog's Cancel answers 0";
  session_.Pump();
}

// Cancel works without a check, by click, mnemonic, Escape or the close box.
TEST_F(ValidControlsTest, CancelClosesWithoutACheck) {
  const char *ways[] = {"click", "alt-c", "escape", "close"};
  // The copy into a std::string matters: the comparisons below then look at the characters and not
  // at the addresses of the literals.
  for (const std::string way : ways) {
    SCOPED_TRACE(way);
    FieldDialog dialog(bytes_);
    session_.OnModal([&](HWND box) {
      SetWindowTextA(GetDlgItem(box, kField), "bad");
      if (way == "click") session_.Click(GetDlgItem(box, IDCANCEL), {6, 6});
      if (way == "alt-c") session_.Key('C', {VK_MENU});
      if (way == "escape") session_.Key(VK_ESCAPE);
      // Posted and not sent, so the driver returns before the dialog begins to close.
      if (way == "close") PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    EXPECT_EQ(dialog.reports, 0) << "no message";
    EXPECT_TRUE(BeepsEnabled()) << "the beep setting is back";
    session_.Pump();
  }
}

TEST_F(ValidControlsTest, AnotherButtonsMnemonicWaitsForAPassingField) {
  // The same key gives opposite results. With "bad" no command goes out and one report is made;
  // with "good" Apply gets its one command and nothing is reported.
  struct Case {
    const char *text;
    std::vector<WORD> commands;
    int reports;
  } cases[] = {{"bad", {}, 1}, {"good", {kApply}, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    FieldDialog dialog(bytes_);
    // The result is dropped on purpose: this empties the record, so that the check further down
    // sees only the beeps of this round.
    TakeRecordedBeeps();
    session_.OnModal([&](HWND box) {
      HWND field = GetDlgItem(box, kField);
      SetWindowTextA(field, c.text);
      session_.Key('A', {VK_MENU});  // Alt+a: the letters a to i are guarded too
      session_.OnModal([&, box, field](HWND) {
        EXPECT_EQ(dialog.commands, c.commands);
        EXPECT_EQ(dialog.reports, c.reports);
        EXPECT_EQ(GetFocus(), field) << "the focus stays in the field";
        EXPECT_EQ(TextOf(GetDlgItem(box, kApply)), "&Apply") << "the caption is back";
        EXPECT_TRUE(BeepsEnabled());
        EXPECT_TRUE(TakeRecordedBeeps().empty()) << "the held-back mnemonic made no sound";
        session_.Key(VK_ESCAPE);
      });
    });
    EXPECT_EQ(dialog.DoModal(), 0);
    session_.Pump();
  }
}

// The field may go before its held-back mnemonic ends: the other button's
// caption, its redrawing and the beep come back all the same.
TEST_F(ValidControlsTest, AFieldThatGoesFirstPutsTheHeldBackMnemonicBack) {
  FieldDialog dialog(bytes_);
  session_.OnModal([&](HWND box) {
    HWND field = GetDlgItem(box, kField), apply = GetDlgItem(box, kApply);
    SetWindowTextA(field, "bad");
    // Sent directly, so the guard has acted when the call returns, while the
    // kRestoreMnemonicMessage that would end the hold has not yet been dispatched. Without its "&"
    // the caption offers no match for Alt+A, and the beep is off because an unmatched mnemonic
    // would sound it.
    SendMessageA(field, WM_SYSCHAR, 'a', 0);
    EXPECT_EQ(TextOf(apply), "Apply") << "held back";
    EXPECT_FALSE(BeepsEnabled());
    // A message still queued for a destroyed window is never delivered, so the restoring has to
    // happen as the window goes. The C++ object dialog.field is still alive here, so its
    // destructor cannot be what does it.
    DestroyWindow(field);
    EXPECT_EQ(TextOf(apply), "&Apply");
    EXPECT_TRUE(BeepsEnabled());
    // With the field gone the usual Enter or Escape by way of it is not available, so the dialog
    // is ended directly; its result is not checked.
    EndDialog(box, 0);
  });
  dialog.DoModal();
  session_.Pump();
}

TEST_F(ValidControlsTest, AGlyphButtonReleasedOutsideTakesTheFocusAndSendsNothing) {
  FieldDialog dialog(bytes_);
  session_.OnModal([&](HWND box) {
    HWND apply = GetDlgItem(box, kApply);
    SetWindowTextA(GetDlgItem(box, kField), "good");
    // The release point is the middle of the edit: outside Apply, yet still inside the dialog.
    const POINT inside = ScreenCentre(apply), outside = ScreenCentre(GetDlgItem(box, kField));
    InjectMouseMove(inside);
    // The press makes Apply capture the mouse, so the release over the edit is still delivered to
    // Apply. The field reads "good", so the check before the click passes and the focus is free to
    // move.
    InjectMouseButton(VK_LBUTTON, true, inside);
    InjectMouseMove(outside);
    InjectMouseButton(VK_LBUTTON, false, outside);
    session_.OnModal([&, apply](HWND) {
      EXPECT_EQ(GetFocus(), apply);
      EXPECT_TRUE(dialog.commands.empty());
      EXPECT_EQ(GetCapture(), nullptr) << "the capture is released";
      session_.Key(VK_ESCAPE);
    });
  });
  EXPECT_EQ(dialog.DoModal(), 0);
  session_.Pump();
}

TEST_F(ValidControlsTest, TheFilterTakesOnlyWhatItsBitsAllow) {
  // A separator other than "." shows that the filter follows the setting: "," is taken and "."
  // refused. The settings are shared by the whole program, so the last line of the test puts "."
  // back.
  GetRuntimeSettings().decimalPoint = ',';
  struct Case {
    uint32_t flags;
    // Whether the edit is still empty. It decides for names, where '7' is refused as the first
    // character and taken as a later one.
    bool empty;
    char typed;
    bool taken;
    char becomes;
  } cases[] = {
      {kFilterName, true, '7', false, '7'},     // a name starts with a letter
      {kFilterName, true, 'x', true, 'x'},
      {kFilterName, false, '_', true, '_'},     // then letters, digits and "_"
      {kFilterName, false, '7', true, '7'},
      {kFilterName, false, '-', false, '-'},
      {kFilterDigits, true, 'a', false, 'a'},
      {kFilterDigits, false, '5', true, '5'},
      {kFilterDecimal, false, ',', true, ','},  // the locale's decimal separator
      {kFilterDecimal, false, '.', false, '.'},
      {kFilterFileName, false, '?', false, '?'},
      {kFilterFileName, false, '"', false, '"'},
      {kFilterFileName, false, 'a', true, 'a'},
      {kFilterNoAlphaNumeric, false, 'a', false, 'a'},
      {kFilterNoAlphaNumeric, false, '+', true, '+'},
      {kFilterAlphaNumeric, false, '+', false, '+'},
      {kFilterAlphaNumeric | kFilterUpperCase, false, 'q', true, 'Q'},
      {kFilterName | kFilterUpperCase, true, 'n', true, 'N'},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(1, c.typed) + " flags " + std::to_string(c.flags));
    // The filter changes the character in place, as with 'q' becoming 'Q', so it gets a copy. A
    // refused character must come back unchanged.
    char typed = c.typed;
    EXPECT_EQ(FilterEditCharacter(c.flags, c.empty, typed), c.taken);
    EXPECT_EQ(typed, c.becomes);
  }
  GetRuntimeSettings().decimalPoint = '.';
}

// A text with double quotes inside is wrapped in single ones, and a text holding both kinds is
// refused. A date needs its separator twice, and "december 31" has none. A refused text is left
// exactly as it was.
TEST_F(ValidControlsTest, SearchValuesBecomeLiteralsOfTheirKind) {
  struct Case {
    const char *text;
    int kind;
    bool quoted;
    const char *becomes;
  } cases[] = {
      {"abc", kQuoteCharacter, true, "\"abc\""},
      {"say \"hi\"", kQuoteCharacter, true, "'say \"hi\"'"},
      {"it's \"x\"", kQuoteCharacter, false, "it's \"x\""},
      {"12/31/95", kQuoteDate, true, "{12/31/95}"},
      {"12-31/95", kQuoteDate, false, "12-31/95"},  // "-" decides, and occurs once
      {"31.12.1995", kQuoteDate, true, "{31.12.1995}"},
      {"1/2/3", kQuoteDate, false, "1/2/3"},        // shorter than a date
      {"december 31", kQuoteDate, false, "december 31"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    EXPECT_EQ(QuoteSearchValue(text, c.kind), c.quoted);
    EXPECT_EQ(text, c.becomes);
  }
}

// The second row shows what is kept and what is not: the blanks around the statement go, while the
// lower-case keywords and everything from FROM onwards stay. SELECTED is refused because SELECT
// must be a whole word.
TEST_F(ValidControlsTest, OnlyASelectWithAFromGetsANewSelectList) {
  struct Case {
    const char *sql;
    bool replaced;
    const char *becomes;
  } cases[] = {
      {"SELECT * FROM customer", true, "SELECT count(*) FROM customer"},
      {"  select name from Customer c where c.x = 1 ", true, "select count(*) from Customer c where c.x = 1"},
      {"UPDATE customer SET x = 1", false, ""},
      {"SELECT 1", false, ""},  // no FROM
      {"SELECTED FROM t", false, ""},
      {"", false, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sql);
    std::string replaced;
    EXPECT_EQ(ReplaceSelectList(c.sql, "count(*)", &replaced), c.replaced);
    // The output is compared only after a success; on a refusal its content is left open.
    if (c.replaced) EXPECT_EQ(replaced, c.becomes);
  }
  FieldDialog dialog(bytes_);
  // The dialog is never shown here: it was built with null arguments, and the call has to fail
  // without a window.
  EXPECT_FALSE(dialog.RunSelectListQuery("SELECT * FROM customer", "count(*)", "")) << "a dialog without a query";
}

// A file dialog that picks a name, and notes what it was asked.
class PickingFileDialogs : public IFileNameDialogs {
 public:
  // An empty pick plays the user who cancels: the name stays untouched and the answer is false.
  bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *pattern, int style,
                      const int *types, int typeCount) override {
    // Each call overwrites the last, so a test sees the most recent request. The list of types is
    // read only when typeCount is not 0; otherwise -1 stands in its place.
    asked = std::string(initialName) + "|" + title + "|" + pattern + "|" + std::to_string(style) + "|" +
            std::to_string(typeCount ? types[0] : -1);
    // Noted during the call, because the caller may change the setting just for the time the
    // dialog is up.
    safetyWhileShown = GetRuntimeSettings().safety;
    if (!pick.empty()) name = pick.c_str();
    return !pick.empty();
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { return nullptr; }
  std::string pick, asked;
  bool safetyWhileShown = false;
};

TEST_F(ValidControlsTest, ABrowsedFileNameReplacesTheEditsText) {
  PickingFileDialogs dialogs;
  // The picker is a local of this test, so the previous one must be installed again before the
  // end, or a later browse would call a destroyed object.
  IFileNameDialogs *previous = SetFileNameDialogs(&dialogs);
  FieldDialog dialog(bytes_);
  // Starts switched off, so that seeing it on during the dialog and off afterwards proves both the
  // change and its undoing.
  GetRuntimeSettings().safety = false;
  session_.OnModal([&](HWND box) {
    HWND edit = GetDlgItem(box, kField);
    SetWindowTextA(edit, "old.qbe");
    // Begins with the modified mark clear. Setting an edit's text from code does not mark it, so
    // the mark found later shows that browsing set it explicitly.
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    EXPECT_FALSE(BrowseFileNameIntoEdit(dialog.field, kNoFileType, false, "Query")) << "cancelled";
    EXPECT_EQ(TextOf(edit), "old.qbe");
    dialogs.pick = "D:\\data\\new.qbe";
    EXPECT_TRUE(BrowseFileNameIntoEdit(dialog.field, kNoFileType, true, "Query"));
    EXPECT_EQ(TextOf(edit), "D:\\data\\new.qbe");
    EXPECT_NE(SendMessageA(edit, EM_GETMODIFY, 0, 0), 0);
    EXPECT_EQ(dialogs.asked, "old.qbe|Query|*|9|41") << "a save dialog that asks before replacing";
    EXPECT_TRUE(dialogs.safetyWhileShown);
    EXPECT_FALSE(GetRuntimeSettings().safety) << "the setting is back";
    session_.Key(VK_ESCAPE);
  });
  dialog.DoModal();
  GetRuntimeSettings().safety = true;
  SetFileNameDialogs(previous);
  session_.Pump();
}

TEST_F(ValidControlsTest, TheCaptionNamesTheCurrentTable) {
  FakeDatabaseLayer database;
  struct Case {
    const char *table;
    const char *caption;
  } cases[] = {{"CUSTOMER.DBF", "CUSTOMER.DBF - Find"}, {"", "Find"}};
  for (const Case &c : cases) {
    database.currentTable = c.table;
    FieldDialog dialog(bytes_);
    session_.OnModal([&](HWND box) {
      // Called from the driver because the caption can only be set while the window exists. With
      // no current table the template's caption stands alone, without a dash.
      dialog.SetCaptionFromTable();
      EXPECT_EQ(TextOf(box), c.caption);
      session_.Key(VK_ESCAPE);
    });
    dialog.DoModal();
    session_.Pump();
  }
}

// A host whose evaluation knows numbers (digits and "/") and the logical
// .T.; anything else fails with error 12.
class SearchValueHost : public DefaultRuntimeHost {
 public:
  bool EvaluateExpression(const char *text, CVar &result, bool &namesField) override {
    namesField = false;
    const std::string value = text;
    // Every text of digits and slashes gives the number 12, since only the kind of the result
    // matters. So "12/31/95" counts as a numeric value, as a division would, and the date case has
    // to turn it into a literal.
    if (!value.empty() && value.find_first_not_of("0123456789/") == std::string::npos) {
      CVar::SetInt(result, 12);
      return true;
    }
    if (value == ".T.") {
      CVar::SetLogical(result, 1);
      return true;
    }
    SetErrorWord(12);
    return false;
  }
};

// A text that cannot be evaluated and cannot become a literal of an expected kind is refused with
// error 12. One that evaluates to a wrong kind, such as .T. where a number is expected, gives 163
// with the names of the expected kinds. In both cases the text is unchanged.
TEST_F(ValidControlsTest, ASearchValueOfTheWrongKindBecomesALiteralOrIsRefused) {
  SearchValueHost host;
  // Host and presenter are both locals installed globally, so the end of the test puts the
  // previous ones back. The presenter shows errors as real message boxes, which the drivers below
  // read.
  IRuntimeHost *previousHost = SetRuntimeHost(&host);
  MessageBoxPresenter presenter;
  IErrorPresenter *previousPresenter = SetErrorPresenter(&presenter);
  struct Case {
    const char *text;
    uint32_t classes;
    bool accepted;
    const char *becomes;
    int error;  // the message shown, 0 for none
  } cases[] = {
      {"12", kExpectNumeric, true, "12", 0},
      {"abc", kExpectCharacter, true, "\"abc\"", 0},
      {"a   ", kExpectCharacter, true, "\"a\" ", 0},  // padded back to its length
      {"12/31/95", kExpectDate, true, "{12/31/95}", 0},
      {"12", kExpectCharacter | kExpectMemo, true, "\"12\"", 0},
      {"abc", kExpectNumeric, false, "abc", 12},
      {".T.", kExpectNumeric, false, ".T.", 163},
      {".T.", kExpectNumeric | kExpectLogical, true, ".T.", 0},
      {"12-31", kExpectDate, false, "12-31", 12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::string shown;
    // A driver is set up only when a message is due; otherwise it would be left waiting and could
    // act on the box of a later case.
    if (c.error) {
      session_.OnModal([&](HWND box) {
        char text[256] = {};
        GetWindowTextA(GetDlgItem(box, COrvikMessageBox::kTextItem), text, sizeof text);
        shown = text;
        session_.Key(VK_RETURN);
      });
    }
    std::string text = c.text;
    EXPECT_EQ(ValidateSearchValue(text, c.classes, nullptr), c.accepted);
    EXPECT_EQ(text, c.becomes);
    if (c.error == 12) EXPECT_EQ(shown, FormatErrorText(12, ""));
    if (c.error == 163) EXPECT_EQ(shown, FormatErrorText(163, ExpectedKindNames(c.classes).c_str()));
    session_.Pump();
  }
  SetErrorPresenter(previousPresenter);
  SetRuntimeHost(previousHost);
}

// A table dialog with the record scope: scope 110, condition 111, builder
// 114.
class ScopeDialog : public COrvikDialog2 {
 public:
  explicit ScopeDialog(const TemplateBytes &bytes) : COrvikDialog2(0, nullptr, nullptr, nullptr), bytes_(bytes) {}
  INT_PTR DoModal() override {
    InitModalIndirect(bytes_.data(), nullptr);
    return CDialog::DoModal();
  }
  BOOL OnInitDialog() override {
    SubclassControls();
    return COrvikDialog2::OnInitDialog();
  }

 private:
  const TemplateBytes &bytes_;
};

TEST_F(ValidControlsTest, TheRecordScopeFollowsTheTableAndTakesABuiltCondition) {
  FakeDatabaseLayer database;
  // OK and Cancel are not part of the scope; only items 110, 111 and 114 are expected to follow
  // the table.
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 200, 70, "Count Records");
  bytes.Item(WS_TABSTOP, 8, 8, 60, 12, MDbRangeDialog2::kScope, kButtonClass, "&All");
  bytes.Item(WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 8, 26, 120, 12, MDbRangeDialog2::kCondition, kEditClass, "");
  bytes.NamedItem(WS_TABSTOP, 134, 26, 50, 14, MDbRangeDialog2::kBuilder, CGlyphButton::kClassName, "&Build");
  bytes.NamedItem(WS_TABSTOP, 20, 50, 50, 14, IDOK, CGlyphButton::kClassName, "OK");
  bytes.NamedItem(WS_TABSTOP, 80, 50, 50, 14, IDCANCEL, CGlyphButton::kClassName, "Cancel");
  ScopeDialog dialog(bytes);
  session_.OnModal([&](HWND box) {
    HWND condition = GetDlgItem(box, MDbRangeDialog2::kCondition);
    EXPECT_EQ(SendMessageA(condition, EM_GETLIMITTEXT, 0, 0), MDbRangeDialog2::kConditionLength);
    dialog.UpdateScope();
    for (int id : {110, 111, 114}) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, id))) << "no table: " << id;
    // The open table that enables the scope is the real work area's (table_dialog_test.cpp).
    dialog.EnableScope(true);
    for (int id : {110, 111, 114}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(box, id))) << "enabled: " << id;
    struct Case {
      const char *typed;
      const char *command;
    } cases[] = {{"", "count"}, {"   ", "count"}, {"  state = \"NY\"", "count for state = \"NY\""}};
    // Blanks alone count as no condition, and leading blanks are dropped before " for " and the
    // text are added. The command is made anew each round because AppendCondition extends the
    // string it is given.
    for (const Case &c : cases) {
      SetWindowTextA(condition, c.typed);
      std::string command = "count";
      dialog.AppendCondition(command);
      EXPECT_EQ(command, c.command) << c.typed;
    }
    SetWindowTextA(condition, "x > 1");
    dialog.OnBuilder();
    EXPECT_EQ(GetFocus(), condition) << "without a builder the focus still goes to the condition";
    EXPECT_EQ(TextOf(condition), "x > 1");
    std::string seen;
    // The string carries the text both ways: it comes in as the current condition and goes out as
    // the new one. The return value 1 reports that the user accepted.
    dialog.expressionBuilder = [&seen](HWND, std::string &text) {
      seen = text;
      text = "x > 2";
      return 1;
    };
    // Moves the focus away first, since the earlier call left it on the condition and the check
    // below would otherwise prove nothing.
    SetFocus(GetDlgItem(box, IDOK));
    dialog.OnBuilder();
    EXPECT_EQ(seen, "x > 1");
    EXPECT_EQ(TextOf(condition), "x > 2");
    EXPECT_NE(SendMessageA(condition, EM_GETMODIFY, 0, 0), 0);
    EXPECT_EQ(GetFocus(), condition);
    session_.Key(VK_RETURN);  // the condition passes: Enter presses OK
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  session_.Pump();
}

// Where a dialog with a key reopens: the stored rectangle only when its size
// is the window's; a wrong entry leaves the template's place and is
// rewritten on close. Without a key nothing is read or written.
TEST_F(ValidControlsTest, ADialogReopensWhereItWasLeftOnlyAtItsOwnSize) {
  class PlacedDialog : public CSavePositionDialog {
   public:
    PlacedDialog(const TemplateBytes &bytes, const char *key) : CSavePositionDialog(0, key, nullptr), bytes_(bytes) {}
    INT_PTR DoModal() override {
      InitModalIndirect(bytes_.data(), nullptr);
      return CDialog::DoModal();
    }
    const TemplateBytes &bytes_;
  };
  TemplateBytes bytes(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 30, 40, 120, 60, "Placed");
  bytes.Item(WS_TABSTOP, 10, 30, 50, 14, IDOK, kButtonClass, "OK");
  // The window's size, from a first run without a key.
  SIZE size{};
  RECT centred{};
  // Both runs go without a key, so a place remembered wrongly after the first would have a chance
  // to show in the settings. The size kept is that of the last run.
  for (int run = 0; run < 2; ++run) {
    PlacedDialog plain(bytes, nullptr);
    session_.OnModal([&](HWND box) {
      GetWindowRect(box, &centred);
      size = {centred.right - centred.left, centred.bottom - centred.top};
      session_.Key(VK_RETURN);
    });
    EXPECT_EQ(plain.DoModal(), IDOK);
    session_.Pump();
  }
  std::ifstream written(ini);
  const std::string settings((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
  EXPECT_EQ(settings.find("Dialogs"), std::string::npos) << "nothing written without a key";
  // The entry is left, top, right and bottom, not width and height. A window of 300 by 100 at 10,
  // 20 is stored as "10 20 310 120".
  const std::string fits = "10 20 " + std::to_string(10 + size.cx) + " " + std::to_string(20 + size.cy);
  struct Case {
    std::string stored;
    // Whether the stored place is used. The refused entries are one pixel too wide, one number
    // short, and empty.
    bool moved;
  } cases[] = {{fits, true}, {"10 20 " + std::to_string(11 + size.cx) + " 320", false}, {"10 20 410", false},
               {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    // Replaces the whole file before the dialog is built, so the place saved by the previous case
    // cannot affect this one.
    WriteFile("[Dialogs]\nFindText=" + c.stored + "\n");
    PlacedDialog placed(bytes, "FindText");
    RECT at{};
    session_.OnModal([&](HWND box) {
      GetWindowRect(box, &at);
      // The opening place has been read just above, so moving is harmless to that check.
      // SWP_NOSIZE makes the two zeros ignored and keeps the size, so a window of 300 by 100 is
      // stored as "50 60 350 160".
      SetWindowPos(box, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      session_.Key(VK_RETURN);
    });
    EXPECT_EQ(placed.DoModal(), IDOK);
    session_.Pump();
    if (c.moved) {
      EXPECT_EQ(at.left, 10);
      EXPECT_EQ(at.top, 20);
    } else {
      EXPECT_FALSE(at.left == 10 && at.top == 20) << "the template's place";
    }
    // Checked for every case, so a wrong or empty entry is also replaced by a usable one when the
    // dialog closes.
    EXPECT_EQ(FileValue("Dialogs", "FindText"),
              "50 60 " + std::to_string(50 + size.cx) + " " + std::to_string(60 + size.cy))
        << "the place at closing is written";
  }
}

}  // namespace
