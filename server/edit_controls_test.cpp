// The text area, the entry field and the select on a served form, as
// scripts make and use them: their constructors, values and data links to
// variables, table fields and files, the values a browser posts for them,
// and the fragments they file for the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/ed_buffer.h"
#include "controls/memo_edit.h"
#include "forms/entry_field.h"
#include "forms/select_control.h"
#include "forms/text_area.h"
#include "foundation/compiler_messages.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/startup_switches.h"
#include "objects/control_registry.h"
#include "reports/table_script_fixture.h"
#include "platform/webfront/agent_answer.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window_text.h"
#include "script/vm/schedule_koral.h"
#include "server/form_window.h"
#include "server/html_writer.h"
#include "server/posted_data.h"
#include "server/served_page_body.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/serving_writer.h"
#include "server/server_install.h"

namespace {

class EditControlsTest : public TableScriptTest {
 protected:
  void SetUp() override {
    TableScriptTest::SetUp();
    InstallFormServices();
    Run("f = new Form(\"orders\")");
    form = GetFormWindowAt(0);
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    // A served form that was opened stays until it is closed.
    Run("try { f.close() } catch (Exception e) { }");
    SetServerModeValue(-1);
    Run("close all");
    // The controls go before their form, as a script ends them.
    Run("t = null; e = null; s = null; q = null; m = null; f = null");
    SetHtmlWriter(nullptr);
    TableScriptTest::TearDown();
  }

