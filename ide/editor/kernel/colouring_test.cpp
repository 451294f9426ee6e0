// Syntax colouring: the C and C++ scanner and the script scanner against
// tables of lines with their classes and states, the registry of syntaxes
// and word lists, and a text's display lines with their colour and
// highlight runs, kept right as the text is edited.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "ide/editor/kernel/syntax.h"
#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Classes written one character each: 0-9, then a=10, b=11, c=12.
std::string ClassText(const std::vector<uint8_t> &classes) {
  std::string text;
  for (uint8_t c : classes) text += "0123456789abcdef"[c & 15];
  return text;
}

struct LineCase {
  const char *line;
  uint8_t entry;
  const char *classes;
  uint8_t state;
};

class ApiFixture : public testing::Test {
 protected:
  ApiFixture() : api(GetStandardEditKernelApi()) {}
  ~ApiFixture() override {
    ReleaseSyntaxes(api);
    api->free(api);
  }
  IDEEditAPI *api;
};

TEST_F(ApiFixture, CLinesGetTheirClassesAndStates) {
  ASSERT_TRUE(RegisterCSyntax(api));
  SyntaxSlot *slot = FindSyntax(api, kSyntaxC);
  ASSERT_NE(slot, nullptr);
  const LineCase cases[] = {
      {"int x;", 0, "222034", 0},
      {"x = 1; // done", 0, "30406401111111", 0},
      {"/* a", 0, "1111", 2},
      {"b */ x", 2, "111103", 0},
      {"", 2, "", 2},
      {"", 3, "", 0},
      {"0x1G", 0, "ccc3", 0},
      {"017", 0, "888", 0},
      {"019", 0, "ccc", 0},
      {"1.5e+3f", 0, "7777777", 0},
      {"10UL", 0, "6666", 0},
      {".5", 0, "77", 0},
      {"0x", 0, "cc", 0},
      {"12ab", 0, "cc33", 0},
      {"a # b", 0, "30c03", 0},
      {"  #define X 1 // c", 0, "00bbbbbbbbbbbb1111", 0},
      {"#include \"a.h\" /* b", 0, "bbbbbbbbbbbbbbb1111", 2},
      {"#define A \\", 0, "bbbbbbbbbbb", 1},
      {"  B + 1", 1, "bbbbbbb", 0},
      {"s = L\"x\";", 0, "304055554", 0},
      {"c = 'a';", 0, "3040aaa4", 0},
      {"\"open \\", 0, "5555555", 3},
      {"end\" x", 3, "555503", 0},
      {"'\\\\'", 0, "aaaa", 0},
      {"a $ b", 0, "30c03", 0},
      {"p->q", 0, "3443", 0},
  };
  for (const LineCase &c : cases) {
    int16_t length = static_cast<int16_t>(std::strlen(c.line));
    std::vector<uint8_t> classes(static_cast<size_t>(length), 99);
    slot->scanner(classes.data(), length, c.line, c.entry, slot, 0);
    EXPECT_EQ(ClassText(classes), c.classes) << c.line;
    EXPECT_EQ(slot->state(length, c.line, c.entry), c.state) << c.line;
  }
}

