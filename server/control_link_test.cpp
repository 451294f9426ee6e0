// A control's data link on a form over tables: what a dataLink text ties
// the control to, reading and storing through the link, the values a
// browser posts, and the arguments every control's constructor reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/engine/work_areas.h"
#include "forms/control_args.h"
#include "forms/panel_aggregate.h"
#include "foundation/dates.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "reports/table_script_fixture.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "server/form_window.h"
#include "server/linked_control_fixture.h"
#include "server/server_install.h"
#include "server/table_list.h"

namespace {

class ControlLinkTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    Run("f = new Form(\"orders\")");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    Run("close all");
    Run("f = null");
    SetTableWindows(nullptr);
    TableScriptTest::TearDown();
  }

  CLinkedControl *Add(int32_t kind = kControlEntry, const char *name = nullptr) {
    return new CLinkedControl(form, kind, name);
  }
  static std::string Text(const CVar &value) { return FormatValueToText(value, false); }
  static std::string Linked(CLinkedControl &control, const char *text) {
    ScopedCell link;
    CVar::SetCString(*link, text);
    const int error = RaisedError([&] { control.DataLink(*link, 1); });
    return error ? "error " + std::to_string(error) : "";
  }
  // A field's text ends at its first NUL, as the fixture's tables pad
  // with them.
  static std::string ValueText(CLinkedControl &control) {
    ScopedCell value;
    control.Value(*value, 0);
    return Text(*value).c_str();
  }
  // The object a script variable holds.
  static ISupports *ObjectOf(const char *name) { return CVar::GetObject(*NameVariable(LookupName(name))); }

  CDefWind *form = nullptr;
};

TEST_F(ControlLinkTest, ALinkTextTiesTheControlToAVariableOrATableField) {
  Run("use customer");
  Run("x = 5");
  const uint16_t area = CurrentWorkArea();
  struct Case {
    const char *link;
    const char *error;
    bool linked, toTable;
    int32_t area;
    const char *value;
  } cases[] = {
      {"x", "", true, false, -1, "         5"},
      {"name", "", true, true, area, "Ann"},
      {"  customer->amount ", "", true, true, area, "        12.50"},
      {"CUSTOMER->name", "", true, true, area, "Ann"},
      {"", "", false, false, -1, ""},
      {"nosuch", "error 167", false, false, -1, ""},
      {"1 +", "error 56", false, false, -1, ""},
      {"1 + 2", "error 163", false, false, -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.link);
    CLinkedControl *control = Add();
    EXPECT_EQ(Linked(*control, c.link), c.error);
    EXPECT_EQ(control->IsLinked(), c.linked);
    EXPECT_EQ(control->IsLinkedToTable(), c.toTable);
    EXPECT_EQ(control->GetLinkWorkArea(), c.area);
    if (c.linked) EXPECT_EQ(ValueText(*control), c.value);
    ScopedCell text;
    control->DataLink(*text, 0);
    EXPECT_EQ(std::string(CVar::GetText(*text)), *c.error ? "" : c.link) << "a refused link keeps the old text";
  }
  // A table link enters the form in the area's table-window list once.
  const std::vector<ITableWindow *> &windows = GetTableList().WindowsOf(area);
  EXPECT_EQ(std::count(windows.begin(), windows.end(), static_cast<ITableWindow *>(form)), 1);
}

TEST_F(ControlLinkTest, ALinkToTheControlItselfLeavesItUnlinkedWithItsText) {
  Run("x = 1; me = 0; o = new Object()");
  CLinkedControl *control = Add();
  ASSERT_EQ(Linked(*control, "x"), "");
  ISupports *face = MakeControlFace(*control);
  CVar::SetObject(*NameVariable(LookupName("me")), face);
  face->Release();
  ASSERT_EQ(Run("o.c = me"), "");
  EXPECT_EQ(Linked(*control, "o.c"), "");
  EXPECT_FALSE(control->IsLinked());
  ScopedCell text;
  control->DataLink(*text, 0);
  EXPECT_STREQ(CVar::GetText(*text), "x");
  Run("me = 0; o = null");
}

