// Entry fields in their windows, typed into through the real input path:
// a full template moves the focus on unless the confirm setting holds it,
// the typed number is committed when the focus leaves, an impossible date
// keeps the focus with its message, and the arrow keys leave at the ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/control_font.h"
#include "forms/control_window_test_form.h"
#include "forms/entry_field.h"
#include "forms/html_controls.h"
#include "forms/panel_object.h"
#include "foundation/editor_services.h"
#include "foundation/interface_ids.h"
#include "foundation/foundation_test_support.h"
#include "foundation/insert_mode.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/clipboard_text.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "script/vm/conversions.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

namespace {

// Each test drives real controls by simulated input. Field builds an entry inside the form,
// FocusOn gives it the focus, the session sends keys and clicks, and the checks read the form's
// focused index, the edit text or the stored value. The index follows the order in which the
// fields were made, so the first is 0 and the second 1. Runtime settings and insert mode are
// shared by the whole process, which is why SetUp and TearDown bracket each test with them.
class EntryWindowTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    saved = GetRuntimeSettings();
    // The date test types over existing digits from Home, which needs typing to replace characters
    // and not push them along.
    SetInsertMode(false);
  }
  void TearDown() override {
    // Messages still queued are delivered while the controls they are meant for exist; only then
    // are the controls dropped and the settings put back.
    session.Pump();
    form.DropControls();
    GetRuntimeSettings() = saved;
    SetInsertMode(false);
    ValueRuntimeTest::TearDown();
  }
  // A field in a row of its own holding the value.
  COrvikEntry *Field(int row, const CVar &value, const char *pictureTemplate = "") {
    // No test deletes a field; form.DropControls() is what lets it go.
    auto *field = new COrvikEntry(&form, -1);
    // Value takes a cell it may write to, and the parameter is const, so a scoped copy is passed.
    ScopedCell copy;
    CVar::Assign(value, *copy);
    field->Value(*copy, 1);
    // Without a template argument the call is skipped, so the field keeps what its constructor
    // gave it.
    if (*pictureTemplate) field->Template(pictureTemplate, 1);
    // Rows are 30 pixels apart and 22 high: row 1 spans 40 to 62, so a click in one field can't
    // land in the other.
    field->SetRect(10, 10 + 30 * row, 150, 32 + 30 * row);
    field->CreateControlWindow();
    return field;
  }
  void FocusOn(COrvikPanelObject &control) {
    // The owner is activated before the control gets the focus, and the pump lets the field handle
    // its arrival before a test sends keys.
    SetActiveWindow(form.owner);
    SetFocus(control.Window());
    session.Pump();
  }
  static long double Number(COrvikPanelObject &control) {
    // A last argument of 0 reads the property into the cell; 1, as in Field, sets it.
    ScopedCell value;
    control.Value(*value, 0);
    return ValueToFloat(*value);
  }

  // Members are destroyed in reverse order, so the form goes first, while the session, the error
  // host and the resources still exist.
  ScopedResourceLibrary resources;
  ErrorHostScope<> errors;
  RuntimeSettings saved;
  WindowTestSession session;
  CWindowTestForm form;
};

// Three digits fill "999". With confirm off the third one moves the focus to field 1; with confirm
// on it stays on field 0 until Tab.
TEST_F(EntryWindowTest, AFullTemplateMovesOnUnlessConfirmHoldsIt) {
  struct Case {
    bool confirm;
    int32_t focusedAfterTyping;
  };
  for (const Case &c : std::vector<Case>{{false, 1}, {true, 0}}) {
    SCOPED_TRACE(c.confirm ? "confirm on" : "confirm off");
    GetRuntimeSettings().confirm = c.confirm;
    CVar zero{};
    CVar::SetInt(zero, 0);
    COrvikEntry *number = Field(0, zero, "999");
    Field(1, zero);
    FocusOn(*number);
    session.Type("123");
    EXPECT_EQ(form.Focused(), c.focusedAfterTyping);
    // With confirm off the focus has already moved, and a Tab here would move it once more, away
    // from field 1.
    if (c.confirm) session.Key(VK_TAB);
    EXPECT_EQ(form.Focused(), 1);
    EXPECT_EQ(Number(*number), 123) << "the typed number was committed on leaving";
    // The next pass counts on its own two fields being 0 and 1 again.
    form.DropControls();
  }
}

