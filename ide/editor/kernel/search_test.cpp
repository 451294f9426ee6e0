// Searching, replacing and bracket matching through the kernel's command
// strings, as the find and replace dialogs drive them: the span each search
// highlights, scanning in both directions and inside blocks, replace-all
// against a plain model with one undo taking it all back, over-long
// replacements, protected lines, host strings and bracket pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ide/editor/kernel/search.h"
#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Without the from-cursor bit the scan begins at the start of the text, and without the case bit
// it ignores case, so tests that need exact case add kSearchOptCaseSensitive.
constexpr uint16_t kWholeForward = kSearchOptWholeText | kSearchOptForward;

// The host's side of a search: its search pointer and found byte.
struct Finder {
  explicit Finder(TestKernel &kernel) : k(kernel) {}
  // An ASSERT that fails leaves its test early, so the release happens here as well. Tests declare
  // the Finder after its TestKernel; destruction runs in reverse order, so the kernel is still
  // there to take the command.
  ~Finder() { Release(); }

  // The command gets the addresses of search and found, so this object has to stay where it is
  // while a search is open. The return value is a SearchResult or a pattern error number.
  uint8_t First(const char *pattern, uint16_t options) {
    Commands c;
    c.Op(kOpSearchFirst).I16(static_cast<int16_t>(options)).Ptr(pattern).Ptr(&search).Ptr(&found).Ret();
    return Status(c);
  }
  uint8_t Again() {
    Commands c;
    c.Op(kOpSearchAgain).Ptr(&search).Ptr(&found).Ret();
    return Status(c);
  }
  // Uses up the current match inside the Search, but the found byte is not handed over here and
  // keeps its old value until Again writes it. A loop on found therefore has to call Again after
  // each Replace.
  uint8_t Replace(const char *replacement) {
    Commands c;
    c.Op(kOpReplace).Ptr(&search).Ptr(replacement).Ret();
    return Status(c);
  }
  void Release() {
    // With no search open nothing runs at all, so a caller that needs its undo group closed cannot
    // count on this method for it.
    if (!search) return;
    Commands c;
    c.Op(kOpReleaseSearch).Ptr(&search).End();
    k.Run(c);
  }
  // Every match replaced, as the replace dialog's "all" does; the count.
  int ReplaceAll(const char *pattern, const char *replacement, uint16_t options) {
    int count = 0;
    EXPECT_EQ(First(pattern, options), 0);
    while (found) {
      EXPECT_EQ(Replace(replacement), 0);
      // Counts matches offered, not texts changed: a replacement too long for its line also
      // returns 0 and is counted.
      ++count;
      EXPECT_EQ(Again(), 0);
    }
    Release();
    // End closes the undo group, while the searches and replacements finish with Ret and leave it
    // open. That is why a single undo later takes back the whole replace-all.
    Commands end;
    end.End();
    k.Run(end);
    return count;
  }
  // The highlight as "line:start-end" in columns.
  std::string Shown() const {
    // Reads the kernel's highlight rather than the byte offsets in Search, so the numbers are
    // display columns with the end exclusive. In "xa\tb" the tab runs from column 3 up to 9, so a
    // match of a, tab and b shows as 1:2-10.
    const EditKernel &kernel = KernelOf(k.view);
    if (!found) return "none";
    return std::to_string(kernel.match.start.line) + ":" + std::to_string(kernel.match.start.column) + "-" +
           std::to_string(kernel.match.end.column);
  }

  // Splits the 16-bit result: the high byte is the command's status, the low byte holds result
  // bits expected to be 0. A result of 0x0300 thus gives status 3.
  uint8_t Status(Commands &c) {
    uint16_t result = k.Run(c);
    EXPECT_EQ(result & 0xFF, 0) << "result bits";
    return static_cast<uint8_t>(result >> 8);
  }

  TestKernel &k;
  Search *search = nullptr;
  uint8_t found = 0;
};

void Undo(TestKernel &k, bool redo = false) {
  Commands c;
  c.Op(redo ? kOpRedo : kOpUndo).End();
  k.Run(c);
}

