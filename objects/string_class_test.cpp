// The String and StringEx classes as scripts use them: searches and parts at
// the edges of the text, case conversion, the HTML helpers with their
// attribute values escaped, the `string` and `length` properties, the
// xBase-style members of StringEx and the errors of wrong arguments.
#include "objects/string_class.h"

#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "script/vm/conversions.h"
#include "tests/support/objects/script_runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Groups the tests on ScriptRuntimeTest's script runtime without adding anything. Inside this
// unnamed namespace the name hides the global function StringClass() that the included header
// declares.
class StringClass : public ScriptRuntimeTest {};

// Positions in "banana" are b0 a1 n2 a3 n4 a5. The start of indexOf is the first position tried
// and the start of lastIndexOf the last one, itself included: lastIndexOf("a", 2) steps back to 1,
// and lastIndexOf("b", 0) still finds 0. An empty sought text matches at a start below the length,
// so 5 is found, while 6, and 0 in an empty text, give -1.
TEST_F(StringClass, SearchesAtTheEdges) {
  // Run answers what the program printed, error messages included, so "" proves that the setup
  // went through. ASSERT stops the test here, since the rows below would mean nothing without
  // these variables.
  ASSERT_EQ(Run("s = \"banana\"; e = \"\""), "");
  ExpectValues({
      {"s.indexOf(\"n\")", "2"},
      {"s.indexOf(\"n\", 3)", "4"},
      {"s.indexOf(\"nan\")", "2"},
      {"s.indexOf(\"a\", -1)", "-1"},
      {"s.indexOf(\"a\", 6)", "-1"},         // past the end
      {"s.indexOf(\"na\", 5)", "-1"},        // the sought text would run past the end
      {"s.indexOf(\"banana!\")", "-1"},
      {"s.indexOf(\"\")", "0"},
      {"s.indexOf(\"\", 5)", "5"},
      {"s.indexOf(\"\", 6)", "-1"},
      {"e.indexOf(\"\")", "-1"},
      {"e.indexOf(\"a\")", "-1"},
      {"s.lastIndexOf(\"a\")", "5"},
      {"s.lastIndexOf(\"a\", 2)", "1"},
      {"s.lastIndexOf(\"a\", 1)", "1"},
      {"s.lastIndexOf(\"a\", 0)", "-1"},
      {"s.lastIndexOf(\"b\", 0)", "0"},
      {"s.lastIndexOf(\"a\", -1)", "-1"},
      {"s.lastIndexOf(\"a\", 99)", "5"},
      {"s.lastIndexOf(\"ana\")", "3"},
      {"s.lastIndexOf(\"x\")", "-1"},
      {"e.lastIndexOf(\"a\")", "-1"},
      // Searching is byte-exact; a search without case goes through a case
      // conversion of both sides.
      {"\"BaNaNa\".indexOf(\"an\")", "-1"},
      {"\"BaNaNa\".toLowerCase().indexOf(\"an\")", "1"},
      {"\"BaNaNa\".toUpperCase().lastIndexOf(\"AN\")", "3"},
  });
}

// substring puts its bounds in order and clips them to 0 and the length: (4, 1) becomes 1 to 4,
// "bcd"; (99, 4) becomes 4 to 6, "ef"; (-1, -5) shrinks to nothing. charAt does not clip: a
// position outside the text gives an empty text. The brackets make empty results visible.
TEST_F(StringClass, CharactersAndSubstringsAtTheEdges) {
  ASSERT_EQ(Run("s = \"abcdef\""), "");
  ExpectValues({
      {"\"[\" + s.charAt(0) + s.charAt(5) + \"]\"", "[af]"},
      {"\"[\" + s.charAt(-1) + \"]\"", "[]"},
      {"\"[\" + s.charAt(6) + \"]\"", "[]"},
      {"\"[\" + \"\".charAt(0) + \"]\"", "[]"},
      {"s.substring(4, 1)", "bcd"},
      {"s.substring(1, 4)", "bcd"},
      {"\"[\" + s.substring(2, 2) + \"]\"", "[]"},
      {"s.substring(-3, 2)", "ab"},
      {"s.substring(4, 99)", "ef"},
      {"s.substring(99, 4)", "ef"},
      {"\"[\" + s.substring(6, 9) + \"]\"", "[]"},
      {"\"[\" + s.substring(-1, -5) + \"]\"", "[]"},
      {"s.length", "6"},
      {"\"\".length", "0"},
  });
}

