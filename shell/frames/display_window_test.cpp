// The character-cell window at 80 by 25 cells in its default colours:
// writing with wrap and scroll, tab stops, clears, buffer sizes, the mouse
// selection with its copy and auto-scroll, the insert key, the console
// registration, the modal waits, and a pinned picture.
#include "shell/frames/display_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/engine/clipboard_formats.h"
#include "foundation/error_presenter.h"
#include "foundation/foundation_test_support.h"
#include "foundation/insert_mode.h"
#include "foundation/language_library.h"
#include "foundation/locale.h"
#include "foundation/sound_bell.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/input.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/testing/golden_image.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/timer.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "script/vm/color_table.h"
#include "platform/mfc/mdi_wnd.h"
#include "shell/frames/console_output_window.h"
#include "shell/frames/modal_wait.h"
#include "shell/frames/system_edit.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

// Yellow (14) on navy (1): an attribute other than the normal one.
constexpr uint16_t kYellowOnNavy = 0x010E;

// A display window whose selection a test may set directly, for sizes a
// mouse drag would take too long to reach.
class TestDisplayWindow : public CAugmentedDisplayWindow {
 public:
  using CAugmentedDisplayWindow::CAugmentedDisplayWindow;
  void Select(int32_t row1, int32_t column1, int32_t row2, int32_t column2) {
    ExtendSelection({column1 * m_averageWidth, row1 * m_lineHeight - m_verticalOffset}, false, false);
    m_endRow = row2;
    m_endColumn = column2;
  }
};

// A pop-up display window of rows x columns cells, all of them visible
// unless `visibleRows` says fewer; then the window is wider by room for the
// vertical scroll bar, so that no horizontal one is needed.
DisplayWindowPtr<TestDisplayWindow> MakeDisplay(int32_t rows, int32_t columns, int32_t visibleRows = -1,
                                               int32_t windowColumns = -1) {
  if (windowColumns < 0) windowColumns = visibleRows < 0 ? columns : columns + 3;
  if (visibleRows < 0) visibleRows = rows;
  return DisplayWindowPtr<TestDisplayWindow>(new TestDisplayWindow(0, WS_POPUP | WS_VISIBLE, nullptr, "Results", false, 0, 0, visibleRows,
                                             windowColumns, rows, columns, ' ', DefaultDisplayColors(), nullptr,
                                             true, nullptr, nullptr));
}

class DisplayWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    previousPresenter_ = SetErrorPresenter(&presenter_);
    window_ = MakeDisplay(25, 80);
    session_.Pump();
  }
  void TearDown() override {
    window_.reset();
    session_.Pump();
    SetErrorPresenter(previousPresenter_);
  }
  void Write(const std::string &text, uint32_t flags = 0, uint16_t attribute = kNormalAttribute) {
    window_->WriteText(text.data(), flags, static_cast<int32_t>(text.size()), attribute);
  }
  std::string Trimmed(int32_t row) {
    std::string text = window_->RowText(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  // The middle of a cell's row at the left boundary of its column.
  POINT CellPoint(int32_t row, int32_t column) {
    return {column * window_->AverageWidth(), row * window_->LineHeight() + window_->LineHeight() / 2};
  }
  void Drag(POINT from, POINT to) {
    window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y));
    window_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
  std::string ClipboardText(UINT format) {
    char *text = GetClipboardText(format, true);
    std::string copy = text ? text : "";
    if (text) FreeClipboardTextCopy(text);
    return copy;
  }
  bool HasUpdateRegion() {
    RECT update{};
    return ::GetUpdateRect(window_->m_hWnd, &update, FALSE) != 0;
  }

  ScopedResourceLibrary resources_;
  WindowTestSession session_;
  RecordingPresenter presenter_;
  IErrorPresenter *previousPresenter_ = nullptr;
  DisplayWindowPtr<TestDisplayWindow> window_;
};

TEST_F(DisplayWindow, StartsAsEightyByTwentyFiveBlankCellsInTheNormalColours) {
  EXPECT_EQ(window_->Columns(), 80);
  EXPECT_EQ(window_->Rows(), 25);
  EXPECT_EQ(window_->VisibleRows(), 25);
  EXPECT_EQ(window_->RowText(24), std::string(80, ' '));
  EXPECT_EQ(window_->AttributeAt(24, 79), (CellAttribute{0, 15}));
  EXPECT_EQ(window_->Colors().pairs[1], (CellAttribute{7, 0}));
}

