// The editor's regular expressions on their own: a table of patterns and
// texts with the span each finds or the error it gives, the groups and the
// cursor mark, the bounds of a segment, and patterns built to make a
// backtracking matcher run away.
#include "ide/editor/kernel/reg_exp.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <regex>
#include <string>

namespace edit_kernel {
namespace {

int UpperOf(int c) { return std::toupper(c); }
int IsAlnumChar(int c) { return std::isalnum(c); }

void *TestAllocate(void *state, uint32_t bytes) {
  ++*static_cast<int *>(state);
  return std::malloc(bytes);
}
void TestRelease(void *state, void *block, uint32_t) {
  --*static_cast<int *>(state);
  std::free(block);
}

struct Compiled {
  int live = 0;
  RegExp re{&UpperOf, &IsAlnumChar};
  // The error code, or 0 when the pattern compiled.
  int Compile(const char *pattern, bool caseSensitive = true) {
    try {
      re.Compile(pattern, caseSensitive, RegExpMemory{&TestAllocate, &TestRelease, &live});
    } catch (const RegExpError &error) {
      return error.code;
    }
    return 0;
  }
};

// "start,end" of the first match, "none", or "error N".
std::string FirstMatch(const char *pattern, const std::string &text, bool caseSensitive = true) {
  Compiled c;
  if (int code = c.Compile(pattern, caseSensitive)) return "error " + std::to_string(code);
  try {
    if (!c.re.Execute(text.data(), text.data(), static_cast<int32_t>(text.size()))) return "none";
  } catch (const RegExpError &error) {
    return "error " + std::to_string(error.code);
  }
  return std::to_string(c.re.groupStart[0] - text.data()) + "," + std::to_string(c.re.groupEnd[0] - text.data());
}

struct MatchCase {
  const char *pattern;
  const char *text;
  const char *expected;
};

TEST(RegExp, PatternsFindTheirSpansOrGiveTheirErrors) {
  const MatchCase cases[] = {
      // Literals, sets, closures, alternatives.
      {"abc", "xxabcx", "2,5"},
      {"a.c", "abc", "0,3"},
      {"colou?r", "my color", "3,8"},
      {"ab*c", "xabbbc", "1,6"},
      {"ab+c", "xac abc", "4,7"},
      {"[0-9]+", "ab 123 c", "3,6"},
      {"[^a-z ]+", "ab 12cd", "3,5"},
      {"[]x]", "a]", "1,2"},
      {"[a-]", "b-", "1,2"},
      {"a|bc|d", "xxbc", "2,4"},
      {"a\nbc\nd", "xxbc", "2,4"},
      {"(ab)+", "xababy", "1,5"},
      {"(ab)*c", "ababc", "0,5"},
      {"{a}{b}", "ab", "0,2"},
      {"item_[0-9]+5 ", "item_15x item_125 y", "9,18"},
      // ".*" at the start is dropped: the match begins at the letter.
      {".*x", "abxcx", "2,3"},
      {"^ab", "xab", "none"},
      {"^ab", "abx", "0,2"},
      {"ab$", "abab", "2,4"},
      {"x*", "abc", "0,0"},
      // Escapes.
      {"\\d65", "zA", "1,2"},
      {"\\x41", "zA", "1,2"},
      {"\\x", "yx", "1,2"},
      {"\\d", "xd", "1,2"},
      {"a\\tb", "a\tb", "0,3"},
      {"a\\.b", "axb a.b", "4,7"},
      {"a\\*", "aa*", "1,3"},
      {"\\<in\\>", "inside in", "7,9"},
      {"\\<in", "xin in", "4,6"},
      {"in\\>", "inx in", "4,6"},
      {"\\<_a\\>", "b_a _a", "4,6"},
      // Errors.
      {"", "x", "error 4"},
      {"{a}{b}{c}{d}{e}{f}{g}{h}{i}{j}{k}", "x", "error 6"},
      {"(a", "x", "error 7"},
      {"a)", "x", "error 7"},
      {"{a", "x", "error 8"},
      {"a}", "x", "error 8"},
      {"(a?)*", "x", "error 9"},
      {"\\<+", "x", "error 9"},
      {"a**", "x", "error 10"},
      {"a?+", "x", "error 10"},
      {"[z-a]", "x", "error 11"},
      {"[ab", "x", "error 12"},
      {"*a", "x", "error 13"},
      {"a|*", "x", "error 13"},
      {"a\\", "x", "error 14"},
      {"\\d0", "x", "error 15"},
      {"\\x00", "x", "error 15"},
      {"\\d256", "x", "error 15"},
  };
  for (const MatchCase &c : cases)
    EXPECT_EQ(FirstMatch(c.pattern, c.text), c.expected) << "pattern " << c.pattern << " on " << c.text;
}

TEST(RegExp, TenGroupsCaptureInOrderOfTheirBraces) {
  Compiled c;
  ASSERT_EQ(c.Compile("{a}{b}{c}{d}{e}{f}{g}{h}{i}{j+}"), 0);
  std::string text = "xabcdefghijjy";
  ASSERT_TRUE(c.re.Execute(text.data(), text.data(), static_cast<int32_t>(text.size())));
  for (int group = 1; group <= 9; ++group)
    EXPECT_EQ(std::string(c.re.groupStart[group], c.re.groupEnd[group]), std::string(1, static_cast<char>('a' + group - 1)));
  EXPECT_EQ(std::string(c.re.groupStart[10], c.re.groupEnd[10]), "jj");
}

TEST(RegExp, GroupsThatMatchNothingStayUnsetAndTheCursorMarkIsPlaced) {
  Compiled c;
  ASSERT_EQ(c.Compile("{a}|{b}\\cc"), 0);
  std::string text = "xbc";
  ASSERT_TRUE(c.re.Execute(text.data(), text.data(), 3));
  EXPECT_EQ(c.re.groupStart[1], nullptr);
  EXPECT_EQ(c.re.groupStart[2] - text.data(), 1);
  EXPECT_EQ(c.re.cursorMark - text.data(), 2);
}

TEST(RegExp, CaseInsensitivePatternsCompareUpperCased) {
  // The caller upper-cases the pattern; escapes keep their letter.
  EXPECT_EQ(FirstMatch("HELLO", "say Hello", false), "4,9");
  EXPECT_EQ(FirstMatch("A\\tB", "xa\tb", false), "1,4");
  EXPECT_EQ(FirstMatch("[A-Z]+", "12abC", false), "2,5");
  EXPECT_EQ(FirstMatch("[^A-Z]+", "ab12", false), "2,4");
  EXPECT_EQ(FirstMatch("\\x61", "xA", false), "1,2");
  EXPECT_EQ(FirstMatch("HELLO", "say Hello", true), "none");
  // The literal every match needs is looked for case-insensitively too.
  EXPECT_EQ(FirstMatch("X*HELLO", "say hElLo", false), "4,9");
  EXPECT_EQ(FirstMatch("X*HELLO", "say hElLo", true), "none");
}

TEST(RegExp, MatchesStayInsideTheSegment) {
  Compiled c;
  ASSERT_EQ(c.Compile("a+"), 0);
  std::string line = "xaaaa";
  // The segment is bytes 1-2: the run of a's goes on after it.
  ASSERT_TRUE(c.re.Execute(line.data(), line.data() + 1, 2));
  EXPECT_EQ(c.re.groupEnd[0] - line.data(), 3);
  ASSERT_EQ(c.Compile("a$"), 0);
  ASSERT_TRUE(c.re.Execute(line.data(), line.data() + 1, 2));
  EXPECT_EQ(c.re.groupStart[0] - line.data(), 2);
  // "^" is the line's start, not the segment's.
  ASSERT_EQ(c.Compile("^a"), 0);
  EXPECT_FALSE(c.re.Execute(line.data(), line.data() + 1, 2));
  ASSERT_EQ(c.Compile("aab"), 0);
  EXPECT_FALSE(c.re.Execute(line.data(), line.data(), 4));
}

TEST(RegExp, TheProgramIsSizedExactlyAndFreedOnce) {
  Compiled c;
  ASSERT_EQ(c.Compile("ab"), 0);
  // magic, BRANCH, EXACTLY "ab\0", END, and the spare byte
  EXPECT_EQ(c.re.ProgramSize(), 1u + 3 + 3 + 3 + 3 + 1);
  EXPECT_EQ(c.re.Program()[0], kRegExpMagic);
  EXPECT_EQ(c.live, 1);
  ASSERT_EQ(c.Compile("[z-a]"), 11);
  EXPECT_EQ(c.live, 0);
  std::string big(12000, 'a');
  big = "[" + big + "]" + "[" + big + "]" + "[" + big + "]";
  EXPECT_EQ(c.Compile(big.c_str()), 5);
  EXPECT_EQ(c.live, 0);
}

TEST(RegExp, RunawayPatternsEndWithAnErrorInsteadOfHangingOrOverflowing) {
  // Exponential backtracking: every split of the a's is tried.
  EXPECT_EQ(FirstMatch("(a|aa)*b", std::string(200, 'a') + "cb"), "error 15");
  // One frame per repetition of a group: the depth is bounded.
  EXPECT_EQ(FirstMatch("{a}*b", std::string(20000, 'a') + "cb"), "error 15");
  // Within the bounds the same shapes work.
  EXPECT_EQ(FirstMatch("(a|aa)*b", "aaaab"), "0,5");
  EXPECT_EQ(FirstMatch("{a}*b", std::string(1000, 'a') + "b"), "0,1001");
  std::string pairs;
  for (int i = 0; i < 1000; ++i) pairs += "ab";
  EXPECT_EQ(FirstMatch("(ab)*c", pairs + "xc"), "2001,2002");
  // Without the literal every match needs, nothing is tried at all.
  EXPECT_EQ(FirstMatch("(a|aa)*b", std::string(200, 'a')), "none");
}

// A random pattern over a, b and c, written in this syntax and in the
// standard library's ECMAScript syntax, whose leftmost-first backtracking
// and greedy closures find the same first match.
struct TwoSyntaxes {
  std::string ours, theirs;
};

TwoSyntaxes RandomPattern(std::mt19937 &random, int depth) {
  auto atom = [&]() -> TwoSyntaxes {
    switch (depth > 0 ? random() % 6 : random() % 3) {
      case 0: { std::string c(1, static_cast<char>('a' + random() % 3)); return {c, c}; }
      case 1: return {".", "."};
      case 2: return {"[a-b]", "[a-b]"};
      case 3: {
        TwoSyntaxes inner = RandomPattern(random, depth - 1);
        return {"(" + inner.ours + ")", "(?:" + inner.theirs + ")"};
      }
      case 4: {
        TwoSyntaxes inner = RandomPattern(random, depth - 1);
        return {"{" + inner.ours + "}", "(" + inner.theirs + ")"};
      }
      default: return {"[^a]", "[^a]"};
    }
  };
  TwoSyntaxes result;
  int pieces = 1 + static_cast<int>(random() % 3);
  for (int i = 0; i < pieces; ++i) {
    TwoSyntaxes piece = atom();
    const char *closure[] = {"", "", "*", "+", "?"};
    std::string op = closure[random() % 5];
    result.ours += piece.ours + op;
    result.theirs += piece.theirs + op;
  }
  if (depth > 0 && random() % 4 == 0) {
    TwoSyntaxes other = RandomPattern(random, depth - 1);
    result.ours += "|" + other.ours;
    result.theirs += "|" + other.theirs;
  }
  return result;
}

TEST(RegExp, FirstMatchesAgreeWithABacktrackingReference) {
  std::mt19937 random(93);
  int compared = 0;
  for (int round = 0; round < 1500; ++round) {
    TwoSyntaxes pattern = RandomPattern(random, 2);
    if (random() % 5 == 0) {
      pattern.ours = "^(" + pattern.ours + ")";
      pattern.theirs = "^(?:" + pattern.theirs + ")";
    }
    if (pattern.ours.rfind(".*", 0) == 0) continue;  // compiled without its ".*"
    std::string text;
    for (int i = static_cast<int>(random() % 12); i > 0; --i) text += static_cast<char>('a' + random() % 4);
    Compiled c;
    int code = c.Compile(pattern.ours.c_str());
    if (code == kRegExpEmptyOperand || code == kRegExpNestedClosure) continue;  // refused here by design
    ASSERT_EQ(code, 0) << pattern.ours;
    std::smatch reference;
    bool theirs = std::regex_search(text, reference, std::regex(pattern.theirs, std::regex::ECMAScript));
    bool ours = c.re.Execute(text.data(), text.data(), static_cast<int32_t>(text.size()));
    ASSERT_EQ(ours, theirs) << pattern.ours << " on " << text;
    if (!ours) continue;
    ++compared;
    EXPECT_EQ(c.re.groupStart[0] - text.data(), reference.position(0)) << pattern.ours << " on " << text;
    EXPECT_EQ(c.re.groupEnd[0] - c.re.groupStart[0], reference.length(0)) << pattern.ours << " on " << text;
  }
  EXPECT_GT(compared, 500);
}

}  // namespace
}  // namespace edit_kernel