struct SearchCase {
  const char *text;
  const char *pattern;
  uint16_t options;
  const char *expected;  // "line:start-end", "none" or "error N"
};

TEST(Search, EachPatternHighlightsItsSpanOrGivesItsError) {
  constexpr uint16_t re = kWholeForward | kSearchOptRegExp | kSearchOptCaseSensitive;
  constexpr uint16_t plain = kWholeForward | kSearchOptCaseSensitive;
  // Pairs of cases show what an option changes: "a.b" finds the literal dot at column 5 as plain
  // text but "axb" at column 1 as an expression, and "[a" is an error only as an expression. "\x"
  // without hex digits stands for the letter x, a line break in a pattern separates alternatives
  // just as "|" does, and an eleventh group is one too many.
  const SearchCase cases[] = {
      {"axb a.b", "a.b", plain, "1:5-8"},
      {"axb a.b", "a.b", re, "1:1-4"},
      {"inside\nin in", "in", plain | kSearchOptWholeWords, "2:1-3"},
      {"xa\tb", "A\\tB", kWholeForward | kSearchOptRegExp, "1:2-10"},
      {"xA", "\\d65", re, "1:2-3"},
      {"xA", "\\x41", re, "1:2-3"},
      {"yx", "\\x", re, "1:2-3"},
      {"one\ntwo\nb", "a\nb", re, "3:1-2"},
      {"one\ntwo\nb", "a|b", re, "3:1-2"},
      {"abc\nxyz", "[xy]+z", re, "2:1-4"},
      {"abc", "{a}{b}{c}{d}{e}{f}{g}{h}{i}{j}{k}", re, "error 6"},
      {"abc", "*a", re, "error 13"},
      {"abc", "a**", re, "error 10"},
      {"abc", "[z-a]", re, "error 11"},
      {"abc", "[ab", re, "error 12"},
      {"abc", "a\\", re, "error 14"},
      {"abc", "{a", re, "error 8"},
      {"abc", "(a", re, "error 7"},
      {"abc", "(a?)*", re, "error 9"},
      {"abc", "[a", plain, "none"},
      {"Hello", "hello", plain, "none"},
      {"Hello", "hello", kWholeForward, "1:1-6"},
  };
  for (const SearchCase &c : cases) {
    // A fresh kernel per case keeps the cursor and highlight of one case out of the next.
    TestKernel k;
    k.Load(c.text);
    Finder f(k);
    uint8_t status = f.First(c.pattern, c.options);
    std::string got = status ? "error " + std::to_string(status) : f.Shown();
    EXPECT_EQ(got, c.expected) << c.pattern << " in " << c.text;
  }
}

TEST(Search, RepeatedSearchesVisitEveryMatchInEitherDirection) {
  TestKernel k;
  k.Load("xaxa\nbab");
  Finder f(k);
  ASSERT_EQ(f.First("a", kWholeForward), 0);
  std::vector<std::string> forward;
  while (f.found) {
    forward.push_back(f.Shown());
    ASSERT_EQ(f.Again(), 0);
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"1:2-3", "1:4-5", "2:2-3"}));
  f.Release();

  // Leaving out the forward bit makes the search run backward, here from the end of the text.
  ASSERT_EQ(f.First("a", kSearchOptWholeText), 0);
  std::vector<std::string> backward;
  while (f.found) {
    backward.push_back(f.Shown());
    ASSERT_EQ(f.Again(), 0);
  }
  EXPECT_EQ(backward, (std::vector<std::string>{"2:2-3", "1:4-5", "1:2-3"}));
  EXPECT_EQ(k.Cursor(), (TextPos{2, 1}));
}