// A text longer than the space left scrolls the buffer one row at a time and
// goes on in column 0 of the last row in the same colour.
TEST_F(DisplayWindow, ATextPastTheLastCellScrollsAndGoesOnInTheLastRow) {
  Write("top");
  window_->SetCursorRowCol(24, 70, 0);
  Write(std::string(10, 'a') + std::string(15, 'b'), 0, kYellowOnNavy);
  EXPECT_EQ(Trimmed(23), std::string(70, ' ') + std::string(10, 'a'));
  EXPECT_EQ(Trimmed(24), std::string(15, 'b'));
  EXPECT_EQ(window_->AttributeAt(24, 0), (CellAttribute{14, 1}));
  EXPECT_EQ(window_->AttributeAt(24, 14), (CellAttribute{14, 1}));
  EXPECT_EQ(window_->AttributeAt(24, 15), (CellAttribute{0, 15}));
  EXPECT_EQ(window_->CursorRow(), 24);
  EXPECT_EQ(window_->CursorColumn(), 15);
  // "top" moved up by one row.
  EXPECT_EQ(Trimmed(0), "");
  // A text longer than two rows at the bottom scrolls twice.
  Write(std::string(65 + 80 + 5, 'c'));
  EXPECT_EQ(Trimmed(22), std::string(15, 'b') + std::string(65, 'c'));
  EXPECT_EQ(Trimmed(23), std::string(80, 'c'));
  EXPECT_EQ(Trimmed(24), std::string(5, 'c'));
}

TEST_F(DisplayWindow, AFullRowLeavesTheCursorAtTheColumnCountAndTheNextWriteStartsBelow) {
  Write(std::string(80, 'x'));
  EXPECT_EQ(window_->CursorRow(), 0);
  EXPECT_EQ(window_->CursorColumn(), 80);
  Write("y");
  EXPECT_EQ(window_->CharAt(1, 0), 'y');
  EXPECT_EQ(window_->CursorRow(), 1);
  EXPECT_EQ(window_->CursorColumn(), 1);
  // At the last row the full row's next write scrolls first.
  window_->SetCursorRowCol(24, 0, 0);
  Write(std::string(80, 'z'));
  EXPECT_EQ(window_->CursorColumn(), 80);
  Write("w");
  EXPECT_EQ(Trimmed(23), std::string(80, 'z'));
  EXPECT_EQ(Trimmed(24), "w");
}

TEST_F(DisplayWindow, LineEndFlagsAndMeasuringMoveOnlyTheCursor) {
  Write("abc", kWriteReturn | kWriteNewLine);
  EXPECT_EQ(window_->CursorRow(), 1);
  EXPECT_EQ(window_->CursorColumn(), 0);
  Write("hidden", kWriteMeasureOnly);
  EXPECT_EQ(window_->CursorColumn(), 6);
  EXPECT_EQ(Trimmed(1), "");
  Write("", kWriteNewLine);
  EXPECT_EQ(window_->CursorRow(), 2);
  EXPECT_EQ(window_->CursorColumn(), 6);
}

// Tab stops lie every 8 columns up to 248; beyond the last a tab moves
// nothing. Without the control flag a tab is stored like any character.
// Writes only invalidate; a write repaints at once when more than 150 ms
// passed since the last forced repaint of any display window.
TEST_F(DisplayWindow, WritesRepaintAtMostEveryHundredFiftyMilliseconds) {
  session_.Advance(200);
  Write("a");
  EXPECT_FALSE(HasUpdateRegion()) << "painted at once";
  Write("b");
  EXPECT_TRUE(HasUpdateRegion()) << "left for the queue";
  session_.clock().Advance(150);
  Write("c");
  EXPECT_TRUE(HasUpdateRegion());
  session_.clock().Advance(1);
  Write("d");
  EXPECT_FALSE(HasUpdateRegion());
}