// The script text holds one byte for each accented letter and the expected output two: E9 becomes
// its capital C9, which is C3 89 in UTF-8. A C++ hex escape takes in all hex digits that follow
// it, so the letter after one must not be a to f unless the literal is split.
TEST_F(StringClass, CaseConversionUsesTheAnsiMapping) {
  ExpectValues({
      {"\"Hello, World\".toUpperCase()", "HELLO, WORLD"},
      {"\"Hello, World\".toLowerCase()", "hello, world"},
      // e acute and o diaeresis have their capitals in code page 1252
      // (the console shows them in UTF-8).
      {"\"\xE9t\xE9 \xF6l\".toUpperCase()", "\xC3\x89T\xC3\x89 \xC3\x96L"},
      {"\"\xC9T\xC9\".toLowerCase()", "\xC3\xA9t\xC3\xA9"},
  });
}

// The text itself is enclosed as it stands, so "x<y" keeps its bare sign in all rows; escaping
// applies to attribute values only. fontsize cuts a number to its whole part, 3.7 to 3, but passes
// a text such as "+1" on unchanged.
TEST_F(StringClass, HtmlHelpersEncloseTheTextAndEscapeTheirAttributes) {
  ASSERT_EQ(Run("s = \"x<y\""), "");
  ExpectValues({
      {"s.big()", "<BIG>x<y</BIG>"},
      {"s.blink()", "<BLINK>x<y</BLINK>"},
      {"s.bold()", "<B>x<y</B>"},
      {"s.fixed()", "<TT>x<y</TT>"},
      {"s.italics()", "<I>x<y</I>"},
      {"s.small()", "<SMALL>x<y</SMALL>"},
      {"s.strike()", "<STRIKE>x<y</STRIKE>"},
      {"s.sub()", "<SUB>x<y</SUB>"},
      {"s.sup()", "<SUP>x<y</SUP>"},
      {"s.anchor(\"top\")", "<A NAME=\"top\">x<y</A>"},
      {"s.link(\"a.htm?p=1&q=2\")", "<A HREF=\"a.htm?p=1&amp;q=2\">x<y</A>"},
      {"s.fontcolor(\"red\")", "<FONT COLOR=\"red\">x<y</FONT>"},
      {"s.fontsize(3)", "<FONT SIZE=\"3\">x<y</FONT>"},
      {"s.fontsize(3.7)", "<FONT SIZE=\"3\">x<y</FONT>"},
      {"s.fontsize(\"+1\")", "<FONT SIZE=\"+1\">x<y</FONT>"},
      // A value cannot close the attribute or open a tag of its own.
      {"s.anchor('a\" onclick=\"go()')", "<A NAME=\"a&quot; onclick=&quot;go()\">x<y</A>"},
      {"s.link(\"<script>'\")", "<A HREF=\"&lt;script&gt;&#39;\">x<y</A>"},
      {"s.fontcolor(\"\\\"><b>\")", "<FONT COLOR=\"&quot;&gt;&lt;b&gt;\">x<y</FONT>"},
  });
}

TEST_F(StringClass, TheStringPropertyChangesTheTextAndLengthIsReadOnly) {
  // t was read before the change and keeps "abc", so reading the property gives a value
  // independent of later changes. In the output a number fills ten columns and a blank separates
  // the items, hence ten blanks before the 5.
  EXPECT_EQ(Run("s = \"abc\"; t = s.string; with (s) { string = \"hello\" }; ? s, s.length, t"),
            "hello          5 abc\n");
  // The right side is worked out in full from the old text before the property is set, which gives
  // "abcabc".
  EXPECT_EQ(Run("s = \"abc\"; with (s) { string = string + string }; ? s"), "abcabc\n");
  // Setting length raises 282 with the property's name; the text is neither cut nor padded.
  EXPECT_EQ(Run("s = \"abc\"; with (s) { length = 5 }"), Error(282, "length"));
  // The same outside `with`.
  EXPECT_EQ(Run("s = \"abc\"; s.string = \"hello\"; ? s, s.length"), "hello          5\n");
  EXPECT_EQ(Run("s = \"abc\"; s.length = 5"), Error(282, "length"));
}

