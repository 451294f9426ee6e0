// Find and replace in an editor window's text as the dialogs drive it: the
// first search of a dialog from the start of the text tells "not found" at
// once, later misses ask whether to go on from the other end, a backward
// search from a block never finds the block itself, and replacements come
// one at a time or all in one undo group.
#include "ide/editor/editor_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "ide/editor/editor_test_fixture.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/kernel_api.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/message_box.h"

namespace editor {
namespace {

using namespace edit_kernel;

class EditorSearch : public StandardKernelTest {
 protected:
  void SetUp() override {
    StandardKernelTest::SetUp();
    if (HasFatalFailure()) return;
    settings.search.wholeText = 1;
    settings.search.fromCursor = 1;
    settings.search.forward = 1;
    std::strcpy(settings.options.undoLimit, "100");
    view = std::make_unique<CScrivView>(&settings, true);
    ASSERT_TRUE(view->HasKernel());
  }
  void TearDown() override {
    view.reset();
    StandardKernelTest::TearDown();
  }
  // The text as a load gives it: no block, the cursor at the start.
  void Load(const std::string &text) {
    struct Source {
      std::string text;
      size_t at = 0;
    } source{text};
    CommandString load;
    load.Op(kOpLoadText).Callback(+[](int16_t max, char *buffer, void *user) -> int16_t {
      auto *from = static_cast<Source *>(user);
      const size_t n = std::min(static_cast<size_t>(max), from->text.size() - from->at);
      std::memcpy(buffer, from->text.data() + from->at, n);
      from->at += n;
      return static_cast<int16_t>(n);
    }).Pointer(&source).Return();
    Run(load);
  }
  void GoTo(int16_t column, int32_t line) {
    CommandString commands;
    commands.GoTo(column, line).Op(kOpFixScreenPos).Return();
    Run(commands);
  }
  void Run(CommandString &commands) { settings.ExecuteKernelCommands(commands.Data(), &view->View()); }
  std::string Text() {
    std::string text;
    CommandString write;
    write.Op(kOpWriteText).Callback(+[](int16_t count, const char *data, void *user) -> int16_t {
      static_cast<std::string *>(user)->append(data, static_cast<size_t>(count));
      return count;
    }).Pointer(&text).Byte(1).Return();
    Run(write);
    return text;
  }
  TextPos Cursor() const { return view->View().cursor; }