TEST(Search, PatternsThatMatchNothingStillMoveOn) {
  TestKernel k;
  k.Load("ab\n\ncd");
  Finder f(k);
  for (uint16_t direction : {uint16_t{kSearchOptForward}, uint16_t{0}}) {
    ASSERT_EQ(f.First("x*", kSearchOptWholeText | kSearchOptRegExp | direction), 0);
    int count = 0;
    // The bound of 100 ends the loop if an empty match were found at the same place again and
    // again, so the test fails instead of hanging.
    while (f.found && count < 100) {
      ++count;
      ASSERT_EQ(f.Again(), 0);
    }
    // "ab" and "cd" have three places each, before, between and behind their letters, and the
    // empty line has one: 3 + 1 + 3 = 7.
    EXPECT_EQ(count, 7) << "direction " << direction;  // every gap between characters, and the empty line
    f.Release();
  }
}

TEST(Search, FromTheCursorAndInsideBlocks) {
  TestKernel k;
  k.Load("ab ab ab\nab ab ab");
  Finder f(k);
  Commands at;
  at.GoTo(4, 1).End();
  k.Run(at);
  // A match that begins right at the cursor counts: column 4 is where the second "ab" starts.
  ASSERT_EQ(f.First("ab", kWholeForward | kSearchOptFromCursor), 0);
  EXPECT_EQ(f.Shown(), "1:4-6");
  f.Release();
  // A search moves the cursor, so it is put back before the backward one. That one must end at or
  // before column 4, which leaves only the first "ab".
  k.Run(at);
  ASSERT_EQ(f.First("ab", kSearchOptWholeText | kSearchOptFromCursor), 0);
  EXPECT_EQ(f.Shown(), "1:1-3");
  f.Release();

  // A stream block from line 1 column 5 to line 2 column 4: only the
  // matches inside it.
  EditKernel &kernel = k.K();
  kernel.options |= kOptPersistentBlocks;
  kernel.options &= ~kOptBlockHidden;
  kernel.doc.Set(kSlotBlockStart, {4, 1});
  kernel.doc.Set(kSlotBlockEnd, {3, 2});
  std::vector<std::string> seen;
  ASSERT_EQ(f.First("ab", kSearchOptForward), 0);
  while (f.found) {
    seen.push_back(f.Shown());
    ASSERT_EQ(f.Again(), 0);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1:7-9", "2:1-3"}));
  f.Release();
  // Starting at a cursor outside the block is refused.
  Commands home;
  home.GoTo(1, 1).End();
  k.Run(home);
  EXPECT_EQ(f.First("ab", kSearchOptForward | kSearchOptFromCursor), kSearchCursorOutsideBlock);

  // A column block over columns 4-5 of both lines.
  kernel.blockType = kBlockColumn;
  // A column block is kept apart from the stream block's slots and holds display columns, both
  // inclusive. Columns 4-5 just hold one "ab", shown as 4-6 because a highlight's end is
  // exclusive.
  kernel.columnBlockStart = {4, 1};
  kernel.columnBlockEnd = {5, 2};
  seen.clear();
  ASSERT_EQ(f.First("ab", kSearchOptForward), 0);
  while (f.found) {
    seen.push_back(f.Shown());
    ASSERT_EQ(f.Again(), 0);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"1:4-6", "2:4-6"}));
  f.Release();

  // A hidden block counts as no block, even though its bounds are still set.
  kernel.options |= kOptBlockHidden;
  EXPECT_EQ(f.First("ab", kSearchOptForward), kSearchNoBlock);
}