  // The control a script variable holds.
  template <typename T>
  T *ControlOf(const char *variable) {
    ISupports *face = CVar::GetObject(*NameVariable(LookupName(variable)));
    return static_cast<T *>(GetInterfaceAs<COrvikPanelObject>(face, IID_COrvikPanelObject));
  }
  std::string RenderPage() { return ShownControlsPageBody(*form); }
  // The form is served as a server agent serves it.
  void Serve() {
    SetServerModeValue(0);
    SetHtmlWriter(&serving_);
  }
  static const char *CompilerMessageText(int n) { return CompilerMessage(n); }
  // A text as a script's string literal writes it.
  static std::string Escaped(const std::string &text) {
    std::string out;
    for (char c : text) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
  }
  // A field's text without the blanks or NULs that pad it.
  static std::string Unpadded(std::string text) {
    text.erase(text.find_last_not_of(std::string(" \0", 2)) + 1);
    return text;
  }
  std::string FileText(const std::string &name) {
    std::ifstream in(temp_.path() + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  CDefWind *form = nullptr;

 private:
  ServingWriter serving_;
};

TEST_F(EditControlsTest, ConstructorsNameTheirControlsAndRegisterTheirClasses) {
  RunCases({
      {"t = new TextArea()", Error(58, "1")},
      {"t = new Text()", Error(58, "1")},
      {"t = new Select()", Error(58, "1")},
      {"t = new Text(\"nosuch\")", Error(293, "nosuch")},
  });
  ExpectValues({
      {"(a = new TextArea(f)).name + \" \" + a.className + \" \" + a.width + \" \" + a.height", "textarea1 TextArea 15.00 10.00"},
      {"(e = new Text(f)).name + \" \" + e.className + \" \" + e.value", "text1 Text Text"},
      {"(s = new Select(f, \"pick\")).name + \" \" + s.className + \" [\" + s.value + \"]\"", "pick Select [Select]"},
      {"(new TextArea(f)).name", "textarea2"},
  });
  struct Registered {
    const char *className;
    int32_t kind;
  } registered[] = {{"TextArea", 14}, {"Text", 5}, {"Select", 10}};
  for (const Registered &r : registered) {
    int32_t kind = -1;
    EXPECT_TRUE(ControlKindOfClass(r.className, kind)) << r.className;
    EXPECT_EQ(kind, r.kind) << r.className;
  }
}

TEST_F(EditControlsTest, ATextAreaHoldsItsTextOrTheTextOfItsLink) {
  Run("t = new TextArea(f); x = \"hello\"; n = 5; use customer");
  struct Step {
    const char *statement, *value, *linked;
  } steps[] = {
      {"", "", ""},
      {"t.value = \"a\\r\\nb\"", "a\r\nb", ""},
      {"t.dataLink = \"x\"", "hello", "x"},
      {"t.value = \"bye\"", "bye", "x"},
      {"t.dataLink = \"name\"", "Ann", "customer->name"},
      {"t.value = \"Zed\"", "Zed", "customer->name"},
      {"t.dataLink = \"\"", "", ""},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.statement);
    EXPECT_EQ(Run(step.statement), "");
    EXPECT_EQ(Value("t.value == \"" + Escaped(step.value) + "\""), "true") << Value("t.value");
    if (*step.linked) EXPECT_EQ(Unpadded(Value(step.linked)), step.value) << "the link holds what the area shows";
  }
  // A link must name a text; a refused one keeps the link before it.
  RunCases({
      {"t.dataLink = \"x\"", ""},
      {"t.dataLink = \"n\"", Error(188, "numeric")},
      {"t.dataLink = \"nosuch\"", Error(167, "nosuch")},
  });
  EXPECT_EQ(Value("t.dataLink"), "x");
}

TEST_F(EditControlsTest, ATextAreaEditsAMemoAsTheMemoItself) {
  temp_.write("notes.dbf", KoralTableBytes({{"TITLE", 'C', 8, 0}, {"BODY", 'M', 10, 0}}, {{"first", ""}}, 0x83));
  std::string header(512, '\0');
  header[0] = 1;  // the next free block
  temp_.write("notes.dbt", header);
  Run("use notes; t = new TextArea(f); e = new Text(f); e.dataLink = \"title\"; t.dataLink = \"body\"");
  EXPECT_EQ(Value("t.value"), "");
  EXPECT_EQ(Run("t.value = \"line one\\r\\nline two\""), "");
  EXPECT_EQ(Run("e.value = \"second\""), "");
  EXPECT_EQ(Value("t.value == \"line one\\r\\nline two\""), "true");
  // Read back from the table itself, after it was closed.
  Run("use; use notes");
  EXPECT_EQ(Value("body == \"line one\\r\\nline two\""), "true") << Value("body");
  EXPECT_EQ(Unpadded(Value("title")), "second");
}

TEST_F(EditControlsTest, ATextAreaLinkedToAFileReadsAndWritesIt) {
  temp_.write("notes.txt", "first\r\nsecond\r\n");
  Run("t = new TextArea(f)");
  const std::string path = temp_.path() + "/notes.txt";
  EXPECT_EQ(Run("t.dataLink = \"  FILEN   " + path + " \""), "");
  EXPECT_EQ(Value("t.dataLink"), "FILEN " + path);
  EXPECT_EQ(Value("t.value == \"first\\r\\nsecond\\r\\n\""), "true");
  EXPECT_EQ(Run("t.value = \"third\""), "");
  EXPECT_EQ(FileText("notes.txt"), "third");
  // Three letters are no abbreviation of the keyword: the text names a value.
  EXPECT_EQ(Run("t.dataLink = \"fil notes.txt\""), Error(63, "fil notes.txt"));
}

TEST_F(EditControlsTest, ATextAreaNeverCutsItsTextAndARefusedSetChangesNothing) {
  Run("t = new TextArea(f); t.value = \"kept\"");
  // A text past the longest value is refused whole, never cut.
  Run("s = 0");
  CVar::SetCString(*NameVariable(LookupName("s")), std::string(70000, 'x').c_str());
  EXPECT_EQ(Run("t.value = s"), Error(181, "textarea1"));
  EXPECT_EQ(Value("t.value"), "kept");
  Run("t.readOnly = true");
  EXPECT_EQ(Run("t.value = \"new\""), Error(282, "value"));
  SetServerModeValue(0);
  EXPECT_EQ(Run("t.value = \"new\""), "") << "a served form ignores the set";
  EXPECT_EQ(Value("t.value"), "kept");
  // A posted text goes through the value, so a read-only area keeps its own.
  ControlOf<COrvikModiComm>("t")->ApplyPostedValue("posted");
  EXPECT_EQ(Value("t.value"), "kept");
  Run("t.readOnly = false");
  ControlOf<COrvikModiComm>("t")->ApplyPostedValue("posted");
  EXPECT_EQ(Value("t.value"), "posted");
}

TEST_F(EditControlsTest, AnEntryFieldReadsAndStoresItsValueByTheLinkedType) {
  Run("e = new Text(f); n = 5; d = {01/02/2003}; use customer");
  struct Step {
    const char *statement, *value, *linked;
  } steps[] = {
      {"", "Text", ""},
      {"e.value = \"abc\"", "abc", ""},
      {"e.value = 42", "42", ""},
      {"e.dataLink = \"n\"", "5", "n"},
      {"e.value = 7", "7", "n"},
      {"e.dataLink = \"amount\"", "12.50", "customer->amount"},
      {"e.value = 7.25", "7.25", "customer->amount"},
      {"e.dataLink = \"name\"", "Ann", "customer->name"},
      {"e.value = \"Lee\"", "Lee", "customer->name"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.statement);
    EXPECT_EQ(Run(step.statement), "");
    EXPECT_EQ(Unpadded(Value("e.value")), step.value);
    if (*step.linked) EXPECT_EQ(Unpadded(Value(step.linked)), step.value) << "the link holds what the field shows";
  }
  EXPECT_EQ(Value("customer->amount"), "7.25") << "a change to another field of the record keeps this one";
  // The value keeps the linked type: a number stays a number.
  Run("e.dataLink = \"n\"");
  EXPECT_EQ(Value("e.value + 1"), "8");
}

TEST_F(EditControlsTest, ARecordLockedElsewhereRefusesEveryLinkedChange) {
  // Another cursor on the shared table holds the record's lock.
  RunCases({{"select 2", ""}, {"use customer shared alias other", ""}, {"? rlock()", "true\n"},
            {"select 1", ""}, {"use customer shared", ""}});
  Run("e = new Text(f); e.dataLink = \"amount\"; t = new TextArea(f); t.dataLink = \"name\"");
  Run("a = new Array(); a.add(\"Ann\"); a.add(\"Bob\"); s = new Select(f); s.options = \"array a\"");
  EXPECT_EQ(Run("s.dataLink = \"name\""), "");
  EXPECT_EQ(Unpadded(Value("s.value")), "Ann");
  RunCases({
      {"e.value = 7.25", Error(109, "amount")},
      {"t.value = \"Zed\"", Error(109, "name")},
      {"s.value = \"Bob\"", Error(109, "name")},
  });
  ExpectValues({{"customer->amount", "12.50"}, {"e.value", "12.50"}});
  EXPECT_EQ(Unpadded(Value("customer->name")), "Ann");
  EXPECT_EQ(Value("t.value"), "Ann") << "the refused text is not shown as if it were stored";
  // Posted, the refusal reaches the page the same way.
  EXPECT_EQ(RaisedError([&] { ControlOf<COrvikEntry>("e")->ApplyPostedValue("8"); }), 109);
  EXPECT_EQ(Value("customer->amount"), "12.50");
}

TEST_F(EditControlsTest, AnEntryFieldTakesAPostedTextOnlyWhenItMeansAnotherValue) {
  Run("e = new Text(f); use customer; e.dataLink = \"amount\"");
  auto *entry = ControlOf<COrvikEntry>("e");
  entry->ApplyPostedValue("12.50");
  EXPECT_FALSE(entry->HasFlag(kControlValueChanged)) << "the text already shown changes nothing";
  entry->ApplyPostedValue("8.50");
  EXPECT_TRUE(entry->HasFlag(kControlValueChanged));
  EXPECT_EQ(Value("customer->amount"), "8.50");
}

TEST_F(EditControlsTest, AnEntryFieldFormatsThroughItsTemplate) {
  Run("e = new Text(f); n = 1234.5");
  RunCases({{"e.dataLink = \"n\"", ""}, {"e.template = \"9,999.99\"", ""}});
  EXPECT_EQ(ControlOf<COrvikEntry>("e")->EditText(), "1,234.50");
  EXPECT_EQ(Value("e.template"), "9,999.99");
  EXPECT_EQ(Value("e.value"), "1234.50") << "the template's literals are not part of the value";
  Run("e.value = 12.5");
  ExpectValues({{"n", "12.50"}});
  EXPECT_EQ(ControlOf<COrvikEntry>("e")->EditText(), "   12.50");
}

TEST_F(EditControlsTest, ASelectListsItsOptionsAndTakesOnlyAnOfferedChoice) {
  temp_.write("b.dbf", "");
  Run("s = new Select(f); a = new Array(); a.add(\"Apple\"); a.add(\"Banana\"); choice = \"x\"");
  RunCases({
      {"s.options = \"array\"", Error(67, CompilerMessageText(29))},
      {"s.options = \"list a\"", Error(63)},
      {"s.options = \"array 5\"", Error(163, CompilerMessageText(134))},
      {"s.options = \"  ARRAY   a \"", ""},
  });
  auto *select = ControlOf<COrvikComboBox>("s");
  EXPECT_EQ(select->OptionTexts(), (std::vector<std::string>{"Apple", "Banana"}));
  ExpectValues({{"s.options", "array a"}, {"s.value", "Apple"}});
  Run("s.value = \"b\"");
  EXPECT_EQ(Value("s.value"), "Banana") << "a prefix of any case chooses the first option it begins";
  // Linked, the choice goes to the variable; a posted text that is no
  // option is ignored.
  Run("s.dataLink = \"choice\"");
  select->ApplyPostedValue("Apple");
  EXPECT_EQ(Value("choice"), "Apple");
  select->ApplyPostedValue("Cherry");
  EXPECT_EQ(Value("choice"), "Apple");
  EXPECT_EQ(Value("s.value"), "Apple");
}

TEST_F(EditControlsTest, ASelectListsTheFilesOfAMask) {
  for (const char *name : {"Beta.DBF", "alpha.dbf", "notes.txt"}) temp_.write(name, "");
  Run("s = new Select(f)");
  EXPECT_EQ(Run("s.options = \"FILE " + temp_.path() + "/*.dbf\""), "");
  EXPECT_EQ(Value("s.options"), "filename " + temp_.path() + "/*.dbf");
  std::vector<std::string> options = ControlOf<COrvikComboBox>("s")->OptionTexts();
  std::sort(options.begin(), options.end());
  EXPECT_EQ(options, (std::vector<std::string>{"alpha.dbf", "beta.dbf", "customer.dbf", "orders.dbf", "people.dbf"}));
  EXPECT_EQ(Run("s.options = \"\""), "");
  EXPECT_TRUE(ControlOf<COrvikComboBox>("s")->OptionTexts().empty());
}

TEST_F(EditControlsTest, ASelectWhoseRowsetTakesAConditionOffersABlankChoice) {
  Serve();
  for (const char *line :
       {"q = new Query(\"select * from people\")", "a = new Array()", "a.add(\"CA\")", "a.add(\"NY\")",
        "s = new Select(f, \"state\")", "s.options = \"array a\"", "s.dataLink = q.rowset.fields[\"state\"]",
        "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  EXPECT_NE(RenderPage().find("<select name=\"state\"><option selected>CA<option>NY</select>"), std::string::npos);
  ASSERT_EQ(Run("q.rowset.beginFilter()"), "");
  const std::string page = RenderPage();
  EXPECT_NE(page.find("<select name=\"state\"><option> <option>CA<option>NY</select>"), std::string::npos) << page;
  // The blank comes back as no condition; anything not offered is still refused.
  SubmitPostedData(*form, {"session.FormHandle=1", "state=TX"}, "");
  EXPECT_EQ(Unpadded(Value("q.rowset.fields[\"state\"].value")), "");
  SubmitPostedData(*form, {"session.FormHandle=1", "state=NY"}, "");
  EXPECT_EQ(Unpadded(Value("q.rowset.fields[\"state\"].value")), "NY");
  SubmitPostedData(*form, {"session.FormHandle=1", "state= "}, "");
  EXPECT_EQ(Unpadded(Value("q.rowset.fields[\"state\"].value")), "");
  Run("q.rowset.applyFilter(); q = null");
}

// A served form moves its rowset in a button's handler: the entry field
// shows the row it stands on and offers the field's whole length, not the
// length of the first row's text.
TEST_F(EditControlsTest, AnEntryBoundToAFieldObjectFollowsItsRowsetOnThePage) {
  Serve();
  for (const char *line : {"q = new Query(\"select * from people\")", "e = new Text(f, \"who\")",
                           "e.dataLink = q.rowset.fields[\"name\"]", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  EXPECT_NE(RenderPage().find("name=\"who\" maxLength=10 value=\"Ann\""), std::string::npos);
  ASSERT_EQ(Run("q.rowset.next()"), "");
  const std::string moved = RenderPage();
  EXPECT_NE(moved.find("name=\"who\" maxLength=10 value=\"Bob\""), std::string::npos) << moved;
  EXPECT_EQ(Unpadded(Value("e.value")), "Bob");
  // A name longer than the first row's is kept whole.
  SubmitPostedData(*form, {"session.FormHandle=1", "who=Barnabas"}, "");
  ASSERT_EQ(Run("q.rowset.save()"), "");
  EXPECT_EQ(Unpadded(Value("q.rowset.fields[\"name\"].value")), "Barnabas");
  Run("q = null");
}

// In a form's window the fields bound to a rowset show the row the form's
// navigation button moves to: Next, clicked as a person clicks it, shows
// the next row in the entry field and the text area alike.
TEST_F(EditControlsTest, NextInAFormWindowShowsTheNextRowInEveryBoundField) {
  WindowTestSession session;
  for (const char *line :
       {"q = new Query(\"select * from people\")", "e = new Text(f, \"who\"); e.width = 20",
        "e.dataLink = q.rowset.fields[\"name\"]", "t = new TextArea(f); t.top = 2; t.width = 20; t.height = 3",
        "t.dataLink = q.rowset.fields[\"name\"]",
        "b = new Button(f, \"next\"); b.top = 6; b.width = 10; b.text = \"Next\"",
        "b.onClick = {; q.rowset.next()}", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  ASSERT_TRUE(form->HasWindow());
  session.Pump();
  // What the windows show, read without asking the controls for their
  // values (which reads the row again).
  auto shown = [&] {
    char entry[64] = "";
    ::GetWindowTextA(ControlOf<COrvikPanelObject>("e")->Window(), entry, sizeof entry);
    CEdBuffer *buffer = ControlOf<COrvikModiComm>("t")->Editor().Buffer();
    EdPos from;
    buffer->GetStartPos(&from);
    char area[64] = "";
    const int32_t length = buffer->GetText(&from, area, sizeof area - 1);
    return Unpadded(entry) + "|" + Unpadded(std::string(area, static_cast<size_t>(std::max(length, 0))));
  };
  EXPECT_EQ(shown(), "Ann|Ann");
  HWND next = ControlOf<COrvikPanelObject>("b")->Window();
  ASSERT_NE(next, nullptr);
  session.Click(next, POINT{5, 5});
  GetTaskQueue()->RunAll();
  session.Pump();
  EXPECT_EQ(Unpadded(Value("q.rowset.fields[\"name\"].value")), "Bob");
  EXPECT_EQ(shown(), "Bob|Bob");
  Run("f.close(); b = null; q = null");
  session.Pump();
}

// A browser's edit of a row locks it for that edit alone: once the row is
// saved or abandoned another user can lock it, and only a lock the script
// took itself stays.
TEST_F(EditControlsTest, AnEditPostedToABoundControlHoldsItsRowLockUntilSavedOrAbandoned) {
  Serve();
  for (const char *line : {"q = new Query(\"select * from people\")", "e = new Text(f, \"who\")", "e.dataLink = q.rowset.fields[\"name\"]", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  struct Case {
    const char *before, *posted, *after, *othersLock;
  } cases[] = {
      {"", "who=Dee", "q.rowset.save()", "true\n"},
      {"", "who=Eve", "q.rowset.abandon()", "true\n"},
      {"q.rowset.lockRow()", "who=Fay", "q.rowset.save()", "false\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.after);
    ASSERT_EQ(Run(c.before), "");
    ASSERT_EQ(Run("other = new Query(\"select * from people\")"), "");
    SubmitPostedData(*form, {"session.FormHandle=1", c.posted}, "");
    EXPECT_EQ(Run("? other.rowset.lockRow()"), "false\n");
    ASSERT_EQ(Run(c.after), "");
    // Read afresh: the other user's row is not the one saved.
    ASSERT_EQ(Run("other.rowset.refreshRow()"), "");
    EXPECT_EQ(Run("? other.rowset.lockRow()"), c.othersLock);
    Run("other.rowset.unlock(); other = null; q.rowset.unlock()");
  }
  Run("q = null");
}

TEST_F(EditControlsTest, ControlsBoundToARowsetsFieldsEditItsRow) {
  for (const char *line :
       {"q = new Query(\"select * from people\")", "e = new Text(f)", "e.dataLink = q.rowset.fields[\"age\"]",
        "t = new TextArea(f)", "t.dataLink = q.rowset.fields[\"name\"]", "e.value = 44", "t.value = \"Dee\"",
        "q.rowset.save()", "q = null", "use people"})
    ASSERT_EQ(Run(line), "") << line;
  EXPECT_EQ(Value("age"), "44");
  EXPECT_EQ(Unpadded(Value("name")), "Dee");
}

TEST_F(EditControlsTest, EachControlFilesItsFragmentWithItsValueEscaped) {
  Serve();
  for (const char *line :
       {"t = new TextArea(f, \"notes\")", "t.value = \"a<b \\\"c\\\"\"", "t.width = 40", "t.height = 4",
        "e = new Text(f)", "n = 1234.5", "e.dataLink = \"n\"", "e.template = \"9,999.99\"", "e.width = 12",
        "e.onChange = {; ? \"changed\"}", "s = new Select(f)", "a = new Array()", "a.add(\"Apple\")",
        "a.add(\"B&B\")", "s.options = \"array a\"", "s.value = \"b\"", "m = new Text(f, \"money\")",
        "m.value = 5", "m.template = \"$$$9\"", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  const std::string page = RenderPage();
  for (const char *fragment : {
           "<TEXTAREA wrap=logical name=\"notes\" ROWS=4 COLS=38>a&lt;b &quot;c&quot;</TEXTAREA>",
           "<input size=12 name=\"text1\" maxLength=13 value=\"1,234.50\"  onChange=",
           "<select name=\"select1\"><option>Apple<option selected>B&amp;B</select>",
           "name=\"money\" maxLength=4096 value=\"$$$5\">",
       })
    EXPECT_NE(page.find(fragment), std::string::npos) << fragment << " in\n" << page;
  // The formatted number comes back as the page showed it.
  auto *money = ControlOf<COrvikEntry>("m");
  money->ApplyPostedValue("$$$5");
  EXPECT_FALSE(money->HasFlag(kControlValueChanged)) << "the number shown is the number held";
  money->ApplyPostedValue("$$12");
  EXPECT_EQ(Value("m.value"), "12");
  ExpectValues({{"e.value", "1234.50"}});
  ControlOf<COrvikEntry>("e")->ApplyPostedValue("1,234.50");
  EXPECT_EQ(Value("n"), "1234.50");
  ControlOf<COrvikEntry>("e")->ApplyPostedValue("2,345.75");
  EXPECT_EQ(Value("n"), "2345.75");
}

// A character field shorter than its width shows its characters, and the
// page goes on after them: nothing of the field's buffer past its text.
TEST_F(EditControlsTest, AnEntryOverACharacterFieldShowsItsTextWhole) {
  Serve();
  for (const char *line : {"use people", "e = new Text(f, \"who\")", "e.dataLink = \"name\"", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  const std::string page = RenderPage();
  EXPECT_EQ(page.find('\0'), std::string::npos);
  EXPECT_NE(page.find("value=\"Ann\"></td>"), std::string::npos) << page;
}

TEST_F(EditControlsTest, PostedEntriesReachTheLinkedFieldsOfATable) {
  Serve();
  for (const char *line :
       {"use people", "e = new Text(f, \"age\")", "e.dataLink = \"age\"", "t = new TextArea(f, \"notes\")",
        "t.dataLink = \"name\"", "a = new Array()", "a.add(\"CA\")", "a.add(\"NY\")",
        "s = new Select(f, \"state\")", "s.options = \"array a\"", "s.dataLink = \"state\"", "f.open()"})
    ASSERT_EQ(Run(line), "") << line;
  const std::string page = RenderPage();
  EXPECT_NE(page.find("<option selected>CA<option>NY</select>"), std::string::npos) << page;
  EXPECT_NE(page.find("name=\"age\" maxLength=4 value=\"  10\""), std::string::npos) << page;
  SubmitPostedData(*form, {"session.FormHandle=1", "age=33", "notes=Zed &amp b", "state=NY"}, "");
  // The next page still offers no more digits than the field holds.
  const std::string next = RenderPage();
  EXPECT_NE(next.find("name=\"age\" maxLength=4 value=\"  33\""), std::string::npos) << next;
  // A choice the page did not offer changes nothing.
  SubmitPostedData(*form, {"session.FormHandle=1", "state=TX"}, "");
  Run("use");
  Run("use people");
  ExpectValues({{"age", "33"}, {"state", "NY"}});
  EXPECT_EQ(Unpadded(Value("name")), "Zed &b");
  Run("skip");
  EXPECT_EQ(Value("age"), "20") << "the other records keep theirs";
}

}  // namespace