TEST_F(ControlLinkTest, AFailedRelinkPutsTheOldLinkBack) {
  Run("x = 7; y = 8; use customer");
  CLinkedControl *control = Add();
  ASSERT_EQ(Linked(*control, "x"), "");
  control->failNextLink = true;
  EXPECT_EQ(Linked(*control, "y"), "error 188");
  EXPECT_EQ(ValueText(*control), "         7");
  ScopedCell text;
  control->DataLink(*text, 0);
  EXPECT_STREQ(CVar::GetText(*text), "x");
  // A refused table link leaves the form in no work area's list.
  control->failNextLink = true;
  EXPECT_EQ(Linked(*control, "name"), "error 188");
  EXPECT_TRUE(GetTableList().WindowsOf(CurrentWorkArea()).empty());
  EXPECT_FALSE(control->IsLinkedToTable());
}

TEST_F(ControlLinkTest, StoresReachTheVariableTheRecordAndTheOwnCell) {
  Run("use customer");
  Run("x = 5");
  CLinkedControl *variable = Add();
  CLinkedControl *field = Add();
  CLinkedControl *own = Add();
  ASSERT_EQ(Linked(*variable, "x"), "");
  ASSERT_EQ(Linked(*field, "name"), "");
  EXPECT_TRUE(variable->StoreText("42"));
  EXPECT_TRUE(field->StoreText("Zed"));
  ScopedCell value;
  CVar::SetInt(*value, 3);
  EXPECT_TRUE(own->StoreValue(*value));
  EXPECT_EQ(Run("? x, name + \"|\""), "        42 Zed|\n");
  EXPECT_EQ(ValueText(*own), "         3");
  // A field refuses a value of another type; the refusal is shown, the
  // record keeps its text.
  EXPECT_FALSE(field->StoreValue(*value));
  EXPECT_EQ(Run("? name + \"|\""), "Zed|\n");
  // The table went: the link no longer resolves.
  Run("use");
  EXPECT_EQ(field->PeekValueCell(), nullptr);
  EXPECT_EQ(field->GetLinkWorkArea(), -1);
  EXPECT_EQ(RaisedError([&] { field->GetValueCell(); }), 167);
}

TEST_F(ControlLinkTest, AFieldObjectBindsTheControlToItsRowset) {
  Run("q = new Query(\"select * from people\"); r = q.rowset; a = r.fields[\"age\"]");
  CLinkedControl *control = Add();
  ScopedCell field;
  CVar::SetObject(*field, ObjectOf("a"));
  ASSERT_EQ(RaisedError([&] { control->DataLink(*field, 1); }), 0);
  EXPECT_NE(control->BoundField(), nullptr);
  EXPECT_TRUE(control->IsLinkedToTable());
  EXPECT_EQ(control->ValueAction(), 0);
  EXPECT_FALSE(control->ValueMustStream());
  EXPECT_EQ(ValueText(*control), "        10");
  ScopedCell back;
  control->DataLink(*back, 0);
  EXPECT_EQ(CVar::GetObject(*back), ObjectOf("a"));
  ScopedCell age;
  CVar::SetInt(*age, 44);
  EXPECT_TRUE(control->StoreValue(*age));
  EXPECT_EQ(Run("? a.value"), "        44\n");
  EXPECT_TRUE(control->CanEditBoundField());
  // A value the field refuses is not stored, and the refusal is shown.
  {
    ErrorHostScope<> shown;
    RuntimeModeScope mode;
    mode.flags()[0] |= kModeEndRunOnError;
    ScopedCell text;
    CVar::SetCString(*text, "many");
    EXPECT_FALSE(control->StoreValue(*text));
    EXPECT_EQ(shown.presenter.boxes, 1);
    EXPECT_EQ(GetErrorWord(), 163);
  }
  EXPECT_EQ(Run("? a.value"), "        44\n");
  // Any other object, or a value that is neither text nor object, is
  // refused with 163; the binding stays.
  ScopedCell other;
  CVar::SetObject(*other, ObjectOf("q"));
  EXPECT_EQ(RaisedError([&] { control->DataLink(*other, 1); }), 163);
  CVar::SetInt(*other, 1);
  EXPECT_EQ(RaisedError([&] { control->DataLink(*other, 1); }), 163);
  EXPECT_NE(control->BoundField(), nullptr);
  // An empty text unbinds and blanks the own value.
  EXPECT_EQ(Linked(*control, ""), "");
  EXPECT_EQ(control->BoundField(), nullptr);
  EXPECT_FALSE(control->IsLinked());
}

