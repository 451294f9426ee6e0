// The procedure service over class sources in a folder of the test's own:
// declaration lines read as words, classes counted, listed, tested and
// removed, procedure files opened and closed (also by the end of an object
// whose class came "from" a file), and the loaded classes that the control
// palettes would list, also through Findfirst and Findnext.
#include "foundation/current_directory.h"
#include "objects/class_source_lines.h"
#include "objects/control_registry.h"
#include "objects/procedure_service.h"
#include "script/vm/procedure_files.h"
#include "tests/support/objects/program_files_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ClassSourceLines, DeclarationLinesAreReadAsWords) {
  struct Case {
    const char *line;
    const char *filter;
    bool matches;
    const char *name;  // stored for a class line
    int32_t custom;
  } cases[] = {
      {"class Customer extends Form custom", "FORM", true, "Customer", 1},
      {"class Customer extends Form custom", nullptr, true, "Customer", 1},
      // Keywords are matched exactly: capitals make no declaration.
      {"CLASS Customer extends Form", nullptr, false, "", 0},
      {"Class Customer", nullptr, false, "", 0},
      // Without "extends" a line counts only when no filter is asked for.
      {"class Plain", nullptr, true, "Plain", 0},
      {"class Plain", "Form", false, "Plain", 0},
      // A trailing "extends" is ignored; "(" ends a word.
      {"class Open extends", "Form", false, "Open", 0},
      {"class Order(a, b) extends Base(a)", "base", true, "Order", 0},
      {"  class   Spaced  extends Form", "form", true, "Spaced", 0},
      // Every "extends" must name the filter.
      {"class Twice extends Form extends Other", "Form", false, "Twice", 0},
      // A name of 40 letters keeps 32; the rest is the next word.
      {"class ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn custom", nullptr, true, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", 1},
      {"function Foo()", nullptr, false, "", 0},
  };
  for (const Case &c : cases) {
    CString name;
    int32_t custom = -7;
    EXPECT_EQ(ParseClassLine(c.line, name, custom, c.filter), c.matches) << c.line;
    EXPECT_STREQ(static_cast<const char *>(name), c.name) << c.line;
    if (*c.name) {
      EXPECT_EQ(custom, c.custom) << c.line;
    } else {
      EXPECT_EQ(custom, -7) << "nothing stored for " << c.line;
    }
  }
}

TEST(ClassSourceLines, FunctionLinesGiveTheirNames) {
  struct Case {
    const char *line;
    bool matches;
    const char *name;
  } cases[] = {
      {"function Foo(x, y)", true, "Foo"},
      {"   function bar", true, "bar"},
      {"Function Foo", false, ""},
      {"class Foo", false, ""},
      {"", false, ""},
  };
  for (const Case &c : cases) {
    CString name;
    EXPECT_EQ(ParseFunctionLine(c.line, name), c.matches) << c.line;
    EXPECT_STREQ(static_cast<const char *>(name), c.name) << c.line;
  }
}

class ProcedureService : public ProgramFilesTest {
 protected:
  IProcedure &service = GetProcedureService();
};

// Three classes, two of them forms, one a custom component; a line that
// only looks like a declaration, and a tab that the scan expands.
constexpr const char *kForms =
    "// forms\n"
    "class Customer extends Form\n"
    "{\n"
    "\tthis.text = \"c\"\n"
    "}\n"
    "CLASS Hidden extends Form\n"
    "class Helper custom\n"
    "{\n"
    "}\n"
    "class OrderForm extends FORM custom\n"
    "{\n"
    "}\n";

TEST_F(ProcedureService, ClassesOfAFileAreCountedListedAndTested) {
  const std::string file = dir.write("forms.js", kForms);
  EXPECT_EQ(service.CountFileClasses(file.c_str(), nullptr), 3);
  EXPECT_EQ(service.CountFileClasses(file.c_str(), "form"), 2);

  // The n-th class, with and without the filter; n past the last fails.
  const std::vector<std::string> all{"Customer", "Helper", "OrderForm"};
  const std::vector<std::string> forms{"Customer", "OrderForm"};
  for (const auto &[filter, expected] :
       {std::pair{static_cast<const char *>(nullptr), all}, std::pair{"FORM", forms}}) {
    CString name;
    for (size_t n = 0; n < expected.size(); ++n) {
      ASSERT_TRUE(service.NthFileClass(file.c_str(), name, static_cast<int32_t>(n), filter));
      EXPECT_STREQ(static_cast<const char *>(name), expected[n].c_str());
    }
    EXPECT_FALSE(service.NthFileClass(file.c_str(), name, static_cast<int32_t>(expected.size()), filter));
  }

  CString first;
  int32_t custom = -1;
  EXPECT_TRUE(service.FirstFileClass(file.c_str(), first, custom));
  EXPECT_STREQ(static_cast<const char *>(first), "Customer");
  EXPECT_EQ(custom, 0);

  // Names are compared without regard to case; a line in capitals declares
  // nothing.
  EXPECT_TRUE(service.FileHasClass(file.c_str(), "orderform"));
  EXPECT_FALSE(service.FileHasClass(file.c_str(), "Hidden"));

  // A missing file has no classes.
  const std::string missing = dir / "missing.js";
  custom = 9;
  EXPECT_EQ(service.CountFileClasses(missing.c_str(), nullptr), 0);
  EXPECT_FALSE(service.FirstFileClass(missing.c_str(), first, custom));
  EXPECT_EQ(custom, 0);
  EXPECT_FALSE(service.FileHasClass(missing.c_str(), "Customer"));
}

