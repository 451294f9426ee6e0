// Compile errors: each malformed construct ends the compile with its error
// number, its argument text and the line it was found on.
#include "tests/support/objects/compiler_runtime.h"

namespace {

class CompileErrorTest : public CompilerRuntimeTest {};

TEST_F(CompileErrorTest, MalformedSourcesGiveTheirErrorTextAndLine) {
  struct Case {
    std::string source;
    int number;
    std::string text;
    int32_t line;
  } cases[] = {
      {"x = (1 + 2", 62, "", 1},
      {"x = a.b(1", 62, "", 1},
      {"y = 1\nx = 'abc", 61, "", 2},
      {"x = ", 56, "", 1},
      {"x = 1 +\n\n  * 2", 56, "", 3},
      {"? a,", 56, "", 1},
      {"x = {\n; y }", 56, "", 1},
      {"break", 219, "", 1},
      // Outside a loop `continue` is the xBase command that goes on with a
      // LOCATE, so only `break` is out of place there.
      {"switch (x) { case 1: break }\nbreak", 219, "", 2},
      {"var 5", 67, "name", 1},
      {"x = a ? b", 67, ":", 1},
      {"x = a[1", 67, "]", 1},
      {"this = 1", 67, "name", 1},
      {"x = A::", 67, "name", 1},
      {"if x", 67, "(", 1},
      {"x = {|a x + 1}", 67, "|", 1},
      {"x = {a, b", 67, "}", 1},
      {"x = new 5()", 63, "", 1},
      {"x = new Foo", 67, "(", 1},
      {"1 = x", 63, "", 1},
      {"f() = x", 63, "", 1},
      {"with (o) { var a }", 63, "", 1},
      {"for (var k = 1 in o) { }", 63, "", 1},
      {"switch (x) { x = 1 }", 63, "", 1},
      {"switch (x) {\ncase 1:\ncase 2:\ncase 1: }", 377, "", 4},
      {"switch (x) { case 0x10: case 16: }", 377, "", 1},
      {"switch (x) { default: default: }", 63, "", 1},
      {"switch (x) { case f(): }", 63, "", 1},
      {"switch (x) { case a[1]: }", 63, "", 1},
      {"try { }", 63, "", 1},
      {"try { } catch (e) { }", 67, "name", 1},
      {"try { } catch () { }", 104, "", 1},
      {"try { } finally { } finally { }", 63, "", 1},
      {"function (a) { }", 103, "", 1},
      {"class 5 { }", 104, "", 1},
      {"class A { }\nclass A { }", 104, "", 2},
      {"class A custom custom { }", 98, "custom", 1},
      {"class A from 'x' from 'y' { }", 98, "from", 1},
      {"class A {\n  x = 1\n  return 1\n}", 375, "", 3},
      {"extern pascal int f(int, ...) 'a.dll'", 303, "", 1},
      {"extern int f(int, void)", 63, "", 1},
      {"extern wrong f()", 97, "wrong", 1},
      {"extern unsigned double f()", 97, "double", 1},
  };
  for (const Case &c : cases) {
    CompileFailure failure = FailureOf(c.source);
    EXPECT_EQ(failure.number, c.number) << c.source;
    EXPECT_EQ(failure.text, c.text) << c.source;
    EXPECT_EQ(failure.line, c.line) << c.source;
    EXPECT_EQ(GetErrorWord(), c.number) << "the error stays the last error: " << c.source;
  }
}

TEST_F(CompileErrorTest, DeclarationsNeedAProgramFile) {
  EXPECT_EQ(FailureOf("function f() { }", true).number, 115);
  EXPECT_EQ(FailureOf("class A { }", true).number, 115);
  EXPECT_EQ(FailureOf("function f() { }").number, 0);
}

TEST_F(CompileErrorTest, AStatementLargerThanABlockRunsOutOfBlocks) {
  EXPECT_EQ(FailureOf("x = 1\ny = '" + std::string(4050, 'a') + "'").number, 106);
}

TEST_F(CompileErrorTest, AtMost184FunctionsAndClasses) {
  std::string source;
  for (int i = 0; i < 184; ++i) source += "function f" + std::to_string(i) + "() { }\n";
  EXPECT_EQ(FailureOf(source).number, 0);
  CompileFailure failure = FailureOf(source + "class C { }\n");
  EXPECT_EQ(failure.number, 102);
  EXPECT_EQ(failure.line, 185);
}

}  // namespace