// A control bound to a field object hears its rowset: it shows each row
// the rowset moves to, and lets go of a field whose rowset is rebuilt with
// other fields or goes away. A control that goes first is forgotten.
TEST_F(ControlLinkTest, ABoundControlFollowsItsRowsetAndLetsGoOfAFieldThatGoes) {
  Run("q = new Query(\"select * from people\"); r = q.rowset; a = r.fields[\"name\"]");
  ScopedCell field;
  CVar::SetObject(*field, ObjectOf("a"));
  CLinkedControl *control = Add();
  CLinkedControl *gone = Add();
  for (CLinkedControl *c : {control, gone}) ASSERT_EQ(RaisedError([&] { c->DataLink(*field, 1); }), 0);
  ASSERT_EQ(gone->Aggregate().ReleaseControl(), 0);
  struct Case {
    const char *script;
    const char *shown;
  } moves[] = {
      {"r.next()", "Bob"},
      {"r.last()", "Cy"},
      {"r.first()", "Ann"},
      // Held back while the rowset keeps its controls as they are.
      {"r.notifyControls = false; r.next()", "Ann"},
      {"r.notifyControls = true; r.next()", "Cy"},
      // Past the last row there is nothing to show, and no error.
      {"r.next()", ""},
      {"r.last()", "Cy"},
  };
  for (const Case &c : moves) {
    ASSERT_EQ(Run(c.script), "") << c.script;
    EXPECT_EQ(ValueText(*control), c.shown) << c.script;
  }
  // Opened again with the same fields, the field objects stay.
  ASSERT_EQ(Run("q.active = false; q.active = true"), "");
  EXPECT_NE(control->BoundField(), nullptr);
  EXPECT_EQ(ValueText(*control), "Ann");
  // Other fields: the old field objects are gone, and the control with them.
  ASSERT_EQ(Run("q.active = false; q.sql = \"select name, age from people\"; q.active = true"), "");
  EXPECT_EQ(control->BoundField(), nullptr);
  EXPECT_FALSE(control->IsLinked());
  // Bound again, the control lets go when the query goes.
  Run("a = r.fields[\"name\"]");
  CVar::SetObject(*field, ObjectOf("a"));
  ASSERT_EQ(RaisedError([&] { control->DataLink(*field, 1); }), 0);
  EXPECT_EQ(Run("r = null; q = null"), "");
  EXPECT_EQ(control->BoundField(), nullptr);
}

TEST_F(ControlLinkTest, PostedTextsChangeTheValueOnlyWhenTheyMeanAnother) {
  struct Case {
    const char *current;  // an expression for the own value
    const char *posted;
    char decimalPoint;
    const char *expected;
    bool changed;
  } cases[] = {
      {"5", "5", '.', "         5", false},
      {"5", "5.0", '.', "         5", false},
      {"5", "7", '.', "         7", true},
      {"2", "1.5", '.', "         1.50", true},
      {"2.5", "1,5", ',', "         1,50", true},
      {"123456789.5", "123456789,5", ',', " 123456789,50", false},
      {"123456789", "123456789", '.', " 123456789.00", false},
      {"\"abc\"", "abc", '.', "abc", false},
      {"\"abc\"", "abd", '.', "abd", true},
      {"false", "on", '.', "true", true},
      {"true", "", '.', "true", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.current) + " <- " + c.posted);
    GetRuntimeSettings().decimalPoint = '.';
    Run(std::string("v = ") + c.current);
    CLinkedControl *control = Add();
    control->StoreValue(*NameVariable(LookupName("v")));
    GetRuntimeSettings().decimalPoint = c.decimalPoint;
    control->ApplyPostedValue(c.posted);
    EXPECT_EQ(ValueText(*control), c.expected);
    EXPECT_EQ(control->HasFlag(kControlValueChanged), c.changed);
  }
  GetRuntimeSettings().decimalPoint = '.';
  // Dates compare as days, whatever the posted text's form.
  ScopedCell day;
  CVar::SetDate(*day, ParseDateText("12/25/2026"));
  CLinkedControl *date = Add();
  date->StoreValue(*day);
  date->ApplyPostedValue("12/25/2026");
  EXPECT_FALSE(date->HasFlag(kControlValueChanged));
  date->ApplyPostedValue("12/26/2026");
  EXPECT_TRUE(date->HasFlag(kControlValueChanged));
  EXPECT_EQ(ValueText(*date), "12/26/2026");
}