TEST_F(EntryWindowTest, OnlyAMoveInsideTheFormCommitsTheEdit) {
  GetRuntimeSettings().confirm = true;
  CVar zero{};
  CVar::SetInt(zero, 0);
  COrvikEntry *number = Field(0, zero, "999");
  Field(1, zero);
  // A popup without a parent is a top-level window, so giving it the focus takes the focus out of
  // the form and not to a sibling control.
  HWND outside = CreateWindowExA(0, "BUTTON", "elsewhere", WS_POPUP | WS_VISIBLE, 300, 300, 80, 20, nullptr, nullptr,
                                 nullptr, nullptr);
  FocusOn(*number);
  // Two of the three places are filled, so the typing alone doesn't move the focus.
  session.Type("12");
  SetFocus(outside);
  session.Pump();
  EXPECT_EQ(ValueToFloat(number->GetValueCell()), 0) << "another window took the focus: nothing is stored";
  // The digits are searched for, so blanks that the template leaves around them don't matter.
  EXPECT_EQ(number->EditText().find("12") != std::string::npos, true) << number->EditText();
  FocusOn(*number);
  session.Key(VK_TAB);
  EXPECT_EQ(form.Focused(), 1);
  EXPECT_EQ(ValueToFloat(number->GetValueCell()), 12) << "the edit was kept for when the focus came back";
  DestroyWindow(outside);
}

TEST_F(EntryWindowTest, AnImpossibleDateKeepsTheFocusWithItsMessage) {
  // These two settings give the text two-digit month, day and year, so six typed digits cover the
  // whole date: "022896" shows as "02/28/96".
  GetRuntimeSettings().dateFormat = 0;
  GetRuntimeSettings().century = false;
  struct Case {
    const char *what;
    BYTE key;  // 0: a click on the other field
  };
  for (const Case &c : std::vector<Case>{{"left by Tab", VK_TAB}, {"left by Enter", VK_RETURN}, {"left by a click", 0}}) {
    SCOPED_TRACE(c.what);
    ScopedCell date;
    // The starting value only has to be a date, which makes this a date field; all of its digits
    // are typed over.
    CVar::SetDate(*date, 2450000);
    COrvikEntry *day = Field(0, *date);
    COrvikEntry *other = Field(1, *date);
    auto leave = [&] {
      if (c.key)
        session.Key(c.key);
      else
        session.Click(other->Window(), POINT{5, 5});
      // The next click is no double click.
      session.Advance(1000);
    };
    FocusOn(*day);
    // The count runs on through all three passes, so it is compared with its value at the start of
    // the pass: one more after the refused date, and still one more after the accepted one.
    const int boxesBefore = errors.presenter.boxes;
    session.Key(VK_HOME);
    // February 30 exists in no year, so the result doesn't depend on how the two-digit year is
    // read.
    session.Type("023096");
    leave();
    EXPECT_EQ(form.Focused(), 0) << day->EditText();
    EXPECT_EQ(errors.presenter.boxes, boxesBefore + 1);
    EXPECT_EQ(errors.presenter.boxText, LoadResString(20573));
    // A possible date lets it go, and is the field's value.
    session.Key(VK_HOME);
    session.Type("022896");
    leave();
    EXPECT_EQ(form.Focused(), 1) << day->EditText();
    EXPECT_EQ(errors.presenter.boxes, boxesBefore + 1);
    ScopedCell value;
    day->Value(*value, 0);
    EXPECT_EQ(CVar::Flags(*value) & TF_DATE, TF_DATE);
    EXPECT_EQ(day->EditText(), "02/28/96");
    form.DropControls();
  }
}