// The loop reads `length` of a text from its record; whatever the text came
// from, it must give what the String object gives.
TEST_F(StringClass, LengthIsTheTextsLengthHoweverItIsReached) {
  // Rows cover variables, temporaries, literals and an object made by new. In the appending loop
  // the length read is that of the text just built: "n" gives "n1", then "n12", then "n123", whose
  // length is 4. Calling length with parentheses is a type error, as it is a property.
  const struct {
    const char *program;
    // A std::string, not a pointer, because the last row stores the text that Error builds while
    // the test runs.
    std::string printed;
  } cases[] = {
      {"t = \"abc\"; ? t.length", "         3\n"},
      {"t = \"\"; ? t.length", "         0\n"},
      {"? (\"ab\" + \"cd\").length, \"xyz\".length", "         4          3\n"},
      {"t = \"abc\"; t.string = \"hello\"; ? t.length", "         5\n"},
      {"t = \"n\"; for (i = 0; i < 3; i++) t = t + t.length; ? t, t.length", "n123          4\n"},
      {"t = \"abc\"; for (i = 0; i < 1000; i++) n = t.length; ? t, n, t.length", "abc          3          3\n"},
      {"t = new String(\"abcd\"); ? t.length", "         4\n"},
      {"t = \"abc\"; ? t.length()", "! Velmora: Types do not match:  function"},
      {"t = \"abc\"; t.length = 4", Error(282, "length")},
  };
  for (const auto &c : cases) EXPECT_EQ(Run(c.program), c.printed) << c.program;
}

// A String and a StringEx report their own class names, and a StringEx still answers String's
// members such as indexOf. The texts of literals are Strings, so StringEx's left is unknown to
// them.
TEST_F(StringClass, ConstructorsTakeAtMostOneText) {
  ExpectValues({
      {"new String(\"abc\")", "abc"},
      {"new String(\"abc\").length", "3"},
      {"\"[\" + new String() + \"]\"", "[]"},
      {"new String(\"abc\").className", "String"},
      {"new StringEx(\"abc\").className", "StringEx"},
      {"new StringEx(\"abc\").indexOf(\"c\")", "2"},
  });
  // Error 59 carries the greatest number of arguments allowed, here 1.
  EXPECT_EQ(Run("? new String(\"a\", \"b\")"), Error(59, "1"));
  EXPECT_EQ(Run("? new String(5)"), Error(163, LoadResString(20131)));
  EXPECT_EQ(Run("? \"abc\".left(1)"), Error(167, "left")) << "left is StringEx's";
}

// Error 58 carries the least number of arguments and 59 the greatest. The number has a leading
// blank for members with fixed parameters, such as substring and bold, and none for those that
// take CMethodArguments, such as indexOf. The texts are compared exactly, so the blank matters.
TEST_F(StringClass, WrongArgumentsAreErrors) {
  struct Case {
    const char *statement;
    int error;
    std::string text;
  } cases[] = {
      {"? \"abc\".indexOf()", 58, "1"},
      {"? \"abc\".indexOf(\"a\", 1, 2)", 59, "2"},
      {"? \"abc\".lastIndexOf()", 58, "1"},
      {"? \"abc\".substring(1)", 58, " 2"},
      {"? \"abc\".bold(1)", 59, " 0"},
      {"? \"abc\".indexOf(5)", 163, LoadResString(20131)},
      {"? \"abc\".charAt(\"x\")", 163, LoadResString(20130)},
  };
  for (const Case &c : cases) EXPECT_EQ(Run(c.statement), Error(c.error, c.text.c_str())) << c.statement;
}