TEST_F(ControlLinkTest, AnEmptyPostInAFilterChangesNothingAndACheckBoxNotPostedEndsFalse) {
  Run("q = new Query(\"select * from people\"); r = q.rowset; a = r.fields[\"age\"]");
  CLinkedControl *age = Add();
  ScopedCell field;
  CVar::SetObject(*field, ObjectOf("a"));
  age->DataLink(*field, 1);
  EXPECT_EQ(Run("r.beginFilter()"), "");
  age->ApplyPostedValue("");
  EXPECT_FALSE(age->HasFlag(kControlValueChanged));
  EXPECT_EQ(Run("r.abandon()"), "");
  age->ReadBoundField();
  age->ApplyPostedValue("");
  EXPECT_TRUE(age->HasFlag(kControlValueChanged)) << "outside a filter the empty text is 0";

  CLinkedControl *check = Add(kControlCheckBox);
  ScopedCell on;
  CVar::SetLogical(*on, 1);
  check->StoreValue(*on);
  check->ResetForPostedData();
  EXPECT_EQ(ValueText(*check), "false");
  CLinkedControl *radio = Add(kControlRadio);
  radio->StoreValue(*on);
  radio->ApplyPostedValue("x");
  EXPECT_FALSE(radio->HasFlag(kControlValueChanged)) << "a checked radio button stays as it is";
}

TEST_F(ControlLinkTest, WhenValidAndOnChangeDecide) {
  Run("x = 1");
  CLinkedControl *control = Add();
  EXPECT_TRUE(control->CanEnter()) << "no script object: no handler";
  EXPECT_TRUE(control->ValidateOnLeave());
  EXPECT_EQ(control->FireChangeEvents(), nullptr);
  struct Case {
    const char *value;
    bool empty;
  } cases[] = {{"\"\"", true}, {"\"a\"", false}, {"false", true}, {"true", false}, {"0", false}, {"null", true}};
  for (const Case &c : cases) {
    Run(std::string("v = ") + c.value);
    EXPECT_EQ(COrvikPanelObject::IsEmptyValue(*NameVariable(LookupName("v"))), c.empty) << c.value;
  }
}

TEST_F(ControlLinkTest, ConstructorArgumentsNameTheFormAndTheControl) {
  Run("g = new Form()");
  ScopedCell argument;
  CVar::SetCString(*argument, "  ORDERS  ");
  IControlContainer *found = nullptr;
  EXPECT_EQ(RaisedError([&] { found = GetFormFromArgument(*argument); }), 0);
  // The container a form hands its controls.
  auto *container = static_cast<IControlContainer *>(form->GetInterface(IID_IControlContainer));
  EXPECT_EQ(found, container);
  CVar::SetObject(*argument, form->ScriptObject());
  EXPECT_EQ(GetFormFromArgument(*argument), container);
  CVar::SetCString(*argument, "nosuch");
  EXPECT_EQ(RaisedError([&] { GetFormFromArgument(*argument); }), 293);

  ScopedCell name;
  struct Case {
    int32_t count;
    const char *name;
    int error;
    const char *expected;
  } cases[] = {
      {0, nullptr, 58, ""}, {3, nullptr, 59, ""},       {1, nullptr, 0, "button1"},
      {2, "Button", 0, "button1"}, {2, "ok", 0, "ok"},
  };
  Add(kControlButton, "button2");
  for (const Case &c : cases) {
    if (c.name) CVar::SetCString(*name, c.name);
    int16_t id = -1;
    EXPECT_EQ(RaisedError([&] { id = ControlNameFromArgs("button", c.count, *form, c.name ? &*name : nullptr); }),
              c.error);
    if (!c.error) EXPECT_STREQ(NameText(id), c.expected);
  }
}

}  // namespace