TEST_F(ApiFixture, ScriptLinesGetTheirClassesAndStates) {
  ASSERT_TRUE(RegisterScriptSyntax(api));
  SyntaxSlot *slot = FindSyntax(api, kSyntaxScript);
  ASSERT_NE(slot, nullptr);
  const LineCase cases[] = {
      {"var s = 12", 0, "2223333366", 0},
      {"x = 1.5", 0, "3333777", 0},
      {"x = true", 0, "33335555", 0},
      {"if (done == false) return", 0, "2233333333335555533222222", 0},
      {"s = \"a\" + 'b'", 0, "3333555333555", 0},
      {"#define X 1", 0, "bbbbbbbbbbb", 0},
      {"#DEFINE X 1 // c", 0, "bbbbbbbbbbbb1111", 0},
      {"#foo x", 0, "cccccc", 0},
      {"x = 1 // note", 0, "3333631111111", 0},
      {"x /* c */ y", 0, "33111111133", 0},
      {"x = 2 /* open", 0, "3333631111111", 0x80},
      // Inside a block comment: it closes in the line's first bytes, later, or not at all.
      {"*/ x", 0x80, "1133", 0},
      {"still */ x = 1", 0x80, "11111111333336", 0},
      {"more", 0x80, "1111", 0x80},
      {"x", 0x80, "1", 0x80},
      {"", 0x80, "", 0x80},
      {"", 0, "", 0},
      // A string opened on an earlier line: its closing quote at the start, or a later one.
      {"\" + x", 3, "53333", 0},
      {"abc\" + x", 3, "55553333", 0},
      {"] + x", 1, "53333", 0},
      {"continued", 5, "bbbbbbbbb", 0},
      {"var s = \"abc", 0, "22233333cccc", 0},
      {"   ", 0, "111", 0},
      // A line comment holding an open block comment carries both into the next line.
      {"// a /* b", 0, "111111111", 0xC7},
      {"c */ d", 0xC7, "111111", 7},
  };
  for (const LineCase &c : cases) {
    int16_t length = static_cast<int16_t>(std::strlen(c.line));
    std::vector<uint8_t> classes(static_cast<size_t>(length), 99);
    slot->scanner(classes.data(), length, c.line, c.entry, slot, 0);
    EXPECT_EQ(ClassText(classes), c.classes) << c.line;
    EXPECT_EQ(slot->state(length, c.line, c.entry), c.state) << c.line;
  }
}

// The same lines scanned for an ordinary window and for one that asks for the
// alternative scan: no comments, no directives, no state carried on.
TEST_F(ApiFixture, TheAlternativeScanSeesNoCommentsDirectivesOrStates) {
  struct AlternativeCase {
    std::string line;
    uint8_t entry;
    std::string plainClasses;
    uint8_t plainState;
    std::string alternativeClasses;
  };
  // A line of more tokens than the token array holds: the tokenizer stops at
  // its record limit and what it did not read is comment to the alternative scan.
  std::string longLine;
  for (int i = 0; i < 700; ++i) longLine += "x ";
  const AlternativeCase cases[] = {
      {"#define X 1", 0, "bbbbbbbbbbb", 0, "33333333336"},
      {"#foo x", 0, "cccccc", 0, "333333"},
      {"x = 1 // note", 0, "3333631111111", 0, "3333633333333"},
      {"x = 2 /* open", 0, "3333631111111", 0x80, "3333633333333"},
      {"// a /* b", 0, "111111111", 0xC7, "333333333"},
      {"more", 0x80, "1111", 0x80, "3333"},
      {"var s = \"abc", 0, "22233333cccc", 0, "22233333cccc"},
      {"   ", 0, "111", 0, "111"},
      {longLine, 0, std::string(longLine.size(), '3'), 0, std::string(1278, '3') + std::string(122, '1')},
  };
  for (const AlternativeCase &c : cases) {
    int16_t length = static_cast<int16_t>(c.line.size());
    std::vector<uint8_t> plain(c.line.size(), 99), alternative(c.line.size(), 99);
    EXPECT_EQ(ScanScriptLine(plain.data(), length, c.line.c_str(), c.entry, false), c.plainState) << c.line;
    EXPECT_EQ(ScanScriptLine(alternative.data(), length, c.line.c_str(), c.entry, true), 0) << c.line;
    EXPECT_EQ(ClassText(plain), c.plainClasses) << c.line;
    EXPECT_EQ(ClassText(alternative), c.alternativeClasses) << c.line;
  }
}