TEST_F(DisplayWindow, TabsMoveToTheNextStopOnlyWithTheControlFlag) {
  struct Case {
    int32_t columns, start;
    uint32_t flags;
    int32_t cursor;
  } cases[] = {
      {80, 0, kWriteControls, 8},  {80, 3, kWriteControls, 8},   {80, 8, kWriteControls, 16},
      {300, 247, kWriteControls, 248}, {300, 250, kWriteControls, 250}, {80, 3, 0, 4},
  };
  for (const Case &c : cases) {
    auto window = MakeDisplay(2, c.columns);
    window->SetCursorRowCol(0, c.start, 0);
    window->WriteText("\t", c.flags, 1, kNormalAttribute);
    EXPECT_EQ(window->CursorColumn(), c.cursor) << c.columns << " " << c.start;
    EXPECT_EQ(window->CharAt(0, c.start), c.flags ? ' ' : '\t');
  }
  // A tab between texts: "ab" then the stop at 8.
  Write("ab\tcd", kWriteControls);
  EXPECT_EQ(Trimmed(0), "ab      cd");
}

TEST_F(DisplayWindow, TheBellCharacterRingsAndIsNotStored) {
  struct CountingBell : IBellSounder {
    int rings = 0;
    void SoundBell() override { ++rings; }
  } bell;
  IBellSounder *previous = SetBellSounder(&bell);
  Write("a\ab", kWriteControls);
  SetBellSounder(previous);
  EXPECT_EQ(bell.rings, 1);
  EXPECT_EQ(Trimmed(0), "ab");
}

TEST_F(DisplayWindow, ClearingTwiceWithTheSameFillInvalidatesOnce) {
  Write("dirty");
  session_.Pump();
  ASSERT_FALSE(HasUpdateRegion());
  window_->Clear(' ', kNormalAttribute);
  EXPECT_TRUE(HasUpdateRegion());
  EXPECT_FALSE(window_->IsDirty());
  session_.Pump();
  window_->Clear(' ', kNormalAttribute);
  EXPECT_FALSE(HasUpdateRegion());
  // Another fill character, or fill 255 after a write, clears again.
  window_->Clear('.', kNormalAttribute);
  EXPECT_TRUE(HasUpdateRegion());
  EXPECT_EQ(window_->CharAt(24, 79), '.');
  session_.Pump();
  Write("x");
  window_->Clear(255, kNormalAttribute);
  EXPECT_EQ(window_->CharAt(0, 0), '.');
}

// The buffer keeps at most 32767 cells: rows drop, and a request wider than
// that keeps one row of the widest the limit allows.
TEST_F(DisplayWindow, BufferRequestsKeepTheColumnsAndDropRowsUntilTheCellsFit) {
  struct Case {
    int32_t columns, rows, wantColumns, wantRows;
  } cases[] = {
      {200, 200, 200, 163}, {80, 25, 80, 25}, {-1, 1, 32767, 1}, {40000, 3, 32767, 1}, {100, -1, 100, 327},
  };
  for (const Case &c : cases) {
    window_->ResizeBuffer(c.columns, c.rows);
    EXPECT_EQ(window_->Columns(), c.wantColumns) << c.columns << "x" << c.rows;
    EXPECT_EQ(window_->Rows(), c.wantRows) << c.columns << "x" << c.rows;
  }
}

TEST_F(DisplayWindow, ResizingKeepsTheCellsThatStillFit) {
  Write("abcdef", kWriteReturn | kWriteNewLine, kYellowOnNavy);
  Write("second");
  window_->ResizeBuffer(4, 30);
  EXPECT_EQ(window_->RowText(0), "abcd");
  EXPECT_EQ(window_->RowText(1), "seco");
  EXPECT_EQ(window_->AttributeAt(0, 3), (CellAttribute{14, 1}));
  EXPECT_EQ(window_->RowText(29), "    ");
  window_->ResizeBuffer(4, 2);
  EXPECT_EQ(window_->Rows(), 2);
  EXPECT_EQ(window_->RowText(1), "seco");
}

TEST_F(DisplayWindow, PutTextPastTheBufferStoresNothing) {
  EXPECT_EQ(window_->PutText(25, 0, "x", kNormalAttribute, 0, 1), 0);
  EXPECT_EQ(window_->PutText(24, 80, "x", kNormalAttribute, 0, 1), 0);
  EXPECT_EQ(window_->PutText(24, 78, "xyz", kNormalAttribute, 0, 3), 2);
  EXPECT_EQ(window_->PutText(0, -5, "neg", kNormalAttribute, 0, 3), 3);
  EXPECT_EQ(window_->RowText(0).substr(0, 3), "neg");
  EXPECT_EQ(window_->PutText(-1, 0, "x", kNormalAttribute, 0, 1), 0);
}

