// The view base over a real kernel, through a view that records what it
// would draw: scroll ranges of long texts, which rows a scroll repaints, a
// click inside the block, tab stops and the undo limit from the settings,
// the line-length limit and closing the last view of a modified text.
#include "ide/editor/kernel/scriv_view.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_status.h"

namespace edit_kernel {
namespace {

// A view with a fixed 8 x 16 cell that logs the rows it paints and the
// scroll-bar calls, and that answers the focus and the mouse as a test says.
class RecordingView : public CScrivView {
 public:
  // The base class starts with a cell of zero size, so the sizes are set here before a test
  // resizes the view or turns a pixel into a row or column.
  explicit RecordingView(EditorSettings *settings, bool owns = true) : CScrivView(settings, owns) {
    charWidth_ = 8;
    lineHeight_ = 16;
    kernelView_.simpleVerticalMoves = 1;
  }
  // Logs document line numbers, not window rows, in the order they are painted. Passing the call
  // on to the base keeps the normal painting path in use, which ends in the empty drawing
  // operations.
  void PaintLine(HDC dc, DisplayRequest &request, int32_t line, int firstColumn) override {
    painted.push_back(line);
    CScrivView::PaintLine(dc, request, line, firstColumn);
  }
  void SetVertScrollRange(int minimum, int maximum, int) override { range = {minimum, maximum}; }
  void SetVertScrollPos(int position) override { thumb = position; }
  void BeginDrag(int32_t line, int column) override { drags.push_back({line, column}); }
  bool HasFocus() override { return focused; }
  // Feeds the text to the kernel through a read callback. The command string holds the address of
  // a local pointer, which is valid because Run executes the string before Load returns. The
  // callback copies at most count bytes and moves the pointer on: 10 bytes asked for 4 at a time
  // come as 4, 4 and 2, and then 0.
  void Load(const std::string &text) {
    const char *cursor = text.c_str();
    CommandString load;
    load.Op(kOpLoadText).Callback(+[](int16_t count, char *buffer, void *user) -> int16_t {
      auto *at = static_cast<const char **>(user);
      size_t left = std::strlen(*at);
      size_t n = left < static_cast<size_t>(count) ? left : static_cast<size_t>(count);
      std::memcpy(buffer, *at, n);
      *at += n;
      return static_cast<int16_t>(n);
    }).Pointer(&cursor).End();
    Run(load);
  }
  // Sends one typing command per byte in a single command string. The closing test below relies on
  // this route to make the text count as modified.
  void Type(const std::string &text) {
    CommandString typing;
    for (char c : text) typing.Op(kOpTypeChar).Byte(static_cast<uint8_t>(c));
    typing.End();
    Run(typing);
  }
  // Hides the base's protected Run, so that the tests can send their own command strings straight
  // to the kernel entry in the settings.
  void Run(CommandString &commands) { Settings()->ExecuteKernelCommands(commands.Data(), &View()); }
  using CScrivView::MarkAllRows;

