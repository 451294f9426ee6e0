// The memo editor's search and replace over small texts: whole words, the
// messages at the text's ends, Replace All in both directions.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "controls/memo_edit.h"
#include "foundation/foundation_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Message boxes go to the recording presenter, which keeps their text and count and supplies the
// answer, so no test waits for a user.
class MemoSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetErrorPresenter(&presenter_); }
  void TearDown() override { SetErrorPresenter(previous_); }

  void Load(const std::string &text) {
    ASSERT_EQ(editor_.OpenFile(""), 1);
    EdPos pos;
    editor_.Buffer()->GetStartPos(&pos);
    editor_.Buffer()->PutText(&pos, text.data(), static_cast<int32_t>(text.size()));
    editor_.Buffer()->EndPutText(&pos);
    editor_.ResetView();
  }
  // GetText moves the position on by what it returns, so the loop reads the text in pieces of up
  // to 64 characters until nothing is left.
  std::string Text() {
    EdPos pos;
    editor_.Buffer()->GetStartPos(&pos);
    std::string out;
    char chunk[64];
    for (int32_t n; (n = editor_.Buffer()->GetText(&pos, chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    return out;
  }
  // Overwrites all flags, so a current match or a passed end from an earlier case does not carry
  // over. The strings are copied unchecked and must fit the record's 80-character fields.
  void Find(const char *find, uint32_t flags, const char *replacement = "") {
    MemoSearchRecord *record = editor_.GetSearchRecord();
    std::strcpy(record->findText, find);
    std::strcpy(record->replaceText, replacement);
    record->flags = flags;
    record->replaceCount = 0;
  }

  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
  CMEdit editor_;
};

// The cases put a blank, a line edge, a letter, an underscore or a bracket beside "ab"; the letter
// and the underscore are the ones that prevent a match.
TEST_F(MemoSearchTest, WholeWordsStopOnlyBetweenNonWordCharacters) {
  struct Case {
    const char *text;
    int column;  // -1: no match
  } cases[] = {{"x ab.", 2}, {"ab x", 0}, {"x ab", 2}, {"cab", -1}, {"abc", -1}, {"ab_x", -1}, {"(ab)", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Load(c.text);
    Find("ab", kSearchWholeWords | kSearchMatchCase);
    int found = editor_.SearchText();
    EXPECT_EQ(found, c.column >= 0 ? 1 : 0);
    if (found) {
      EXPECT_EQ(editor_.m_anchor.column, c.column);
      EXPECT_EQ(editor_.m_caret.column, c.column + 2);
    } else {
      EXPECT_EQ(editor_.m_caret.column, 0);  // the caret stays
    }
  }
}

// With the caret at the very start the first pass covers the whole text, so FindNext shows one
// message and puts no question.
TEST_F(MemoSearchTest, ASearchFromTheStartWithoutAMatchSaysSoWithoutAsking) {
  Load("one\r\ntwo\r\n");
  Find("three", 0);
  EXPECT_EQ(editor_.FindNext(), 0);
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(presenter_.boxText, "The text was not found.");
}

TEST_F(MemoSearchTest, PassingTheEndAsksAndGoesOnFromTheStart) {
  Load("ab cd\r\nef\r\n");
  // Column 3 is behind the only "ab", so the first pass fails and the match at column 0 is reached
  // only by wrapping round.
  editor_.m_caret.column = 3;
  Find("ab", 0);
  presenter_.boxAnswer = IDYES;
  EXPECT_EQ(editor_.FindNext(), 1);
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(presenter_.boxText, "The search has reached the end of the text. Do you want to go on from the start?");
  EXPECT_EQ(editor_.m_caret.lineNumber, 1);
  // The caret stands behind the match: start 0 plus length 2.
  EXPECT_EQ(editor_.m_caret.column, 2);
  // Case does not matter without match case.
  Load("Alpha");
  Find("ALPHA", 0);
  EXPECT_EQ(editor_.SearchText(), 1);
}

// Every case runs on a freshly loaded text and compares both the count and the resulting text, so
// a match replaced twice or missed shows up.
TEST_F(MemoSearchTest, ReplaceAllCoversTheWholeTextInBothDirections) {
  struct Case {
    const char *name;
    uint32_t flags;
    const char *find, *replacement;
    const char *text, *after;
    int count;
  } cases[] = {
      {"forward, line 1's first columns too", 0, "ab", "XY", "ab ab\r\nab", "XY XY\r\nXY", 3},
      {"shorter replacement", 0, "abc", "d", "abc-abc!", "d-d!", 2},
      {"longer replacement", 0, "a", "xyz", "a a", "xyz xyz", 2},
      {"backward, replacement holding the text", kSearchBackwards, "ab", "abab", "ab ab", "abab abab", 2},
      {"backward over lines", kSearchBackwards, "q", "Q", "q\r\nqq", "Q\r\nQQ", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    // A caret at column 1 would miss a match at column 0 if Replace All started from it; it has to
    // move to the text's edge first.
    editor_.m_caret.column = 1;
    Find(c.find, c.flags | kSearchMatchCase, c.replacement);
    EXPECT_EQ(editor_.Replace(true), c.count);
    EXPECT_EQ(Text(), c.after);
  }
}

// Replace All over random texts against a plain replace: forwards from the
// left, backwards from the right, each match replaced once.
TEST_F(MemoSearchTest, ReplaceAllReplacesEveryMatchOnce) {
  // A fixed seed gives the same 200 rounds on every run, so a failure can be repeated.
  std::mt19937 random(9);
  const char *finds[] = {"a", "ab", "ba", "aa"};
  const char *replacements[] = {"", "x", "xyz", "ab", "aa"};
  const char *pieces[] = {"a", "b", " ", "\r\n"};
  for (int round = 0; round < 200; ++round) {
    std::string text;
    // Up to 19 pieces. So small an alphabet makes adjacent and overlapping matches frequent, and
    // the line breaks check that no match crosses a line.
    for (int i = static_cast<int>(random() % 20); i > 0; --i) text += pieces[random() % 4];
    const std::string find = finds[random() % 4];
    const std::string replacement = replacements[random() % 5];
    const bool backwards = random() % 2 == 0;
    std::string expected = text;
    int count = 0;
    if (!backwards) {
      // The search resumes behind the replacement; otherwise "a" to "aa" would find its own output
      // for ever.
      for (size_t at = expected.find(find); at != std::string::npos; at = expected.find(find, at + replacement.size())) {
        expected.replace(at, find.size(), replacement);
        ++count;
      }
    } else {
      size_t end = expected.size();
      while (end >= find.size()) {
        // The second argument of rfind is the last allowed start, so a match ends at or before the
        // previous one's start. In "aaa" the find text "aa" is taken at 1; then end is 1, shorter
        // than the find text, and the loop stops with one replacement.
        size_t at = expected.rfind(find, end - find.size());
        if (at == std::string::npos) break;
        expected.replace(at, find.size(), replacement);
        ++count;
        end = at;
      }
    }
    SCOPED_TRACE(::testing::PrintToString(text) + " " + find + " -> " + replacement + (backwards ? " backwards" : ""));
    Load(text);
    Find(find.c_str(), kSearchMatchCase | (backwards ? kSearchBackwards : 0), replacement.c_str());
    // ASSERT ends the test at the first wrong round; the trace above names its text, find text,
    // replacement and direction.
    ASSERT_EQ(editor_.Replace(true), count);
    ASSERT_EQ(Text(), expected);
  }
}

TEST_F(MemoSearchTest, TheSelectionsFirstLineBecomesTheFindText) {
  Load("alpha beta\r\ngamma");
  // Column 7 lies inside "beta", which takes columns 6 to 10, so the word has to be found
  // backwards from the caret as well as forwards.
  editor_.m_caret.column = 7;
  editor_.PrepareSearch();
  EXPECT_STREQ(editor_.GetSearchRecord()->findText, "beta");
  EXPECT_EQ(editor_.GetSearchRecord()->flags & kSearchAtMatch, 0u);
  // A selection across lines: its first line only, and no current match.
  editor_.SelectMatch(6, 10);
  editor_.m_caret.line = editor_.m_caret.line->next;
  editor_.m_caret.lineNumber = 2;
  editor_.m_caret.column = 2;
  editor_.PrepareSearch();
  EXPECT_STREQ(editor_.GetSearchRecord()->findText, "beta");
  EXPECT_EQ(editor_.GetSearchRecord()->flags & kSearchAtMatch, 0u);
  // A selection within a line is the current match.
  editor_.m_caret.line = editor_.m_anchor.line;
  editor_.m_caret.lineNumber = 1;
  editor_.m_caret.column = 10;
  editor_.PrepareSearch();
  EXPECT_EQ(editor_.GetSearchRecord()->flags & kSearchAtMatch, kSearchAtMatch);
}

// No file is opened here, so the editor has no buffer, and these calls must return before they use
// one.
TEST_F(MemoSearchTest, AnEditorWithoutADocumentFindsNothingAndCopiesNothing) {
  CMEdit empty;
  EXPECT_EQ(empty.SearchText(), 0);
  empty.PrepareSearch();
  empty.GoToLine(3);
  std::string copied;
  EXPECT_EQ(empty.CopySelection(&copied), 0);
  EXPECT_EQ(empty.Replace(true), 0);
  EXPECT_EQ(empty.Undo(), 0);
  EXPECT_EQ(empty.InsertText("x"), 0);
  EXPECT_FALSE(empty.IsAtEnd());
}

TEST_F(MemoSearchTest, GoingToALineStaysWithinTheText) {
  Load("a\r\nb\r\nc");
  struct Case {
    int32_t asked, line;
  } cases[] = {{2, 2}, {0, 1}, {-5, 1}, {3, 3}, {99, 3}};
  for (const Case &c : cases) {
    editor_.GoToLine(c.asked);
    EXPECT_EQ(editor_.GetCaretLine(), c.line) << c.asked;
    // GetCaretColumn counts from 1, unlike m_caret.column, which counts from 0.
    EXPECT_EQ(editor_.GetCaretColumn(), 1);
    EXPECT_EQ(editor_.m_caret.line, editor_.Buffer()->GetLine(c.line));
  }
}

TEST_F(MemoSearchTest, TheEndIsTheLastTerminatedLinesEnd) {
  Load("ab\r\ncd");
  editor_.m_caret.column = 2;
  EXPECT_TRUE(editor_.IsAtEnd());
  Load("ab\r\n");
  editor_.m_caret.column = 2;
  EXPECT_TRUE(editor_.IsAtEnd());
  EXPECT_FALSE(editor_.IsAtStart());
}

// The find dialog as it drives an editor: it stores the typed text and
// searches forwards from where the caret stands.
class FindDialogDouble : public ISearchDialogs {
 public:
  void RunFind(ISearchReplace &editor, HWND) override {
    MemoSearchRecord *record = editor.GetSearchRecord();
    // The prepared text and the editor's state are noted first, because the lines below overwrite
    // the record and the state flag is set only while the dialog runs.
    prepared = record->findText;
    stateDuringRun = static_cast<CMEdit &>(editor).State();
    std::strcpy(record->findText, typed);
    editor.ClearSelection();
    record->flags &= ~(kSearchAtMatch | kSearchPassedEnd | kSearchBackwards | kSearchMatchCase | kSearchWholeWords);
    // Mirrors SearchText: a search from the start covers the whole text, so no question about
    // wrapping is due.
    if (editor.IsAtStart()) record->flags |= kSearchPassedEnd;
    record->replaceCount = 0;
    found = editor.FindNext();
  }
  void RunReplace(ISearchReplace &, HWND) override { ++replaceRuns; }
  const char *typed = "";
  std::string prepared;
  uint32_t stateDuringRun = 0;
  // -1 cannot come from FindNext, so it shows that RunFind did not run.
  int found = -1, replaceRuns = 0;
};

TEST_F(MemoSearchTest, TheFindDialogRunsOnTheEditorAndIsMissedWhenAbsent) {
  Load("alpha beta\r\nbeta");
  editor_.m_caret.column = 7;
  FindDialogDouble dialogs;
  dialogs.typed = "BETA";
  ISearchDialogs *previous = SetSearchDialogs(&dialogs);
  editor_.RunSearchDialog(false, nullptr);
  EXPECT_EQ(dialogs.prepared, "beta");  // the caret's word
  EXPECT_EQ(dialogs.stateDuringRun & kMemoSearchDialog, kMemoSearchDialog);
  EXPECT_EQ(editor_.State() & kMemoSearchDialog, 0u);
  EXPECT_EQ(dialogs.found, 1);
  EXPECT_EQ(editor_.m_caret.lineNumber, 2);  // the next "beta" after the caret's
  // The replace dialog is not opened on a read-only document.
  editor_.SetReadOnly(true);
  editor_.RunSearchDialog(true, nullptr);
  EXPECT_EQ(dialogs.replaceRuns, 0);
  // Puts back what was set before the double, and the calls below then run without any dialogs and
  // must raise error 16.
  SetSearchDialogs(previous);
  editor_.SetReadOnly(false);
  EXPECT_EQ(RaisedError([&] { editor_.RunSearchDialog(false, nullptr); }), 16);
  // The dialog flag must be cleared although the dialog did not run.
  EXPECT_EQ(editor_.State() & kMemoSearchDialog, 0u);
}

}  // namespace
