// The single-line and template edits driven as a served form drives them,
// without a window: keystroke tables over small texts and templates, the
// caret and selection messages, the date and time checks with their
// messages, and the bell.
#include "controls/template_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "controls/entry_owner.h"
#include "foundation/foundation_test_support.h"
#include "foundation/insert_mode.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/time_parts.h"
#include "foundation/var.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/virtual_keys.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// An entry field's answers: a bound value linked by name.
class TestEntryOwner : public IEntryOwner {
 public:
  // The owner keeps its own copy of the value and hands out pointers to it, so it must outlive the
  // edit that uses it; the tests declare it before the edit for that reason.
  explicit TestEntryOwner(const CVar &value) : m_value(value) {}
  const CVar *BoundValue() override { return &m_value; }
  bool IsDataLinked() override { return true; }
  const CVar *LinkedValue() override { return &m_value; }
  // Answers that there is no field size and leaves both outputs unwritten; FieldEntryOwner
  // overrides this for the tests that need a width.
  bool LinkedFieldSize(int32_t *, int32_t *) override { return false; }
  int32_t LinkedDisplayWidth() override { return 0; }

 private:
  CVar m_value;
};

// Its numeric kind is what puts a linked edit with a numeric template into numeric entry.
CVar NumberValue() {
  CVar value;
  CVar::Init(value);
  CVar::SetFloat(value, 12);
  return value;
}

// The blank tag alone is enough for the value to count as a date, so the edit accepts the date
// separator key.
CVar BlankDateValue() {
  CVar value;
  CVar::Init(value);
  CVar::SetTag(value, TAG_BLANK_DATE);
  return value;
}

// Guards the process-wide state the edit depends on: runtime settings, error presenter, insert
// mode and recorded beeps. Tests may therefore change the settings without putting them back.
class TemplateEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetRuntimeSettings();
    previous_ = SetErrorPresenter(&presenter_);
    SetInsertMode(false);
    // Throws away beeps left by an earlier test, so that Bells starts from zero.
    TakeRecordedBeeps();
  }
  void TearDown() override {
    // The presenter is a member of the fixture, so it has to be unhooked before the fixture is
    // destroyed.
    SetErrorPresenter(previous_);
    GetRuntimeSettings() = saved_;
    SetInsertMode(false);
  }

  // An edit holding the text under the template (with its functions).
  static void Prepare(CStringEdit &edit, const std::string &text, const std::string &pictureTemplate,
                      const std::string &functions = "") {
    // UpdateTemplateMode comes last because it derives its flags from the template and the bound
    // value. A test that needs an owner must therefore set m_pOwner before calling this.
    edit.SetFunctions(functions);
    edit.SetTemplate(pictureTemplate);
    edit.SetEditText(text);
    edit.UpdateTemplateMode();
  }
  static void Type(CStringEdit &edit, const std::string &keys) {
    for (char key : keys) edit.OnCharCommand(key);
  }
  // Counts and empties the record in one go, so a second call reports only what rang since the
  // first.
  static size_t Bells() { return TakeRecordedBeeps().size(); }

  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
  RuntimeSettings saved_;
};

TEST_F(TemplateEditTest, CaretPositionsPastTheLimitsAreIgnoredOrCapped) {
  struct Case {
    int32_t maxLength;
    int position;
    int caret;
  } cases[] = {
      {10, 12, 0},      // maximum length + 2: ignored
      {10, 11, 11},     // maximum length + 1: accepted
      {10, -1, 0},      // below 0: ignored
      {6000, 5500, 5000},  // above 5000: 5000
  };
  for (const Case &c : cases) {
    // A new edit for each case starts with the caret at 0, so a result of 0 shows that the call
    // was ignored.
    CStringEdit edit;
    edit.SetMaxLength(c.maxLength);
    edit.SetCaret(c.position, false);
    EXPECT_EQ(edit.m_nCaret, c.caret) << c.position;
  }
}