// The second field is entered first, so that leaving backwards has somewhere to go.
TEST_F(EntryWindowTest, ArrowsLeaveAtTheEndsOfTheField) {
  ScopedCell text;
  CVar::SetCString(*text, "ab");
  COrvikEntry *first = Field(0, *text);
  COrvikEntry *second = Field(1, *text);
  FocusOn(*second);
  session.Key(VK_HOME);
  session.Key(VK_LEFT);
  EXPECT_EQ(form.Focused(), 0) << "Left at the first position leaves backwards";
  session.Key(VK_END);
  session.Key(VK_RIGHT);
  EXPECT_EQ(form.Focused(), 0) << "Right inside the maximum length moves the caret only";
  // End puts the caret at 2, behind "ab", and Right doesn't take it further.
  EXPECT_EQ(first->Edit().m_nCaret, 2);
}

// The editors' commands as the shell would take them: what was asked.
class CRecordingEditorServices : public IEditorCommands, public IEditorTools {
 public:
  // Each call is kept as one string: index 7 with Shift becomes "7 shift", and both modifiers
  // would give "7 shift ctrl".
  void PlayFunctionKey(int index, bool shift, bool control) override {
    played.push_back(std::to_string(index) + (shift ? " shift" : "") + (control ? " ctrl" : ""));
  }
  void ExecuteCommand(const std::string &) override {}
  // The text is only recorded and nothing is handed back, so the field must stay as it was.
  void BuildExpression(const std::string &text) override { built.push_back(text); }
  void CompileHook(const std::string &) override {}
  std::vector<std::string> played;
  std::vector<std::string> built;
};

TEST_F(EntryWindowTest, FunctionKeysPlayTheirMacrosOverNoSelection) {
  CRecordingEditorServices services;
  IEditorCommands *before = SetEditorCommands(&services);
  ScopedCell text;
  CVar::SetCString(*text, "abc");
  COrvikEntry *field = Field(0, *text);
  FocusOn(*field);
  ASSERT_TRUE(field->Edit().HasSelection()) << "the field selects its text when entered";
  // The field's text is selected on entry, and the macro key drops that selection before the macro
  // plays.
  session.Key(VK_F2);
  EXPECT_FALSE(field->Edit().HasSelection());
  session.Key(VK_F8, {VK_SHIFT});
  session.Key(VK_F3, {VK_CONTROL});
  session.Key(VK_F9);
  // F10, which comes as a system key, plays its macro too; with Alt it is
  // the system's.
  session.Key(VK_F10, {VK_SHIFT});
  session.Key(VK_F10, {VK_MENU});
  SetEditorCommands(before);
  // The index is one less than the key's number: F2 gives 1, F8 gives 7, F3 gives 2 and F10 gives
  // 9. Neither F9, which would be 8, nor Alt+F10 adds an entry.
  EXPECT_EQ(services.played, (std::vector<std::string>{"1", "7 shift", "2 ctrl", "9 shift"})) << "F9 plays none";
}