TEST_F(ApiFixture, KeywordsAreFoundByHashInTheirGroups) {
  ASSERT_TRUE(RegisterCSyntax(api));
  ASSERT_TRUE(RegisterScriptSyntax(api));
  SyntaxSlot *c = FindSyntax(api, kSyntaxC);
  for (const char *word : {"__asm", "while", "class", "define", "wchar_t", "reinterpret_cast"})
    EXPECT_EQ(c->lookup(c, word, static_cast<int16_t>(std::strlen(word))), kColourReserved) << word;
  for (const char *word : {"While", "x", "whilex", "a_very_long_identifier_name"})
    EXPECT_EQ(c->lookup(c, word, static_cast<int16_t>(std::strlen(word))), kColourIdentifier) << word;
  SyntaxSlot *script = FindSyntax(api, kSyntaxScript);
  EXPECT_EQ(script->lookup(script, "Function", 8), kColourReserved);  // not case-sensitive
  EXPECT_EQ(script->lookup(script, "functio", 7), kColourIdentifier);
}

int releases = 0;
void CountRelease(SyntaxSlot *) { ++releases; }
uint8_t NoState(int16_t, const char *, uint8_t) { return 0; }

TEST_F(ApiFixture, RegisteringANumberAgainReleasesTheFirstOnce) {
  releases = 0;
  EXPECT_EQ(api->NewSyntaxId(api), 5);
  EXPECT_EQ(api->NewSyntaxId(api), 6);
  EXPECT_EQ(api->IsSyntaxRegistered(7, api), 0);
  EXPECT_NE(api->RegisterSyntax(CountRelease, NoState, ScanCLine, nullptr, 0, 7, api), nullptr);
  EXPECT_EQ(api->IsSyntaxRegistered(7, api), 7);
  EXPECT_NE(api->RegisterSyntax(CountRelease, NoState, ScanCLine, nullptr, 0, 7, api), nullptr);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(api->IsSyntaxRegistered(0, api), 1);
  ASSERT_TRUE(RegisterCSyntax(api));
  std::vector<int> seen;
  api->EnumSyntaxes(&seen, [](void *user, SyntaxSlot *slot) {
    static_cast<std::vector<int> *>(user)->push_back(slot->number);
    return 0;
  }, api);
  EXPECT_EQ(seen, (std::vector<int>{1, 7}));
}

TEST_F(ApiFixture, WordListsMakeOneGroupPerSection) {
  StringSource source;
  source.text = "ignored\r\n[words]\n  alpha\r\nbeta\n" + std::string(65, 'x') + "\n[types]\r\nint\n";
  source.chunk = 7;
  const char *sections[] = {"[types]", "[words]"};
  const uint8_t classes[] = {9, 2};
  ASSERT_TRUE(RegisterCSyntax(api, ReadFromString, &source, sections, classes, 2));
  SyntaxSlot *slot = FindSyntax(api, kSyntaxC);
  ASSERT_EQ(slot->groupCount, 2);
  EXPECT_EQ(slot->groups[0].count, 2);  // the 65-byte item was skipped
  EXPECT_EQ(slot->lookup(slot, "alpha", 5), 2);
  EXPECT_EQ(slot->lookup(slot, "int", 3), 9);
  EXPECT_EQ(slot->lookup(slot, "while", 5), kColourIdentifier);  // the built-in group is not used
}

// Empty words in a host's group are left out: hashing and looking up end.
TEST_F(ApiFixture, EmptyWordsInAGroupAreLeftOut) {
  WordEntry entries[] = {{-1, 0, ""}, {-1, 0, "a"}, {-1, 0, ""}, {-1, 0, "b"}, {-1, 0, ""}};
  WordGroup group{entries, 5, 100, 0, 1, 2};
  SyntaxSlot *slot = api->RegisterSyntax(nullptr, NoState, ScanCLine, &group, 1, 8, api);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->lookup(slot, "a", 1), 2);
  EXPECT_EQ(slot->lookup(slot, "b", 1), 2);
  EXPECT_EQ(slot->lookup(slot, "c", 1), kColourIdentifier);
}