  // What the find dialog does before each search, then the search; the
  // boxes it shows are kept as "style:text" and answered from `answers`.
  bool DialogSearch(const char *find, uint32_t directionFlags) {
    std::strcpy(state.findText, find);
    state.flags = (state.flags & ~(kSearchBackwards | kSearchMatchCase | kSearchWholeWords)) | directionFlags;
    state.flags &= ~(kSearchAtMatch | kSearchPassedEnd);
    const bool backward = directionFlags & kSearchBackwards;
    if (backward ? IsCursorAtTextEnd(*view) : IsCursorAtTextStart(*view)) state.flags |= kSearchPassedEnd;
    state.replaceCount = 0;
    return Search();
  }
  bool Search() {
    return FindNextMatch(*view, state, [this](UINT style, const std::string &text) {
      boxes.push_back(std::to_string(style) + ":" + text);
      if (answers.empty()) return IDNO;
      int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
  }
  static std::string Box(UINT style, std::initializer_list<UINT> ids) {
    std::string text;
    for (UINT id : ids) text += (text.empty() ? "" : " ") + std::string(LoadResString(id));
    return std::to_string(style) + ":" + text;
  }
  std::string BlockText() {
    uint32_t length = GetKernelTextLength(view->Execute(), &view->View());
    std::unique_ptr<char[]> text = view->GetBlockTextCopy(length);
    return text ? std::string(text.get()) : std::string();
  }

  std::unique_ptr<CScrivView> view;
  SearchState state;
  std::vector<std::string> boxes;
  std::vector<int> answers;
};

TEST_F(EditorSearch, AMissFromTheStartOfTheTextSaysNotFoundAtOnce) {
  Load("alpha\r\nbeta\r\n");
  EXPECT_FALSE(DialogSearch("zeta", 0));
  EXPECT_EQ(boxes, std::vector<std::string>{Box(64, {33233})});
  EXPECT_EQ(state.flags & kSearchPassedEnd, kSearchPassedEnd) << "the flag stays for the next search";
  EXPECT_EQ(Cursor(), (TextPos{1, 1}));
  EXPECT_EQ(Text(), "alpha\r\nbeta\r\n");
}

TEST_F(EditorSearch, AMissAfterReplacementsTellsTheEndAndClearsTheBoundary) {
  Load("alpha\r\nbeta\r\n");
  for (uint32_t direction : {0u, kSearchBackwards}) {
    boxes.clear();
    state.flags = kSearchPassedEnd | direction;
    state.replaceCount = 2;
    std::strcpy(state.findText, "zeta");
    EXPECT_FALSE(Search());
    EXPECT_EQ(boxes, std::vector<std::string>{Box(64, {direction ? 33229u : 33231u})});
    EXPECT_EQ(state.flags & kSearchPassedEnd, 0u);
  }
}

TEST_F(EditorSearch, AtTheEndTheSearchAsksAndYesGoesOnOnceFromTheOtherEnd) {
  const struct {
    const char *find;
    uint32_t direction;
    TextPos from;
    std::vector<int> answers;
    bool found;
    TextPos cursor;
    std::vector<std::string> boxes;
  } cases[] = {
      // Forward past the only match: Yes finds it from the start.
      {"alpha", 0, {3, 2}, {IDYES}, true, {6, 1}, {Box(68, {33231, 33232})}},
      // No keeps the cursor where the search began.
      {"alpha", 0, {3, 2}, {IDNO}, false, {3, 2}, {Box(68, {33231, 33232})}},
      // Backward before the only match: Yes finds it from the end.
      {"gamma", kSearchBackwards, {2, 1}, {IDYES}, true, {6, 3}, {Box(68, {33229, 33230})}},
      // Nothing anywhere: after Yes the second miss says not found.
      {"zeta", 0, {3, 2}, {IDYES}, false, {1, 1}, {Box(68, {33231, 33232}), Box(64, {33233})}},
  };
  Load("alpha\r\nbeta\r\ngamma");
  for (const auto &c : cases) {
    GoTo(c.from.column, c.from.line);
    boxes.clear();
    answers = c.answers;
    EXPECT_EQ(DialogSearch(c.find, c.direction), c.found) << c.find;
    EXPECT_EQ(Cursor(), c.cursor) << c.find;
    EXPECT_EQ(boxes, c.boxes) << c.find;
    if (c.found) {
      EXPECT_EQ(state.flags & kSearchAtMatch, kSearchAtMatch);
      EXPECT_EQ(BlockText(), c.find) << "the match is the block";
    }
  }
}

TEST_F(EditorSearch, ABackwardSearchFromABlockInColumnOneSkipsTheBlock) {
  Load("one foo\r\nfoo two\r\n");
  // The block is "foo" at the start of line 2, the cursor inside it.
  CommandString mark;
  mark.GoTo(1, 2).Op(kOpMarkerSlot).Byte(0x13).GoTo(4, 2).Op(kOpMarkerSlot).Byte(0x12).Op(kOpHighlightBlock)
      .GoTo(2, 2).Return();
  Run(mark);
  EXPECT_TRUE(DialogSearch("foo", kSearchBackwards));
  EXPECT_EQ(Cursor(), (TextPos{8, 1})) << "the match at the end of the line before";
  EXPECT_EQ(BlockText(), "foo");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EditorSearch, ReplacementsGoOneAtATimeOrAllInOneUndoGroup) {
  Load("a-a-a\r\n");
  std::strcpy(state.replaceText, "bb");
  // The dialog's Find Next finds the first match; Replace replaces it, and
  // the next Replace the match after it.
  EXPECT_TRUE(DialogSearch("a", 0));
  EXPECT_EQ(ReplaceMatches(*view, state, false), 1);
  EXPECT_EQ(Text(), "bb-a-a\r\n");
  EXPECT_EQ(ReplaceMatches(*view, state, false), 2);
  EXPECT_EQ(Text(), "bb-bb-a\r\n");
  RunKernelEnd(view->Execute(), &view->View());

  state.replaceCount = 0;
  std::strcpy(state.findText, "bb");
  std::strcpy(state.replaceText, "c");
  GoTo(4, 1);
  EXPECT_EQ(ReplaceMatches(*view, state, true), 2) << "replace all starts at the start of the text";
  EXPECT_EQ(Text(), "c-c-a\r\n");
  RunKernelEnd(view->Execute(), &view->View());
  KernelUndo(view->Execute(), &view->View());
  EXPECT_EQ(Text(), "bb-bb-a\r\n") << "one undo takes every replacement of the series back";

  // Nothing to replace: the cursor goes back and the count stays.
  state.replaceCount = 0;
  std::strcpy(state.findText, "zeta");
  GoTo(3, 1);
  EXPECT_EQ(ReplaceMatches(*view, state, true), 0);
  EXPECT_EQ(Cursor(), (TextPos{3, 1}));
  EXPECT_EQ(Text(), "bb-bb-a\r\n");
}

TEST_F(EditorSearch, ADialogStartsFromTheWordUnderTheCursorAndTheHostRecord) {
  const std::string longWord(100, 'w');
  Load("  first " + longWord + "\r\n\r\nlast");
  settings.search.forward = 0;
  settings.search.caseSensitive = 1;
  settings.search.wholeWords = 0;
  state.flags = kSearchAtMatch | kSearchPassedEnd;
  state.replaceCount = 4;
  GoTo(5, 1);
  PrepareSearchDialog(*view, state);
  EXPECT_STREQ(state.findText, "first");
  EXPECT_EQ(state.flags, kSearchBackwards | kSearchMatchCase | kSearchWholeTextCopy | kSearchFromCursorCopy);
  EXPECT_EQ(state.replaceCount, 0);
  GoTo(12, 1);
  PrepareSearchDialog(*view, state);
  EXPECT_EQ(std::string(state.findText), longWord.substr(0, 79)) << "cut to what the record holds";
  GoTo(1, 2);
  PrepareSearchDialog(*view, state);
  EXPECT_EQ(std::string(state.findText), longWord.substr(0, 79)) << "an empty line keeps the last pattern";
}

}  // namespace
}  // namespace editor