TEST(Search, EditsBetweenSearchesNeverTakeTheScanOutsideTheText) {
  TestKernel k;
  k.Load("ab\nab\nab\nab");
  EditKernel &kernel = k.K();
  kernel.options |= kOptPersistentBlocks;
  kernel.options &= ~kOptBlockHidden;
  kernel.doc.Set(kSlotBlockStart, {0, 1});
  kernel.doc.Set(kSlotBlockEnd, {2, 4});
  Finder f(k);
  ASSERT_EQ(f.First("ab", kSearchOptForward), 0);
  EXPECT_EQ(f.Shown(), "1:1-3");
  // The host's user joins the four lines into one: the block's last line
  // is gone.
  Commands join;
  join.GoTo(3, 1).Op(kOpDeleteChar).Op(kOpRightOfLine).Op(kOpDeleteChar).Op(kOpRightOfLine).Op(kOpDeleteChar).End();
  k.Run(join);
  ASSERT_EQ(k.Lines(), "abababab");
  std::vector<std::string> seen;
  while (true) {
    ASSERT_EQ(f.Again(), 0);
    if (!f.found) break;
    seen.push_back(f.Shown());
  }
  // The scan goes on behind the first match, at byte 2 of the joined line, and takes the matches
  // at bytes 2, 4 and 6. The search was started on four lines, so it must limit itself to the one
  // that is left.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:3-5", "1:5-7", "1:7-9"}));
  // The last scan found nothing, so no match is left to replace, although the search is still
  // open.
  EXPECT_EQ(f.Replace("x"), kSearchNothingToReplace);
  f.Release();
  ASSERT_EQ(f.First("b", kSearchOptWholeText), 0);
  Commands shorten;
  // The backward search left the cursor on the final "b", at column 8. The first deletion removes
  // it and the second removes the leading "a", so the line shrinks from eight bytes to six.
  shorten.Op(kOpDeleteChar).Op(kOpLeftOfLine).Op(kOpDeleteChar).End();
  k.Run(shorten);
  ASSERT_EQ(k.Lines(), "bababa");
  // The scan was to end at byte 7, past the shortened line's end.
  EXPECT_EQ(f.Again(), 0);
  // With the scan's end pulled back to byte 6, the rightmost "b" of "bababa" is at byte 4, which
  // is column 5.
  EXPECT_EQ(f.Shown(), "1:5-6");
}

TEST(Search, TheHighlightComesAndGoesWithUndo) {
  TestKernel k;
  k.Load("ab ab");
  Finder f(k);
  ASSERT_EQ(f.First("ab", kWholeForward), 0);
  ASSERT_EQ(f.Again(), 0);
  EXPECT_EQ(f.Shown(), "1:4-6");
  Commands end;
  end.End();
  // Closes the group that both searches recorded in, so the undo below drops the two highlights
  // together and the redo brings back the second one.
  k.Run(end);
  Undo(k);
  EXPECT_FALSE(k.K().matchActive);
  Undo(k, true);
  EXPECT_TRUE(k.K().matchActive);
  EXPECT_EQ(k.K().match.start.column, 4);
  Commands clear;
  // Clearing the highlight is recorded for undo as well, which is why the undo after it shows the
  // match again.
  clear.Op(kOpClearMatch).End();
  k.Run(clear);
  EXPECT_FALSE(k.K().matchActive);
  Undo(k);
  EXPECT_TRUE(k.K().matchActive);
  EXPECT_EQ(k.K().match.start.column, 4);
}