// Word lists are read from the host's files: any bytes make groups that
// hash, look up and free cleanly.
TEST_F(ApiFixture, AnyWordListTextLoadsAndFrees) {
  std::mt19937 random(64);
  const char *sections[] = {"[a]", "[b]"};
  const uint8_t classes[] = {2, 9};
  for (int round = 0; round < 300; ++round) {
    StringSource source;
    int length = static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      int pick = static_cast<int>(random() % 10);
      if (pick == 0) source.text += "\r\n";
      else if (pick == 1) source.text += sections[random() % 2];
      else if (pick == 2) source.text += std::string(static_cast<size_t>(random() % 80), 'w');
      else if (pick == 3) source.text += std::string("\n\0x", 3);
      else source.text += static_cast<char>(random() % 256);
    }
    source.chunk = static_cast<int16_t>(1 + random() % 100);
    WordGroup *groups = nullptr;
    uint8_t count = 0;
    ASSERT_TRUE(api->LoadWordLists(&groups, &count, static_cast<uint8_t>(round % 2), classes, sections, 2, &source,
                                   ReadFromString, api));
    if (count > 0) {
      SyntaxSlot *slot = api->RegisterSyntax(nullptr, NoState, ScanCLine, groups, count, 9, api);
      ASSERT_NE(slot, nullptr);
      for (uint8_t g = 0; g < count; ++g)
        for (uint16_t e = 0; e < groups[g].count; ++e) {
          const WordEntry &entry = groups[g].entries[e];
          EXPECT_NE(slot->lookup(slot, entry.word, entry.length), kColourIdentifier) << round;  // every word is found
        }
      api->RegisterSyntax(nullptr, NoState, ScanCLine, nullptr, 0, 9, api);
    }
    api->FreeWordLists(count, groups, api);
  }
}

// A kernel over a text with a syntax, drawing lines as a window does.
class DisplayFixture : public testing::Test {
 protected:
  DisplayFixture() : t(0, 10, 80) {
    RegisterCSyntax(t.api);
    RegisterScriptSyntax(t.api);
  }
  ~DisplayFixture() override { ReleaseSyntaxes(t.api); }

  void Select(uint8_t syntax) {
    Commands c;
    c.Op(kOpSetSyntax).U8(syntax).End();
    t.Run(c);
  }
  // The line's runs as "class:last" (and "/highlight" when set) and its text.
  std::string Runs(int32_t line, std::string *text = nullptr) {
    char buffer[2048];
    ColourRun runs[256];
    DisplayRequest request{};
    request.text = buffer;
    request.textCapacity = sizeof buffer;
    request.runs = runs;
    request.runCapacity = 256;
    t.api->GetBlockInfo(0, &request, &t.view);
    EXPECT_TRUE(t.api->GetDisplayLine(&request, line, &t.view));
    if (text) *text = std::string(buffer, static_cast<size_t>(request.displayLength));
    std::string out;
    for (int i = 0; i < request.runCount; ++i) {
      if (i) out += " ";
      out += std::to_string(runs[i].colourClass) + ":" + std::to_string(runs[i].lastColumn);
      if (runs[i].highlight) out += "/" + std::to_string(runs[i].highlight);
    }
    return out;
  }

  TestKernel t;
};

TEST_F(DisplayFixture, LinesWithoutSyntaxAreOneRun) {
  t.Load("plain\r\n");
  EXPECT_EQ(Runs(1), "14:1024");
  EXPECT_EQ(Runs(5), "14:1024");
}

TEST_F(DisplayFixture, ATabExpandsAndTheFirstRunReachesItsStop) {
  t.Load("\tx = 1;\r\n");
  Select(kSyntaxC);
  std::string text;
  EXPECT_EQ(Runs(1, &text), "0:8 3:9 0:10 4:11 0:12 6:13 4:14 0:1024");
  EXPECT_EQ(text, "        x = 1;");
}

TEST_F(DisplayFixture, BlockAndMatchHighlightsSplitTheRuns) {
  t.Load("abc def\r\nxyz\r\n");
  Select(kSyntaxScript);
  Commands mark;
  mark.GoTo(2, 1).Op(kOpMarkerSlot).U8(0x10 + kSlotBlockStart).GoTo(2, 2).Op(kOpMarkerSlot).U8(0x10 + kSlotBlockEnd);
  mark.Op(kOpHighlightBlock).End();
  t.Run(mark);
  EXPECT_EQ(Runs(1), "3:1 3:7/1 0:1024/1");
  EXPECT_EQ(Runs(2), "3:1/1 3:3 0:1024");
  t.K().matchActive = 1;
  t.K().match = BlockSpan{1, {5, 1}, {7, 1}};
  Commands hide;
  hide.Op(kOpHideBlock).End();
  t.Run(hide);
  EXPECT_EQ(Runs(1), "3:4 3:6/2 3:7 0:1024");
}

