// The object-to-source writer on live forms made by scripts: the class it
// writes, line by line, and the round trip through the compiler (what it
// writes makes the same form again, which writes the same text again).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/mem_text_file_stream.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "ide/formdesigner/clip_source.h"
#include "ide/formdesigner/source_values.h"
#include "ide/formdesigner/stream_files.h"
#include "ide/formdesigner/stream_object.h"
#include "objects/child_objects.h"
#include "objects/enum_props.h"
#include "foundation/interface_ids.h"
#include "objects/dispatch_helpers.h"
#include "objects/dispatch_bag.h"
#include "objects/member_helpers.h"
#include "objects/sys_objects.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/path_functions.h"
#include "reports/table_script_fixture.h"
#include "server/server_install.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

class StreamObjectTest : public TableScriptTest {
 protected:
  void SetUp() override {
    // Declared with the other built-ins when the run time starts.
    RegisterStreamFunction();
    TableScriptTest::SetUp();
    InstallFormServices();
    // Made by the programs, kept for the test.
    Run("f = 0");
    Run("r = 0");
  }
  void TearDown() override {
    Run("close all");
    TableScriptTest::TearDown();
  }

  // The class source of the object that the expression names, written with
  // neither banner nor command lines.
  std::string Written(const char *expression, const char *className) {
    ISupports *object = Object(expression);
    EXPECT_NE(object, nullptr) << expression;
    if (!object) return "";
    CStreamObject *writer = NewStreamObject();
    writer->SetBanner(0);
    writer->SetClassParameters(0);
    CMemTextFileStream out;
    writer->WriteObject(out, object, className);
    writer->Release();
    return static_cast<const char *>(out.Text());
  }