TEST_F(ProcedureService, ALineOfTooManyCharactersEndsTheScanWithError55) {
  const std::string file = dir.write("long.js", "class A\n" + std::string(1100, 'x') + "\nclass B\n");
  EXPECT_EQ(RaisedError([&] { service.CountFileClasses(file.c_str(), nullptr); }), 55);
}

TEST_F(ProcedureService, RemovingAClassDropsItsDeclarationBodyAndClosingLine) {
  const std::string file = dir.write("forms.js", kForms);
  service.RemoveFileClass(file.c_str(), "customer");
  // Every other line stays, written with CR LF and its tabs expanded.
  EXPECT_EQ(TempDir::read(file),
            "// forms\r\nCLASS Hidden extends Form\r\nclass Helper custom\r\n{\r\n}\r\n"
            "class OrderForm extends FORM custom\r\n{\r\n}\r\n");
}

// The form designer removes a class before it writes one of the same name:
// every declaration of it goes whole, its methods' bodies and its own
// closing brace included, whatever the braces in its strings and comments.
TEST_F(ProcedureService, RemovingAClassTakesItThroughItsMatchingBrace) {
  struct Case {
    const char *source;
    const char *left;
  };
  const Case cases[] = {
      {"class A extends Form {\n  this.x = 1\n  function f() {\n    ? \"}\"\n  }\n  this.y = 2 // }\n}\nclass B {\n}\n",
       "class B {\r\n}\r\n"},
      {"class A\n{\n  function f()\n  {\n  }\n  function g()\n  {\n  }\n}\nx = 1\n", "x = 1\r\n"},
      {"class A\n{\n  x = 1\n}\nclass B\n{\n}\nclass A extends B\n{\n  y = 2\n}\n", "class B\r\n{\r\n}\r\n"},
      {"class A {}\nclass B {}\n", "class B {}\r\n"},
  };
  for (const Case &c : cases) {
    const std::string file = dir.write("classes.js", c.source);
    service.RemoveFileClass(file.c_str(), "a");
    EXPECT_EQ(TempDir::read(file), c.left) << c.source;
  }
}

TEST_F(ProcedureService, RemovingFromAFileThatCannotBeOpenedLeavesItAlone) {
  const std::string missing = dir / "missing.js";
  EXPECT_NE(RaisedError([&] { service.RemoveFileClass(missing.c_str(), "A"); }), 0);
  EXPECT_FALSE(FileExists(missing.c_str()));
}

TEST_F(ProcedureService, AProcedureFileIsOpenedCountedAndClosed) {
  const std::string lib = dir.write("lib.js", "function twice(x) { return 2 * x }\n");
  EXPECT_EQ(service.OpenProcedureFile((dir / "none.js").c_str()), 1);
  EXPECT_TRUE(ProcedureFiles().empty()) << "a missing file opens nothing";

  ASSERT_EQ(RaisedError([&] { service.OpenProcedureFile(lib.c_str()); }), 0);
  ASSERT_EQ(RaisedError([&] { service.OpenProcedureFile(lib.c_str()); }), 0);
  ASSERT_EQ(ProcedureFiles().size(), 1u);
  EXPECT_EQ(ProcedureFiles()[0].useCount, 2);
  EXPECT_EQ(Value("twice(21)"), "42");

  service.CloseProcedureFile(lib.c_str());
  ASSERT_EQ(ProcedureFiles().size(), 1u);
  service.CloseProcedureFile(lib.c_str());
  EXPECT_TRUE(ProcedureFiles().empty());
  EXPECT_EQ(Run("? twice(1)").substr(0, 1), "!") << "no longer bound";
}