TEST_F(EntryWindowTest, EditCommandsChangeTheFieldOnlyWhereItTakesThem) {
  CRecordingEditorServices services;
  IEditorTools *before = SetEditorTools(&services);
  ScopedCell text;
  CVar::SetCString(*text, "abcdef");
  COrvikEntry *field = Field(0, *text);
  FocusOn(*field);
  // Taking the beeps also empties the record, so each later check counts only those since the
  // check before.
  TakeRecordedBeeps();
  auto command = [&](UINT id) {
    // The command goes straight to the field's window in the form a menu sends it: the id in the
    // low word, with a high word and lParam of zero.
    SendMessageA(field->Window(), WM_COMMAND, id, 0);
    session.Pump();
  };
  field->Edit().SelectRange(0, 2);
  command(2095);
  EXPECT_EQ(services.built, std::vector<std::string>{"ab"}) << "the builder is offered the selection";
  EXPECT_EQ(field->EditText().substr(0, 6), "abcdef") << "and gives nothing back";
  command(57635);
  EXPECT_EQ(ClipboardText().value_or(""), "ab");
  // Only the leading characters are compared, so blanks at the end of the field don't matter.
  EXPECT_EQ(field->EditText().substr(0, 4), "cdef");
  EXPECT_TRUE(TakeRecordedBeeps().empty());
  command(57635);
  EXPECT_EQ(TakeRecordedBeeps().size(), 1u) << "nothing selected to cut: a beep";
  // Position 4 is behind "cdef", so the pasted "ab" ends the text.
  field->Edit().SetCaret(4, false);
  command(57637);
  EXPECT_EQ(field->EditText().substr(0, 6), "cdefab") << "pasted at the caret";
  field->Edit().SetCaret(0, false);
  command(57632);
  EXPECT_EQ(field->EditText().substr(0, 5), "defab") << "clear deletes as the Delete key";
  // A read-only field takes none of them.
  field->Edit().m_dwFlags |= kEntryReadOnly;
  command(57637);
  command(57632);
  EXPECT_EQ(field->EditText().substr(0, 5), "defab");
  EXPECT_EQ(TakeRecordedBeeps().size(), 1u) << "the refused paste beeps";
  // The installed pointer refers to a local object, so the former one is put back before the test
  // ends.
  SetEditorTools(before);
}

TEST_F(EntryWindowTest, APasswordKeepsItsCharactersInsideTheControl) {
  auto *secret = new COrvikPassword(&form, -1);
  secret->SetRect(10, 10, 150, 32);
  secret->CreateControlWindow();
  // Known text on the clipboard shows whether copy or cut has replaced it.
  PutClipboardText("before");
  FocusOn(*secret);
  session.Type("abc");
  ScopedCell value;
  // The focus is still in the field, so this shows that Value gives the typed characters without
  // the field being left.
  secret->Value(*value, 0);
  EXPECT_EQ(std::string(CVar::GetText(*value)).substr(0, 3), "abc");
  char text[16] = {};
  SendMessageA(secret->Window(), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::string(text).substr(0, 3), "***");
  // Home and Shift+End select the whole text, so copy and cut have something to refuse.
  session.Key(VK_HOME);
  session.Key(VK_END, {VK_SHIFT});
  session.Key('C', {VK_CONTROL});
  session.Key('X', {VK_CONTROL});
  EXPECT_EQ(ClipboardText().value_or(""), "before") << "copy and cut give nothing away";
  EXPECT_EQ(secret->EditText().substr(0, 3), "abc");
}

}  // namespace

namespace {

// The field's font is its own: a larger one widens a field that sizes
// itself and leaves the width a script gave.
TEST_F(EntryWindowTest, AFontChangeWidensAFieldThatSizesItself) {
  auto *sized = new COrvikEntry(&form, -1);
  auto *fixed = new COrvikEntry(&form, -1);
  // Setting the width to what it already is changes no size but counts as a width given by a
  // script, the one difference between the two fields.
  fixed->Width(fixed->Width(0, 0), 1);
  RECT before[2]{}, after[2]{};
  COrvikEntry *fields[] = {sized, fixed};
  for (int i = 0; i < 2; ++i) {
    fields[i]->CreateControlWindow();
    ASSERT_NE(fields[i]->Window(), nullptr);
    GetWindowRect(fields[i]->Window(), &before[i]);
    // GetInterface answers an untyped pointer, so the cast must name the very interface that the
    // id stands for.
    auto *font = static_cast<IFontProps *>(fields[i]->GetInterface(IID_IFontProps));
    ASSERT_NE(font, nullptr);
    font->FontPointSize(24, 1);
  }
  // Resizing that waits in the message queue is finished before the second measurement.
  session.Pump();
  for (int i = 0; i < 2; ++i) GetWindowRect(fields[i]->Window(), &after[i]);
  EXPECT_GT(after[0].right - after[0].left, before[0].right - before[0].left);
  EXPECT_EQ(after[1].right - after[1].left, before[1].right - before[1].left);
}

}  // namespace
