// Reading class source files into header, methods and trailer, the methods
// written back by name and the exported ones collected, and the source of an
// event's handler found through the program that defined it.
#include "objects/procedure_layout.h"

#include "foundation/dispatch.h"
#include "foundation/name_table.h"
#include "objects/handler_source.h"
#include "script/vm/call_frames.h"
#include "script/vm/calls.h"
#include "tests/support/foundation/resource_messages.h"
#include "tests/support/objects/program_files_fixture.h"
#include "tests/support/platform/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A whole form file as the designer writes it, with what a hand-edited
// file adds: tabs, braces in strings and comments, a one-line method.
const char kFormFile[] =
    "// a header line\r\n"
    "#define LIMIT 5\r\n"
    "// {End Header} do not edit\r\n"
    "//\r\n"
    "// banner\r\n"
    "//\r\n"
    "class OrdersForm extends Form {\r\n"
    "   with (this)\r\n"
    "      title = \"Orders {\"\r\n"
    "   endwith\r\n"
    "\r\n"
    "   function Save_onClick()\r\n"
    "   {\r\n"
    "      // {export} saved in the browser\r\n"
    "      if (x > 1) {   // a } in a comment\r\n"
    "\r\n"
    "         y = \"}\"\r\n"
    "      }\r\n"
    "   }\r\n"
    "\r\n"
    "   function Total() { return 1 }\r\n"
    "\tfunction Tabbed(a)\r\n"
    "\t{\r\n"
    "\t\t// {Export}\r\n"
    "\t}\r\n"
    "   function Late()\r\n"
    "   {\r\n"
    "   return 2\r\n"
    "   // {Export} on the fourth line does not export\r\n"
    "   }\r\n"
    "}\r\n"
    "function trailerFunction()\r\n"
    "{\r\n"
    "\r\n"
    "   return 3\r\n"
    "}\r\n";

class ProcedureLayoutTest : public ::testing::Test {
 protected:
  // The banner's text comes from the resource library.
  void SetUp() override { library_ = LoadResourceMessages(); }
  void TearDown() override {
    if (library_) FreeResourceMessages(library_);
  }
  std::string Write(const std::string &name, const std::string &text) { return dir.write(name, text); }
  TempDir dir;
  HMODULE library_ = nullptr;
};

TEST_F(ProcedureLayoutTest, AFormFileSplitsIntoHeaderMethodsAndTrailer) {
  CProcedureLayout layout;
  ASSERT_TRUE(layout.LoadClassSource(Write("orders.jfm", kFormFile).c_str(), nullptr));
  EXPECT_EQ(layout.ClassName(), "OrdersForm");
  EXPECT_EQ(layout.Procedure(CProcedureLayout::kHeader).lines,
            (std::vector<std::string>{"// a header line", "#define LIMIT 5"}));
  // The trailer's lines whole, the blank one too; "function" there starts
  // no method.
  EXPECT_EQ(layout.Procedure(CProcedureLayout::kTrailer).lines,
            (std::vector<std::string>{"function trailerFunction()", "{", "", "   return 3", "}"}));
  ASSERT_EQ(layout.GetProcedureCount(), 6u);
  // Methods lose up to three blanks of indentation, keep their blank
  // lines, and end at the brace that returns to the class, not at braces in
  // strings or comments. The tab size is the code editor's (3 by default).
  EXPECT_EQ(layout.Procedure(2).name, "Save_onClick");
  EXPECT_EQ(layout.Procedure(2).lines,
            (std::vector<std::string>{"function Save_onClick()", "{", "   // {export} saved in the browser",
                                      "   if (x > 1) {   // a } in a comment", "", "      y = \"}\"", "   }", "}"}));
  EXPECT_EQ(layout.Procedure(3).lines, (std::vector<std::string>{"function Total() { return 1 }"}));
  EXPECT_EQ(layout.Procedure(4).name, "Tabbed");
  EXPECT_EQ(layout.Procedure(4).lines, (std::vector<std::string>{"function Tabbed(a)", "{", "   // {Export}", "}"}));
  EXPECT_EQ(layout.Procedure(5).lines,
            (std::vector<std::string>{"function Late()", "{", "return 2", "// {Export} on the fourth line does not export", "}"}));
}