// Corners may come in either order; the columns run up to but not including
// the larger one.
TEST_F(DisplayWindow, HighlightTogglesTheSameCellsWhicheverCornerComesFirst) {
  const CellRect corners[] = {{1, 2, 3, 6}, {3, 6, 1, 2}, {3, 2, 1, 6}};
  for (const CellRect &r : corners) {
    window_->ToggleHighlight(r);
    EXPECT_EQ(window_->AttributeAt(1, 2), window_->Colors().pairs[1]);
    EXPECT_EQ(window_->AttributeAt(3, 5), window_->Colors().pairs[1]);
    EXPECT_EQ(window_->AttributeAt(3, 6), window_->Colors().pairs[0]);
    EXPECT_EQ(window_->AttributeAt(0, 2), window_->Colors().pairs[0]);
    window_->ToggleHighlight(r);
    EXPECT_EQ(window_->AttributeAt(2, 4), window_->Colors().pairs[0]);
  }
}

TEST_F(DisplayWindow, ADragCopiesTheRectangleWithoutTrailingBlanksJoinedByCrLf) {
  window_->SetCursorRowCol(2, 0, 0);
  Write("0123456789abc", kWriteReturn | kWriteNewLine);
  Write("0123", kWriteReturn | kWriteNewLine);
  Write("012345678", kWriteReturn | kWriteNewLine);
  Drag(CellPoint(2, 3), CellPoint(4, 10));
  ASSERT_TRUE(window_->HasSelection());
  EXPECT_EQ(window_->AttributeAt(3, 9), window_->Colors().pairs[1]);
  EXPECT_EQ(window_->AttributeAt(3, 10), window_->Colors().pairs[0]);
  window_->SendMessage(WM_COMMAND, kEditCopyCommand, 0);
  EXPECT_EQ(ClipboardText(CF_TEXT), "3456789\r\n3\r\n345678");
  EXPECT_FALSE(window_->HasSelection());
  EXPECT_EQ(window_->AttributeAt(3, 9), window_->Colors().pairs[0]);
}

TEST_F(DisplayWindow, ADragBackwardsSelectsTheSameRectangle) {
  window_->SetCursorRowCol(2, 0, 0);
  Write("abcdefghij");
  Drag(CellPoint(2, 8), CellPoint(2, 2));
  window_->CopySelection();
  EXPECT_EQ(ClipboardText(CF_TEXT), "cdefgh");
}

TEST_F(DisplayWindow, ADragThatEndsOnItsStartCellLeavesNoSelection) {
  Drag(CellPoint(2, 3), CellPoint(2, 3));
  EXPECT_FALSE(window_->HasSelection());
  // Also after wandering off and coming back.
  window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(CellPoint(2, 3).x, CellPoint(2, 3).y));
  window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CellPoint(5, 9).x, CellPoint(5, 9).y));
  EXPECT_EQ(window_->AttributeAt(4, 8), window_->Colors().pairs[1]);
  window_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(CellPoint(2, 3).x, CellPoint(2, 3).y));
  EXPECT_FALSE(window_->HasSelection());
  EXPECT_EQ(window_->AttributeAt(4, 8), window_->Colors().pairs[0]);
}

TEST_F(DisplayWindow, ANewPressDropsTheOldSelectionAndGivesItsColoursBack) {
  window_->SetAttributes({5, 0, 5, 80}, kYellowOnNavy);
  Drag(CellPoint(4, 2), CellPoint(6, 6));
  EXPECT_EQ(window_->AttributeAt(5, 3), window_->Colors().pairs[1]);
  Drag(CellPoint(10, 2), CellPoint(11, 6));
  EXPECT_EQ(window_->AttributeAt(5, 3), (CellAttribute{14, 1}));
  EXPECT_EQ(window_->AttributeAt(4, 3), window_->Colors().pairs[0]);
}

TEST_F(DisplayWindow, AnOemFontOffersOemText) {
  window_->SelectFontKind(OEM_FIXED_FONT);
  window_->UpdateFontMetrics(true);
  ASSERT_EQ(window_->FontCharset(), 255);
  Write("oem");
  Drag(CellPoint(0, 0), CellPoint(0, 3));
  window_->CopySelection();
  EXPECT_TRUE(::IsClipboardFormatAvailable(CF_OEMTEXT));
  EXPECT_EQ(ClipboardText(CF_OEMTEXT), "oem");
}

