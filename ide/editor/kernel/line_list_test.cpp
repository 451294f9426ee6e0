// The line store on its own: page limits, joins beyond the line length, long
// lines cut at loading, original line numbers, and column conversion.
#include <gtest/gtest.h>

#include "ide/editor/kernel/line_list.h"
#include "ide/editor/kernel/tab_stops.h"

namespace edit_kernel {
namespace {

// Shared base for the store tests. The api is declared before the storage because members are
// built in order and the storage takes the pointer. Each LineList is a local of a test body, so it
// is gone before the destructor frees the api.
class StoreFixture : public testing::Test {
 protected:
  IDEEditAPI *api = GetStandardEditKernelApi();
  Storage storage{api};
  ~StoreFixture() override { api->free(api); }

  // Copies every line's text, so a snapshot taken before an edit can be compared with the store
  // after it. Line numbers run from 1, and stopping at LineCount keeps Line from answering null.
  static std::vector<std::string> Texts(LineList &list) {
    std::vector<std::string> out;
    for (int32_t line = 1; line <= list.LineCount(); ++line) out.push_back(list.Line(line)->text);
    return out;
  }
};

// Feeds a string to InsertFile. Once at_ reaches the end, take is 0, which is how a ChunkSource
// reports that the input is finished.
class StringChunks final : public ChunkSource {
 public:
  explicit StringChunks(std::string text) : text_(std::move(text)) {}
  int32_t Read(char *buffer, int32_t max) override {
    size_t take = std::min<size_t>(static_cast<size_t>(max), text_.size() - at_);
    std::copy_n(text_.data() + at_, take, buffer);
    at_ += take;
    return static_cast<int32_t>(take);
  }

 private:
  std::string text_;
  size_t at_ = 0;
};

TEST_F(StoreFixture, AFreshStoreHoldsOneEmptyLineWithoutLineEnd) {
  LineList list(storage, 100);
  list.EnsureFirstPage();
  EXPECT_EQ(list.LineCount(), 1);
  EXPECT_EQ(list.Line(1)->endKind, kEndNone);
}

TEST_F(StoreFixture, TheThousandAndFirstPageFailsAndLeavesTheTextAlone) {
  LineList list(storage, 40);
  list.SetPageSize(64);  // each 20-byte line begins a page by the filling rule
  TextPos start, end;
  LineList source(storage, 40);
  source.EnsureFirstPage();
  source.InsertBytes({0, 1}, "twenty characters..", 19);
  // With a 64-byte budget, 999 appends are expected to give 1000 pages, the remaining one being
  // the page the store has besides them. The next append therefore needs page 1001.
  for (int i = 0; i < kMaxPages - 1; ++i) list.AppendRange(source, {0, 1}, {19, 1}, start, end, false);
  ASSERT_EQ(list.PageCount(), kMaxPages);
  std::vector<std::string> before = Texts(list);
  EXPECT_THROW(list.AppendRange(source, {0, 1}, {19, 1}, start, end, false), KernelError);
  EXPECT_EQ(Texts(list), before);
  // A split that needs a page of its own fails the same way, changing nothing.
  for (int line = 2; line <= 4; ++line) list.InsertBytes({0, line}, "0123456789012345", 16);
  before = Texts(list);
  try {
    for (int line = 2; line <= 40; ++line) list.SplitLine({5, line});
  } catch (const KernelError &error) {
    EXPECT_EQ(error.code, kErrOutOfMemory);
  }
  // Splits done before the failure stay, so the line lists may differ. Only the concatenated text
  // must be equal.
  std::string joined;
  for (const std::string &text : Texts(list)) joined += text;
  std::string expected;
  for (const std::string &text : before) expected += text;
  EXPECT_EQ(joined, expected);
}

TEST_F(StoreFixture, JoiningBeyondTheLineLengthChangesNothing) {
  LineList list(storage, 10);
  StringChunks input("abcdef\nghijkl");
  TextPos start, end;
  bool truncated = false;
  list.InsertFile(true, {0, 1}, input, start, end, truncated);
  // The joined line would have 6 + 6 = 12 bytes against a limit of 10.
  EXPECT_FALSE(list.JoinLines({6, 1}));
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"abcdef", "ghijkl"}));
}