TEST(Replace, GroupReferencesAndLineBreaksAreExpanded) {
  struct ReplaceCase {
    const char *text;
    const char *pattern;
    const char *replacement;
    uint16_t options;
    const char *expected;
    int count;
  };
  constexpr uint16_t re = kWholeForward | kSearchOptRegExp | kSearchOptCaseSensitive;
  // The replacement "\1=\0\" swaps two groups and loses its trailing backslash. With "x*" on "ab",
  // each inserted "-" leaves the scan right behind it, where noEmptyAt bars another empty match,
  // so the next is one character on and the result is "-a-b-". The case with "\r\n" is plain text
  // but still takes the typed path because of the break, and CR LF splits the line once, not
  // twice.
  const ReplaceCase cases[] = {
      {"ab cd\nef", "{[a-z]+}", "\\0-\\0", re, "ab-ab cd-cd\nef-ef", 3},
      {"k=v", "{[a-z]}={[a-z]}", "\\1=\\0\\", re, "v=k", 1},
      {"a,b", ",", "\\n", re, "a\nb", 1},
      {"a,b", ",", "\\t\\$\\x", re, "a\t\nxb", 1},
      {"one\ntwo", "^", "// ", re, "// one\n// two", 2},
      {"ab", "x*", "-", re, "-a-b-", 3},
      {"a.b.c", ".", "::", kWholeForward | kSearchOptCaseSensitive, "a::b::c", 2},
      {"Cat cat CAT", "cat", "dog", kWholeForward, "dog dog dog", 3},
      {"cat catalog", "cat", "x", kWholeForward | kSearchOptCaseSensitive | kSearchOptWholeWords, "x catalog", 1},
      {"a b", " ", "", kWholeForward | kSearchOptCaseSensitive, "ab", 1},
      {"aXa", "a", "a\r\nb", kWholeForward | kSearchOptCaseSensitive, "a\nbXa\nb", 2},
  };
  for (const ReplaceCase &c : cases) {
    // Batch mode changes only highlighting and repainting, so the text, the count and the undo
    // must come out the same both ways.
    for (uint16_t batch : {uint16_t{0}, uint16_t{kSearchOptBatch}}) {
      TestKernel k;
      k.Load(c.text);
      Finder f(k);
      EXPECT_EQ(f.ReplaceAll(c.pattern, c.replacement, c.options | batch), c.count) << c.pattern;
      EXPECT_EQ(k.Lines(), c.expected) << c.pattern << " by " << c.replacement;
      // One undo takes the whole replace-all back, one redo does it again.
      Undo(k);
      EXPECT_EQ(k.Lines(), c.text) << c.pattern;
      Undo(k, true);
      EXPECT_EQ(k.Lines(), c.expected) << c.pattern;
    }
  }
}

TEST(Replace, BatchReplacingRepaintsTheTouchedLinesOnceAtTheEnd) {
  TestKernel k;
  k.Load("a\nx\na\nx\na");
  auto marked = [&k] {
    std::string rows;
    for (int row = 0; row < 5; ++row) rows += k.view.rows[static_cast<size_t>(row)].repaintColumn ? '*' : '.';
    return rows;
  };
  // Loading the text may leave repaint marks, so they are cleared to let the checks see only those
  // of the replace-all.
  for (KernelRow &row : k.view.rows) row.repaintColumn = 0;
  Finder f(k);
  ASSERT_EQ(f.First("x", kWholeForward | kSearchOptBatch), 0);
  while (f.found) {
    ASSERT_EQ(f.Replace("y"), 0);
    ASSERT_EQ(f.Again(), 0);
  }
  EXPECT_EQ(marked(), ".....");
  f.Release();
  EXPECT_EQ(marked(), ".***.");
  EXPECT_EQ(k.Lines(), "a\ny\na\ny\na");
}

// A host that closes an undo group after each replacement: at the undo
// limit the oldest groups go, and the groups left still undo exactly.
TEST(Replace, ReplacementsInGroupsOfTheirOwnUndoPastTheUndoLimit) {
  TestKernel k;
  k.Load("ab ab ab ab ab ab ab ab");
  Commands limit;
  limit.Op(kOpSetUndoLimit).I32(3).End();
  k.Run(limit);
  Finder f(k);
  Commands end;
  end.End();
  ASSERT_EQ(f.First("ab", kWholeForward | kSearchOptCaseSensitive), 0);
  // Closes the group of the first search, so that each pass of the loop below makes one group from
  // its replacement and the search that follows.
  k.Run(end);
  while (f.found) {
    // ReplacePlain forgets its stored and shared text markers when a new group is about to start,
    // so each group here saves its own "xyz" and "ab". Markers kept across groups would point at
    // text that goes away with the oldest group.
    ASSERT_EQ(f.Replace("xyz"), 0);
    ASSERT_EQ(f.Again(), 0);
    k.Run(end);
  }
  ASSERT_EQ(k.Lines(), "xyz xyz xyz xyz xyz xyz xyz xyz");
  for (int i = 0; i < 5; ++i) Undo(k);
  // Of eight replacements the limit keeps the last three groups, so the last two of the five undos
  // find nothing to take back. The redos below likewise have three groups to bring back.
  EXPECT_EQ(k.Lines(), "xyz xyz xyz xyz xyz ab ab ab");
  for (int i = 0; i < 5; ++i) Undo(k, true);
  EXPECT_EQ(k.Lines(), "xyz xyz xyz xyz xyz xyz xyz xyz");
}