// Cells hold text in the font's character set: the locale's internal text
// becomes Windows text for an ANSI font under a DOS locale, and Windows text
// becomes OEM text for an OEM font under a Windows locale; the other pairs
// take it as it is.
TEST_F(DisplayWindow, WrittenTextIsConvertedByTheLocaleAndTheFontsCharacterSet) {
  struct Case {
    const char *locale;
    int fontKind;
    char written, stored;
  } cases[] = {
      {"KR437US", ANSI_FIXED_FONT, '\x82', '\xE9'},
      {"KR437US", OEM_FIXED_FONT, '\x82', '\x82'},
      {"", ANSI_FIXED_FONT, '\xE9', '\xE9'},
      {"", OEM_FIXED_FONT, '\xE9', '\x82'},
  };
  ASSERT_EQ(ZL_InitClient(1, 1, 1), 0);
  for (const Case &c : cases) {
    std::unique_ptr<CLocale> locale;
    ASSERT_EQ(CLocale::NewLocale(locale, c.locale), 0) << c.locale;
    SetCurrentLocale(std::move(locale));
    auto window = MakeDisplay(2, 10);
    window->SelectFontKind(c.fontKind);
    window->UpdateFontMetrics(true);
    window->WriteText(&c.written, 0, 1, kNormalAttribute);
    EXPECT_EQ(window->CharAt(0, 0), c.stored) << c.locale << " font " << c.fontKind;
  }
  SetCurrentLocale(std::make_unique<CLocale>());
  ZL_Exit();
}

TEST_F(DisplayWindow, ASelectionOf65535BytesIsRefusedWithItsMessageAndKept) {
  CopyStringToClipboard("before", CF_TEXT);
  // One column: each row adds a character and a line end, so 21846 rows
  // make 65536 bytes and 21845 make 65533.
  auto tall = MakeDisplay(32767, 1, 10, 1);
  ASSERT_EQ(tall->Columns(), 1);
  tall->Clear('x', kNormalAttribute);
  tall->Select(0, 0, 21845, 1);
  tall->CopySelection();
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(presenter_.boxText, "The selection is too large to copy.");
  EXPECT_EQ(presenter_.boxStyle & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_TRUE(tall->HasSelection());
  EXPECT_EQ(ClipboardText(CF_TEXT).size(), 6u);
  tall->ClearSelection();
  tall->Select(0, 0, 21844, 1);
  tall->CopySelection();
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(ClipboardText(CF_TEXT).size(), 65533u);
}

TEST_F(DisplayWindow, ADragBelowTheWindowScrollsOneLinePerFiftyMilliseconds) {
  window_ = MakeDisplay(25, 80, 10);
  session_.Pump();
  ASSERT_EQ(window_->VisibleRows(), 10);
  const int line = window_->LineHeight();
  const POINT start = CellPoint(2, 3);
  window_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
  window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 40, 10 * line + 5));
  EXPECT_EQ(window_->MouseState() & kAutoScrollDown, kAutoScrollDown);
  EXPECT_EQ(window_->VerticalOffset(), 0);
  session_.Advance(50);
  EXPECT_EQ(window_->VerticalOffset(), line);
  session_.Advance(100);
  EXPECT_EQ(window_->VerticalOffset(), 3 * line);
  // The selection follows the last visible row.
  EXPECT_EQ(window_->AttributeAt(12, 3), window_->Colors().pairs[1]);
  // Back inside, the timer stops.
  window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 40, 5 * line));
  EXPECT_FALSE(NextTimerDue().has_value());
  session_.Advance(200);
  EXPECT_EQ(window_->VerticalOffset(), 3 * line);
  // Below again and held past the end: the offset stops at the last row.
  window_->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(start.x + 40, 10 * line + 5));
  session_.Advance(50 * 30);
  EXPECT_EQ(window_->VerticalOffset(), 15 * line);
  window_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(start.x + 40, 10 * line + 5));
  EXPECT_FALSE(NextTimerDue().has_value());
  EXPECT_EQ(window_->MouseState(), 0u);
  EXPECT_TRUE(window_->HasSelection());
}