TEST_F(DisplayFixture, TheViewsAlternativeFlagReachesTheScriptScanner) {
  t.Load("x // c\r\n#define A\r\n");
  Select(kSyntaxScript);
  EXPECT_EQ(Runs(1), "3:2 1:6 0:1024");
  EXPECT_EQ(Runs(2), "11:9 0:1024");
  t.view.alternativeScan = 1;
  EXPECT_EQ(Runs(1), "3:6 0:1024");
  EXPECT_EQ(Runs(2), "3:9 0:1024");
  // The states the text keeps are the ordinary ones.
  EXPECT_EQ(t.K().doc.Line(2)->colourState, 0);
  t.view.alternativeScan = 0;
  EXPECT_EQ(Runs(1), "3:2 1:6 0:1024");
}

TEST_F(DisplayFixture, AColumnBlockHighlightsItsColumnsOnEveryLine) {
  t.Load("abcd\r\nefgh\r\nij\r\n");
  Select(kSyntaxScript);
  Commands mark;
  mark.Op(kOpSetBlockType).U8(kBlockColumn).GoTo(2, 1).Op(kOpMarkerSlot).U8(0x10 + kSlotBlockStart);
  mark.GoTo(6, 3).Op(kOpMarkerSlot).U8(0x10 + kSlotBlockEnd).Op(kOpHighlightBlock).End();
  t.Run(mark);
  EXPECT_EQ(Runs(1), "3:1 3:4/1 0:6/1 0:1024");
  EXPECT_EQ(Runs(3), "3:1 3:2/1 0:6/1 0:1024");
  EXPECT_EQ(Runs(4), "14:1024");  // beyond the text
}

TEST_F(DisplayFixture, BuffersTooSmallAnswerFalse) {
  t.Load("x = 1 + 2\r\n");
  Select(kSyntaxScript);
  char buffer[4];
  ColourRun runs[2];
  DisplayRequest request{};
  request.text = buffer;
  request.textCapacity = sizeof buffer;
  request.runs = runs;
  request.runCapacity = 2;
  EXPECT_FALSE(t.api->GetDisplayLine(&request, 1, &t.view));
  char big[64];
  request.text = big;
  request.textCapacity = sizeof big;
  EXPECT_FALSE(t.api->GetDisplayLine(&request, 1, &t.view));  // more runs than two
}

// Colouring never writes the stored lines, also for lines whose state
// starts them inside a comment or string.
TEST_F(DisplayFixture, StoredLinesStayByteForByte) {
  std::string source = "/* open\r\nstill */ x\r\n\t\"str\r\n#define A 1\r\n// c /* d\r\ne */ f\r\n";
  t.Load(source);
  Select(kSyntaxScript);
  for (int32_t line = 1; line <= t.K().doc.LineCount(); ++line) Runs(line);
  Select(kSyntaxC);
  for (int32_t line = 1; line <= t.K().doc.LineCount(); ++line) Runs(line);
  EXPECT_EQ(t.Text(), source);
}

TEST_F(DisplayFixture, AnEditReColoursTheLinesBelow) {
  t.Load("a\r\nb\r\nc\r\nd\r\n");
  Select(kSyntaxC);
  EXPECT_EQ(Runs(3), "3:1 0:1024");
  Commands open;
  open.GoTo(1, 1).Typed("/*").End();
  t.Run(open);
  EXPECT_EQ(Runs(3), "1:1 0:1024");
  Commands undo;
  undo.Op(kOpUndo).End();
  t.Run(undo);
  t.Run(undo);
  EXPECT_EQ(Runs(3), "3:1 0:1024");
}

