// The dialogs' checks of typed expressions and their table and field names,
// answered by the real interpreter and database layer over the fixture
// tables.
#include "foundation/dialog_value_helpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "data/engine/field_list.h"
#include "foundation/error_presenter.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "reports/table_script_fixture.h"
#include "script/vm/work_area_names.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

class DialogValueHelpersTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    previous_ = SetErrorPresenter(&presenter_);
  }
  void TearDown() override {
    SetErrorPresenter(previous_);
    TableScriptTest::TearDown();
  }
  // The check's answer, and the error box's text when it refused.
  std::string Check(const char *text, uint32_t kinds, bool fields = true, bool textMemoOnly = false) {
    presenter_.boxText.clear();
    const bool accepted = ValidateExpressionType(text, kinds, true, nullptr, textMemoOnly, fields);
    EXPECT_EQ(GetErrorWord(), 0) << text << ": nothing may stay pending";
    return accepted ? "accepted" : presenter_.boxText;
  }

  RecordingPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
};

TEST_F(DialogValueHelpersTest, ExpectedKindsAreNamedInTheirOrderWithTheLastAfterOr) {
  EXPECT_EQ(ExpectedKindNames(kExpectNumeric), "numeric");
  EXPECT_EQ(ExpectedKindNames(kExpectDate | kExpectNumeric), "numeric, or date");
  EXPECT_EQ(ExpectedKindNames(kExpectDate | kExpectLogical | kExpectCharacter), "string, logical, or date");
  EXPECT_EQ(ExpectedKindNames(kExpectMemo | kExpectDate | kExpectCharacter), "string, memo, or date");
}

TEST_F(DialogValueHelpersTest, ExpressionsAreCheckedForTheirKind) {
  struct Case {
    const char *text;
    uint32_t kinds;
    const char *contains;  // "accepted", or a part of the error box's text
  } cases[] = {
      {"1 + 2", kExpectNumeric, "accepted"},
      {"1 + 2", 0, "accepted"},
      {"\"a\" + \"b\"", kExpectCharacter | kExpectDate, "accepted"},
      {"\"a\"", kExpectNumeric | kExpectDate, "numeric, or date"},
      {"true", kExpectNumeric, "numeric"},
      {"true", kExpectLogical | kExpectDate, "accepted"},
      // A text that does not compile or run shows its own error.
      {"1 +", 0, "expression"},
      {"nosuchname", 0, "nosuchname"},
  };
  for (const Case &c : cases) {
    std::string answer = Check(c.text, c.kinds);
    for (char &ch : answer) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_NE(answer.find(c.contains), std::string::npos) << c.text << " gave " << answer;
    if (std::string(c.contains) != "accepted") {
      EXPECT_NE(answer, "accepted") << c.text;
    }
  }
  const int boxes = presenter_.boxes;
  EXPECT_TRUE(ValidateLogicalExpression("1 < 2", false, nullptr));
  EXPECT_FALSE(ValidateLogicalExpression("1 + 2", false, nullptr));
  EXPECT_TRUE(ValidateExpressionType("\"any\"", false, nullptr));
  EXPECT_EQ(presenter_.boxes, boxes) << "without report nothing is shown";
}

TEST_F(DialogValueHelpersTest, TheCurrentTableAndTheDatabaseTablesAreNamed) {
  std::string name;
  EXPECT_FALSE(GetCurrentTableName(name));
  RunProgram("use people;\n");
  ASSERT_TRUE(GetCurrentTableName(name));
  EXPECT_EQ(name.find('/'), std::string::npos) << name;
  EXPECT_NE(name.find("people"), std::string::npos) << name;

  WindowTestSession session;
  HWND list = CreateWindowExA(0, "LISTBOX", "", LBS_SORT, 0, 0, 200, 200, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  FillTableList(list);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  char text[64] = {};
  SendMessageA(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "customer.dbf");
  DestroyWindow(list);
}

TEST_F(DialogValueHelpersTest, AFieldIsNamedWithItsAliasAndGivesItsValue) {
  RunProgram("use people alias p;\ngo 2;\n");
  // A field reference as the table driver binds it to the field's name.
  CVar reference{}, value{};
  CVar::Init(value);
  ASSERT_TRUE(WorkAreaNames().FindField(InternCString("STATE"), reference, false));
  EXPECT_EQ(GetFieldReferenceText(reference, false, value), "P->STATE");
  EXPECT_EQ(std::string(CVar::GetText(value)), "NY");
  CVar::Clear(value);
  EXPECT_EQ(GetFieldReferenceText(reference, true, value), " (P->STATE)");
  CVar::Clear(value);
  // A field's name alone is refused where a dialog wants no fields; an
  // expression over it is not.
  EXPECT_NE(Check(" state ", kExpectCharacter, false).find("state"), std::string::npos);
  EXPECT_NE(Check("p->state", kExpectCharacter, false).find("p->state"), std::string::npos);
  EXPECT_EQ(Check("state + \"x\"", kExpectCharacter, false), "accepted");
  EXPECT_EQ(Check("state", kExpectCharacter, true), "accepted");
}

// A calculated entry of the field list is named by itself, without an
// alias, and gives its expression's value on the current record; once the
// list is emptied its reference names nothing.
TEST_F(DialogValueHelpersTest, ACalculatedFieldIsNamedByItselfAndGivesItsValue) {
  auto number = [](const CVar &value) {
    return value.tag == TAG_INT ? static_cast<long double>(value.w0.n) : CVar::GetFloat(value);
  };
  RunProgram("use people alias p;\ngo 2;\nset fields to name, twice = age * 2;\n");
  CDbSetField &list = CurrentFieldList();
  const CDbSetField::Entry *entry = list.FirstFieldListEntry();
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(list.IsCalculated(*entry));
  entry = list.NextFieldListEntry();
  ASSERT_TRUE(entry && list.IsCalculated(*entry));
  const CVar reference = entry->reference;
  CVar value{};
  CVar::Init(value);
  EXPECT_EQ(GetFieldReferenceText(reference, true, value), " (twice)");
  EXPECT_EQ(number(value), 40);
  CVar::Clear(value);
  RunProgram("go 3;\n");
  EXPECT_EQ(GetFieldReferenceText(reference, false, value), "twice");
  EXPECT_EQ(number(value), 60);
  CVar::Clear(value);
  RunProgram("set fields to;\n");
  EXPECT_ANY_THROW(GetFieldReferenceText(reference, false, value));
  EXPECT_EQ(GetErrorWord(), 25);
  SetErrorWord(0);
}

}  // namespace