// Storing the replacement must not disturb text saved earlier for undo
// (it sits at the end of the scratch store, where the copy goes).
TEST(Replace, TextSavedBeforeTheSearchStillUndoesExactly) {
  TestKernel k;
  k.Load("one two\nab ab");
  Commands cut;
  cut.GoTo(5, 1).Op(kOpDeleteChar).Op(kOpDeleteChar).Op(kOpDeleteChar).End();
  k.Run(cut);
  ASSERT_EQ(k.Lines(), "one \nab ab");
  Finder f(k);
  EXPECT_EQ(f.ReplaceAll("ab", "xyz", kWholeForward | kSearchOptCaseSensitive), 2);
  ASSERT_EQ(k.Lines(), "one \nxyz xyz");
  // The first undo takes back both replacements, the second the three deletions, which ran as one
  // command string and so form one group.
  Undo(k);
  Undo(k);
  EXPECT_EQ(k.Lines(), "one two\nab ab");
  Undo(k, true);
  Undo(k, true);
  EXPECT_EQ(k.Lines(), "one \nxyz xyz");
}

TEST(Replace, BackwardReplacingWorksFromTheEnd) {
  TestKernel k;
  k.Load("a1 a2\na3");
  Finder f(k);
  // Backward the order is a3, a2, a1. After each replacement the next scan ends where the replaced
  // match began, so the longer text neither shifts the matches still to come nor gets scanned
  // itself.
  EXPECT_EQ(f.ReplaceAll("a", "bb", kSearchOptWholeText | kSearchOptCaseSensitive), 3);
  EXPECT_EQ(k.Lines(), "bb1 bb2\nbb3");
}

struct NotifyCount {
  int tooLong = 0;
};
void CountTooLong(void *user, uint16_t bits, KernelStatus *) {
  if (bits & kNotifyLineTooLong) ++static_cast<NotifyCount *>(user)->tooLong;
}

TEST(Replace, AReplacementTooLongForItsLineLeavesTheMatchAndGoesOn) {
  TestKernel k;
  EditKernel &kernel = k.K();
  // Two bytes short of the limit: replacing the one "x" by four characters gives limit - 2 - 1 +
  // 4, one byte too many.
  std::string longLine(static_cast<size_t>(kernel.maxLineLength) - 2, 'y');
  longLine[5] = 'x';
  k.Load(longLine + "\nx\n\tx");
  NotifyCount counts;
  kernel.listeners[0] = {0xFFFF, &CountTooLong, &counts};
  Finder f(k);
  // All three matches are offered, but the first is refused with status 0 and a notification. The
  // scan then goes on behind it and replaces the other two.
  EXPECT_EQ(f.ReplaceAll("x", "1234", kWholeForward | kSearchOptCaseSensitive), 3);
  EXPECT_EQ(k.Lines(), longLine + "\n1234\n\t1234");
  EXPECT_EQ(counts.tooLong, 1);

  // Columns count too: a tab that would push the line past the limit.
  k.Load("x" + std::string(static_cast<size_t>(kernel.maxLineLength) - 7, 'z'));
  counts.tooLong = 0;
  EXPECT_EQ(f.ReplaceAll("x", "\\t", kWholeForward | kSearchOptRegExp), 1);
  EXPECT_EQ(counts.tooLong, 1);
  EXPECT_EQ(k.Lines().front(), 'x');
}

TEST(Replace, ProtectedLinesAndMissingMatchesAreRefused) {
  TestKernel k;
  k.Load("ab\nab");
  Commands protect;
  protect.Op(kOpSetLineValue).I32(1).I16(static_cast<int16_t>(kProtectedLineBit)).End();
  k.Run(protect);
  Finder f(k);
  ASSERT_EQ(f.First("ab", kWholeForward), 0);
  EXPECT_EQ(f.Replace("x"), kStatusProtected);
  EXPECT_EQ(f.Again(), 0);
  EXPECT_EQ(f.Replace("x"), 0);
  // The replacement just made used up the match, so a second one needs another search first.
  EXPECT_EQ(f.Replace("x"), kSearchNothingToReplace);
  EXPECT_EQ(k.Lines(), "ab\nx");
}

