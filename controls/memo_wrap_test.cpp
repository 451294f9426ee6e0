// Word wrap measured in the pinned Liberation Mono ("Courier New") on a
// memory device context, as a text area without a window measures: break
// positions, words wider than the window, wrap off and on again, tabs.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "controls/memo_edit.h"
#include "foundation/foundation_test_support.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

struct WrappedLine {
  std::string text;
  // True when the paragraph goes on in the next line, false at its hard end.
  bool soft;
  bool operator==(const WrappedLine &) const = default;
};

// Each test measures with one font on one memory DC, and expected widths are given in multiples of
// average_, so no pixel numbers are fixed.
class MemoWrapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    // A negative height asks for the character height instead of the cell height.
    font_ = CreateFont(-16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    previousFont_ = SelectObject(dc_, font_);
    TEXTMETRICA metrics{};
    GetTextMetrics(dc_, &metrics);
    average_ = metrics.tmAveCharWidth;
    ASSERT_GT(average_, 0);
  }
  void TearDown() override {
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // DC.
    SelectObject(dc_, previousFont_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  // An editor over the text, `columns` characters wide.
  void Open(const std::string &text, int columns) {
    // The buffer is detached before the options are cleared, so that one test can open several
    // texts in turn, each starting unwrapped.
    editor_.DetachBuffer();
    editor_.m_dwOptions = 0;  // each case starts with word wrap off
    ASSERT_EQ(editor_.OpenFile(""), 1);
    EdPos pos;
    editor_.Buffer()->GetStartPos(&pos);
    editor_.Buffer()->PutText(&pos, text.data(), static_cast<int32_t>(text.size()));
    editor_.Buffer()->EndPutText(&pos);
    // Filling the buffer is an edit too; clearing the flag here lets later checks of IsModified
    // speak for the wrapping alone.
    editor_.Buffer()->SetModified(0);
    editor_.ResetView();
    // Has to come before SetWordWrap, which does not re-flow without a measuring DC.
    editor_.SetMeasureContext(dc_, columns * average_);
  }
  std::vector<WrappedLine> Lines() {
    std::vector<WrappedLine> lines;
    CEdBuffer *buffer = editor_.Buffer();
    // The lines form a ring closed by the sentinel, so the walk ends when it comes round to it.
    for (EdLine *line = buffer->Sentinel()->next; line != buffer->Sentinel(); line = line->next)
      lines.push_back({std::string(line->text, line->length), (line->flags & kEdLineSoftBreak) != 0});
    return lines;
  }
  std::string Text() {
    EdPos pos;
    editor_.Buffer()->GetStartPos(&pos);
    std::string out;
    char chunk[64];
    // GetText moves pos on by what it delivered, and 0 ends the loop, so texts longer than one
    // chunk are read whole.
    for (int32_t n; (n = editor_.Buffer()->GetText(&pos, chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    return out;
  }

  // Declared before the editor, and so destroyed after it.
  ScopedResourceLibrary resources_;
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previousFont_ = nullptr;
  int average_ = 0;
  CMEdit editor_;
};

TEST_F(MemoWrapTest, LinesBreakAfterBlanksAndHyphensOrCutWordsWiderThanTheWindow) {
  struct Case {
    const char *name;
    // In "one two three" at 8 columns the break falls after the second blank, at 8. "abcdefghij"
    // at 4 has no boundary and is cut at 4 and again at 8.
    std::string text;
    int columns;
    std::vector<WrappedLine> lines;
  } cases[] = {
      {"after the hyphen", "alpha-beta", 8, {{"alpha-", true}, {"beta", false}}},
      {"after the blank", "one two three", 8, {{"one two ", true}, {"three", false}}},
      {"a long word cut", "abcdefghij", 4, {{"abcd", true}, {"efgh", true}, {"ij", false}}},
      {"a long word cut before others", "abcdefghij kl", 4,
       {{"abcd", true}, {"efgh", true}, {"ij ", true}, {"kl", false}}},
      {"fits", "short", 8, {{"short", false}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.text, c.columns);
    editor_.SetWordWrap(true);
    EXPECT_EQ(Lines(), c.lines);
    // Soft breaks add no characters to the text that is read back.
    EXPECT_EQ(Text(), c.text);
    EXPECT_FALSE(editor_.IsModified());
  }
}

// The text mixes an empty paragraph, hyphens and a word longer than the 12 columns, so joining and
// splitting both have to restore the same breaks.
TEST_F(MemoWrapTest, WrapOffAndOnAgainGivesTheSameTextAndBreaks) {
  const std::string text =
      "the quick brown fox jumps over the lazy dog\r\n"
      "\r\n"
      "a second paragraph, with well-placed hyphens and averyveryverylongword in it\r\n";
  Open(text, 12);
  editor_.SetWordWrap(true);
  const std::vector<WrappedLine> wrapped = Lines();
  EXPECT_GT(wrapped.size(), 8u);
  for (const WrappedLine &line : wrapped) {
    SIZE size{};
    GetTextExtentPoint32(dc_, line.text.data(), static_cast<int>(line.text.size()), &size);
    // Lines ending in a blank are left out, since blanks after a word may hang over the edge.
    if (!line.text.empty() && line.text.back() != ' ') EXPECT_LE(size.cx, 12 * average_) << line.text;
  }
  EXPECT_EQ(Text(), text);
  editor_.SetWordWrap(false);
  for (const WrappedLine &line : Lines()) EXPECT_FALSE(line.soft) << line.text;
  EXPECT_EQ(Text(), text);
  editor_.SetWordWrap(true);
  EXPECT_EQ(Lines(), wrapped);
  EXPECT_FALSE(editor_.IsModified());
}

TEST_F(MemoWrapTest, TabsReachTheNextStopAndNoneBeyondTheLast) {
  // The text stays empty; Open is needed here for the measuring context.
  Open("", 40);
  struct Case {
    std::string text;
    int columns;
  } cases[] = {
      {"ab\t", 8},
      {"\t", 8},
      {"12345678\t", 16},
      {std::string(250, 'x') + "\t", 250},
      {std::string(246, 'x') + "\t", 248},
  };
  // "12345678" already stands on the stop at 8, so its tab goes on to 16. After 246 characters the
  // tab reaches 248, while after 250 it adds no width.
  for (const Case &c : cases)
    EXPECT_EQ(editor_.TextWidth(dc_, c.text.data(), static_cast<int32_t>(c.text.size())), c.columns * average_)
        << c.text.size();
}

TEST_F(MemoWrapTest, PixelPositionsBecomeCharacterIndexes) {
  Open("", 40);
  const char *text = "abcdef";
  struct Case {
    int x, mode, index;
  } cases[] = {
      {0, 0, 0},
      {average_ * 2, 1, 2},
      {average_ * 2 + 1, 0, 3},
      {average_ * 2 + 1, 1, 2},
      {average_ * 2 + average_ - 1, 2, 3},
      {average_ * 2 + 1, 2, 2},
      {average_ * 40, 1, 6},
  };
  // One pixel into the third character gives 3 with mode 0, but 2 with modes 1 and 2; one pixel
  // before its end, mode 2 gives 3. An x of 40 columns stops at the text's length, 6.
  for (const Case &c : cases) EXPECT_EQ(editor_.IndexAtPixel(text, 6, c.x, c.mode), c.index) << c.x << "/" << c.mode;
}

TEST_F(MemoWrapTest, EditsInAWrappedParagraphReflowItAroundTheCaret) {
  Open("one two three four", 8);
  editor_.SetWordWrap(true);
  ASSERT_EQ(Lines(), (std::vector<WrappedLine>{{"one two ", true}, {"three ", true}, {"four", false}}));
  // Typing at the start makes line 1 too wide: its last word moves down.
  editor_.m_caret.line = editor_.Buffer()->GetLine(1);
  // The caret is set by hand, line and number together, because ReflowAround reads both.
  editor_.m_caret.lineNumber = 1;
  editor_.m_caret.column = 0;
  editor_.Buffer()->InsertText(&editor_.m_caret, "xx", 2);
  // "xxone two " is 10 columns wide, so "two " goes down and is joined with "three ", which in
  // turn no longer fits behind it. The result is the first changed line, 1.
  EXPECT_EQ(editor_.ReflowAround(), 1);
  EXPECT_EQ(Lines(), (std::vector<WrappedLine>{{"xxone ", true}, {"two ", true}, {"three ", true}, {"four", false}}));
  // Deleting it again lets the words come back up.
  editor_.m_caret.line = editor_.Buffer()->GetLine(1);
  editor_.m_caret.lineNumber = 1;
  editor_.m_caret.column = 0;
  editor_.Buffer()->DeleteChars(&editor_.m_caret, 2);
  // "one " and "two " fill the 8 columns exactly, which is still a fit.
  EXPECT_EQ(editor_.ReflowAround(), 1);
  EXPECT_EQ(Text(), "one two three four");
  EXPECT_EQ(Lines().front(), (WrappedLine{"one two ", true}));
}

// Random typing and deleting in a wrapped text, re-flowed after each edit as
// the view does: the text stays what was typed, and no re-flow leaves a
// line wider than the window that it could have broken.
TEST_F(MemoWrapTest, RandomEditsReflowWithoutLosingText) {
  // A fixed seed repeats the same edits on each run, so the step number in a failure message is
  // enough to find it again.
  std::mt19937 random(5);
  Open("lorem ipsum dolor sit amet, consectetur adipiscing elit\r\nsed do-eiusmod tempor\r\n", 10);
  editor_.SetWordWrap(true);
  const char typed[] = {'a', 'b', ' ', '-', 'x'};
  std::string model = Text();
  for (int step = 0; step < 400; ++step) {
    CEdBuffer *buffer = editor_.Buffer();
    // A random place of the text and its offset in the model.
    const int32_t lineNumber = 1 + static_cast<int32_t>(random() % (buffer->GetLineCount() + 1));
    EdLine *line = buffer->GetLine(lineNumber);
    // The column may equal the length, so typing at the end of a line is covered as well.
    const int32_t column = static_cast<int32_t>(random() % (line->length + 1));
    size_t offset = 0;
    for (EdLine *l = buffer->Sentinel()->next; l != line; l = l->next)
      offset += l->length + ((l->flags & (kEdLineSoftBreak | kEdLineUnterminated)) ? 0 : 2);
    // Lines with a hard end count two more characters, for CR and LF; soft and unterminated lines
    // have none in the text.
    offset += column;
    editor_.m_caret.line = line;
    editor_.m_caret.lineNumber = lineNumber;
    editor_.m_caret.column = column;
    if (random() % 3) {
      char ch = typed[random() % 5];
      ASSERT_EQ(buffer->InsertChars(&editor_.m_caret, ch, 1), 1) << step;
      model.insert(offset, 1, ch);
    } else if (column < line->length) {
      ASSERT_EQ(buffer->DeleteChars(&editor_.m_caret, 1), 1) << step;
      // Nothing is deleted at the end of a line, so a line end never disappears and the model
      // loses exactly one character.
      model.erase(offset, 1);
    }
    // ReflowAround can set a flag on the caret, which would otherwise carry over into the next
    // step.
    editor_.m_caret.flags = 0;
    editor_.ReflowAround();
    ASSERT_EQ(Text(), model) << step;
    for (EdLine *l = buffer->Sentinel()->next; l != buffer->Sentinel(); l = l->next) {
      // Lines with a hard end are not measured here.
      if (!(l->flags & kEdLineSoftBreak)) continue;
      std::string piece(l->text, l->length);
      if (piece.find_first_of(" -") == std::string::npos) continue;  // a word cut where it had to be
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      ASSERT_LE(editor_.TextWidth(dc_, piece.data(), static_cast<int32_t>(piece.size())), 10 * average_)
          << step << " " << piece;
    }
  }
}

TEST_F(MemoWrapTest, EmptyingAContinuationLineSendsTheCaretToTheLineBefore) {
  Open("one two three four", 8);
  editor_.SetWordWrap(true);
  ASSERT_EQ(Lines().size(), 3u);
  // The caret on the last piece, "four"; its characters deleted.
  editor_.m_caret.line = editor_.Buffer()->GetLine(3);
  editor_.m_caret.lineNumber = 3;
  editor_.m_caret.column = 0;
  ASSERT_EQ(editor_.Buffer()->DeleteChars(&editor_.m_caret, 4), 1);
  // The emptied line takes no re-flow, hence 0; the flag alone asks for the caret to move.
  EXPECT_EQ(editor_.ReflowAround(), 0);
  EXPECT_EQ(editor_.m_caret.flags & kMemoCaretToPreviousEnd, kMemoCaretToPreviousEnd);
}

}  // namespace
