// The memo editor's selection as text: copy with its size limit, delete
// across lines, paste, and the one step of undo and redo.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "controls/memo_edit.h"
#include "foundation/foundation_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Drives the editor directly, without creating a window. A recording presenter receives the
// messages and is uninstalled in TearDown, before the fixture that holds it goes away.
class MemoClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetErrorPresenter(&presenter_); }
  void TearDown() override { SetErrorPresenter(previous_); }

  void Load(const std::string &text) {
    // An empty name gives a new untitled buffer with each call, so one test can load several texts
    // in turn.
    ASSERT_EQ(editor_.OpenFile(""), 1);
    EdPos pos;
    editor_.Buffer()->GetStartPos(&pos);
    editor_.Buffer()->PutText(&pos, text.data(), static_cast<int32_t>(text.size()));
    editor_.Buffer()->EndPutText(&pos);
    // The text went in through a local position, so the editor's own caret and top are put back at
    // the start.
    editor_.ResetView();
  }
  std::string Text() {
    EdPos pos;
    editor_.Buffer()->GetStartPos(&pos);
    std::string out;
    char chunk[256];
    for (int32_t n; (n = editor_.Buffer()->GetText(&pos, chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    return out;
  }
  // Sets the caret's fields directly, without ClearSelection, so an anchor or undo point survives
  // the move.
  void Caret(int32_t line, int32_t column) {
    editor_.m_caret.line = editor_.Buffer()->GetLine(line);
    editor_.m_caret.lineNumber = line;
    editor_.m_caret.column = column;
  }
  // The first point becomes the registered anchor and the second the caret, so a second point
  // before the first makes a backward selection. ClearSelection comes first to unregister the old
  // anchor, and it drops the undo step too.
  void Select(int32_t line1, int32_t column1, int32_t line2, int32_t column2) {
    editor_.ClearSelection();
    Caret(line1, column1);
    editor_.m_anchor.line = editor_.m_caret.line;
    editor_.m_anchor.lineNumber = line1;
    editor_.m_anchor.column = column1;
    editor_.Buffer()->AddPosition(&editor_.m_anchor);
    Caret(line2, column2);
  }

  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  IErrorPresenter *previous_ = nullptr;
  CMEdit editor_;
};

// In hello world, the paste at column 5 leaves the undo point at 5 and the caret at 10. The first
// Undo deletes that span and keeps it as text; the second inserts it again. The line-start case
// covers column 0, where the undo point is -1 during the insertion.
TEST_F(MemoClipboardTest, UndoTakesBackAPasteAndASecondUndoPutsItBack) {
  struct Case {
    const char *name;
    std::string text;
    int32_t line, column;
    std::string paste, pasted;
  } cases[] = {
      {"inside a line", "hello world", 1, 5, ", big", "hello, big world"},
      {"at a line's start", "ab\r\ncd", 2, 0, "x", "ab\r\nxcd"},
      {"lines", "ab", 1, 1, "x\r\ny", "ax\r\nyb"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.text);
    Caret(c.line, c.column);
    ASSERT_EQ(editor_.InsertText(c.paste.c_str()), 1);
    EXPECT_EQ(Text(), c.pasted);
    ASSERT_EQ(editor_.Undo(), 1);
    EXPECT_EQ(Text(), c.text);
    ASSERT_EQ(editor_.Undo(), 1);
    EXPECT_EQ(Text(), c.pasted);
  }
  // A caret move (which clears the selection state) in between discards it.
  Load("hello");
  Caret(1, 5);
  editor_.InsertText("!");
  // Sets the undo point's line number to 0, which makes Undo return 0 without an edit.
  editor_.ClearSelection();
  EXPECT_EQ(editor_.Undo(), 0);
  EXPECT_EQ(Text(), "hello!");
}

TEST_F(MemoClipboardTest, ADeletedSelectionAcrossLinesComesBackWithUndo) {
  Load("one\r\ntwo\r\nthree");
  Select(1, 2, 3, 1);
  std::string copied;
  ASSERT_EQ(editor_.CopySelection(&copied), 1);
  EXPECT_EQ(copied, "e\r\ntwo\r\nt");
  ASSERT_EQ(editor_.DeleteSelection(), 1);
  EXPECT_EQ(Text(), "onhree");
  EXPECT_EQ(editor_.m_caret.column, 2);
  ASSERT_EQ(editor_.Undo(), 1);
  EXPECT_EQ(Text(), "one\r\ntwo\r\nthree");
}

TEST_F(MemoClipboardTest, ASelectionOf65535BytesOrMoreIsNotCopied) {
  Load(std::string(30000, 'a') + "\r\n" + std::string(30000, 'b') + "\r\n" + std::string(5531, 'c'));
  editor_.SelectAll();
  std::string copied = "kept";
  EXPECT_EQ(editor_.CopySelection(&copied), 0);  // 30000 + 2 + 30000 + 2 + 5531 = 65535
  EXPECT_EQ(copied, "kept");
  EXPECT_EQ(presenter_.boxText, "The selection is too large to copy.");
  // One byte less is accepted: 30000 + 2 + 30000 + 2 + 5530 = 65534.
  Select(1, 0, 3, 5530);
  EXPECT_EQ(editor_.CopySelection(&copied), 1);
  EXPECT_EQ(copied.size(), 65534u);
}

TEST_F(MemoClipboardTest, AReadOnlyDocumentRefusesEveryEdit) {
  Load("fixed");
  editor_.SetReadOnly(true);
  // Both edits stop in BeginModify; InsertText does so before it deletes the selection, so the
  // text stays whole.
  Select(1, 0, 1, 3);
  EXPECT_EQ(editor_.DeleteSelection(), 0);
  EXPECT_EQ(editor_.InsertText("x"), 0);
  EXPECT_EQ(presenter_.boxText, "This text is read-only and cannot be changed.");
  EXPECT_EQ(Text(), "fixed");
}

// Random selections deleted and random texts pasted: each undo gives back
// the text before the edit and the second undo the text after it.
TEST_F(MemoClipboardTest, EveryEditIsUndoneAndRedoneExactly) {
  // A fixed seed gives the same steps on each run, so a step number in a failure can be reached
  // again.
  std::mt19937 random(7);
  const char *pastes[] = {"x", "", "two\r\nlines", "\r\n", "a b\nc\r\nd \x8D\ne"};
  Load("alpha beta\r\ngamma\r\n\r\ndelta epsilon");
  for (int step = 0; step < 300; ++step) {
    CEdBuffer *buffer = editor_.Buffer();
    const int32_t lastLine = buffer->GetLineCount() + 1;
    const int32_t line1 = 1 + static_cast<int32_t>(random() % lastLine);
    const int32_t line2 = 1 + static_cast<int32_t>(random() % lastLine);
    // The + 1 lets a column fall behind the last character. The two points may come in either
    // order, so backward selections are covered too.
    const int32_t column1 = static_cast<int32_t>(random() % (buffer->GetLine(line1)->length + 1));
    const int32_t column2 = static_cast<int32_t>(random() % (buffer->GetLine(line2)->length + 1));
    Select(line1, column1, line2, column2);
    const std::string before = Text();
    if (random() % 2) {
      ASSERT_EQ(editor_.DeleteSelection(), 1) << step;
    } else {
      // A paste over a selection keeps only the paste as its undo; pasted at
      // the caret, it is undone exactly.
      editor_.ClearSelection();
      ASSERT_EQ(editor_.InsertText(pastes[random() % 5]), 1) << step;
    }
    const std::string after = Text();
    ASSERT_EQ(buffer->GetTextLength(), static_cast<int64_t>(after.size())) << step;
    if (editor_.m_undo.lineNumber == 0) continue;  // nothing was selected or pasted
    ASSERT_EQ(editor_.Undo(), 1) << step;
    ASSERT_EQ(Text(), before) << step;
    ASSERT_EQ(editor_.Undo(), 1) << step;
    ASSERT_EQ(Text(), after) << step;
  }
}

TEST_F(MemoClipboardTest, TheSelectionChangesCaseInPlace) {
  struct Case {
    UINT command;
    const char *after;
  } cases[] = {{2076, "ab CDE\r\nF-G hi"}, {2077, "ab cde\r\nf-g hi"}, {2078, "ab Cde\r\nF-g hi"}};
  for (const Case &c : cases) {
    Load("ab cDe\r\nf-G hi");
    Select(1, 3, 2, 3);
    ASSERT_EQ(editor_.ConvertSelection(c.command), 1);
    EXPECT_EQ(Text(), c.after) << c.command;
    EXPECT_FALSE(editor_.HasSelection());
    EXPECT_TRUE(editor_.IsModified());
  }
}

}  // namespace