TEST_F(TemplateEditTest, SelectionAndTextMessagesAnswerAsTheStandardEditDoes) {
  CStringEdit edit;
  edit.SetEditText("ABCDEFG");
  // The range is given backwards on purpose: the message must still report the lower end as the
  // start.
  edit.SelectRange(5, 2);
  DWORD start = 0, end = 0;
  // The return value packs the start into the low word and the end into the high word, hence
  // 0x00050002 for 2 and 5.
  EXPECT_EQ(edit.WindowProc(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end)),
            0x00050002);
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 5u);

  edit.SetEditText("ABCDEF");
  // The size includes the terminating null, so 4 copies three characters and 1 leaves an empty
  // string. With 0 not even the null is written, and the buffer keeps its old content.
  struct Case {
    WPARAM size;
    LRESULT copied;
    std::string text;
  } cases[] = {{4, 3, "ABC"}, {7, 6, "ABCDEF"}, {100, 6, "ABCDEF"}, {1, 0, ""}, {0, 0, "untouched"}};
  for (const Case &c : cases) {
    char buffer[100] = "untouched";
    EXPECT_EQ(edit.WindowProc(WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer)), c.copied) << c.size;
    EXPECT_EQ(std::string(buffer), c.text) << c.size;
  }
  EXPECT_EQ(edit.WindowProc(WM_GETTEXTLENGTH, 0, 0), 6);

  // EM_REPLACESEL replaces the selection in the current typing mode.
  for (bool insert : {false, true}) {
    SetInsertMode(insert);
    edit.SetEditText("ABCDEF");
    edit.SelectRange(1, 3);
    EXPECT_EQ(edit.WindowProc(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("xy")), 1);
    // Removing BC leaves "ADEF" with the caret on 1. Insert mode pushes DEF along, while overwrite
    // mode lets x and y replace D and E.
    EXPECT_EQ(edit.m_text, insert ? "AxyDEF" : "AxyF");
    EXPECT_EQ(edit.WindowProc(EM_GETMODIFY, 0, 0), 1);
  }
}