TEST_F(DisplayWindow, WritingBelowTheVisibleRowsBringsTheCursorRowIntoView) {
  window_ = MakeDisplay(25, 80, 10);
  session_.Pump();
  window_->SetCursorRowCol(14, 0, 0);
  EXPECT_EQ(window_->VerticalOffset(), 5 * window_->LineHeight());
  window_->SetCursorRowCol(1, 0, -1);
  EXPECT_EQ(window_->VerticalOffset(), window_->LineHeight());
  window_->SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(window_->VerticalOffset(), 10 * window_->LineHeight());
  window_->SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 40), 0);
  EXPECT_EQ(window_->VerticalOffset(), 15 * window_->LineHeight());
}

TEST_F(DisplayWindow, TheInsertKeySwitchesTheProgramsInsertMode) {
  SetInsertMode(false);
  window_->SendMessage(WM_KEYDOWN, VK_INSERT, 0);
  EXPECT_TRUE(IsInsertMode());
  window_->SendMessage(WM_KEYDOWN, VK_INSERT, 0);
  EXPECT_FALSE(IsInsertMode());
}

TEST_F(DisplayWindow, TheConsoleWindowTellsTheOutputLayerItsColumnAndGoesWithItsWindow) {
  struct Layer : IConsoleOutputLayer {
    std::vector<int32_t> columns;
    int pauses = 0;
    void SetConsoleColumn(int32_t column) override { columns.push_back(column); }
    void ConsolePagePause() override { ++pauses; }
  } layer;
  IConsoleOutputLayer *previous = SetConsoleOutputLayer(&layer);
  Write("not the console");
  EXPECT_TRUE(layer.columns.empty());
  SetConsoleOutputWindow(window_.get());
  Write("abc");
  EXPECT_EQ(layer.columns, (std::vector<int32_t>{18}));
  // The page pause runs for each row a text wraps onto or scrolls, and only
  // with its flag.
  window_->SetCursorRowCol(0, 0, 0);
  Write(std::string(170, 'p'));
  EXPECT_EQ(layer.pauses, 0);
  window_->SetCursorRowCol(0, 0, 0);
  Write(std::string(170, 'p'), kWritePagePause);
  EXPECT_EQ(layer.pauses, 2);
  window_->SetCursorRowCol(24, 0, 0);
  Write(std::string(85, 'p'), kWritePagePause);
  EXPECT_EQ(layer.pauses, 3);
  SetConsoleOutputLayer(previous);
  const HWND pane = window_->m_hWnd;
  window_.release()->DestroyWindow();
  EXPECT_FALSE(::IsWindow(pane)) << "a window that is no MDI child goes at once";
  EXPECT_EQ(ConsoleOutputWindow(), nullptr);
}

// The results pane's menu offers Copy, which its map serves; another
// display window opens the document windows' menu instead (none here).
TEST_F(DisplayWindow, TheConsolePanesContextMenuCopiesTheSelection) {
  SetConsoleOutputWindow(window_.get());
  Write("pick me");
  Drag(CellPoint(0, 0), CellPoint(0, 4));
  session_.OnModal([](HWND) {
    InjectKey(VK_DOWN, true);
    InjectKey(VK_DOWN, false);
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
  });
  POINT screen = CellPoint(0, 2);
  ::ClientToScreen(window_->m_hWnd, &screen);
  window_->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_->m_hWnd), MAKELPARAM(screen.x, screen.y));
  session_.Pump();
  EXPECT_EQ(ClipboardText(CF_TEXT), "pick");
  EXPECT_FALSE(window_->HasSelection());
}

TEST_F(DisplayWindow, AWindowWithoutBuffersIgnoresWrites) {
  CDisplayWindow bare;
  bare.WriteText("abc", 0, 3, kNormalAttribute);
  bare.Clear(' ', kNormalAttribute);
  EXPECT_EQ(bare.PutText(0, 0, "abc", kNormalAttribute, 0, 3), 0);
  EXPECT_EQ(bare.CursorColumn(), 0);
  EXPECT_EQ(bare.RowText(0), "");
}