// Inside a long block comment that is not closed, a change scans five lines
// on, finds the states still changing and marks the rest of the window.
TEST_F(DisplayFixture, AChangeInAnOpenCommentMarksTheRestOfTheWindow) {
  std::string text = "/* start\r\n";
  for (int i = 0; i < 20; ++i) text += "line\r\n";
  t.Load(text);
  Select(kSyntaxC);
  for (int32_t line = 1; line <= 10; ++line) Runs(line);
  for (KernelRow &row : t.view.rows) row.repaintColumn = 0;
  Commands close;
  close.GoTo(1, 3).Typed("*/").End();
  t.Run(close);
  for (int32_t row = 2; row < 10; ++row) EXPECT_NE(t.view.rows[static_cast<size_t>(row)].repaintColumn, 0) << row;
  EXPECT_EQ(Runs(4), "3:4 0:1024");
  EXPECT_EQ(Runs(15), "3:4 0:1024");
}

}  // namespace
}  // namespace edit_kernel

namespace edit_kernel {
namespace {

// What a window shows of every line, as runs.
std::vector<std::string> AllRuns(TestKernel &t) {
  std::vector<std::string> lines;
  char buffer[2048];
  ColourRun runs[512];
  for (int32_t line = 1; line <= t.K().doc.LineCount(); ++line) {
    DisplayRequest request{};
    request.text = buffer;
    request.textCapacity = sizeof buffer;
    request.runs = runs;
    request.runCapacity = 512;
    t.api->GetDisplayLine(&request, line, &t.view);
    std::string out;
    for (int i = 0; i < request.runCount; ++i)
      out += std::to_string(runs[i].colourClass) + ":" + std::to_string(runs[i].lastColumn) + " ";
    lines.push_back(out);
  }
  return lines;
}

// Random edits that open and close comments and strings, with undo and
// redo, on a coloured text whose window is drawn after every command: each
// line must look as it does in a text loaded fresh with the same bytes, so
// the states kept from earlier scans (and their early stops) are never stale.
TEST(Colouring, IncrementalStatesMatchAFreshScan) {
  std::mt19937 random(146);
  const char *pieces[] = {"/*", "*/", "\"", "\\", "'", "#", "x", " ", "//", "1.5", "\r", "define"};
  for (uint8_t syntax : {kSyntaxC, kSyntaxScript}) {
    for (int session = 0; session < 5; ++session) {
      TestKernel t(session % 2 ? 80 : 0, 8, 40);
      RegisterCSyntax(t.api);
      RegisterScriptSyntax(t.api);
      std::string start;
      for (int i = 0; i < 30; ++i) start += "line " + std::to_string(i) + (i % 7 == 3 ? " /* c" : "") + "\r\n";
      t.Load(start);
      Commands select;
      select.Op(kOpSetSyntax).U8(syntax).End();
      t.Run(select);
      std::string trail;
      for (int step = 0; step < 50; ++step) {
        Commands c;
        int kind = static_cast<int>(random() % 10);
        c.GoTo(1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % t.K().doc.LineCount()));
        if (kind < 6) c.Op(kOpInsertInline).Text(pieces[random() % std::size(pieces)]);
        else if (kind < 8) c.Op(kOpDeleteChar);
        else if (kind == 8) c.Op(kOpUndo);
        else c.Op(kOpRedo);
        c.End();
        t.Run(c);
        trail += std::to_string(kind) + " ";
        // The window sits where the cursor took it; a fresh text is drawn whole.
        std::vector<std::string> shown = AllRuns(t);
        TestKernel fresh(0, 8, 40);
        RegisterCSyntax(fresh.api);
        RegisterScriptSyntax(fresh.api);
        fresh.Load(t.Text());
        Commands same;
        same.Op(kOpSetSyntax).U8(syntax).End();
        fresh.Run(same);
        std::vector<std::string> expected = AllRuns(fresh);
        ReleaseSyntaxes(fresh.api);
        ASSERT_EQ(shown, expected) << "syntax " << int(syntax) << " session " << session << " steps " << trail;
      }
      ReleaseSyntaxes(t.api);
    }
  }
}

}  // namespace
}  // namespace edit_kernel