TEST_F(TemplateEditTest, TypingInInsertAndOverwriteModeKeepsTheFieldsLength) {
  // A padded field gives up a trailing blank to make room, so "AB " stays three characters long,
  // while the unpadded "AB" grows to three. Overwriting past the end first fills the text with
  // blanks up to the caret.
  struct Case {
    const char *name;
    bool insert;
    std::string text;
    int caret;
    int32_t maxLength;
    std::string after;
    size_t bells;
  } cases[] = {
      {"overwrite pads up to the caret", false, "", 3, 4096, "   x", 0},
      {"insert drops a trailing blank", true, "AB ", 0, 4096, "xAB", 0},
      {"insert into unpadded text", true, "AB", 0, 4096, "xAB", 0},
      {"overwrite replaces", false, "AB", 0, 4096, "xB", 0},
      {"full field only rings", false, "ABC", 3, 3, "ABC", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetInsertMode(c.insert);
    CStringEdit edit;
    edit.SetMaxLength(c.maxLength);
    edit.SetEditText(c.text);
    edit.SetCaret(c.caret, false);
    Type(edit, "x");
    EXPECT_EQ(edit.m_text, c.after);
    // Taking the count here also clears it for the next case.
    EXPECT_EQ(Bells(), c.bells);
  }
}

TEST_F(TemplateEditTest, ThePhoneTemplateKeepsTheCaretOffItsLiterals) {
  CStringEdit edit;
  Prepare(edit, "(   )    -    ", "(999) 999-9999");
  edit.OnFocusIn();
  EXPECT_EQ(edit.m_nCaret, 1);
  // Ten digits fill the ten 9 positions. After the third the caret has to jump from 4 to 6, and
  // after the sixth from 9 to 10, which the check inside the loop would catch if it failed.
  for (char digit : std::string("5551234567")) {
    edit.OnCharCommand(digit);
    EXPECT_FALSE(edit.IsLiteral(edit.m_nCaret)) << edit.m_nCaret;
  }
  EXPECT_EQ(edit.m_text, "(555) 123-4567");
  EXPECT_EQ(Bells(), 0u);
  // Typing a letter into a digit position is refused with the bell and
  // keeps the digit.
  edit.SetCaret(7, false);
  edit.OnCharCommand('a');
  EXPECT_EQ(edit.m_text, "(555) 123-4567");
  EXPECT_EQ(Bells(), 1u);
  // Backspace on the second group's first digit deletes the first group's last.
  edit.SetCaret(6, false);
  edit.OnCharCommand(8);
  EXPECT_EQ(edit.m_text, "(55 ) 123-4567");
  // The caret passes the literals at 5 and 4 and ends on the emptied column 3; the digits of the
  // later groups do not move up.
  EXPECT_EQ(edit.m_nCaret, 3);
  // Left from the first digit stays off the parenthesis.
  edit.SetCaret(1, false);
  edit.OnNavigationKey(VK_LEFT, false, false);
  EXPECT_FALSE(edit.IsLiteral(edit.m_nCaret));
  edit.SetCaret(6, false);
  edit.OnNavigationKey(VK_LEFT, false, false);
  EXPECT_EQ(edit.m_nCaret, 3);
}

TEST_F(TemplateEditTest, TheDecimalPointRightAlignsTheIntegerDigits) {
  TestEntryOwner owner(NumberValue());
  CStringEdit edit;
  // Set before Prepare, which reads the bound value when it works out the numeric entry flag.
  edit.m_pOwner = &owner;
  Prepare(edit, "12    .00", "999999.99");
  ASSERT_EQ(edit.m_bNumericEntry, 1);
  edit.SetCaret(2, false);
  edit.OnCharCommand('.');
  // The point is in column 6. The digits 1 and 2 are collected from columns 0 to 5, placed again
  // ending at 5, and the caret goes just past the point.
  EXPECT_EQ(edit.m_text, "    12.00");
  EXPECT_EQ(edit.m_nCaret, 7);

  // A user typing 12.5 into the empty number.
  Prepare(edit, "      .00", "999999.99");
  edit.SetCaret(0, false);
  Type(edit, "12.5");
  // The 5 overwrites the first zero in column 7, and the second zero stays as the last decimal.
  EXPECT_EQ(edit.m_text, "    12.50");
  EXPECT_EQ(Bells(), 0u);
  std::string value = edit.m_text;
  CVar number = NumberValue();
  edit.ExtractValueText(number, value, edit.m_nCaret, static_cast<int32_t>(value.size()));
  // The value text loses the leading blanks but keeps both decimals.
  EXPECT_EQ(value, "12.50");
}

TEST_F(TemplateEditTest, TypedNumbersReadBackAsTheirValueText) {
  // The fixed seed repeats the same numbers on each run, so a failing round can be reproduced.
  std::mt19937 random(3);
  TestEntryOwner owner(NumberValue());
  for (int round = 0; round < 200; ++round) {
    // The range is 1 to 999999, which fits the six integer columns. A six-digit number fills them
    // all, so the point key then has nothing to shift.
    const std::string integer = std::to_string(1 + random() % 999999);
    std::string decimals = std::to_string(random() % 100);
    // One-digit decimals get a leading zero, 7 becoming "07", so that both decimal columns are
    // typed and the text can be compared exactly.
    if (decimals.size() < 2) decimals.insert(0, "0");
    CStringEdit edit;
    edit.m_pOwner = &owner;
    Prepare(edit, "      .00", "999999.99");
    edit.SetCaret(0, false);
    Type(edit, integer + "." + decimals);
    std::string value = edit.m_text;
    CVar number = NumberValue();
    edit.ExtractValueText(number, value, edit.m_nCaret, static_cast<int32_t>(value.size()));
    ASSERT_EQ(value, integer + "." + decimals) << edit.m_text;
  }
  EXPECT_EQ(Bells(), 0u);
}

TEST_F(TemplateEditTest, TemplateLettersAndFunctionsFilterCharacters) {
  // A refused key neither writes nor advances the caret: with "a1b" under AAA the 1 is dropped and
  // b lands in the second column, giving "ab ".
  struct Case {
    const char *name;
    std::string pictureTemplate, functions, text, keys, after;
  } cases[] = {
      {"! upper-cases", "!!!", "", "   ", "abc", "ABC"},
      {"9 refuses a letter", "999", "", "123", "a", "123"},
      {"function ! upper-cases", "XXX", "!", "   ", "ab", "AB "},
      {"A takes letters only", "AAA", "", "   ", "a1b", "ab "},
      {"N takes underscores", "NNN", "", "   ", "_x-", "_x "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CStringEdit edit;
    Prepare(edit, c.text, c.pictureTemplate, c.functions);
    Type(edit, c.keys);
    EXPECT_EQ(edit.m_text, c.after);
  }
}

TEST_F(TemplateEditTest, AnRFunctionWithoutATemplateCarriesTheTemplate) {
  CStringEdit edit;
  edit.SetFunctions("R(999)999");
  // Everything after the R moves into the template, leaving only the letter in m_functions; the
  // parentheses in it then set the literal flag.
  edit.ParseFunctions();
  EXPECT_EQ(edit.m_template, "(999)999");
  EXPECT_EQ(edit.m_functions, "R");
  EXPECT_EQ(edit.m_bHasLiterals, 1);
  // J sets the right-justified flag, and the number after S becomes the scroll width.
  edit.SetFunctions("JS12");
  edit.ParseFunctions();
  EXPECT_EQ(edit.m_nScrollWidth, 12);
  EXPECT_EQ(edit.m_dwFlags & kEntryRightJustified, kEntryRightJustified);
}

TEST_F(TemplateEditTest, ARefusedCharacterAfterTheSameOneDoesNotRing) {
  CStringEdit edit;
  Prepare(edit, "   ", "X99");
  // The X position accepts this a and the caret moves on to the first 9, where the keys that
  // follow are refused.
  Type(edit, "a");
  EXPECT_EQ(Bells(), 0u);
  Type(edit, "a");  // refused by 9, after an a
  EXPECT_EQ(Bells(), 0u);
  Type(edit, "b");  // refused by 9, after an a
  EXPECT_EQ(Bells(), 1u);
  EXPECT_EQ(edit.m_text, "a  ");
  // With the bell setting off, the same refused b that has just rung stays silent.
  GetRuntimeSettings().bell = false;
  Type(edit, "b");
  EXPECT_EQ(Bells(), 0u);
}

TEST_F(TemplateEditTest, PasteStopsAtTheFirstCarriageReturn) {
  CStringEdit edit;
  // The line feed and the digits after the carriage return must not arrive either, so the result
  // ends at three characters.
  edit.Paste("123\r\n456");
  EXPECT_EQ(edit.m_text, "123");
  EXPECT_FALSE(GetRuntimeSettings().confirm);  // put back after the paste
}

TEST_F(TemplateEditTest, TheDateSeparatorMovesTheDayPartIntoPlace) {
  // The settings come first because BuildDateTemplate reads them: this format without the century
  // gives two-digit parts, eight columns in all.
  GetRuntimeSettings().dateFormat = 0;
  GetRuntimeSettings().century = false;
  GetRuntimeSettings().dateSeparator = '/';
  EXPECT_EQ(BuildDateTemplate(), "99/99/99");
  TestEntryOwner owner(BlankDateValue());
  CStringEdit edit;
  edit.m_pOwner = &owner;
  Prepare(edit, "  /  /  ", BuildDateTemplate());
  ASSERT_EQ(edit.m_bDateValue, 1);
  // The 1 lands in column 0. The separator key then moves it to column 1, next to the first slash,
  // and puts the caret on 3, the start of the day.
  Type(edit, "1/");
  EXPECT_EQ(edit.m_text, " 1/  /  ");
  EXPECT_EQ(edit.m_nCaret, 3);
}

TEST_F(TemplateEditTest, TypedDatesAreCheckedAsTheCalendarSays) {
  GetRuntimeSettings().dateFormat = 0;
  GetRuntimeSettings().century = false;
  GetRuntimeSettings().dateSeparator = '/';
  std::mt19937 random(12);
  TestEntryOwner owner(BlankDateValue());
  for (int round = 0; round < 300; ++round) {
    // Both ranges run one past the largest legal value, month 13 and day 32, so that refused dates
    // turn up among the rounds.
    const int month = 1 + static_cast<int>(random() % 13), day = 1 + static_cast<int>(random() % 32);
    const int year = static_cast<int>(random() % 100);
    CStringEdit edit;
    edit.m_pOwner = &owner;
    Prepare(edit, "  /  /  ", BuildDateTemplate());
    char yy[3];
    std::snprintf(yy, sizeof yy, "%02d", year);
    // Short parts rely on the separator key to align them. A two-digit part has already carried
    // the caret over the slash, so the typed slash must be absorbed without skipping the next
    // part.
    Type(edit, std::to_string(month) + "/" + std::to_string(day) + "/" + yy);
    // Two-digit years are read as 19yy, so 00 means 1900, which is no leap year, and 02/29/00 has
    // to be refused.
    const int fullYear = 1900 + year;
    const bool leap = (fullYear % 4 == 0 && fullYear % 100 != 0) || fullYear % 400 == 0;
    const int days[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested first, which keeps month 13 from indexing past the twelve entries of
    // days.
    const bool valid = month <= 12 && day <= days[month - 1];
    std::string text = edit.m_text;
    ASSERT_EQ(edit.ValidateDate(text, nullptr), valid) << edit.m_text;
    if (valid) {
      char expected[9];
      // Months and days are padded with a blank and not a zero, as the check aligns them: 3/7/05
      // is expected as " 3/ 7/05".
      std::snprintf(expected, sizeof expected, "%2d/%2d/%s", month, day, yy);
      ASSERT_EQ(text, expected);
    }
  }
}

TEST_F(TemplateEditTest, DateChecksNameTheFailingPart) {
  GetRuntimeSettings().dateSeparator = '/';
  // The after text is compared only for accepted dates, so the refused cases leave it empty. The
  // two 02/29 cases separate the century rule: 2000 is a leap year and 1900 is not.
  struct Case {
    uint8_t format;
    bool century;
    std::string text;
    bool valid;
    std::string message;
    std::string after;
  } cases[] = {
      {0, false, "02/30/96", false, "The day is not valid for this month.", ""},
      {0, false, "13/01/96", false, "The month is not valid.", ""},
      {0, false, "  /  /  ", true, "", "  /  /  "},
      {0, true, "02/29/2000", true, "", "02/29/2000"},
      {0, true, "02/29/1900", false, "The day is not valid for this month.", ""},
      {0, true, "02/28/    ", false, "The year is not valid.", ""},
      {0, false, "2 /3 /96", true, "", " 2/ 3/96"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    GetRuntimeSettings().dateFormat = c.format;
    GetRuntimeSettings().century = c.century;
    CStringEdit edit;
    edit.SetEditText(c.text);
    // The caret starts away from 0, so that finding it there after a refusal proves the check
    // moved it home.
    edit.SetCaret(4, false);
    // The presenter is shared by the cases, so an old message would otherwise be taken for one
    // from this case.
    presenter_.boxText.clear();
    std::string text = c.text;
    EXPECT_EQ(edit.ValidateDate(text, nullptr), c.valid);
    EXPECT_EQ(presenter_.boxText, c.message);
    if (c.valid)
      EXPECT_EQ(text, c.after);
    else
      EXPECT_EQ(edit.m_nCaret, 0);
  }
}

TEST_F(TemplateEditTest, TimeChecksNameTheFailingPart) {
  GetRuntimeSettings().timeSeparator = ':';
  // A time left blank between its separators is accepted without a message, while text after a
  // complete time gets the general message and not one for a single part.
  struct Case {
    std::string text;
    bool valid;
    std::string message;
  } cases[] = {
      {"12:30:15", true, ""},
      {"  :  :  ", true, ""},
      {"25:00:00", false, "The hour is not valid."},
      {"10:61:00", false, "The minutes are not valid."},
      {"10:30:75", false, "The seconds are not valid."},
      {"10:30:15 x", false, "The time is not valid."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    CStringEdit edit;
    presenter_.boxText.clear();
    EXPECT_EQ(edit.ValidateTime(c.text), c.valid);
    EXPECT_EQ(presenter_.boxText, c.message);
  }
  int code = -2;
  // The result is in milliseconds: 01:02:03 is 3723 seconds, and .50 adds 500, which makes
  // 3723500.
  EXPECT_EQ(ParseTimeParts("01:02:03.50", &code), ((1 * 60 + 2) * 60 + 3) * 1000 + 500);
}

TEST_F(TemplateEditTest, WordsAndDeletionsWithoutATemplate) {
  CStringEdit edit;
  edit.SetEditText("one two three");
  edit.SetCaret(5, false);
  edit.OnCharCommand(20);  // Ctrl+T: to just after the next blank
  // The caret stands on the w, so "wo " goes, blank included, and the t before it joins the next
  // word.
  EXPECT_EQ(edit.m_text, "one tthree");
  edit.SetCaret(10, false);
  edit.OnCharCommand(127);  // Ctrl+Backspace: the word to the left
  EXPECT_EQ(edit.m_text, "one ");
  edit.OnCharCommand(25);  // Ctrl+Y: everything
  EXPECT_EQ(edit.m_text, "");
  edit.OnCharCommand(20);  // at the end: the bell
  // One ring in total also shows that the three deletions before it were silent.
  EXPECT_EQ(Bells(), 1u);
}

// An entry field linked to a table field of a width and decimals.
class FieldEntryOwner : public TestEntryOwner {
 public:
  // The width and decimals are passed through as given. The template test uses -1 for cases
  // without a field and then does not attach the owner at all.
  FieldEntryOwner(const CVar &value, int32_t width, int32_t decimals)
      : TestEntryOwner(value), m_width(width), m_decimals(decimals) {}
  bool LinkedFieldSize(int32_t *width, int32_t *decimals) override {
    *width = m_width;
    *decimals = m_decimals;
    return true;
  }

 private:
  int32_t m_width, m_decimals;
};

// The tag gives the value its string kind without any content; the text under test is supplied
// separately.
CVar StringValue() {
  CVar value;
  CVar::Init(value);
  CVar::SetTag(value, TAG_BLANK_STRING);
  return value;
}

TEST_F(TemplateEditTest, TheEditTextBecomesTheTextAValueIsReadFrom) {
  GetRuntimeSettings().dateFormat = 0;
  GetRuntimeSettings().century = false;
  // position is a caret place in the edit's text, and mapped is the same place in the extracted
  // text. In "  1,234.50" two blanks and a comma go away before place 9, so it becomes 6. Under R
  // the three literals before place 6 go away, so it becomes 3.
  struct Case {
    const char *name;
    CVar value;
    bool linked;
    std::string pictureTemplate, functions, text;
    int32_t position;
    std::string extracted;
    int32_t mapped;
  } cases[] = {
      {"numeric columns", NumberValue(), true, "999,999.99", "", "  1,234.50", 9, "1234.50", 6},
      {"literals out under R", StringValue(), true, "(999) 999-9999", "R", "(555) 123-4567", 6, "5551234567", 3},
      {"a string keeps its literals", StringValue(), true, "(999)", "", "(555)", 2, "(555)", 2},
      {"dates cut to the template", BlankDateValue(), true, "99/99/99", "", "01/02/96  ", 0, "01/02/96", 0},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestEntryOwner owner(c.value);
    CStringEdit edit;
    if (c.linked) edit.m_pOwner = &owner;
    Prepare(edit, c.text, c.pictureTemplate, c.functions);
    std::string text = edit.m_text;
    EXPECT_EQ(edit.ExtractValueText(c.value, text, c.position, static_cast<int32_t>(c.text.size())), c.mapped);
    EXPECT_EQ(text, c.extracted);
  }
}

TEST_F(TemplateEditTest, AValueWithoutATemplateGetsOneOfItsKind) {
  GetRuntimeSettings().dateFormat = 0;
  GetRuntimeSettings().century = true;
  GetRuntimeSettings().dateSeparator = '/';
  CVar logical;
  CVar::Init(logical);
  CVar::SetLogical(logical, 1);
  // A number's text of ten characters with two decimals gives seven integer places, a point and
  // two decimals. A field of width 8 with 2 decimals leaves 8 - 2 - 1 = 5 integer places.
  struct Case {
    const char *name;
    CVar value;
    std::string functions, text;
    int32_t fieldWidth, fieldDecimals;  // -1: not linked to a field
    std::string built;
  } cases[] = {
      {"a number's text", NumberValue(), "", "     12.50", -1, 0, "9999999.99"},
      {"a number field", NumberValue(), "", "", 8, 2, "99999.99"},
      {"a string, unlinked: the maximum length", StringValue(), "", "abc", -1, 0, "XXXXX"},
      {"a string with #", StringValue(), "#", "abc", -1, 0, "#####"},
      {"a logical", logical, "", "T", -1, 0, "L"},
      {"a date", BlankDateValue(), "", "", -1, 0, "99/99/9999"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    FieldEntryOwner owner(c.value, c.fieldWidth, c.fieldDecimals);
    CStringEdit edit;
    // Without an owner the edit has no field size to ask for, so the template comes from the text
    // or the maximum length.
    if (c.fieldWidth >= 0) edit.m_pOwner = &owner;
    edit.SetMaxLength(5);
    edit.SetFunctions(c.functions);
    // Parsed before the template is built, so that the # function can choose the letter that fills
    // it.
    edit.ParseFunctions();
    edit.BuildDefaultTemplate(c.text, c.value);
    EXPECT_EQ(edit.m_template, c.built);
  }
}

// A user hitting random keys: the caret stays in range, the text never
// grows past the field, and a template's literals stay where they are.
TEST_F(TemplateEditTest, RandomKeystrokesKeepTheFieldWhole) {
  GetRuntimeSettings().dateFormat = 0;
  GetRuntimeSettings().century = false;
  // Random keys are refused often, and with the bell off those refusals leave no beeps to collect.
  GetRuntimeSettings().bell = false;
  struct Case {
    const char *name;
    CVar value;
    std::string pictureTemplate, text;
  } cases[] = {
      {"phone", StringValue(), "(999) 999-9999", "(   )    -    "},
      {"numeric entry", NumberValue(), "999,999.99", "      0.00"},
      {"date", BlankDateValue(), "99/99/99", "  /  /  "},
      {"plain", StringValue(), "XXXXXXXX", "        "},
  };
  const char keys[] = {'1', '2', '9', 'a', 'Z', ' ', '.', '/', '-', '+', 8, 20, 25, 127, 3, 24};
  const UINT navigation[] = {VK_HOME, VK_END, VK_LEFT, VK_RIGHT, VK_DELETE, VK_INSERT};
  // One generator serves all cases in turn, so changing a case or the step count also changes the
  // keystrokes of the cases after it.
  std::mt19937 random(111);
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestEntryOwner owner(c.value);
    CStringEdit edit;
    edit.m_pOwner = &owner;
    Prepare(edit, c.text, c.pictureTemplate);
    // The limit equals the template's length, so the checks below catch text that grows by a
    // single character.
    edit.SetMaxLength(static_cast<int32_t>(c.pictureTemplate.size()));
    edit.OnFocusIn();
    // Numeric entry is left out because its comma columns may hold a blank, digit or sign while
    // characters move. Building a std::string makes this compare the names' characters and not
    // their pointers.
    const bool fixedLiterals = c.name != std::string("numeric entry");
    for (int step = 0; step < 2000; ++step) {
      // Of 24 values, 0 to 15 pick from the sixteen keys, 16 to 21 from the six navigation keys,
      // and 22 and 23 select a range.
      unsigned pick = random() % 24;
      if (pick < 16)
        edit.OnCharCommand(keys[pick]);
      else if (pick < 22)
        edit.OnNavigationKey(navigation[pick - 16], random() % 2 == 0, random() % 4 == 0);
      else
        edit.SelectRange(static_cast<int>(random() % 12), static_cast<int>(random() % 12));
      ASSERT_GE(edit.m_nCaret, 0) << step;
      // One past the maximum length is still a legal caret position, as the caret limit test
      // shows.
      ASSERT_LE(edit.m_nCaret, edit.m_nMaxLength + 1) << step;
      ASSERT_LE(edit.m_text.size(), c.pictureTemplate.size()) << step << " " << edit.m_text;
      if (fixedLiterals)
        for (size_t i = 0; i < edit.m_text.size(); ++i)
          if (edit.IsLiteral(static_cast<int32_t>(i)))
            ASSERT_EQ(edit.m_text[i], c.pictureTemplate[i]) << step << " " << edit.m_text;
    }
  }
  SetInsertMode(false);
}

// In a server agent nothing waits for a person: a bad date becomes the
// request's message page and the check answers as refused.
TEST_F(TemplateEditTest, AServedFieldsBadDateBecomesTheRequestsMessagePage) {
  GetRuntimeSettings().dateFormat = 0;
  GetRuntimeSettings().century = false;
  const int previousMode = GetServerModeValue();
  SetServerModeValue(0);
  std::vector<std::string> pages;
  // The writer holds a reference to the local pages, so it must be removed before this test ends.
  SetHtmlPageWriter([&pages](const std::string &page) { pages.push_back(page); });
  CStringEdit edit;
  std::string text = "13/01/96";
  const bool valid = edit.ValidateDate(text, nullptr);
  // The writer and the mode are put back before the assertions, because a failed ASSERT leaves the
  // test at once and would skip the cleanup.
  SetHtmlPageWriter(nullptr);
  SetServerModeValue(previousMode);
  EXPECT_FALSE(valid);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("The month is not valid."), std::string::npos);
  EXPECT_EQ(presenter_.boxes, 0);  // no dialog
}

}  // namespace