// Replace-all over random texts against a string model, then undone and
// redone: the shared saved text of plain searches, the per-match saved
// text of case-insensitive ones and the typed path of group references.
TEST(Replace, RandomReplaceAllMatchesAModelAndUndoesExactly) {
  const char *words[] = {"ab", "ba", "a", "b", "aab", " ", "\t"};
  for (int seed = 1; seed <= 40; ++seed) {
    // Seeding with the loop number makes a failing seed give the same text and options on every
    // run.
    std::mt19937 random(static_cast<unsigned>(seed));
    std::string text;
    int lines = 1 + static_cast<int>(random() % 30);
    for (int line = 0; line < lines; ++line) {
      int count = static_cast<int>(random() % 12);
      for (int i = 0; i < count; ++i) text += words[random() % 7];
      if (line + 1 < lines) text += '\n';
    }
    std::string find = words[random() % 4];
    // Most replacements are a word plus "b" and often contain the pattern again, which would show
    // up a scan that goes back over inserted text; the empty ones test deletion alone.
    std::string by = random() % 4 == 0 ? "" : words[random() % 7] + std::string("b");
    // Variant 0 is plain and case-sensitive, where the deletions share one saved text; 1 ignores
    // case and saves each match; 2 uses a group, and its "\9" sends the replacement down the typed
    // path.
    int variant = seed % 3;
    uint16_t options = kWholeForward | (variant == 0 ? kSearchOptCaseSensitive : 0) | (seed % 2 ? kSearchOptBatch : 0);
    std::string pattern = find;
    std::string replacement = by;
    if (variant == 2) {
      options |= kSearchOptRegExp;
      pattern = "{" + find + "}";
      replacement = by + "\\9";  // group 10 matched nothing: no text
    }
    TestKernel k;
    k.Load(text);
    text = k.Lines();  // a final line end leaves no empty line behind it
    // Forward the leftmost match goes first; backward the rightmost, and
    // the next must end before it begins.
    bool backward = seed % 4 == 1;
    if (backward) options &= ~kSearchOptForward;
    std::string model;
    // The bound includes text.size(), so an empty text still gets one pass; the last line sets
    // lineStart one past the size and ends the loop.
    for (size_t lineStart = 0; lineStart <= text.size();) {
      size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
      std::string line = text.substr(lineStart, lineEnd - lineStart);
      if (backward) {
        // The condition keeps end - find.size() from wrapping below zero. For "ab" in "abab", end
        // 4 searches starts up to 2 and finds 2, then end 2 finds 0, and end 0 stops.
        for (size_t end = line.size(); end >= find.size();) {
          size_t at = line.rfind(find, end - find.size());
          if (at == std::string::npos) break;
          line.replace(at, find.size(), by);
          end = at;
        }
      } else {
        // Resuming at + by.size() skips the inserted text. Removing "ab" from "aabb" leaves a new
        // "ab", but the search goes on from byte 1 and does not take it.
        for (size_t at = line.find(find); at != std::string::npos; at = line.find(find, at + by.size())) line.replace(at, find.size(), by);
      }
      model += line;
      if (lineEnd < text.size()) model += '\n';
      lineStart = lineEnd + 1;
    }
    Finder f(k);
    f.ReplaceAll(pattern.c_str(), replacement.c_str(), options);
    ASSERT_EQ(k.Lines(), model) << "seed " << seed;
    Undo(k);
    ASSERT_EQ(k.Lines(), text) << "seed " << seed;
    Undo(k, true);
    ASSERT_EQ(k.Lines(), model) << "seed " << seed;
    // Undoing once more leaves redo records waiting, which the typed character below then has to
    // discard.
    Undo(k);
    ASSERT_EQ(k.Lines(), text) << "seed " << seed;
    // A new edit discards the redo records and their saved text.
    Commands type;
    type.GoTo(1, 1).Type('q').End();
    k.Run(type);
    ASSERT_EQ(k.Lines(), "q" + text) << "seed " << seed;
  }
}