// A final line end adds no empty line; a Ctrl-Z after it leaves an empty
// last line without line end, and is reported.
TEST_F(StoreFixture, TheLastLineKeepsItsOwnLineEnd) {
  struct Case {
    const char *text;
    std::vector<std::string> lines;
    uint8_t lastEnd;
    bool ctrlZ;
  } cases[] = {
      {"a\r\nb", {"a", "b"}, kEndNone, false},
      {"a\r\n", {"a"}, kEndCRLF, false},
      {"a\n\r", {"a"}, kEndLFCR, false},
      {"a\r\n\x1A", {"a", ""}, kEndNone, true},
      {"a\x1A", {"a"}, kEndNone, true},
  };
  for (const Case &each : cases) {
    // Replacing everything requires a cleared store, so each case gets its own.
    LineList list(storage, 100);
    StringChunks input(each.text);
    TextPos start, end;
    bool truncated = false;
    bool ctrlZ = list.InsertFile(true, {0, 1}, input, start, end, truncated);
    EXPECT_EQ(Texts(list), each.lines) << each.text;
    EXPECT_EQ(list.Line(list.LineCount())->endKind, each.lastEnd) << each.text;
    EXPECT_EQ(ctrlZ, each.ctrlZ) << each.text;
  }
}

TEST_F(StoreFixture, LongLinesAreCutAtLoading) {
  LineList list(storage, 5);
  StringChunks input("0123456789\r\nab");
  TextPos start, end;
  bool truncated = false;
  list.InsertFile(true, {0, 1}, input, start, end, truncated);
  EXPECT_TRUE(truncated);
  // The bytes beyond the limit are dropped, not carried into a further line, and the cut line
  // still keeps its CRLF.
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"01234", "ab"}));
  EXPECT_EQ(list.Line(1)->endKind, kEndCRLF);
}

TEST_F(StoreFixture, OriginalLineNumbersFollowInsertsAndDeletes) {
  LineList list(storage, 100);
  std::string text;
  for (int i = 1; i <= 20; ++i) text += "line " + std::to_string(i) + "\n";
  StringChunks input(text);
  TextPos start, end;
  bool truncated = false;
  list.InsertFile(true, {0, 1}, input, start, end, truncated);
  list.StartTracking();
  list.SplitLine({static_cast<int16_t>(list.Line(9)->text.size()), 9});  // a new empty line before line 10
  EXPECT_EQ(list.CurrentToOriginal(11), 10);
  EXPECT_EQ(list.OriginalToCurrent(10), 11);
  // 0 means that the line has no original number.
  EXPECT_EQ(list.CurrentToOriginal(10), 0);
  EXPECT_EQ(list.CurrentToOriginal(9), 9);
  list.DeleteRange({0, 11}, {0, 12});  // original line 10 goes
  EXPECT_EQ(list.OriginalToCurrent(10), 0);
  EXPECT_EQ(list.OriginalToCurrent(11), 11);
  list.StopTracking();
  EXPECT_EQ(list.CurrentToOriginal(5), 0);
}

TEST(TabColumns, OffsetsAndColumnsThroughTabs) {
  TabStops every4;
  int16_t table[] = {0, 4};
  every4.Assign(table);
  LineColumns plain{"abc", every4};
  EXPECT_EQ(plain.OffsetToColumn(2), 3);
  LineColumns tabbed{"\tx", every4};
  EXPECT_EQ(tabbed.OffsetToColumn(1), 5);
  int remainder = -1;
  // Columns count from 1 and the tab covers 1 to 4, so column 3 lies inside it: the answer is the
  // tab's own offset, with 3 - 1 = 2 columns left over.
  EXPECT_EQ(tabbed.ColumnToOffset(3, &remainder), 0);
  EXPECT_EQ(remainder, 2);
  // Past the end the offset stops at the length, and the remainder counts from the end column: 8 -
  // 6 = 2.
  EXPECT_EQ(tabbed.ColumnToOffset(8, &remainder), 2);
  EXPECT_EQ(remainder, 2);
  EXPECT_EQ(tabbed.Width(), 6);
  EXPECT_EQ(every4.PreviousStop(6), 5);
  // A column that is itself a stop moves to the one before it.
  EXPECT_EQ(every4.PreviousStop(5), 1);
}

}  // namespace
}  // namespace edit_kernel