TEST_F(StringClass, StringExMembers) {
  ASSERT_EQ(Run("x = new StringEx(\"abcde\"); p = new StringEx(\"  hello  WORLD  \"); e = new StringEx(\"\")"), "");
  // The character tests look at the first character alone: the text of capital, small t and small
  // accented letter counts as upper. Counts too large for the text take what there is, and
  // negative ones in left and right take nothing. stuff clips its start to the text, so 9 appends
  // and -3 inserts in front. An empty text replicated any number of times stays empty, so even the
  // greatest count is accepted.
  ExpectValues({
      {"x.isAlpha()", "true"},
      {"x.isLower()", "true"},
      {"x.isUpper()", "false"},
      {"new StringEx(\"\xC9t\xE9\").isUpper()", "true"},
      {"new StringEx(\"1a\").isAlpha()", "false"},
      {"e.isAlpha()", "false"},
      {"e.isLower()", "false"},
      {"x.left(2)", "ab"},
      {"x.left(10)", "abcde"},
      {"\"[\" + x.left(-1) + \"]\"", "[]"},
      {"x.right(2)", "de"},
      {"x.right(10)", "abcde"},
      {"\"[\" + x.right(-1) + \"]\"", "[]"},
      {"\"[\" + p.leftTrim() + \"]\"", "[hello  WORLD  ]"},
      {"\"[\" + p.rightTrim() + \"]\"", "[  hello  WORLD]"},
      {"\"[\" + p.toProperCase() + \"]\"", "[  Hello  World  ]"},
      {"new StringEx(\"hello  WORLD\").toProperCase()", "Hello  World"},
      {"x.stuff(1, 2, \"XY\")", "aXYde"},
      {"x.stuff(9, 2, \"XY\")", "abcdeXY"},
      {"x.stuff(-3, 0, \"XY\")", "XYabcde"},
      {"x.stuff(1, 2)", "ade"},
      {"x.stuff(3, 99, \"!\")", "abc!"},
      {"x.chr(65)", "A"},
      {"x.chr(0).length", "1"},
      {"x.asc(\"a\")", "97"},
      {"x.asc(\"\xE9\")", "233"},
      {"x.asc(\"\")", "0"},
      {"x.replicate(\"ab\", 3)", "ababab"},
      {"x.replicate(\"ab\")", "ab"},
      {"\"[\" + x.replicate(\"ab\", 0) + \"]\"", "[]"},
      {"x.replicate(\"\", 2147483647).length", "0"},
      {"\"[\" + x.space(3) + \"]\"", "[   ]"},
      {"x.space(0).length", "0"},
      {"x", "abcde"},  // no method changed the text
  });
}

// With MemoLengthMode at 2 both trims give " a " back whole, which makes "[ a  a ]". At 0 they
// give "a " and " a", which makes "[a  a]".
TEST_F(StringClass, TrimsLeaveTextsAloneWhileKeysAreBuilt) {
  ASSERT_EQ(Run("p = new StringEx(\" a \")"), "");
  MemoLengthMode = 2;
  // EXPECT, not ASSERT: after a failure the test must still go on to set the global mode back to
  // 0.
  EXPECT_EQ(Value("\"[\" + p.leftTrim() + p.rightTrim() + \"]\""), "[ a  a ]");
  MemoLengthMode = 0;
  EXPECT_EQ(Value("\"[\" + p.leftTrim() + p.rightTrim() + \"]\""), "[a  a]");
}

// Sizes are checked before use: 2 bytes times 2000000000 is 4000000000, beyond the int32_t that
// holds a length. A space count of 2147483647 fits, but not with the extra byte that a text block
// needs for its closing NUL.
TEST_F(StringClass, StringExErrors) {
  ASSERT_EQ(Run("x = new StringEx(\"abc\")"), "");
  struct Case {
    const char *statement;
    int error;
    const char *text;
  } errors[] = {
      {"? x.stuff(1)", 58, "2"},
      {"? x.stuff(1, 2, \"a\", 4)", 59, "3"},
      {"? x.replicate()", 58, "1"},
      {"? x.replicate(\"ab\", 2000000000)", 181, nullptr},  // refused before anything is allocated
      {"? x.space(2147483647)", 181, nullptr},
  };
  for (const Case &c : errors) EXPECT_EQ(Run(c.statement), Error(c.error, c.text)) << c.statement;
  // Negative counts and codes outside a byte are warnings: the run goes on
  // and the method answers false.
  const std::string negative = LoadResString(20568);
  // The rows keep bare pointers, so the string `negative` has to live as long as the table. A null
  // text stands for a message without an inserted part.
  const Case warnings[] = {
      {"? x.stuff(1, -1, \"a\")", 158, negative.c_str()},
      {"? x.space(-1)", 158, negative.c_str()},
      {"? x.replicate(\"a\", -1)", 158, nullptr},
      {"? x.chr(256)", 164, nullptr},
      {"? x.chr(-1)", 164, nullptr},
  };
  // The expected output is the message, an empty line and then what ? printed, which shows that
  // the statement was finished with the value false.
  for (const Case &c : warnings)
    EXPECT_EQ(Run(c.statement), FormatErrorText(c.error, c.text) + "\n\nfalse\n") << c.statement;
}
}  // namespace
