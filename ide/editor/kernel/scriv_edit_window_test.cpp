// The edit window on a real (headless) window: the font set and its grid,
// the caret's shapes by cursor cell, the clipboard (a full text refuses an
// append, a column block pastes as a column block) and painting the marked
// block and a match with the colours of their elements.
#include "ide/editor/kernel/scriv_edit_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_status.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"

namespace edit_kernel {
namespace {

// Drives CScrivEditWindow on a real window with a real kernel, so that fonts, caret, clipboard and
// colour runs are checked together. The fixture copies the kernel's functions into the settings,
// builds the view, loads the shared screen fonts and attaches the window. Tests change the text
// through command strings and read it back through a kernel callback. They look at the caret by
// its recorded rectangle and at the clipboard through the system calls. The font sets and the
// metrics reader are process-wide, so a test that changes them has to put them back.
class EditWindow : public testing::Test {
 protected:
  // The function pointers must be in the settings before the view is built, because the view
  // base's constructor creates the kernel through them.
  void SetUp() override {
    api = GetStandardEditKernelApi();
    settings.api = api;
    settings.CreateKernelInstance = api->CreateKernelInstance;
    settings.ExecuteKernelCommands = api->ExecuteKernelCommands;
    settings.DestroyKernelInstance = api->DestroyKernelInstance;
    settings.GetBlockInfo = api->GetBlockInfo;
    settings.GetDisplayLine = api->GetDisplayLine;
    std::strcpy(settings.options.tabStops, "4");
    std::strcpy(settings.options.undoLimit, "100");
    // Plain black on white for the whole table means that no element asks for bold, italic or
    // underline when the fonts are loaded; the block element then gets colours of its own.
    for (ColorElement &e : settings.colors) e = ColorElement{0, 0, 0, 0x000000, 0xFFFFFF, 0, 0};
    settings.colors[kElementBlock] = ColorElement{0, 0, 0, 0xFFFFFF, 0x800000, 0, 0};
    window = CreateWindowExA(0, windowClass.name(), "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 320, 200, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    edit = std::make_unique<CScrivEditWindow>(&settings, "Velmora editor block type", true);
    ASSERT_TRUE(edit->HasKernel());
    HDC dc = GetDC(window);
    ASSERT_TRUE(CScrivEditWindow::LoadEditFont(dc, "Courier New", -13, 0, settings.colors, ScreenFonts()));
    ReleaseDC(window, dc);
    edit->AttachWindow(window);
    SetFocus(window);
  }
  // The view goes first: its destructor hands the kernel back through the settings, so the api
  // behind them has to outlive it and is freed last.
  void TearDown() override {
    edit.reset();
    DestroyWindow(window);
    session.Pump();
    api->free(api);
  }
  void Run(CommandString &commands) { settings.ExecuteKernelCommands(commands.Data(), &edit->View()); }
  void Load(const std::string &text) {
    edit->InsertString(text.c_str());
    CommandString home;
    home.Op(kOpHomeCursor).End();
    Run(home);
  }
  std::string Text() {
    std::string text;
    CommandString write;
    // A lambda without captures is needed to convert to a plain function pointer; the string
    // therefore travels as the user pointer. Returning the count reports the whole piece as taken.
    write.Op(kOpWriteText).Callback(+[](int16_t count, const char *data, void *user) -> int16_t {
      static_cast<std::string *>(user)->append(data, static_cast<size_t>(count));
      return count;
    }).Pointer(&text).Byte(1).Return();
    Run(write);
    return text;
  }
  WindowTestSession session;
  TestWindowClass windowClass{"EditWindowTest", DefWindowProcA};
  HWND window = nullptr;
  IDEEditAPI *api = nullptr;
  EditorSettings settings;
  std::unique_ptr<CScrivEditWindow> edit;
};

TEST_F(EditWindow, TheFontSetKeepsEveryVariantOnOneGrid) {
  const EditFontSet &set = ScreenFonts();
  EXPECT_TRUE(set.fixedPitch) << "the pinned mono face";
  EXPECT_FALSE(set.raster);
  EXPECT_GT(set.cellWidth, 0);
  EXPECT_EQ(edit->CharWidth(), set.cellWidth);
  EXPECT_EQ(edit->LineHeight(), set.cellHeight);
  HFONT plain = set.fonts[0];
  HDC dc = GetDC(window);
  EXPECT_TRUE(CScrivEditWindow::LoadEditFont(dc, "Courier New", -13, 0, settings.colors, ScreenFonts()));
  EXPECT_EQ(set.fonts[0], plain) << "the same face, height and set make no new fonts";
  EXPECT_FALSE(CScrivEditWindow::LoadEditFont(dc, "Courier New", 1, 0, settings.colors, ScreenFonts()));
  ReleaseDC(window, dc);
}

// Metrics as a raster face whose bold variant is two pixels wider reports them.
bool WideBoldRaster(HDC dc, TEXTMETRICA *tm) {
  *tm = TEXTMETRICA{};
  // The answer depends on the font selected into the context at that moment, so each variant gets
  // its own width while the set is being measured: 10 for bold, 8 otherwise.
  LOGFONTA font{};
  GetObject(GetCurrentObject(dc, OBJ_FONT), sizeof font, &font);
  tm->tmHeight = 16;
  tm->tmAveCharWidth = tm->tmMaxCharWidth = font.lfWeight >= FW_BOLD ? 10 : 8;
  tm->tmPitchAndFamily = 0;  // raster: neither TrueType nor vector
  return true;
}

// A raster set takes its grid from the widest variant in use, and narrower variants are padded up
// to it. With bold used by one element the cell is 10 wide, and plain text at 8 gets 10 - 8 = 2
// pixels of spacing.
TEST_F(EditWindow, UnusedStylesAddNoSpacing) {
  SetFontMetricsReader(WideBoldRaster);
  EditFontSet set;
  HDC dc = GetDC(window);
  ColorElement noBold[kColorElementCount]{};
  ASSERT_TRUE(CScrivEditWindow::LoadEditFont(dc, "Courier New", -12, 0, noBold, set));
  EXPECT_TRUE(set.raster);
  EXPECT_EQ(set.cellWidth, 8) << "no element uses bold: the bold variants take the plain size";
  EXPECT_EQ(set.paintSpacing[0], 0);
  ColorElement withBold[kColorElementCount]{};
  withBold[2].bold = 1;
  // The height differs from the first load because a request with the same face, height and
  // character set keeps the old fonts, and the new element table would then go unmeasured.
  ASSERT_TRUE(CScrivEditWindow::LoadEditFont(dc, "Courier New", -14, 0, withBold, set));
  EXPECT_EQ(set.cellWidth, 10);
  EXPECT_EQ(set.paintSpacing[0], 2) << "plain text is spaced to the bold grid";
  EXPECT_EQ(set.paintSpacing[1], 0);
  EXPECT_EQ(set.paintSpacing[2], 2) << "italic alone is not used: it takes the plain size";
  ReleaseDC(window, dc);
  FreeFontSet(set);
  // The local set's handles are freed by hand, and the substitute reader is taken out so that
  // later tests do not measure with it.
  SetFontMetricsReader(nullptr);
}

TEST_F(EditWindow, TheCaretShapeFollowsTheCursorCell) {
  ASSERT_TRUE(edit->ApplyTabStopsAndUndoLimit(nullptr, nullptr));  // stops every 4 columns
  Load("a\tb\r\nxy\r\n");
  edit->Status()->options &= ~kOptInsert;  // overtype
  struct Case {
    int column, line;
    bool wholeCell;
  } cases[] = {{1, 1, true}, {2, 1, true}, {3, 1, false}, {4, 1, false}, {5, 1, true}, {6, 1, true},
               {9, 2, true}};  // the tab covers columns 2 to 4: its inner cells get the bar
  int w = edit->CharWidth(), h = edit->LineHeight();
  for (const Case &each : cases) {
    CommandString go;
    go.GoTo(static_cast<int16_t>(each.column), each.line).End();
    Run(go);
    // PlaceCaret takes cells counted from 0 at the window's corner, while GoTo counts columns and
    // lines from 1.
    edit->PlaceCaret(each.column - 1, each.line - 1);
    RECT caret = edit->LastCaret();
    EXPECT_EQ(caret.right - caret.left, w) << each.column;
    if (each.wholeCell) {
      EXPECT_EQ(caret.bottom - caret.top, h) << "column " << each.column;
    } else {
      // For a cell 16 pixels high this is (16 / 8) * 2 + 2 = 6 pixels, against 16 / 8 + 1 = 3 for
      // the insert bar below.
      EXPECT_EQ(caret.bottom - caret.top, (h / 8) * 2 + 2) << "column " << each.column;
      EXPECT_EQ(caret.top, (each.line - 1) * h) << "a bar at the top of the cell";
    }
  }
  edit->Status()->options |= kOptInsert;
  CommandString go;
  go.GoTo(1, 1).End();
  Run(go);
  edit->PlaceCaret(0, 0);
  EXPECT_EQ(edit->LastCaret().bottom - edit->LastCaret().top, h / 8 + 1) << "insert mode: a low bar";
}

// Emptying the clipboard drops the other formats too, including a block type left by an earlier
// copy. After SetClipboardData the block belongs to the system, so it is not freed here. The extra
// byte holds the terminator that CF_TEXT requires.
void PutClipboardText(HWND owner, const std::string &text) {
  ASSERT_TRUE(OpenClipboard(owner));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(block), text.c_str(), text.size() + 1);
  GlobalUnlock(block);
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

// The text is copied while the block is locked; the clipboard keeps the block, so it is unlocked
// but not freed. Without CF_TEXT the result is empty.
std::string ClipboardText(HWND owner) {
  OpenClipboard(owner);
  HANDLE block = GetClipboardData(CF_TEXT);
  std::string text = block ? static_cast<const char *>(GlobalLock(block)) : "";
  if (block) GlobalUnlock(block);
  CloseClipboard();
  return text;
}

TEST_F(EditWindow, AppendingPastWhatTheClipboardHoldsChangesNothing) {
  Load(std::string(600, 'b') + "\r\n");
  CommandString mark;
  mark.Op(kOpMarkerSlot).Byte(0x12).Op(kOpRightOfLine).Op(kOpMarkerSlot).Byte(0x13).Op(kOpHighlightBlock).End();
  Run(mark);
  // 65000 + 600 = 65600 characters must be refused and the old text kept, while 5 + 600 = 605 go
  // through.
  std::string big(65000, 'a');
  PutClipboardText(window, big);
  edit->AppendToClipboard();
  EXPECT_EQ(ClipboardText(window), big);
  PutClipboardText(window, "head ");
  edit->AppendToClipboard();
  EXPECT_EQ(ClipboardText(window), "head " + std::string(600, 'b'));
}

TEST_F(EditWindow, AColumnBlockPastesAsAColumnBlock) {
  Load("abcd\r\nefgh\r\nijkl\r\n");
  CommandString mark;
  mark.Op(kOpSetBlockType).Byte(kBlockColumn).GoTo(2, 1).Op(kOpMarkerSlot).Byte(0x12).GoTo(4, 2)
      .Op(kOpMarkerSlot).Byte(0x13).Op(kOpHighlightBlock).End();
  Run(mark);
  edit->CopyToClipboard(CF_TEXT);
  EXPECT_TRUE(IsClipboardFormatAvailable(CScrivEditWindow::BlockTypeFormat()));
  CommandString away;
  away.Op(kOpHideBlock).Op(kOpSetBlockType).Byte(kBlockNonInclusive).GoTo(1, 2).End();
  Run(away);
  edit->Status()->options |= kOptPersistentBlocks;
  edit->PasteFromClipboard(CF_TEXT);
  EXPECT_EQ(Text(), "abcd\r\nbcdefgh\r\nfghijkl\r\n");
  EXPECT_EQ(GetKernelBlockType(edit->Execute(), &edit->View()), kBlockNonInclusive) << "the old type comes back";

  // Without a block type the text goes in as a stream: its line break splits the line, and "z"
  // ends up in front of "abcd".
  PutClipboardText(window, "xy\r\nz");  // from another program: no block type
  CommandString top;
  top.GoTo(1, 1).End();
  Run(top);
  edit->PasteFromClipboard(CF_TEXT);
  EXPECT_EQ(Text(), "xy\r\nzabcd\r\nbcdefgh\r\nfghijkl\r\n");
}

TEST_F(EditWindow, RunsThatLookTheSameMerge) {
  // Elements 5 and 6 look the same; 7 is bold; 0 and 4 differ only in text
  // colour, which element 0 does not compare.
  settings.colors[5] = ColorElement{0, 1, 0, 0x0000FF, 0xFFFFFF, 0, 0};
  settings.colors[6] = settings.colors[5];
  settings.colors[7] = ColorElement{1, 1, 0, 0x0000FF, 0xFFFFFF, 0, 0};
  settings.colors[4] = ColorElement{0, 0, 0, 0x123456, 0xFFFFFF, 0, 0};
  // A run holds its highlight kind, its colour class and its last column, and starts where the one
  // before it ended. Merging therefore keeps the last column of the later run: 3 and 6 give 6.
  ColourRun runs[] = {{0, 5, 3}, {0, 6, 6}, {0, 7, 8}, {1, 7, 9}, {0, 0, 12}, {0, 4, 15}, {0, 0, 20}};
  DisplayRequest request{};
  request.runs = runs;
  request.runCount = 7;
  request.runCapacity = 7;
  request.syntax = 4;
  edit->MergeColourRuns(request);
  ASSERT_EQ(request.runCount, 4);
  EXPECT_EQ(runs[0].lastColumn, 6) << "5 and 6 merged";
  EXPECT_EQ(runs[1].lastColumn, 8) << "bold stays apart";
  EXPECT_EQ(runs[2].highlight, 1) << "another kind stays apart";
  EXPECT_EQ(runs[3].lastColumn, 20) << "element 0 merges with what has its underline and background";
  request.runCount = 2;
  request.syntax = 0;
  ColourRun plain[] = {{0, 14, 3}, {0, 14, 9}};
  request.runs = plain;
  edit->MergeColourRuns(request);
  EXPECT_EQ(request.runCount, 2) << "nothing merges while colouring is off";
}

// The two bars number their kinds differently. Code 5 gives the horizontal kind 4, a move to a
// position, while the vertical codes 6 and 7 give kinds 0 and 1, the two ends of the text.
TEST_F(EditWindow, ScrollBarCodesToScrollKinds) {
  EXPECT_EQ(HorzScrollKind(5), 4);
  EXPECT_EQ(HorzScrollKind(6), -1);
  EXPECT_EQ(VertScrollKind(0), 2);
  EXPECT_EQ(VertScrollKind(6), 0);
  EXPECT_EQ(VertScrollKind(7), 1);
  EXPECT_EQ(VertScrollKind(8), -1);
}

}  // namespace
}  // namespace edit_kernel