TEST_F(ProcedureLayoutTest, MethodsAreWrittenIndentedAndPadded) {
  CProcedureLayout layout;
  ASSERT_TRUE(layout.LoadClassSource(Write("orders.jfm", kFormFile).c_str(), nullptr));
  std::string one;
  layout.WriteMethodByName(one, "TOTAL");
  EXPECT_EQ(one, "\r\n   function Total() { return 1 }\r\n\r\n");
  std::string none;
  layout.WriteMethodByName(none, "Missing");
  EXPECT_EQ(none, "\r\n");
  EXPECT_TRUE(layout.HasMethod("save_onclick"));
  EXPECT_FALSE(layout.HasMethod("Save"));

  // Exported: the third line begins with the marker, in any case, after
  // its blanks; a marker further down exports nothing.
  std::string exported;
  layout.CollectExportedMethods(exported);
  EXPECT_EQ(exported,
            "   function Save_onClick()\r\n   {\r\n      // {export} saved in the browser\r\n"
            "      if (x > 1) {   // a } in a comment\r\n\r\n         y = \"}\"\r\n      }\r\n   }\r\n\r\n"
            "   function Tabbed(a)\r\n   {\r\n      // {Export}\r\n   }\r\n\r\n");
}

TEST_F(ProcedureLayoutTest, TheHeaderKeepsWhatTheUserWroteBeforeTheClass) {
  struct Case {
    const char *what;
    const char *text;
    const char *className;
    const char *classRead;
    std::vector<std::string> header;
    std::vector<std::string> methods;
  } cases[] = {
      {"no marker", "// top\r\nclass A {\r\n   function f()\r\n   {\r\n   }\r\n}\r\n", nullptr, "A", {"// top"}, {"f"}},
      // Without the marker the banner and the command lines go: the writer
      // writes them again.
      {"no marker, the writer's lines",
       "// top\r\n//\r\n// Written by the form designer on 12/18/2026\r\n//\r\nf = new A();\r\nf.open();\r\n"
       "class A extends Form {\r\n   function f()\r\n   {\r\n   }\r\n}\r\n",
       nullptr, "A", {"// top"}, {"f"}},
      {"the asked class is the second",
       "// top\r\n// {END HEADER}\r\nclass A {\r\n   function f()\r\n   {\r\n   }\r\n}\r\n"
       "class B(x) extends A {\r\n   function g()\r\n   {\r\n   }\r\n}\r\n",
       "b", "B", {"// top"}, {"g"}},
      {"the first class when none is asked",
       "// top\r\n// {End Header}\r\nclass A {\r\n   function f()\r\n   {\r\n   }\r\n}\r\n", nullptr, "A", {"// top"},
       {"f"}},
      {"an unknown class reads to the end",
       "// top\r\n// {End Header}\r\nclass A {\r\n   function f()\r\n   {\r\n   }\r\n}\r\n", "Z", "A", {"// top"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CProcedureLayout layout;
    ASSERT_TRUE(layout.LoadClassSource(Write("c.jfm", c.text).c_str(), c.className));
    EXPECT_EQ(layout.ClassName(), c.classRead);
    EXPECT_EQ(layout.Procedure(CProcedureLayout::kHeader).lines, c.header);
    std::vector<std::string> methods;
    for (size_t i = CProcedureLayout::kFirstMethod; i < layout.GetProcedureCount(); ++i)
      methods.push_back(layout.Procedure(i).name);
    EXPECT_EQ(methods, c.methods);
  }
}

// A file that compiles splits exactly: braces in block comments and
// strings count for nothing, a tab inside a string stays, a method indented
// five blanks loses three, and a surplus brace ends the class there.
TEST_F(ProcedureLayoutTest, BracesCountAsTheCompilerSeesThem) {
  const char text[] =
      "class A extends Form {\r\n"
      "     function Five()\r\n"
      "     {\r\n"
      "        /* } closing\r\n"
      "           { still a comment */\r\n"
      "        x = \"}\\\"{\" + '}'\r\n"
      "        y = \"\ttab\"\r\n"
      "     }\r\n"
      "   function Two() { return 2 }\r\n"
      "   }\r\n"
      "   function Late()\r\n"
      "   {\r\n"
      "   }\r\n";
  CProcedureLayout layout;
  ASSERT_TRUE(layout.LoadClassSource(Write("a.jfm", text).c_str(), nullptr));
  EXPECT_TRUE(layout.BodyClosed());
  ASSERT_EQ(layout.GetProcedureCount(), 4u);
  EXPECT_EQ(layout.Procedure(2).lines,
            (std::vector<std::string>{"  function Five()", "  {", "     /* } closing", "        { still a comment */",
                                      "     x = \"}\\\"{\" + '}'", "     y = \"\ttab\"", "  }"}));
  EXPECT_EQ(layout.Procedure(3).lines, (std::vector<std::string>{"function Two() { return 2 }"}));
  // The surplus brace closed the class: the rest is the trailer, whole.
  EXPECT_EQ(layout.Procedure(CProcedureLayout::kTrailer).lines,
            (std::vector<std::string>{"   function Late()", "   {", "   }"}));
}

TEST_F(ProcedureLayoutTest, ABodyThatNeverClosesIsReported) {
  CProcedureLayout layout;
  ASSERT_TRUE(layout.LoadClassSource(
      Write("open.jfm", "class A {\r\n   function f()\r\n   {\r\n      if (x) {\r\n   }\r\n}\r\n").c_str(), nullptr));
  EXPECT_FALSE(layout.BodyClosed());
}

TEST_F(ProcedureLayoutTest, AMissingFileReadsNothing) {
  CProcedureLayout layout;
  EXPECT_FALSE(layout.LoadClassSource((dir / "absent.jfm").c_str(), nullptr));
  EXPECT_EQ(layout.GetProcedureCount(), 2u);
}

// Hand-edited files come in any shape: damaged copies of the form file
// never crash the reading, take no line twice, and start every method at
// the line that holds its "function".
TEST_F(ProcedureLayoutTest, DamagedFilesAreReadWithoutLosingTheirShape) {
  const std::string original = kFormFile;
  const std::string pieces[] = {"{", "}", "\"", "'", "//", "/*", "\n", "\r\n", " ", "\t", "function f()", "class X {"};
  uint32_t seed = 20261217;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 300; ++round) {
    std::string text = original;
    for (int edit = 0, edits = 1 + next() % 6; edit < edits; ++edit) {
      const size_t at = next() % (text.size() + 1);
      if (next() % 2 && at < text.size())
        text.erase(at, 1 + next() % 8);
      else
        text.insert(at, pieces[next() % std::size(pieces)]);
    }
    SCOPED_TRACE(text);
    CProcedureLayout layout;
    ASSERT_TRUE(layout.LoadClassSource(Write("damaged.jfm", text).c_str(), nullptr));
    size_t fileLines = 1;
    for (char c : text) fileLines += c == '\n';
    size_t taken = 0;
    for (size_t i = 0; i < layout.GetProcedureCount(); ++i) taken += layout.Procedure(i).lines.size();
    EXPECT_LE(taken, fileLines);
    for (size_t i = CProcedureLayout::kFirstMethod; i < layout.GetProcedureCount(); ++i) {
      ASSERT_FALSE(layout.Procedure(i).lines.empty());
      EXPECT_NE(layout.Procedure(i).lines[0].find("function"), std::string::npos) << layout.Procedure(i).lines[0];
    }
    std::string exported;
    layout.CollectExportedMethods(exported);
  }
}

// The handler's source comes from the program running it.
class HandlerSourceTest : public ProgramFilesTest {};

std::function<void()> whileRunning;

struct CNativeHook : INativeFunction {
  CNativeHook() : id(InternNameCopy("capturesources")) { DefineNativeFunction(id, this); }
  ~CNativeHook() override { UndefineNativeFunction(id, this); }
  void Call(int, CVar &, ISupports *) override { whileRunning(); }
  int16_t id;
};

TEST_F(HandlerSourceTest, AMethodHandlerBringsItsSourceAndName) {
  dir.write("orders.js",
            "// {End Header}\r\n"
                        "f = new OrdersForm()\r\n"
            "capturesources()\r\n"
            "f.onClick = false\r\n"
            "f.onBlur = false\r\n"
            "class OrdersForm {\r\n"
            "   this.onClick = class::Clicked\r\n"
            "   this.onBlur = {; ? \"left\"}\r\n"
            "   function Clicked()\r\n"
            "   {\r\n"
            "      ? \"clicked\"\r\n"
            "   }\r\n"
            "}\r\n");
  struct Seen {
    bool found;
    std::string text;
    std::string name;
  };
  std::vector<Seen> seen;
  whileRunning = [&] {
    const int16_t name = LookupName("f");
    ASSERT_GE(name, 0);
    CVar *f = NameVariable(name);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->tag, TAG_OBJECT);
    ISupports *object = f->w0.object;
    // onClick, onBlur (a code block), onFocus (no handler).
    for (int event : {29, 84, 83}) {
      Seen s{false, "before:", ""};
      s.found = GetEventHandlerSource(object, event, s.text, s.name);
      seen.push_back(s);
    }
  };
  CNativeHook hook;
  EXPECT_EQ(Do(Path("orders.js")), "");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].found);
  EXPECT_EQ(seen[0].name, "Clicked");
  EXPECT_EQ(seen[0].text, "before:\r\n   function Clicked()\r\n   {\r\n      ? \"clicked\"\r\n   }\r\n\r\n\r\n");
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_FALSE(seen[i].found) << i;
    EXPECT_EQ(seen[i].text, "before:") << i;
    EXPECT_EQ(seen[i].name, "") << i;
  }
}

}  // namespace