TEST_F(DisplayWindow, AChildFitsItsBufferToItsRectangle) {
  DisplayWindowPtr<CDisplayWindow> child(new CDisplayWindow);
  const int w = child->AverageWidth(), h = child->LineHeight();
  ASSERT_TRUE(child->CreateChild(WS_VISIBLE, window_.get(), CRect(0, 0, 30 * w, 6 * h), 7));
  EXPECT_EQ(child->Columns(), 30);
  EXPECT_EQ(child->Rows(), 6);
  child->WriteText("child", 0, 5, kNormalAttribute);
  EXPECT_EQ(child->RowText(0).substr(0, 5), "child");
}

// As an MDI child the window is made by the frame's MDI client with its
// caption and frame added to the cells' size, and goes through the client.
TEST_F(DisplayWindow, AnMdiChildIsSizedToItsCellsAndClosedThroughItsClient) {
  CMDIFrameWnd *frame = new CMDIFrameWnd;
  ASSERT_TRUE(frame->LoadFrame(999, WS_OVERLAPPEDWINDOW));
  frame->ShowWindow(SW_SHOW);
  auto *child = new CDisplayWindow(0, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, frame, "Pad", true, 0, 0, 10, 40,
                                   10, 40, ' ', DefaultDisplayColors(), nullptr, true, nullptr, nullptr);
  ASSERT_NE(child->m_hWnd, nullptr);
  child->ActivateFrame();
  session_.Pump();
  RECT client{};
  ::GetClientRect(child->m_hWnd, &client);
  // The frame's size comes from the system metrics, so the client area holds
  // the cells and less than one cell more.
  EXPECT_GE(client.right, 40 * child->AverageWidth());
  EXPECT_LT(client.right, 41 * child->AverageWidth());
  EXPECT_GE(client.bottom, 10 * child->LineHeight());
  EXPECT_LT(client.bottom, 11 * child->LineHeight());
  EXPECT_EQ(child->VisibleRows(), 10);
  child->WriteText("in the frame", 0, 12, kNormalAttribute);
  EXPECT_EQ(child->RowText(0).substr(0, 12), "in the frame");
  const HWND window = child->m_hWnd;
  child->DestroyWindow();
  session_.Pump();
  EXPECT_FALSE(::IsWindow(window));
  frame->DestroyWindow();
  session_.Pump();
}

TEST_F(DisplayWindow, PumpOneMessageDispatchesAndAnswersZeroForQuit) {
  ::PostMessageA(window_->m_hWnd, WM_KEYDOWN, VK_INSERT, 0);
  SetInsertMode(false);
  EXPECT_EQ(PumpOneMessage(), 1);
  EXPECT_TRUE(IsInsertMode());
  SetInsertMode(false);
  ::PostQuitMessage(3);
  EXPECT_EQ(PumpOneMessage(), 0);
  // The quit stays for the main loop.
  MSG msg{};
  ASSERT_TRUE(::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(DisplayWindow, TheEditorLoopPumpsUntilTheEditorClearsItsFlag) {
  bool waiting = false;
  static bool *flag = nullptr;
  flag = &waiting;
  SetInsertMode(false);
  // A key for the window comes first; a due timer then stands in for the
  // editor window closing.
  ::PostMessageA(window_->m_hWnd, WM_KEYDOWN, VK_INSERT, 0);
  ASSERT_NE(::SetTimer(nullptr, 0, 120,
                       [](HWND, UINT, UINT_PTR id, DWORD) {
                         *flag = false;
                         ::KillTimer(nullptr, id);
                       }),
            0u);
  session_.clock().Advance(120);
  RunEditorModalLoop(waiting);
  EXPECT_FALSE(waiting);
  EXPECT_TRUE(IsInsertMode());
  SetInsertMode(false);
}

// Two attributes and a selection, as the results pane shows them.
TEST_F(DisplayWindow, CellsColoursAndASelectionLookAsPinned) {
  window_ = MakeDisplay(8, 40);
  session_.Pump();
  Write("Velmora results", kWriteReturn | kWriteNewLine);
  Write("  name      ", 0);
  Write("total", kWriteReturn | kWriteNewLine, kYellowOnNavy);
  Write("  orders    ", 0);
  Write("   42", kWriteReturn | kWriteNewLine, kYellowOnNavy);
  Write("  tab\there", kWriteControls | kWriteReturn | kWriteNewLine);
  Drag(CellPoint(1, 2), CellPoint(3, 9));
  session_.Pump();
  ExpectGolden(*CaptureWindow(window_->m_hWnd), "shell/frames/testdata/display_window.png", {48, 0.005});
}

}  // namespace