  std::vector<int32_t> painted;
  // The -1 start values tell a scroll-bar call that was not made from one that set 0.
  std::pair<int, int> range{-1, -1};
  int thumb = -1;
  std::vector<std::pair<int32_t, int>> drags;
  bool focused = true;
};

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class ViewBase : public testing::Test {
 protected:
  // The settings get their kernel entry points here, because a view reaches the kernel through
  // them. This must come before the first RecordingView is built.
  void SetUp() override {
    api = GetStandardEditKernelApi();
    settings.api = api;
    settings.CreateKernelInstance = api->CreateKernelInstance;
    settings.ExecuteKernelCommands = api->ExecuteKernelCommands;
    settings.DestroyKernelInstance = api->DestroyKernelInstance;
    settings.GetBlockInfo = api->GetBlockInfo;
    settings.GetDisplayLine = api->GetDisplayLine;
    std::strcpy(settings.options.tabStops, "3");
    std::strcpy(settings.options.undoLimit, "32767");
  }
  // The views are locals of the test bodies, so they are destroyed before this runs. A view
  // destroyed after the api is freed would call into released memory.
  void TearDown() override { api->free(api); }
  IDEEditAPI *api = nullptr;
  EditorSettings settings;
};

TEST(ScrollBarScale, ReducesThenScales) {
  // 99999 and 50000 share no divisor, and 50000 * 32766 / 99999 rounds down to 16383. For 131071
  // and 65536 the position needs 17 bits, so both are halved to 65535 and 32768, which again gives
  // 16383. Equal values reduce to 1 and 1 and so land on 32766.
  struct Case {
    int32_t maximum, position;
    int scaled;
  } cases[] = {{99999, 0, 0}, {99999, 99999, 32766}, {99999, 50000, 16383}, {32766, 100, 100},
               {200000, 200000, 32766}, {0x7FFFFFFF, 0x7FFFFFFF, 32766}, {131071, 65536, 16383}};
  for (const Case &each : cases)
    EXPECT_EQ(ScaleScrollPos(each.maximum, each.position), each.scaled) << each.maximum << " " << each.position;
}

TEST_F(ViewBase, AHundredThousandLinesFitTheScrollBar) {
  RecordingView view(&settings);
  ASSERT_TRUE(view.HasKernel());
  view.Load(Lines(100000));
  view.OnResize(640, 40 * 16);
  view.UpdateVertScrollBar();
  EXPECT_EQ(view.range, std::make_pair(0, 32766));
  view.ScrollVert(6, 32766);  // the thumb dragged to its end
  EXPECT_EQ(view.thumb, 32766);
  int32_t top = view.View().topLine;
  // With 40 visible rows the two checks together allow a top line from 99961 to 100000.
  EXPECT_LE(top, 100000);
  EXPECT_GE(top + view.VisibleRows() - 1, 100000) << "the last line is on the page";
  view.ScrollVert(6, 16383);
  // One scroll-bar step stands for about 100000 / 32766, or three, lines, so the middle of the bar
  // can't name an exact line. The tolerance of 4 covers that rounding.
  EXPECT_NEAR(view.View().topLine, 50001, 4);
  view.ScrollVert(0, 0);
  EXPECT_EQ(view.View().topLine, 1);
  EXPECT_EQ(view.thumb, 0);
}

TEST_F(ViewBase, AThreeLineScrollRepaintsTheThreeRowsThatComeIntoView) {
  RecordingView view(&settings);
  view.Load(Lines(200));
  view.OnResize(640, 40 * 16);
  // RepaintView paints marked rows, so marking all of them first gives a full paint as the
  // starting point for the counts that follow.
  view.MarkAllRows();
  view.RepaintView(true);
  EXPECT_EQ(view.painted.size(), 41u) << "40 rows and the partial one below them";
  for (int kind : {3, 2}) {  // three lines down, then three up
    view.painted.clear();
    for (int i = 0; i < 3; ++i) view.ScrollVert(kind, 0);
    EXPECT_EQ(view.painted.size(), 3u) << kind;
  }
  view.painted.clear();
  view.ScrollVert(6, 3);  // the thumb three lines on
  EXPECT_EQ(view.painted, (std::vector<int32_t>{41, 42, 43})) << "lines 4 to 43 show; 41 to 43 are new";
  view.painted.clear();
  view.ScrollVert(5, 0);  // a page of 40 lines: the partial row moves to the top and stays
  EXPECT_EQ(view.painted.size(), 40u);
  view.painted.clear();
  view.ScrollVert(6, 150);  // further than the window holds: every row
  EXPECT_EQ(view.painted.size(), 41u);
}

TEST_F(ViewBase, AClickInsideTheBlockStartsADragAndLeavesTheCursor) {
  RecordingView view(&settings);
  view.Load("alpha beta\r\ngamma delta\r\n");
  view.OnResize(640, 320);
  CommandString mark;
  mark.GoTo(3, 1).Op(kOpMarkerSlot).Byte(0x12).GoTo(4, 2).Op(kOpMarkerSlot).Byte(0x13).Op(kOpHighlightBlock)
      .GoTo(1, 2).End();
  view.Run(mark);
  view.OnButtonDown(8 * 5 + 2, 3);  // line 1, column 6: inside
  ASSERT_EQ(view.drags.size(), 1u);
  // The drag log holds line and then column, the reverse of TextPos, which has the column first.
  EXPECT_EQ(view.drags[0], std::make_pair(int32_t{1}, 6));
  EXPECT_EQ(view.View().cursor, (TextPos{1, 2})) << "the cursor stays";
  EXPECT_FALSE(view.MouseButtonDown());
  // 66 pixels give column 9 and 19 pixels give the second row. The block ends at column 4 there,
  // so this is an ordinary click: it moves the cursor and holds the button state until OnButtonUp.
  view.OnButtonDown(8 * 8 + 2, 16 + 3);  // line 2, column 9: past the block's end
  EXPECT_EQ(view.drags.size(), 1u);
  EXPECT_EQ(view.View().cursor, (TextPos{9, 2}));
  EXPECT_TRUE(view.MouseButtonDown());
  view.OnButtonUp();
  EXPECT_FALSE(view.MouseButtonDown());
  view.focused = false;
  view.OnButtonDown(2, 3);
  EXPECT_EQ(view.View().cursor, (TextPos{9, 2})) << "without the focus a click does nothing";
}

void CountError(void *user) { ++*static_cast<int *>(user); }

TEST_F(ViewBase, TabStopsAndTheUndoLimitFromTheSettings) {
  RecordingView view(&settings);
  struct Case {
    const char *text;
    bool accepted;
    // In the accepted lists the interval equals the gap between the last two stops: 12 - 8 = 4 and
    // 10 - 2 = 8. A single number is an interval with no stops, so "5" gives a count of 0. Falling
    // or repeated stops, a non-digit, zero and an empty text are refused.
    std::vector<int16_t> table;  // count, interval, stops
  } cases[] = {{"4 8 12", true, {3, 4, 4, 8, 12}}, {"5", true, {0, 5}}, {"  2\t10 ", true, {2, 8, 2, 10}},
               {"8 4", false, {}},                 {"4 4", false, {}}, {"4 x", false, {}}, {"", false, {}},
               {"0", false, {}}};
  for (const Case &each : cases) {
    std::strcpy(settings.options.tabStops, each.text);
    int errors = 0;
    bool accepted = view.ApplyTabStopsAndUndoLimit(CountError, &errors);
    EXPECT_EQ(accepted, each.accepted) << each.text;
    if (each.accepted) {
      const int16_t *table = KernelOf(view.View()).tabStops;
      // The table's first entry is its count of stops, so its length is that count plus two: 3 + 2
      // = 5 entries for "4 8 12".
      std::vector<int16_t> got(table, table + 2 + table[0]);
      EXPECT_EQ(got, each.table) << each.text;
      EXPECT_EQ(errors, 0);
    } else if (each.text[0]) {
      EXPECT_EQ(errors, 1) << each.text;
      EXPECT_STREQ(settings.options.tabStops, "") << "a refused text is emptied";
    }
  }
  // The last case left a refused tab text behind, so a good one is put back first. With it
  // accepted, the null error callback isn't needed.
  std::strcpy(settings.options.undoLimit, "77");
  std::strcpy(settings.options.tabStops, "3");
  view.ApplyTabStopsAndUndoLimit(nullptr, nullptr);
  EXPECT_EQ(view.Status()->undoLimit, 77u);
}

TEST_F(ViewBase, TheLineLengthLimit) {
  RecordingView view(&settings);
  view.Load("text\r\n");
  api->maxLineLength = 1024;
  // The argument is a change to the current limit, not a new limit. 1024 + 3073 = 4097 is one past
  // the largest accepted length, and 1024 + 3072 = 4096 is just allowed.
  EXPECT_FALSE(view.SetMaxLineLength(4097 - 1024));
  EXPECT_EQ(view.GetLineLengthAt(1), 4) << "refused: the text is unchanged";
  EXPECT_TRUE(view.SetMaxLineLength(4096 - 1024));
  EXPECT_EQ(view.Status()->maxLineLength, 4096);
  EXPECT_EQ(view.GetLineLengthAt(1), 0) << "the text is cleared";
}

TEST_F(ViewBase, TheOnlyViewOfAModifiedTextCannotCloseQuietly) {
  RecordingView first(&settings);
  first.Status()->hostShort = 1;  // as the code-editor view sets it
  EXPECT_TRUE(first.CanCloseQuietly());
  first.Type("x");
  ASSERT_TRUE(first.IsModified());
  EXPECT_FALSE(first.CanCloseQuietly());
  {
    RecordingView second(&settings);
    // Until this call the second view has a kernel instance of its own. Sharing replaces it with
    // the first view's and raises the count in hostShort from 1 to 2, so closing either view
    // leaves the modified text open in the other.
    second.ShareKernelView(first);
    EXPECT_EQ(second.Status(), first.Status());
    EXPECT_EQ(first.Status()->hostShort, 2);
    EXPECT_TRUE(first.CanCloseQuietly());
    EXPECT_TRUE(second.CanCloseQuietly());
    second.Type("y");  // typed through the second view reaches the same text
  }
  EXPECT_EQ(first.Status()->hostShort, 1) << "the second view's end lowers the count";
  EXPECT_FALSE(first.CanCloseQuietly());
  first.ClearModified();
  EXPECT_TRUE(first.CanCloseQuietly());
}

int AnswerFromList(void *user) {
  auto *answers = static_cast<std::vector<int> *>(user);
  // An exhausted list answers 2, which stops the replacing, so more questions than a case expects
  // can't loop or read past the list.
  if (answers->empty()) return 2;
  int next = answers->front();
  answers->erase(answers->begin());
  return next;
}

int IsWordByte(int c, void *) { return std::isalnum(c) || c == '_'; }

TEST_F(ViewBase, FindAndReplaceWithTheSharedSearchRecord) {
  RecordingView view(&settings);
  view.Load("one two one\r\nthree one\r\n");
  view.OnResize(640, 320);
  std::strcpy(settings.search.pattern, "one");
  std::strcpy(settings.search.replacement, "1");
  settings.search.wholeText = settings.search.forward = settings.search.caseSensitive = 1;
  settings.search.fromCursor = 1;
  // Starts as 0xFF so that the later check for 0 proves that FindText wrote a status.
  uint8_t error = 0xFF;
  EXPECT_TRUE(view.FindText(&error));
  EXPECT_EQ(error, 0);
  struct Case {
    const char *name;
    uint8_t askEach, replaceAll;
    std::vector<int> answers;
    const char *text;
  } cases[] = {
      {"asked once, replaced", 1, 0, {0}, "1 two one\r\nthree one\r\n"},
      {"asked for each: replace, skip, replace", 1, 1, {0, 1, 0}, "1 two one\r\nthree 1\r\n"},
      {"asked, stopped at once", 1, 1, {2}, "one two one\r\nthree one\r\n"},
      {"all without asking", 0, 1, {}, "1 two 1\r\nthree 1\r\n"},
      {"one without asking", 0, 0, {}, "1 two one\r\nthree one\r\n"},
  };
  // Every case gets a fresh view, because a replacement changes the text and a search moves the
  // cursor that the next one would start from. The search record is in the settings and carries
  // over between the views.
  for (const Case &each : cases) {
    RecordingView fresh(&settings);
    fresh.Load("one two one\r\nthree one\r\n");
    fresh.OnResize(640, 320);
    settings.search.askEach = each.askEach;
    settings.search.replaceAll = each.replaceAll;
    std::vector<int> answers = each.answers;
    // The result says that something was found, not that it was replaced, so the case that stops
    // at once is true as well.
    EXPECT_TRUE(fresh.ReplaceText(AnswerFromList, &answers, &error)) << each.name;
    std::string text;
    CommandString write;
    write.Op(kOpWriteText).Callback(+[](int16_t count, const char *data, void *user) -> int16_t {
      static_cast<std::string *>(user)->append(data, static_cast<size_t>(count));
      return count;
    }).Pointer(&text).Byte(1).Return();
    fresh.Run(write);
    EXPECT_EQ(text, each.text) << each.name;
  }
  std::strcpy(settings.search.pattern, "[b");
  // As plain text "[b" would be a valid pattern, since its bracket gets a backslash. It is an
  // error only when read as an expression, where the set isn't closed.
  settings.search.regularExpression = 1;
  EXPECT_FALSE(view.FindText(&error));
  EXPECT_NE(error, 0) << "a bad expression is reported";
}

TEST_F(ViewBase, TheSelectionOrTheWordAtTheCursor) {
  RecordingView view(&settings);
  view.Load("alpha beta_2 gamma\r\nnext line\r\n");
  char word[32];
  struct Case {
    int column;
    size_t size;
    const char *word;
  } cases[] = {{9, 32, "beta_2"}, {7, 32, "beta_2"}, {1, 32, "alpha"}, {9, 4, "bet"}, {6, 32, "alpha"}};  // 6: the word that ends at the cursor
  // Column 9 lies inside beta_2 and column 7 on its first letter. Column 6 is the space right
  // after alpha. A size of 4 leaves room for three letters and the terminator, hence "bet".
  for (const Case &each : cases) {
    CommandString go;
    go.GoTo(static_cast<int16_t>(each.column), 1).End();
    view.Run(go);
    view.GetSelectionOrWord(word, each.size, IsWordByte, nullptr);
    EXPECT_STREQ(word, each.word) << each.column;
    EXPECT_EQ(view.View().cursor, (TextPos{static_cast<int16_t>(each.column), 1})) << "the cursor stays";
  }
  CommandString mark;
  mark.GoTo(3, 1).Op(kOpMarkerSlot).Byte(0x12).GoTo(3, 2).Op(kOpMarkerSlot).Byte(0x13).Op(kOpHighlightBlock)
      .GoTo(5, 1).End();
  view.Run(mark);
  view.GetSelectionOrWord(word, sizeof word, IsWordByte, nullptr);
  EXPECT_STREQ(word, "pha beta_2 gamma") << "the block, cut at its first line end";
}

// A range marked from the host (a search match, a dropped text) is the block
// from its start to its end, whatever the cursor did before, which ends at
// the range's end.
TEST_F(ViewBase, AMarkedRangeRunsFromItsStartToItsEnd) {
  RecordingView view(&settings);
  view.Load("alpha beta\r\ngamma\r\n");
  const struct {
    BlockSpan span;
    // The end column isn't part of the range: columns 7 to 10 hold "beta" and the span ends at 11.
    // In the second case the line end between the lines counts as text.
    const char *text;
  } cases[] = {{{1, {7, 1}, {11, 1}}, "beta"}, {{1, {3, 1}, {4, 2}}, "pha beta\r\ngam"}};
  for (const auto &c : cases) {
    // Both spans go through the same view, so the second is marked with the first one's block and
    // cursor still in place.
    view.MarkRange(c.span, kBlockNonInclusive);
    const uint32_t length = GetKernelTextLength(view.Execute(), &view.View());
    std::unique_ptr<char[]> text = view.GetBlockTextCopy(length);
    ASSERT_TRUE(text) << c.text;
    EXPECT_STREQ(text.get(), c.text);
    EXPECT_EQ(view.View().cursor, c.span.end);
  }
}

}  // namespace
}  // namespace edit_kernel