TEST_F(ProcedureService, AnObjectWhoseClassCameFromAFileClosesThatFileAtItsEnd) {
  const std::string base = dir.write("base.js", "class Base\n{\n  this.kind = \"base\"\n}\n");
  dir.write("shop.js", "class Item extends Base from \"" + base + "\"\n{\n}\n");
  ASSERT_EQ(SetProcedure(Path("shop.js"), true), "");
  ASSERT_EQ(Run("a = new Item(); b = new Item()"), "");
  // Each construction opened the base's file once more.
  ASSERT_EQ(ProcedureFiles().size(), 2u);
  EXPECT_EQ(ProcedureFiles()[1].useCount, 2);
  EXPECT_EQ(Value("a.kind"), "base");

  ASSERT_EQ(Run("a = null"), "");
  ASSERT_EQ(ProcedureFiles().size(), 2u);
  EXPECT_EQ(ProcedureFiles()[1].useCount, 1);
  ASSERT_EQ(Run("b = null"), "");
  EXPECT_EQ(ProcedureFiles().size(), 1u) << "the last object closed the base's file";
}

// Registers control entries for a test's life.
class ControlEntries {
 public:
  ControlEntries(std::initializer_list<std::pair<const char *, int32_t>> entries) {
    for (const auto &[name, kindValue] : entries) {
      RegisterControlEntry(name, kindValue);
      names_.push_back(name);
    }
  }
  ~ControlEntries() {
    for (const char *name : names_) UnregisterControlEntry(name);
  }

 private:
  std::vector<const char *> names_;
};

TEST_F(ProcedureService, LoadedClassesOnControlsOrCustomAreFound) {
  EXPECT_EQ(Value("Findfirst()"), "") << "no class constructor is loaded yet";

  ControlEntries controls{{"PushButton", 7 * 16}, {"Entry", 9 * 16}};
  dir.write("palette.js",
            "class MyButton extends PushButton\n{\n}\n"      // on a control: its kind
            "class Fancy extends MyButton custom\n{\n}\n"    // custom, rooted in a control
            "class Widget extends Thing custom\n{\n}\n"      // custom: 4
            "class Dialog extends Form custom\n{\n}\n"       // a form is no component
            "class SubDialog extends Dialog custom\n{\n}\n"  // nor is anything built on one
            "class Plain\n{\n}\n"                            // no base
            "class Quiet extends Thing\n{\n}\n"             // neither control nor custom
            "class Ping extends Pong custom\n{\n}\n"        // bases in a circle end the walk
            "class Pong extends Ping custom\n{\n}\n");
  ASSERT_EQ(RaisedError([&] { service.OpenProcedureFile(Path("palette.js").c_str()); }), 0);

  struct Found {
    std::string name;
    int32_t kind;
  };
  std::vector<Found> found;
  int16_t nameId = -1;
  for (int32_t kind = service.FirstLoadedClass(nameId); kind != -1; kind = service.NextLoadedClass(nameId))
    found.push_back({NameText(nameId), kind});
  const std::vector<Found> expected{{"MyButton::MyButton", 7}, {"Fancy::Fancy", 7}, {"Widget::Widget", 4},
                                    {"Ping::Ping", 4},           {"Pong::Pong", 4}};
  ASSERT_EQ(found.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(found[i].name, expected[i].name);
    EXPECT_EQ(found[i].kind, expected[i].kind) << found[i].name;
  }

  // The script functions walk the same search.
  std::string listed;
  for (const Found &f : found) listed += f.name + "\n";
  EXPECT_EQ(Run("x = Findfirst(); while (x != \"\") { ? x; x = Findnext() }"), listed);
}

TEST(ScanClassBase, TheBaseComesFromThePushBeforeTheClassPrologue) {
  // Instructions as words (opcode, operands), stored little-endian.
  auto code = [](const std::vector<uint16_t> &words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) bytes.insert(bytes.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
    return bytes;
  };
  std::vector<uint16_t> longRun(120, OP_PUSH_MINUS_ONE);
  longRun.push_back(OP_RETURN);
  struct Case {
    std::vector<uint16_t> words;
    int16_t base;
    int32_t custom;
  } cases[] = {
      {{OP_PUSH_NAME_INDEX, 42, OP_CLASS_PROLOGUE, 7, 1}, 42, 1},
      {{OP_PUSH_NAME_INDEX, 42, OP_CLASS_PROLOGUE, 7, 0}, 42, 0},
      {{OP_PUSH_MINUS_ONE, OP_CLASS_PROLOGUE, 7, 1}, -1, -5},
      {{OP_RETURN}, -1, -5},
      {longRun, -2, -5},  // no prologue within 100 instructions
  };
  for (const Case &c : cases) {
    int32_t custom = -5;
    const std::vector<uint8_t> bytes = code(c.words);
    EXPECT_EQ(ScanClassBase(bytes.data(), custom), c.base) << c.words.size() << " words";
    EXPECT_EQ(custom, c.custom) << c.words.size() << " words";
  }
}

}  // namespace