  std::string Path(const char *name) { return WindowsName(temp_.path() + "/" + name); }
  std::string ReadFile(const char *name) {
    std::ifstream in(temp_.path() + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The tree as the designer holds it after opening a form and the user's
// changes: the members that hold children marked, nothing changed but the
// children the user placed (`placed`) and what the test sets afterwards.
void MarkAsDesigned(ISupports *form, const std::vector<const char *> &placed) {
  MarkChildProperties(form, true);
  IBDispatch *dispatch = GetIBDispatch(form);
  dispatch->ResetChanges(0);
  auto *bag = GetInterfaceAs<IBDispatchBag>(form, IID_IBDispatchBag);
  for (const char *member : placed) {
    uint32_t handle = 0;
    ASSERT_TRUE(dispatch->FindMember(LookupName(member), &handle, 0)) << member;
    bag->SetSlotFlags(handle, bag->GetSlotFlags(handle) & ~kSlotUnchanged);
    ScopedCell child;
    dispatch->GetValue(handle, *child);
    GetIBDispatch(CVar::GetObject(*child))->ResetChanges(0);
  }
}

// The class's worked example, line for line with its blank lines.
TEST_F(StreamObjectTest, AFormWithOneButtonIsWrittenAsItsClass) {
  ASSERT_EQ(RunProgram("class Form1Form extends Form {\n"
                       "   with (this.button1 = new Button(this, \"button1\")){\n      left = 5;\n   }\n"
                       "}\n"
                       "f = new Form1Form()\n"),
            "");
  MarkAsDesigned(Object("f"), {"button1"});
  Run("f.height = 20");
  Run("f.button1.left = 5");
  const std::string first = Written("f", "Form1Form");
  EXPECT_EQ(Written("f", "Form1Form"), first) << "a second write writes the same";
  EXPECT_EQ(first,
            "class Form1Form extends Form {\r\n"
            "   with (this) {\r\n"
            "      height = 20;\r\n"
            "   }\r\n"
            "\r\n"
            "\r\n"
            "   with (this.button1 = new Button(this)){\r\n"
            "      left = 5;\r\n"
            "   }\r\n"
            "\r\n");
}

// What the writer makes of each value reads back, through the compiler, as
// the value itself.
TEST_F(StreamObjectTest, TextsReadBackAsTheSameText) {
  // Long enough to go on over two lines of source.
  const std::string longText = std::string(1200, 'y') + "\"" + std::string(900, 'z') + "'\\" + std::string(900, 'w');
  const char *texts[] = {longText.c_str(), "a\"b'c", "a&&b", "a&&b&&c", "x'y\"", "a&&", "a\"&&b", "q\r\nz\tw\\v", "", "&&",
                         "a\"b\"", "'&&'\"\\n"};
  for (const char *text : texts) {
    const std::string expression = StringExpression(text);
    // As a property line of a class is compiled: in a program file.
    ASSERT_EQ(RunProgram("r = " + expression + "\r\n"), "") << expression.substr(0, 200);
    const CVar &value = *NameVariable(LookupName("r"));
    ASSERT_TRUE(CVar::IsStringTag(value.tag)) << expression.substr(0, 200);
    EXPECT_EQ(std::string(CVar::GetText(value)), text) << expression.substr(0, 200);
  }
}

TEST_F(StreamObjectTest, NumbersLoseTheirTrailingZeros) {
  struct Case {
    const char *expression;
    const char *source;
  } cases[] = {{"12.5", "12.5"}, {"3.0", "3"}, {"100", "100"}, {"1/3", "0.3333"}, {"-2.25", "-2.25"}, {"0", "0"}};
  for (const Case &c : cases) {
    CVar cell;
    CVar::Init(cell);
    ASSERT_TRUE(EvaluateExpressionText(c.expression, cell)) << c.expression;
    EXPECT_EQ(NumberSource(cell), c.source) << c.expression;
    CVar::Release(cell);
  }
  // The script's own display settings stay.
  Run("set decimals to 2");
  CVar cell;
  CVar::Init(cell);
  ASSERT_TRUE(EvaluateExpressionText("1/3", cell));
  NumberSource(cell);
  CVar::Release(cell);
  EXPECT_EQ(Value("1/3"), "0.33");
}

// An object property left empty is written so that it reads back: as null.
TEST_F(StreamObjectTest, EmptyValuesAreWrittenAsNull) {
  for (uint8_t tag : {TAG_BLANK, TAG_NULL}) {
    ScopedCell cell;
    CVar::SetTag(*cell, tag);
    EXPECT_EQ(ValueSource(*cell, nullptr, false), "null") << int(tag);
  }
}

// A class replaced in a file that holds others: only after Yes, only that
// class, and never by a half-written file.
TEST_F(StreamObjectTest, AClassInAFileIsReplacedWholeOrNotAtAll) {
  ASSERT_EQ(RunProgram("f = new Form()\nf.height = 7\n"), "");
  ISupports *form = Object("f");
  const std::string before =
      "class Other {\r\n   x = 1\r\n}\r\nclass Shown extends Form {\r\n   old = 1\r\n}\r\n// tail\r\n";
  temp_.write("shown.jcf", before);
  const std::string file = Path("shown.jcf");
  CStreamObject *writer = NewStreamObject();
  // Asked, the default answer (No) leaves the file byte for byte.
  writer->WriteToFile("Shown", file.c_str(), form, nullptr, 0, 1);
  EXPECT_EQ(ReadFile("shown.jcf"), before);
  // Without the question the class is replaced and the rest kept.
  writer->WriteToFile("Shown", file.c_str(), form, nullptr, 0, 0);
  const std::string after = ReadFile("shown.jcf");
  EXPECT_EQ(after.find("old = 1"), std::string::npos) << after;
  EXPECT_EQ(after.rfind("class Other {\r\n   x = 1\r\n}\r\n// tail\r\nclass Shown extends Form custom {\r\n", 0), 0u)
      << after;
  EXPECT_NE(after.find("      height = 7;"), std::string::npos) << after;
  // A file that cannot be replaced (a folder stands there) raises the
  // file error and leaves no twin behind.
  std::filesystem::create_directory(temp_.path() + "/taken.jcf");
  const std::string folder = Path("taken.jcf");
  EXPECT_NE(RaisedError([&] { writer->WriteToFile("Shown", folder.c_str(), form, nullptr, 0, 0); }), 0);
  size_t files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(temp_.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 4u) << "the three tables and shown.jcf";
  writer->Release();
}

// Designer source runs against the form from a file of its own: a user's
// clip.tmp in the current folder stays as it was, nothing is left behind,
// and a long text survives.
TEST_F(StreamObjectTest, ClipSourceRunsAgainstTheFormAndLeavesNothing) {
  // `_sys.scripts` is the real one, as in velmo.
  ISupports *scripts = NewSysScripts();
  Run("sysDouble = new Object()");
  ISupports *sys = Object("sysDouble");
  SetMemberObject(sys, scripts, InternNameCopy("scripts"));
  scripts->Release();
  CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, sys);
  ASSERT_EQ(RunProgram("f = new Form()\n"), "");
  temp_.write("clip.tmp", "the user's own");
  temp_.write("clip.js", "the user's own script");
  Run("set directory to \"" + WindowsName(temp_.path()) + "\"");
  const std::string text(3000, 'x');
  const std::string source =
      "function CLIP(FormObj)\r\n{\r\n   FormObj.title = " + StringExpression(text) + "\r\n}\r\n";
  EXPECT_TRUE(RunClipSource(source, Object("f"), nullptr)) << presenter.dialogMessage << presenter.boxText;
  EXPECT_EQ(Value("f.title.length"), "3000");
  EXPECT_EQ(ReadFile("clip.tmp"), "the user's own");
  EXPECT_EQ(ReadFile("clip.js"), "the user's own script");
  for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    EXPECT_EQ(entry.path().filename().string().rfind("VLMCLIP", 0), std::string::npos) << entry.path();
  // Source that does not compile runs nothing and is reported.
  EXPECT_FALSE(RunClipSource("FormObj.title = (\r\n", Object("f"), nullptr));
  CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
}

// STREAM writes an object's class into a file named after it (a report's,
// as the report engine hands it over), which makes the object again.
TEST_F(StreamObjectTest, StreamWritesAReportFileThatMakesTheReport) {
  char home[MAX_PATH] = {};
  GetCurrentDirectoryA(sizeof home, home);
  ASSERT_TRUE(SetCurrentDirectoryA(WindowsName(temp_.path()).c_str()));
  // As the designer holds it: only what was set since is written.
  ASSERT_EQ(RunProgram("r = new Form()\n"), "");
  GetIBDispatch(Object("r"))->ResetChanges(0);
  const std::string ran = RunProgram("r.title = \"Orders\"\nSTREAM(\"orders\", r)\n");
  SetCurrentDirectoryA(home);
  ASSERT_EQ(ran, "");
  const std::string written = ReadFile("orders.jrp");
  EXPECT_NE(written.find("class ORDERSReport extends Form {\r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("      title = \"Orders\";\r\n"), std::string::npos) << written;
  // Run as a program file is; statements come before the classes of a
  // program.
  const std::string program = WindowsName(temp_.write("make.js", "r = new ORDERSReport()\r\n" + written));
  EXPECT_TRUE(RunProgramFile(program)) << presenter.dialogMessage << presenter.boxText << written;
  EXPECT_EQ(Value("r.title"), "Orders");
}

}  // namespace