TEST(MatchString, MatchesAHostString) {
  TestKernel k;
  struct Case {
    const char *text;
    const char *pattern;
    uint16_t options;
    uint8_t status;
    int32_t offset, length;
  };
  // Offsets count from 0. No match is not an error: it gives status 0 with offset and length 0,
  // while a bad pattern gives the same error number that starting a search would.
  const Case cases[] = {
      {"abbbc", "b+", kSearchOptRegExp | kSearchOptCaseSensitive, 0, 1, 3},
      {"abbbc", "B+", kSearchOptRegExp, 0, 1, 3},
      {"a.b", ".", kSearchOptCaseSensitive, 0, 1, 1},
      {"abc", "x", kSearchOptCaseSensitive, 0, 0, 0},
      {"abc", "[a", kSearchOptRegExp, 12, 0, 0},
  };
  for (const Case &c : cases) {
    // Starting from -1 shows that the command writes both values even when nothing matches or the
    // pattern is wrong.
    int32_t offset = -1, length = -1;
    Commands m;
    m.Op(kOpMatchString).I16(static_cast<int16_t>(c.options)).Ptr(c.text).Ptr(c.pattern).Ptr(&offset).Ptr(&length).End();
    uint16_t result = k.Run(m);
    EXPECT_EQ(result >> 8, c.status) << c.pattern;
    EXPECT_EQ(offset, c.offset) << c.pattern;
    EXPECT_EQ(length, c.length) << c.pattern;
  }
  // A kernel that has matched strings, one with a bad pattern among them, must hold as many
  // allocations as a new one, so the command keeps nothing behind.
  EXPECT_EQ(k.K().storage.Allocations(), TestKernel().K().storage.Allocations());
}

TEST(MatchPair, BracketsWithAndWithoutNesting) {
  // {nesting, unused, twoChar, open1, open2, close1, close2}
  const uint8_t pairs[] = {1, 0, 0, '(', 0, 0, ')', 0, 0, 0, '[', 0, 0, ']', 2, 0, 1, '/', '*', '*', '/'};
  struct Case {
    const char *text;
    TextPos cursor;
    bool forward;
    bool nestingAsked;
    uint8_t status;
    TextPos after;
  };
  const Case cases[] = {
      {"((a))", {1, 1}, true, false, 1, {5, 1}},
      {"((a))", {5, 1}, false, false, 1, {1, 1}},
      {"[[a]]", {1, 1}, true, false, 1, {4, 1}},
      {"(a\n(b)\n)", {1, 1}, true, false, 1, {1, 3}},
      {"(a", {1, 1}, true, false, 0, {1, 1}},
      {"x(", {1, 1}, true, false, 0, {1, 1}},
      {"/* /* */ */", {1, 1}, true, true, 1, {10, 1}},
      {"/* /* */ */", {1, 1}, true, false, 1, {7, 1}},
      {"/* /* */ */", {11, 1}, false, true, 1, {1, 1}},
  };
  for (const Case &c : cases) {
    TestKernel k;
    k.Load(c.text);
    // The kernel is given a pointer to the test's own table, which is declared outside the loop
    // and so outlives each kernel.
    k.K().pairTable = pairs;
    k.K().pairCount = 3;
    Commands m;
    m.GoTo(c.cursor.column, c.cursor.line)
        .Op(kOpMatchPair)
        .U8(c.forward)
        .U8(c.nestingAsked)
        .U8(1)
        .End();
    uint16_t result = k.Run(m);
    EXPECT_EQ(result >> 8, c.status) << c.text;
    EXPECT_EQ(k.Cursor(), c.after) << c.text;
  }
}

}  // namespace
}  // namespace edit_kernel
