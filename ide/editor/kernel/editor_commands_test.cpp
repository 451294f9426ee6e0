// The editor command table through key macros: typing and editing by key,
// the undo group of one key's macro, inquiries and their result flag, the
// argument rules, and the window, frame and macro commands a host receives.
#include <gtest/gtest.h>

#include <set>

#include "ide/editor/kernel/testing/kernel_test_support.h"
#include "ide/editor/kernel/testing/key_macros.h"

namespace edit_kernel {
namespace {

struct KeyCase {
  const char *name;
  const char *start;  // loaded text
  int column, line;   // cursor before the keys
  uint32_t setOptions, clearOptions;
  const char *keys;      // a macro line (one script line of velmo-kernel-run)
  const char *expected;  // lines joined by '\n'
  int expectedColumn, expectedLine;
  const char *block;     // "" when no block is marked, else the block's text
  uint32_t undoDepth;
};

class KeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, GivesTheTextCursorBlockAndUndoDepth) {
  const KeyCase &each = GetParam();
  TestKernel t;
  t.Load(each.start);
  t.K().options = (t.K().options | each.setOptions) & ~each.clearOptions;
  Commands setup;
  setup.GoTo(each.column, each.line).Ret();
  t.Run(setup);
  t.K().undo.Reset();
  t.K().undoGroups = 0;
  RecordingCommandHost host(t.api, &t.view);
  host.indentSize = 9;
  RunMacroLine(each.keys, host);
  EXPECT_EQ(t.Lines(), each.expected);
  EXPECT_EQ(t.Cursor().column, each.expectedColumn);
  EXPECT_EQ(t.Cursor().line, each.expectedLine);
  EXPECT_EQ(t.K().BlockMarked() ? t.BlockText() : std::string(), each.block);
  EXPECT_EQ(t.K().undoGroups, each.undoDepth);
}

constexpr uint32_t kSmartHostTab = kOptHostSmartTab;

INSTANTIATE_TEST_SUITE_P(
    Commands, KeyTable,
    testing::Values(
        // The typing of the kernel again, as keys.
        KeyCase{"PastTheEnd", "ab", 5, 1, kOptCursorBeyondLineEnd, 0, "\"x\"", "ab  x", 6, 1, "", 1},
        KeyCase{"InATabCell", "\t", 3, 1, 0, 0, "\"x\"", "  x\t", 4, 1, "", 1},
        KeyCase{"Overtype", "abc", 1, 1, 0, kOptInsert, "\"x\"", "xbc", 2, 1, "", 1},
        KeyCase{"ToggleInsertThenType", "abc", 1, 1, 0, 0, "ToggleInsert \"x\"", "xbc", 2, 1, "", 1},
        KeyCase{"EnterKeepsTheIndent", "    foo", 8, 1, 0, kOptCursorBeyondLineEnd, "LiteralChar(13)",
                "    foo\n    ", 5, 2, "", 1},
        KeyCase{"EnterInTheIndentation", "    foo", 3, 1, 0, 0, "LiteralChar(13)", "\n    foo", 3, 2, "", 1},
        KeyCase{"BackspaceOutdents", "    foo\r\n        bar", 9, 2, 0, 0, "BackspaceDelete", "    foo\n    bar", 5, 2,
                "", 1},
        KeyCase{"BackspaceAtColumnOneJoins", "ab\r\ncd", 1, 2, 0, 0, "BackspaceDelete", "abcd", 3, 1, "", 1},
        KeyCase{"DeleteAtTheEndJoins", "ab\r\ncd", 3, 1, 0, 0, "DeleteChar", "abcd", 3, 1, "", 1},
        KeyCase{"TabWithTabbing", "ab", 3, 1, 0, 0, "LiteralChar(9) \"x\"", "ab\tx", 10, 1, "", 2},
        // Each key is a group of its own; one undo takes back a typed word.
        KeyCase{"TypedWordIsThreeGroups", "", 1, 1, 0, 0, "\"abc\"", "abc", 4, 1, "", 3},
        // (the depth counts walks: the merged walk took one of three)
        KeyCase{"TypedWordUndoneAtOnce", "x", 1, 1, kOptGroupUndo, 0, "\"abc\" ; UnDo", "x", 1, 1, "", 2},
        KeyCase{"SmartTabToColumnSix", "abc  def\r\nx", 1, 2, 0, 0, "SmartTab", "abc  def\n     x", 6, 2, "", 1},
        // The host's smart tab option turns a literal tab into SmartTab.
        KeyCase{"LiteralTabRunsSmartTab", "abc  def\r\nx", 1, 2, kSmartHostTab, 0, "LiteralChar(9)",
                "abc  def\n     x", 6, 2, "", 1},
        KeyCase{"TwoDownsAreOneUndo", "a\r\nb\r\nc", 1, 1, 0, 0, "CursorDown CursorDown ; UnDo", "a\nb\nc", 1, 1,
                "", 0},
        KeyCase{"SetMarkTenIsIgnored", "abc", 2, 1, 0, 0, "SetMark(10) ; CursorRight ; MoveToMark(10)", "abc", 3, 1,
                "", 1},
        KeyCase{"BookmarkThere", "abc", 2, 1, 0, 0, "SetMark(3) ; CursorRight CursorRight ; MoveToMark(3)", "abc", 2,
                1, "", 2},
        KeyCase{"InsertTextArgument", "ab", 2, 1, 0, 0, "InsertText(\"xy\")", "axyb", 4, 1, "", 1},
        KeyCase{"InsertTextWithoutArgument", "ab", 2, 1, 0, 0, "InsertText", "ab", 2, 1, "", 0},
        // A Ctrl key is left to the key map; control codes too.
        KeyCase{"CtrlKeyNotTyped", "ab", 1, 1, 0, 0, "key(0x100061) key(8)", "ab", 1, 1, "", 0},
        KeyCase{"ShiftIsRemoved", "ab", 1, 1, 0, 0, "key(0x400041)", "Aab", 2, 1, "", 1},
        KeyCase{"LiteralReadsTheNextKey", "ab", 1, 1, 0, 0, "LiteralChar key(7)", "\aab", 2, 1, "", 1},
        KeyCase{"UpperCaseBlock", "abc def", 1, 1, kOptPersistentBlocks, 0,
                "SetBlockBeg ; CursorRight CursorRight CursorRight ; SetBlockEnd HighlightBlock ; UpperCaseBlock",
                "ABC def", 4, 1, "ABC", 4},
        // "aB1" to "Ab1" and back.
        KeyCase{"ToggleCaseAndBack", "aB1", 1, 1, kOptPersistentBlocks, 0,
                "SetInclusiveBlock SetBlockBeg ; RightOfLine CursorLeft SetBlockEnd HighlightBlock ; ToggleCase ; "
                "ToggleCase",
                "aB1", 3, 1, "aB1", 4},
        KeyCase{"DeleteBlockKey", "abc def", 1, 1, kOptPersistentBlocks, 0,
                "SetBlockBeg ; CursorRight CursorRight CursorRight CursorRight ; SetBlockEnd HighlightBlock ; "
                "DeleteBlock",
                "def", 1, 1, "", 4},
        KeyCase{"CopyBlockKey", "abc", 1, 1, kOptPersistentBlocks, 0,
                "SetBlockBeg ; CursorRight CursorRight ; SetBlockEnd HighlightBlock ; RightOfLine ; CopyBlock", "abcab",
                4, 1, "ab", 5}),
    [](const testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// IndentBlock by the host's indent size of 9 brings the line to column 10:
// with stops every 4 and optimal fill, two tabs and a space.
TEST(EditorCommands, IndentBlockToColumnTen) {
  TestKernel t;
  t.Load("foo\r\nbar");
  int16_t everyFour[] = {0, 4};
  Commands setup;
  setup.Op(kOpSetTabStops).Ptr(everyFour).Ret();
  t.Run(setup);
  t.K().options |= kOptPersistentBlocks;
  RecordingCommandHost host(t.api, &t.view);
  host.indentSize = 9;
  RunMacroLine("SetLineBlock SetBlockBeg ; SetBlockEnd HighlightBlock ; IndentBlock", host);
  EXPECT_EQ(t.Lines(), "\t\t foo\nbar");
  RunMacroLine("OutdentBlock", host);
  EXPECT_EQ(t.Lines(), "foo\nbar");
  RunMacroLine("UnDo ; UnDo", host);
  EXPECT_EQ(t.Lines(), "foo\nbar");
}

TEST(EditorCommands, TableHoldsEveryNameOnce) {
  std::set<std::string> names;
  for (const EditorCommand &command : kEditorCommands) {
    ASSERT_NE(command.handler, nullptr) << command.name;
    names.insert(command.name);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kEditorCommandCount));
  EXPECT_NE(FindEditorCommand("cursordown"), nullptr);
  EXPECT_EQ(FindEditorCommand("CursorSideways"), nullptr);
}

// Counts the strings the kernel receives and remembers their first records.
struct CountingApi {
  static inline std::vector<std::vector<uint8_t>> sent;
  static inline uint16_t (*real)(const uint8_t *, KernelView *) = nullptr;
  static uint16_t Execute(const uint8_t *commands, KernelView *view) {
    std::vector<uint8_t> first(commands, commands + 2);
    sent.push_back(first);
    return real(commands, view);
  }
};

TEST(EditorCommands, OneMacroRunOpensOneUndoGroup) {
  TestKernel t;
  t.Load("a\r\nb\r\nc");
  CountingApi::sent.clear();
  CountingApi::real = t.api->ExecuteKernelCommands;
  t.api->ExecuteKernelCommands = CountingApi::Execute;
  RecordingCommandHost host(t.api, &t.view);
  RunMacroLine("CursorDown CursorDown", host);
  t.api->ExecuteKernelCommands = CountingApi::real;
  // [101 0][35 0] once, the two moves, then the window's end of command.
  ASSERT_EQ(CountingApi::sent.size(), 4u);
  EXPECT_EQ(CountingApi::sent[0][0], kOpBeginUndoGroup);
  EXPECT_EQ(CountingApi::sent[1][0], kOpClearMatch);
  EXPECT_EQ(CountingApi::sent[2][0], kOpClearMatch);
  EXPECT_EQ(CountingApi::sent[3][0], kOpEndCommand);
  EXPECT_EQ(t.Cursor().line, 3);
}

TEST(EditorCommands, PlaybackIsBracketedOnce) {
  TestKernel t;
  t.Load("abc");
  RecordingCommandHost host(t.api, &t.view);
  host.playingBack = true;
  RunMacroLine("\"xy\" ; CursorRight", host);
  EXPECT_TRUE(host.playbackBracketSent);
  EXPECT_EQ(t.K().inMacroUndo, 1);
  Commands end;
  end.Op(kOpEndMacroUndo).End();
  t.Run(end);
  RunMacroLine("UnDo", host);  // the whole playback at once
  EXPECT_EQ(t.Lines(), "abc");
}

TEST(EditorCommands, InquiriesSetTheResultFlag) {
  TestKernel t;
  t.Load("abc");
  RecordingCommandHost host(t.api, &t.view);
  EXPECT_TRUE(RunMacroLine("InqCursorAtBOL", host));
  EXPECT_FALSE(RunMacroLine("CursorRight InqCursorAtBOL", host));
  EXPECT_TRUE(RunMacroLine("InqCursorOnChar(98)", host));
  EXPECT_FALSE(RunMacroLine("InqCursorOnChar(97)", host));
  EXPECT_FALSE(RunMacroLine("InqCursorOnChar", host));  // no argument: nothing asked
  EXPECT_TRUE(RunMacroLine("InqNonInclusiveBlock", host));
  EXPECT_FALSE(RunMacroLine("InqColumnBlock", host));
  // Set while persistent blocks are off, as the key maps expect.
  t.K().options &= ~kOptPersistentBlocks;
  EXPECT_TRUE(RunMacroLine("InqPersistentBlock", host));
  RunMacroLine("TogglePersistentBlock", host);
  EXPECT_NE(t.K().options & kOptPersistentBlocks, 0u);
  EXPECT_FALSE(RunMacroLine("InqPersistentBlock", host));
  host.LoseFocus();
  EXPECT_FALSE(RunMacroLine("InqCursorAtBOL", host));
  RunMacroLine("CursorRight", host);  // nothing to move
  EXPECT_EQ(t.Cursor().column, 2);
}

TEST(EditorCommands, WindowFrameAndMacroCommandsReachTheHost) {
  TestKernel t;
  t.Load("abc");
  RecordingCommandHost host(t.api, &t.view);
  RunMacroLine("ClipCopy ; GoToLine ; OpenFile ; Quit ; RecordKeyMacro ; PlaybackKeyMacro ; Help", host);
  std::vector<std::string> expected{"window message 273 57634", "window message 273 2065", "frame command 2015",
                                    "posted 18 0",               "posted 273 2085",         "remove waiting messages",
                                    "posted 273 2086"};
  EXPECT_EQ(host.log, expected);
  host.log.clear();
  host.playingBack = true;
  RunMacroLine("PlaybackKeyMacro", host);  // not while a playback runs
  EXPECT_TRUE(host.log.empty());
  RunMacroLine("ClipMaybeAppendCut ; ClipAppendNextCut ClipMaybeAppendCut", host);
  expected = {"window message 273 57635", "window message 273 0", "window message 273 57632"};
  EXPECT_EQ(host.log, expected);
  RunMacroLine("ToggleCaseSensitive ToggleRegExp ToggleRegExp", host);
  EXPECT_EQ(host.searchOptions, static_cast<uint32_t>(kSearchCaseSensitive));
}

TEST(EditorCommands, SyntaxHighlightSelectsAndRepaints) {
  TestKernel t;
  t.Load("abc");
  RecordingCommandHost host(t.api, &t.view);
  RunMacroLine("SyntaxHighlight", host);
  EXPECT_EQ(host.log, std::vector<std::string>{"repaint"});
  EXPECT_EQ(t.K().syntaxId, 0);
}

}  // namespace
}  // namespace edit_kernel
