// The view base: geometry, scrolling, repainting from the kernel's repaint
// rows, painting lines from colour runs, mouse input and the helpers.
#include "ide/editor/kernel/scriv_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <utility>

#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_status.h"

namespace edit_kernel {

namespace {

// Connects an edit kernel to a view: pixels become lines and columns, user actions become command
// strings, and the kernel's changes become painting. Run sends the commands; the kernel then
// leaves its cursor, top line, left column and row marks in kernelView_. UpdateViews walks the
// ring of views sharing the text, and RepaintView brings the scroll state into line with the
// kernel, scrolls what it can and has PaintLine draw the marked rows. Drawing, caret, scroll bars
// and mouse capture go through virtual methods. The scroll positions count from 0, while topLine
// and leftColumn count from 1, so outside a pending change they differ by one.
constexpr int kColourRunsPerRequest = 100;
// These indexes are not colours: Background combines them with the kSystemColour flag, and the
// drawing side has to resolve the result.
constexpr int kSystemColourWindow = 5;     // COLOR_WINDOW
constexpr int kSystemColourHighlight = 13; // COLOR_HIGHLIGHT
// Upper bound for the line length a host may set and for a tab stop, and the column limit while
// there is no kernel.
constexpr int16_t kLongestLine = 4096;

// Both values reduced by the same rule until the first fits 16 bits.
void ReduceForScrollBar(int64_t &first, int64_t &second) {
  if (first <= 0xFFFF) return;
  // Dividing by the common divisor loses nothing: 200000 and 100000 become 2 and 1. Halving drops
  // low bits, so it is left for what is still too big: 200001 and 100000 share no divisor and
  // become 100000 and 50000, then 50000 and 25000.
  int64_t divisor = std::gcd(first, second);
  if (divisor > 1) {
    first /= divisor;
    second /= divisor;
  }
  while (first > 0xFFFF) {
    first /= 2;
    second /= 2;
  }
  // Callers divide by the second value, which repeated halving can bring down to 0.
  if (second == 0) second = 1;
}

}  // namespace

// Maps a position within 0 to maximum onto 0 to kScrollBarLimit, so half way down the text gives
// about half the limit. A maximum of 0 or less counts as 1 to keep the division valid.
int ScaleScrollPos(int32_t maximum, int32_t position) {
  int64_t p = position, m = maximum > 0 ? maximum : 1;
  ReduceForScrollBar(p, m);
  return static_cast<int>(p * kScrollBarLimit / m);
}

CScrivView::CScrivView(EditorSettings *settings, bool ownsKernel)
    : settings_(settings), kernelView_(kRepaintRows, 0, this), ownsKernel_(ownsKernel) {
  // One row is assumed until OnResize knows the window's height and the font's.
  kernelView_.height = 1;
  if (ownsKernel && settings->CreateKernelInstance &&
      !settings->CreateKernelInstance(kViewLineBufferHint, &kernelView_, settings->api))
    kernelView_.status = nullptr;
  // UpdateViews gets from a ring entry back to its view object through this pointer, so it has to
  // name this object.
  kernelView_.host = this;
}

CScrivView::~CScrivView() {
  KernelStatus *status = kernelView_.status;
  if (!status) return;
  // Releasing the pattern runs a kernel command, so it has to happen while the kernel still
  // exists.
  if (searchState_) ReleaseSearchPattern();
  // The kernel is destroyed by its last owner, and only when no other view is left in the ring.
  // Otherwise this view just takes itself off the owner count.
  if (ownsKernel_ && status->hostShort <= 1 && kernelView_.next == &kernelView_) {
    kernelView_.LeaveRing();
    settings_->DestroyKernelInstance(status);
    return;
  }
  if (ownsKernel_ && status->hostShort > 0) --status->hostShort;
  // The kernel must not keep pointing at a view that is going away, so a neighbour takes over. The
  // neighbour is looked up before LeaveRing, while the links still lead to it.
  if (status->view == &kernelView_) status->view = kernelView_.next != &kernelView_ ? kernelView_.next : nullptr;
  kernelView_.LeaveRing();
}

// Does nothing without a kernel. Callers that read a result through a pointer therefore set the
// variable first, and that value is what they return in this case.
void CScrivView::Run(CommandString &commands) {
  if (HasKernel()) settings_->ExecuteKernelCommands(commands.Data(), &kernelView_);
}

int32_t CScrivView::LineCount() const { return HasKernel() ? static_cast<int32_t>(Status()->lineCount) : 0; }

bool CScrivView::ColouringOn() const { return HasKernel() && static_cast<EditKernel *>(Status())->syntaxId != 0; }

// For an element that follows the system the result is a flagged index instead of a colour, and
// the highlight flag picks which index. Other elements give their own background, highlighted or
// not.
uint32_t CScrivView::Background(int element, bool highlighted) const {
  const ColorElement &e = settings_->colors[element];
  if (e.useSystemWindow) return kSystemColour | (highlighted ? kSystemColourHighlight : kSystemColourWindow);
  return e.background;
}

// A mark of 0 means nothing to repaint; otherwise it is the first column to paint, and the
// leftmost request wins: 5 followed by 3 leaves 3. Rows out of range are ignored, so callers can
// pass rows worked out from lines outside the window.
void CScrivView::MarkRow(int row, int column) {
  if (row < 0 || row >= static_cast<int>(kernelView_.rows.size())) return;
  int16_t &mark = kernelView_.rows[static_cast<size_t>(row)].repaintColumn;
  mark = mark == 0 ? static_cast<int16_t>(column) : std::min<int16_t>(mark, static_cast<int16_t>(column));
}

void CScrivView::MarkAllRows() {
  for (KernelRow &row : kernelView_.rows) row.repaintColumn = 1;
}

// ---- geometry -------------------------------------------------------------------

std::pair<int32_t, int> CScrivView::PixelToRow(int y) {
  if (lineHeight_ <= 0) return {verticalScroll_ + 1, 0};
  return {y / lineHeight_ + verticalScroll_ + 1, y % lineHeight_};
}

// Half a cell is added so that a click goes to the nearer edge of a character. With cells 8 wide,
// no margin and no scrolling, x = 3 gives column 1 and x = 5 gives column 2. The limit is one past
// the longest line, where the cursor can stand after the last character.
int CScrivView::PixelToColumn(int32_t, int x) {
  if (charWidth_ <= 0) return horizontalScroll_ + 1;
  int column = (x + charWidth_ / 2 - leftMargin_) / charWidth_ + horizontalScroll_ + 1;
  int limit = (HasKernel() ? Status()->maxLineLength : kLongestLine) + 1;
  return std::min(column, limit);
}

// Neither rounds nor adds the scroll position: the column is relative to the first visible one.
// Callers pass the width and add leftColumn to get the last visible column.
std::pair<int, int> CScrivView::ColumnFromPixel(int32_t, int x) {
  if (charWidth_ <= 0) return {1, 0};
  return {(x - leftMargin_) / charWidth_ + 1, (x - leftMargin_) % charWidth_};
}

// The result leaves out the left margin, which callers add, and is negative for a column scrolled
// off to the left.
int CScrivView::PixelFromColumn(int32_t, int column) { return (column - kernelView_.leftColumn) * charWidth_; }

int CScrivView::TextWidth(int32_t, int, int count) { return count * charWidth_; }

void CScrivView::SetOrigin(int x, int y) {
  left_ = x;
  top_ = y;
  right_ = x + width_;
  bottom_ = y + height_;
}

void CScrivView::AttachWindow(HWND window) {
  window_ = window;
  UpdateHorzScrollBar();
  UpdateVertScrollBar();
}

void CScrivView::OnResize(int width, int height) {
  // Before a font is known the cell size is 0 and would be divided by below.
  if (charWidth_ == 0 || lineHeight_ == 0) return;
  width_ = width;
  height_ = height;
  right_ = left_ + width;
  bottom_ = top_ + height;
  caretColumn_ = kernelView_.cursor.column - kernelView_.leftColumn;
  caretRow_ = kernelView_.cursor.line - kernelView_.topLine;
  UpdateHorzScrollBar();
  UpdateVertScrollBar();
  if (HasFocus()) PlaceCaret(caretColumn_, caretRow_);
  // Taken after the scroll bar updates, because these may have pulled the scroll positions back
  // into range.
  kernelView_.topLine = verticalScroll_ + 1;
  kernelView_.height = std::min(height / lineHeight_ + 1, kRepaintRows);
  kernelView_.leftColumn = static_cast<int16_t>(horizontalScroll_ + 1);
  kernelView_.textWidth = static_cast<int16_t>(std::min(width, 0x7FFF));
  // The text may have become shorter than the top line last painted; both tops are then pulled up
  // to the last line.
  if (lineCountSeen_ > 0 && (lineCountSeen_ < kernelView_.topLine || lineCountSeen_ < kernelView_.paintedTopLine)) {
    verticalScroll_ = lineCountSeen_ - 1;
    kernelView_.topLine = lineCountSeen_;
    kernelView_.paintedTopLine = lineCountSeen_;
  }
}

// ---- scroll bars and scrolling ---------------------------------------------------

void CScrivView::UpdateHorzScrollBar() {
  int16_t maximum = HasKernel() ? Status()->maxLineLength : 0;
  // The position may equal the longest line's length, which shows the column just after it at the
  // left edge.
  if (horizontalScroll_ > maximum) horizontalScroll_ = maximum;
  int page = charWidth_ > 0 ? width_ / charWidth_ : 1;
  SetHorzScrollRange(0, maximum, page);
  SetHorzScrollPos(horizontalScroll_);
}

// Longer texts get a bar from 0 to kScrollBarLimit, and their positions have to go through
// ScaleScrollPos to match. The range is at least 1, even for a text of a single line.
void CScrivView::SetScaledVertRange() {
  int page = lineHeight_ > 0 ? std::max(height_ / lineHeight_, 1) : 1;
  int maximum = maxVerticalScroll_ > kScrollBarLimit ? kScrollBarLimit : std::max(maxVerticalScroll_, 1);
  SetVertScrollRange(0, maximum, page);
}

void CScrivView::UpdateVertScrollBar() {
  int32_t count = LineCount();
  maxVerticalScroll_ = std::max(count - 1, 0);
  verticalScroll_ = std::min(verticalScroll_, maxVerticalScroll_);
  SetScaledVertRange();
  SetVertScrollPos(maxVerticalScroll_ > kScrollBarLimit ? ScaleScrollPos(maxVerticalScroll_, verticalScroll_)
                                                         : verticalScroll_);
  // Recording the count here means that the next RepaintView sees no change in it and marks no
  // lines on that account.
  lineCountSeen_ = count;
}

void CScrivView::ScrollHorz(int kind, int position) {
  int page = charWidth_ > 0 ? (width_ - leftMargin_) / charWidth_ : 1;
  int move;
  switch (kind) {
    case 0: move = -1; break;
    case 1: move = 1; break;
    case 2: move = -page; break;
    case 3: move = page; break;
    case 4: move = position - horizontalScroll_; break;
    default: return;
  }
  int maximum = HasKernel() ? Status()->maxLineLength : 0;
  // The move is cut to what remains on either side, so a page step near an edge goes just as far
  // as the edge.
  move = std::clamp(move, -static_cast<int>(horizontalScroll_), maximum - horizontalScroll_);
  if (move == 0) return;
  horizontalScroll_ = static_cast<int16_t>(horizontalScroll_ + move);
  // The kernel's left column moves along with the scroll position, so RepaintView finds them in
  // step and does not scroll a second time. The marks make it paint the rows anew instead.
  kernelView_.leftColumn = static_cast<int16_t>(kernelView_.leftColumn + move);
  SetHorzScrollPos(horizontalScroll_);
  MarkAllRows();
  UpdateViews(false);
}

void CScrivView::ScrollVert(int kind, int position) {
  int page = lineHeight_ > 0 ? std::max(height_ / lineHeight_, 1) : 1;
  // Wide enough for the thumb position multiplied by the line count in the scaled case.
  int64_t move;
  switch (kind) {
    case 0: move = -static_cast<int64_t>(verticalScroll_); break;
    case 1: move = static_cast<int64_t>(maxVerticalScroll_) - verticalScroll_; break;
    case 2: move = -1; break;
    case 3: move = 1; break;
    case 4: move = -page; break;
    case 5: move = page; break;
    case 6:
      if (maxVerticalScroll_ > kScrollBarLimit) {
        int64_t m = maxVerticalScroll_, s = kScrollBarLimit;
        // The reverse of ScaleScrollPos, with the same reduction applied to line count and bar
        // limit.
        ReduceForScrollBar(m, s);
        move = static_cast<int64_t>(position) * m / s - verticalScroll_;
        // Rounding to the bar's scale and back can differ by a line with the thumb at rest, so
        // such a small move counts as none.
        if (move >= -1 && move <= 1) move = 0;
      } else {
        move = position - verticalScroll_;
      }
      break;
    default: return;
  }
  move = std::clamp<int64_t>(move, -static_cast<int64_t>(verticalScroll_), maxVerticalScroll_ - verticalScroll_);
  if (move == 0) return;
  if (std::llabs(move) < kernelView_.height) {
    // A short move is left as a shift on the rows, and RepaintView then moves the pixels:
    // scrolling 3 lines down gives -3, so the picture goes up 3 rows. A move of a window's height
    // or more leaves nothing to reuse.
    for (KernelRow &row : kernelView_.rows) row.lineShift = static_cast<int16_t>(-move);
  } else {
    MarkAllRows();
  }
  verticalScroll_ += static_cast<int32_t>(move);
  kernelView_.topLine = verticalScroll_ + 1;
  // The painted top moves too, so the row entries refer to the lines they will show after the
  // scroll.
  kernelView_.paintedTopLine += static_cast<int32_t>(move);
  SetVertScrollPos(maxVerticalScroll_ > kScrollBarLimit ? ScaleScrollPos(maxVerticalScroll_, verticalScroll_)
                                                         : verticalScroll_);
  UpdateViews(move > 0);
}

// ---- repainting --------------------------------------------------------------------

void CScrivView::UpdateViews(bool scrolledDown) {
  KernelView *v = &kernelView_;
  do {
    // Hosts that are not a CScrivView are passed over. Just the view that scrolled gets the flag;
    // the others find out from their own state what to repaint.
    if (auto *view = dynamic_cast<CScrivView *>(v->host)) view->RepaintView(view == this ? scrolledDown : false);
    v = v->next;
  } while (v != &kernelView_);
}

void CScrivView::RepaintView(bool changed) {
  // Returning here leaves the marks in the rows, so a later repaint still finds them.
  if (!HasKernel() || lineHeight_ <= 0 || charWidth_ <= 0) return;
  HDC dc = GetDrawContext();
  bool focused = HasFocus();
  // The caret is taken off before pixels are scrolled or painted, and put back at the end from the
  // new cursor position.
  if (focused) HideTextCaret();
  bool moved = false;
  int rows = kernelView_.height;
  std::vector<KernelRow> &entries = kernelView_.rows;

  // The line count.
  int32_t count = LineCount();
  if (count != lineCountSeen_) {
    maxVerticalScroll_ = std::max(count - 1, 0);
    verticalScroll_ = std::min(verticalScroll_, maxVerticalScroll_);
    SetScaledVertRange();
    int32_t low = std::min(count, lineCountSeen_), high = std::max(count, lineCountSeen_);
    for (int32_t line = low + 1; line <= high; ++line) MarkRow(line - kernelView_.paintedTopLine);
    lineCountSeen_ = count;
    moved = true;
  }
  // The kernel's top line.
  if (kernelView_.topLine != verticalScroll_ + 1) {
    // The kernel may have moved its top line to keep the cursor in view. The move is cut to the
    // scroll range and written back, so that both sides agree again.
    int32_t move = std::clamp(kernelView_.topLine - (verticalScroll_ + 1), -verticalScroll_,
                              maxVerticalScroll_ - verticalScroll_);
    verticalScroll_ += move;
    kernelView_.topLine = verticalScroll_ + 1;
    SetVertScrollPos(maxVerticalScroll_ > kScrollBarLimit ? ScaleScrollPos(maxVerticalScroll_, verticalScroll_)
                                                           : verticalScroll_);
    if (std::abs(move) < rows) {
      // The move is added to shifts the kernel already left on the rows, so an edit and a scroll
      // end in one movement of pixels.
      for (KernelRow &row : entries) row.lineShift = static_cast<int16_t>(row.lineShift - move);
    } else {
      MarkAllRows();
    }
    kernelView_.paintedTopLine += move;
    moved = true;
  }
  // The first visible column.
  if (kernelView_.leftColumn != horizontalScroll_ + 1) {
    int maximum = Status()->maxLineLength;
    int move = std::clamp(kernelView_.leftColumn - (horizontalScroll_ + 1), -static_cast<int>(horizontalScroll_),
                          maximum - horizontalScroll_);
    horizontalScroll_ = static_cast<int16_t>(horizontalScroll_ + move);
    // Written back because the clamp may have stopped short of the column the kernel asked for.
    kernelView_.leftColumn = static_cast<int16_t>(horizontalScroll_ + 1);
    RECT area{left_ + leftMargin_, top_, right_, bottom_};
    RECT update{};
    ScrollArea(dc, &area, &update, -move * charWidth_, 0);
    SetHorzScrollPos(horizontalScroll_);
    MarkAllRows();
    moved = true;
  }
  // Rows the text moved by: the window is scrolled and what it uncovers marked.
  int16_t shift = entries.back().lineShift;
  // One scroll can move just one block of rows, so the last row's shift decides and first finds
  // where the rows sharing it begin. If the rows from 4 on carry 1, the pixels from row 4 down
  // move by one row.
  if (shift != 0) {
    int first = static_cast<int>(entries.size());
    while (first > 0 && entries[static_cast<size_t>(first - 1)].lineShift == shift) --first;
    for (size_t r = 0; r < entries.size(); ++r) {
      // Rows above that block with another shift cannot take part in the scroll and are repainted.
      if (static_cast<int>(r) < first && entries[r].lineShift != 0) MarkRow(static_cast<int>(r));
      entries[r].lineShift = 0;
    }
    if (std::abs(shift) < rows && first < rows) {
      RECT area{left_, top_ + first * lineHeight_, right_, bottom_};
      RECT update{};
      ScrollArea(dc, &area, &update, 0, shift * lineHeight_);
      // The kernel marked rows as they were painted: a mark goes with the
      // line it was made for to the row the scroll took that line to.
      std::vector<int16_t> marks(entries.size() - static_cast<size_t>(first));
      // The marks are lifted out before any is put back; moved in place, a mark going down could
      // be met again and carried further. MarkRow drops those that leave the row table.
      for (size_t r = static_cast<size_t>(first); r < entries.size(); ++r)
        marks[r - static_cast<size_t>(first)] = std::exchange(entries[r].repaintColumn, int16_t{0});
      for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i] != 0) MarkRow(first + static_cast<int>(i) + shift, marks[i]);
      // The band the scroll uncovered: shift rows of pixels at the top of
      // the area, or at the bottom of the window, where it may cut a row
      // (the row entry past the window's edge shows nothing).
      const int shown = std::min(rows, (height_ + lineHeight_ - 1) / lineHeight_);
      if (shift > 0) {
        for (int r = first; r < std::min(first + shift, shown); ++r) MarkRow(r);
      } else {
        for (int r = std::max((height_ + shift * lineHeight_) / lineHeight_, first); r < shown; ++r) MarkRow(r);
      }
    } else {
      MarkAllRows();
    }
    moved = true;
  }

  // The lines.
  DisplayRequest request{};
  lineText_.assign(static_cast<size_t>(Status()->maxLineLength) + 1, 0);
  lineRuns_.assign(kColourRunsPerRequest, ColourRun{});
  request.text = lineText_.data();
  request.textCapacity = static_cast<int16_t>(lineText_.size());
  request.runs = lineRuns_.data();
  request.runCapacity = kColourRunsPerRequest;
  settings_->GetBlockInfo(1, &request, &kernelView_);
  int baseElement = ColouringOn() ? kElementText : kElementPlain;
  SetRunColours(dc, kElementPlain, false, false);
  SelectBaseFont(dc, true);
  for (int r = 0; r < rows; ++r) {
    int32_t line = kernelView_.paintedTopLine + r;
    if (line > count) break;
    int16_t column = entries[static_cast<size_t>(r)].repaintColumn;
    if (column != 0) PaintLine(dc, request, line, column);
  }
  // Below the text.
  int32_t lastRow = count - kernelView_.paintedTopLine + 1;
  if ((changed || moved) && lastRow < rows) {
    RECT below{left_, top_ + std::max(lastRow, 0) * lineHeight_, right_, bottom_};
    FillArea(dc, below, Background(baseElement, false));
    if (showRightMargin_ && kernelView_.simpleVerticalMoves) {
      int x = leftMargin_ + PixelFromColumn(count, Status()->rightMargin + 1);
      if (x < width_ && x >= leftMargin_) FillArea(dc, RECT{left_ + x, below.top, left_ + x + 1, bottom_}, rightMarginColour_);
    }
  }
  kernelView_.paintedTopLine = kernelView_.topLine;
  // The marks are cleared once everything they stand for is painted, and the painted top is level
  // with the kernel's again.
  for (KernelRow &row : entries) row = KernelRow{};
  caretRow_ = kernelView_.cursor.line - kernelView_.topLine;
  caretColumn_ = kernelView_.cursor.column - kernelView_.leftColumn;
  if (focused) PlaceCaret(caretColumn_, caretRow_);
  ReleaseDrawContext(dc);
}

void CScrivView::PaintLine(HDC dc, DisplayRequest &request, int32_t line, int firstColumn) {
  request.runCount = 0;
  std::vector<ColourRun> bigger;
  ColourRun *ownRuns = request.runs;
  int16_t ownCapacity = request.runCapacity;
  // A failure with no runs is tried again with one run slot per possible column. A failure that
  // did report runs leaves the line as it is.
  if (!settings_->GetDisplayLine(&request, line, &kernelView_)) {
    if (request.runCount > 0) return;
    bigger.assign(static_cast<size_t>(Status()->maxLineLength), ColourRun{});
    request.runs = bigger.data();
    request.runCapacity = static_cast<int16_t>(bigger.size());
    bool again = settings_->GetDisplayLine(&request, line, &kernelView_);
    if (!again || request.runCount == 0) {
      request.runs = ownRuns;
      request.runCapacity = ownCapacity;
      return;
    }
  }
  MergeColourRuns(request);
  bool colouring = request.syntax != 0;
  int baseElement = colouring ? kElementText : kElementPlain;
  int markElement = -1;
  // The lowest of the nine mark bits wins: 0x0C has bits 2 and 3 set, so the element is
  // kElementFirstMark + 2.
  if (uint32_t marks = request.userValue & 0x1FF) {
    int bit = 0;
    while (!(marks & (1u << bit))) ++bit;
    markElement = kElementFirstMark + bit;
  }
  int row = line - kernelView_.paintedTopLine;
  int y = top_ + row * lineHeight_;
  int firstVisible = kernelView_.leftColumn;
  int lastVisible = firstVisible + ColumnFromPixel(line, width_).first;
  int from = std::max(firstVisible, firstColumn);
  auto paintRun = [&](int index) {
    const ColourRun &run = request.runs[index];
    // A run stores just its end; its start comes from the run before it, or is column 1.
    int start = index == 0 ? 1 : request.runs[index - 1].lastColumn + 1;
    int end = run.lastColumn;
    if (end < from || start > lastVisible) return;
    start = std::max(start, from);
    // The run is split where the text ends. With 10 characters on the line, a run over columns 8
    // to 15 draws 8 to 10 as text and fills 11 to 15 as background.
    int textEnd = std::min<int>(end, request.displayLength);
    int element;
    bool highlighted = false, swap = false;
    int style;
    // On an unmarked line a block changes the colours but keeps the font style of the syntax
    // class, so bold words stay bold inside it. On a marked line the mark's element gives both,
    // and the block shows as swapped colours.
    if (markElement < 0) {
      element = run.highlight == 1 ? kElementBlock : run.highlight == 2 ? kElementMatch : run.colourClass;
      highlighted = run.highlight == 1;
      style = run.highlight == 2 ? kElementMatch : run.colourClass;
    } else {
      element = run.highlight == 2 ? kElementMatch : markElement;
      swap = run.highlight == 1;
      style = element;
    }
    SelectStyleFont(dc, style, colouring);
    SetRunColours(dc, element, highlighted, swap);
    if (textEnd >= start) {
      int x = left_ + leftMargin_ + PixelFromColumn(line, start);
      int count = textEnd - start + 1;
      const char *text = request.text + (start - 1);
      if (rasterFont_ && colouring) {
        int w = TextWidth(line, start, count);
        // The background is filled separately and the text drawn transparently, so the fill keeps
        // to the run's own cells.
        FillArea(dc, RECT{x, y, x + w, y + lineHeight_}, Background(element, highlighted));
        DrawTextRun(dc, POINT{x, y}, start, text, count, false, true);
      } else {
        DrawTextRun(dc, POINT{x, y}, start, text, count, true, true);
      }
    }
    int tailStart = std::max(textEnd + 1, start);
    if (tailStart <= end) {
      int x0 = left_ + leftMargin_ + PixelFromColumn(line, tailStart);
      bool lastRun = index == request.runCount - 1;
      // The last run's background goes on to the window's right edge; an earlier one stops where
      // the next run begins.
      int x1 = lastRun ? left_ + width_ : left_ + leftMargin_ + PixelFromColumn(line, end + 1);
      uint32_t colour;
      if (markElement >= 0)
        colour = swap ? settings_->colors[element].foreground : Background(element, false);
      else
        colour = run.highlight == 1 ? Background(kElementBlock, true) : Background(baseElement, false);
      if (x1 > x0) FillArea(dc, RECT{x0, y, x1, y + lineHeight_}, colour);
    }
  };
  if (rasterFont_) {
    // From right to left, a glyph reaching past its run's last cell falls on a run already painted
    // and stays visible. In the other order the next run's fill would cut it off.
    for (int i = request.runCount - 1; i >= 0; --i) paintRun(i);
  } else {
    for (int i = 0; i < request.runCount; ++i) paintRun(i);
  }
  if (leftMargin_ > 0)
    FillMargin(dc, RECT{left_, y, left_ + leftMargin_, y + lineHeight_},
               Background(markElement >= 0 ? markElement : baseElement, false), markElement >= 0);
  if (showRightMargin_ && kernelView_.simpleVerticalMoves) {
    int x = leftMargin_ + PixelFromColumn(line, Status()->rightMargin + 1);
    if (x < width_ && x >= leftMargin_) FillArea(dc, RECT{left_ + x, y, left_ + x + 1, y + lineHeight_}, rightMarginColour_);
  }
  // The larger array dies with this call, while the request is used again for the next line, so
  // its own array goes back in.
  request.runs = ownRuns;
  request.runCapacity = ownCapacity;
}

void CScrivView::RepaintArea(const RECT &rect) {
  if (lineHeight_ <= 0) return;
  if (kernelView_.topLine == kernelView_.paintedTopLine) {
    for (int r = (rect.top - top_) / lineHeight_; r <= (rect.bottom - top_ - 1) / lineHeight_; ++r) MarkRow(r);
  } else {
    MarkAllRows();
    kernelView_.paintedTopLine = kernelView_.topLine;
  }
  RepaintView(true);
}

// ---- focus and mouse ------------------------------------------------------------------

void CScrivView::OnFocusChange(bool gained, bool ignore) {
  // A block hidden on losing the focus is shown again on gaining it, but only if it was this
  // method that hid it. While ReplaceText waits for an answer, searchDialogRunning_ keeps focus
  // changes from touching the highlight.
  if (ignore || !HasKernel()) return;
  if (gained) {
    if (!searchDialogRunning_ && blockHiddenUnfocused_) {
      ToggleBlockHighlight();
      blockHiddenUnfocused_ = false;
    }
    NotifyChanged();
  } else if (!searchDialogRunning_ && KernelStateIs(8, Execute(), &kernelView_)) {
    ToggleBlockHighlight();
    blockHiddenUnfocused_ = true;
  }
}

bool CScrivView::IsInMarkedBlock(int32_t line, int column) {
  if (!HasKernel()) return false;
  BlockSpan span = KernelOf(kernelView_).GetBlockSpan();
  if (span.start == span.end) return false;
  if (line < span.start.line || line > span.end.line) return false;
  // A column block counts both edge columns. A stream block leaves out its start position: from
  // column 3 to 6 on one line, columns 4 to 6 are inside. Lines between the first and the last are
  // inside at any column.
  if (span.isColumn) return column >= span.start.column && column <= span.end.column;
  if (line == span.start.line && column <= span.start.column) return false;
  if (line == span.end.line && column > span.end.column) return false;
  return true;
}

void CScrivView::OnButtonDown(int x, int y) {
  if (!HasFocus() || !HasKernel()) return;
  int32_t line = PixelToRow(y - top_).first;
  int column = PixelToColumn(line, x - left_);
  // A press inside the block starts a drag and leaves the cursor and the block alone.
  if (IsInMarkedBlock(line, column)) {
    BeginDrag(line, column);
    return;
  }
  int lastVisible = kernelView_.leftColumn + ColumnFromPixel(line, width_).first;
  if (line - kernelView_.topLine >= kernelView_.height || column >= lastVisible) return;
  CommandString go;
  // This string ends with Return, leaving the closing step open: RunKernelEnd does it below, or
  // else the End in OnButtonUp once the block has been extended.
  go.Op(kOpBeginUndoGroup).Op(kOpClearMatch).GoTo(static_cast<int16_t>(column), line).Return();
  Run(go);
  UpdateViews(false);
  NotifyChanged();
  CaptureMouse();
  buttonDown_ = true;
  if (GetKernelBlockType(Execute(), &kernelView_) == kBlockNonInclusive && line <= LineCount()) {
    CommandString extend;
    extend.Op(kOpHideBlock).Op(kOpExtendBlockBeg).Return();
    Run(extend);
    extending_ = true;
  } else {
    RunKernelEnd(Execute(), &kernelView_);
  }
}

bool CScrivView::MousePosToText(POINT point, int32_t &line, int &column) {
  bool inside = point.x >= left_ && point.x < right_ && point.y >= top_ && point.y < bottom_;
  // The point is first pulled into the view. Outside, the line then goes one further, within the
  // text, so that a drag past the top or bottom edge reaches a line not yet shown.
  int y = std::clamp<int>(point.y - top_, 0, std::max(height_ - 1, 0));
  int x = std::clamp<int>(point.x - left_, 0, std::max(width_ - 1, 0));
  line = std::min(PixelToRow(y).first, std::max(LineCount(), 1));
  column = PixelToColumn(line, x);
  if (!inside) {
    if (point.y >= bottom_) line = std::min(line + 1, std::max(LineCount(), 1));
    if (point.y < top_) line = std::max(line - 1, 1);
  }
  return inside;
}

void CScrivView::OnMouseMove() {
  if (!buttonDown_ || !HasKernel()) return;
  POINT point = GetMousePosition();
  int32_t line;
  int column;
  MousePosToText(point, line, column);
  // The press does not begin an extension for other block types or below the text, so the first
  // movement does it here.
  if (!extending_ && line <= LineCount()) {
    CommandString begin;
    begin.Op(kOpBeginUndoGroup).Op(kOpHideBlock).Op(kOpExtendBlockBeg).Return();
    Run(begin);
    extending_ = true;
  }
  for (;;) {
    // Paces the scrolling while the mouse is held outside: empty command strings are run, ten for
    // each unit of mouseDelay.
    for (int32_t wait = 0; wait < settings_->mouseDelay * 10; ++wait) {
      CommandString idle;
      idle.Return();
      Run(idle);
    }
    point = GetMousePosition();
    bool inside = MousePosToText(point, line, column);
    GoToCell(line, column);
    if (line <= LineCount()) {
      CommandString mark;
      mark.Op(kOpExtendBlockEnd).Op(kOpHighlightBlock).Return();
      Run(mark);
      UpdateViews(false);
      NotifyChanged();
      CommandString again;
      // The extension was ended to show the block up to the current cell, and is begun again so
      // that the next round or the next movement carries on from there.
      again.Op(kOpExtendBlockBeg).Return();
      Run(again);
    } else {
      UpdateViews(false);
    }
    if (inside) break;
    bool below = point.y >= bottom_ && kernelView_.topLine + kernelView_.height - 1 < LineCount();
    if (below) {
      // OnButtonUp cannot run while this loop holds the thread, so a waiting release has to be
      // looked for.
      if (IsButtonUpPending()) break;
      continue;
    }
    if (horizontalScroll_ == 0 ||
        kernelView_.leftColumn + ColumnFromPixel(line, width_).first >= Status()->maxLineLength + 1)
      break;
  }
}

void CScrivView::OnButtonUp() {
  if (buttonDown_ && extending_ && HasKernel()) {
    CommandString end;
    end.Op(kOpExtendBlockEnd).Op(kOpHighlightBlock).End();
    Run(end);
    if (!KernelStateIs(8, Execute(), &kernelView_)) Status()->options |= kOptBlockHidden;
    UpdateViews(false);
    NotifyChanged();
  }
  // Done even when no extension was running, so that a plain click gives up the mouse as well.
  ReleaseMouse();
  buttonDown_ = false;
  extending_ = false;
}

void CScrivView::OnDoubleClick(int x, int y) {
  if (!HasKernel()) return;
  int32_t line = PixelToRow(y - top_).first;
  int column = PixelToColumn(line, x - left_);
  int lastVisible = kernelView_.leftColumn + ColumnFromPixel(line, width_).first;
  if (line > LineCount() || line - kernelView_.topLine >= kernelView_.height || column >= lastVisible) return;
  CommandString commands;
  commands.Op(kOpBeginUndoGroup).Op(kOpClearMatch).GoTo(static_cast<int16_t>(column), line);
  commands.Op(kOpSetBlockType).Byte(kBlockNonInclusive).Op(kOpMarkerSlot).Byte(0x11).Op(kOpHideBlock);
  if (doubleClickMarksLines_) {
    // The end is set first, after stepping over the line break, so the break belongs to the block.
    // The cursor then goes back to the line's left end, where the start is set below.
    commands.Op(kOpRightOfLine).Op(kOpCursorCharRight).Op(kOpMarkerSlot).Byte(0x13).Op(kOpCursorCharLeft)
        .Op(kOpLeftOfLine);
  } else {
    commands.Op(kOpCursorRight).Op(kOpSkipMove).Byte(1).Op(kOpSkipMove).Byte(0).Op(kOpSkipMove).Byte(0x11)
        .Op(kOpSkipMove).Byte(0x10).Op(kOpMarkerSlot).Byte(0x13).Op(kOpSkipMove).Byte(1).Op(kOpSkipMove).Byte(0);
  }
  // A slot byte with 0x10 added sets a marker at the cursor; without it the cursor goes to the
  // marker, here the block's end.
  commands.Op(kOpMarkerSlot).Byte(0x12).Op(kOpHighlightBlock).Op(kOpMarkerSlot).Byte(3).Op(kOpFixScreenPos).End();
  Run(commands);
  UpdateViews(false);
  NotifyChanged();
}

void CScrivView::OnExtendClick(int x, int y) {
  if (!HasKernel()) return;
  int32_t line = PixelToRow(y - top_).first;
  int column = PixelToColumn(line, x - left_);
  if (line - kernelView_.topLine >= kernelView_.height) return;
  CommandString commands;
  commands.Op(kOpBeginUndoGroup).Op(kOpClearMatch).Op(kOpExtendBlockBeg).GoTo(static_cast<int16_t>(column), line)
      .Return().Op(kOpExtendBlockEnd).Op(kOpHighlightBlock).End();
  Run(commands);
  UpdateViews(false);
}

// ---- helpers ------------------------------------------------------------------------------

void CScrivView::DeleteMarkedBlock() {
  // The deletion is a direct kernel call rather than a command, so the undo group is opened by one
  // string before it and closed by another after it.
  CommandString begin;
  begin.Op(kOpBeginUndoGroup).Return();
  Run(begin);
  ClearMatchAndDeleteBlock(Execute(), &kernelView_);
  CommandString end;
  end.Op(kOpPaintScreen).End();
  Run(end);
  UpdateViews(false);
  NotifyChanged();
}

// Adjusts the scroll bar but does not repaint; the change becomes visible with the next
// UpdateViews.
void CScrivView::InsertString(const char *text) {
  if (!HasKernel()) return;
  InsertKernelText(text, Execute(), &kernelView_);
  UpdateVertScrollBar();
}

void CScrivView::ToggleBlockHighlight() {
  CommandString commands;
  commands.Op(kOpBeginUndoGroup).Op(kOpToggleHideBlock).End();
  Run(commands);
  UpdateViews(false);
}

// Unlike GoToAndShow, this neither brings the cell into view nor repaints; the mouse loop calls it
// and repaints by itself.
void CScrivView::GoToCell(int32_t line, int column) {
  CommandString commands;
  commands.Op(kOpClearMatch).GoTo(static_cast<int16_t>(column), line).End();
  Run(commands);
}

void CScrivView::GoToAndShow(int32_t line, int column) {
  CommandString commands;
  commands.Op(kOpBeginUndoGroup).Op(kOpClearMatch).GoTo(static_cast<int16_t>(column), line).Op(kOpFixScreenPos).End();
  Run(commands);
  UpdateViews(false);
}

void CScrivView::FixScreen() {
  CommandString commands;
  commands.Op(kOpFixScreenPos).Return();
  Run(commands);
  UpdateViews(false);
}

void CScrivView::SelectAll(bool highlight) {
  CommandString commands;
  commands.Op(kOpBeginUndoGroup).Op(kOpClearMatch).Op(kOpSetBlockType).Byte(kBlockNonInclusive);
  // The end is marked before the start, and the last step sends the cursor back to the end. With
  // highlight off, the no-op leaves the block marked but not shown.
  commands.Op(kOpMarkerSlot).Byte(0x11).Op(kOpHideBlock).Op(kOpEndCursor).Op(kOpMarkerSlot).Byte(0x13);
  commands.Op(kOpHomeCursor).Op(kOpMarkerSlot).Byte(0x12).Op(highlight ? kOpHighlightBlock : kOpNop);
  commands.Op(kOpMarkerSlot).Byte(3).End();
  Run(commands);
  UpdateViews(false);
}

void CScrivView::MarkRange(const BlockSpan &span, uint8_t type) {
  CommandString commands;
  commands.Op(kOpSetBlockType).Byte(type).Op(kOpMarkerSlot).Byte(0x11).Op(kOpHideBlock);
  // Slot 2 is the block's start and slot 3 its end, where the cursor goes.
  commands.GoTo(span.start.column, span.start.line).Op(kOpMarkerSlot).Byte(0x12);
  commands.GoTo(span.end.column, span.end.line).Op(kOpMarkerSlot).Byte(0x13).Op(kOpHighlightBlock);
  commands.Op(kOpMarkerSlot).Byte(3).Return();
  Run(commands);
  UpdateViews(false);
}

void CScrivView::AppendEmptyLine() {
  if (!HasKernel()) return;
  uint32_t options = Status()->options;
  // The work takes several kernel runs, so undo grouping is switched on for their duration and the
  // caller's options are put back afterwards.
  Status()->options |= kOptGroupUndo;
  CommandString first;
  first.Op(kOpBeginUndoGroup).Op(kOpClearMatch).Op(kOpEndCursor).Op(kOpTypeChar).Byte(13).Op(kOpFixScreenPos).Return();
  Run(first);
  InsertString(" ");
  CommandString second;
  // Takes out the blank just inserted, which leaves the new last line empty.
  second.Op(kOpLeftOfLine).Op(kOpDeleteChar).End();
  Run(second);
  Status()->options = options;
}

void CScrivView::GoToLastLine() {
  if (!HasKernel()) return;
  uint32_t options = Status()->options;
  Status()->options |= kOptGroupUndo;
  CommandString commands;
  commands.Op(kOpEndCursor).Op(kOpLeftOfLine).Op(kOpFixScreenPos).Return();
  Run(commands);
  Status()->options = options;
}

void CScrivView::ClearAll() {
  CommandString commands;
  commands.Op(kOpClearText).Return();
  Run(commands);
  // The modified bit and the undo data go after the text, so that the clearing itself neither
  // counts as a change nor can be undone.
  ClearModified();
  if (HasKernel()) ClearKernelUndo(Execute(), &kernelView_);
  UpdateViews(true);
}

bool CScrivView::SetMaxLineLength(int delta) {
  // The new length is the api's own plus delta and must lie within 1 to 4096; a refusal returns
  // before the text is touched. Otherwise the text is cleared first, so no existing line can
  // exceed the new limit.
  int n = (settings_->api ? settings_->api->maxLineLength : kLongestLine) + delta;
  if (n > kLongestLine) return false;
  if (n < 1 || !HasKernel()) return false;
  ClearAll();
  Status()->maxLineLength = static_cast<int16_t>(n);
  UpdateHorzScrollBar();
  return true;
}

bool CScrivView::IsModified() const { return HasKernel() && (Status()->modified & 1); }

// Clears just the kernel's bit, and not even that when the host asks to keep it. The host's own
// bit, 0x100, is independent of it.
void CScrivView::ClearModified() {
  if (HasKernel() && !settings_->keepModified) Status()->modified &= static_cast<uint16_t>(~1u);
}

void CScrivView::SetHostModifiedBit() {
  if (HasKernel()) Status()->modified |= 0x100;
}
void CScrivView::ClearHostModifiedBit() {
  if (HasKernel()) Status()->modified &= static_cast<uint16_t>(~0x100u);
}
bool CScrivView::HostModifiedBit() const { return HasKernel() && (Status()->modified & 0x100); }

bool CScrivView::CanCloseQuietly() const {
  // Closing needs a question only when this view is the last owner of changed text. IsModified is
  // false without a kernel, so the status is not read then.
  return !(ownsKernel_ && IsModified() && Status()->hostShort <= 1);
}

int16_t CScrivView::GetLineLengthAt(int32_t line) {
  uint32_t length = 0;
  CommandString commands;
  commands.Op(kOpGetLineLength).Long(line).Pointer(&length).Return();
  Run(commands);
  return static_cast<int16_t>(length);
}

bool CScrivView::TestLineValueBits(int32_t line, uint16_t bits) {
  uint32_t value = 0;
  CommandString commands;
  commands.Op(kOpGetLineValue).Long(line).Pointer(&value).Return();
  Run(commands);
  return (value & bits) != 0;
}

void CScrivView::SetLineValueBits(int32_t first, int32_t last, uint16_t bits, bool set) {
  for (int32_t line = std::max(first, 1); line <= std::min(last, LineCount()); ++line) {
    uint32_t value = 0;
    CommandString read;
    read.Op(kOpGetLineValue).Long(line).Pointer(&value).Return();
    Run(read);
    uint32_t changed = set ? (value | bits) : (value & ~static_cast<uint32_t>(bits));
    // Lines that already have the wanted bits are not written back.
    if (changed == value) continue;
    CommandString write;
    write.Op(kOpSetLineValue).Long(line).Short(static_cast<int16_t>(changed | 0x200)).Return();
    Run(write);
  }
}

void CScrivView::ShareKernelView(CScrivView &other) {
  // A kernel that this view alone uses is destroyed here; with other views in the ring it stays,
  // and this view just leaves.
  if (ownsKernel_ && HasKernel() && kernelView_.next == &kernelView_) {
    settings_->DestroyKernelInstance(Status());
  } else {
    kernelView_.LeaveRing();
  }
  kernelView_ = other.kernelView_;
  // The copy also brought the other view's links, so this one is made a ring of its own before
  // joining, and the host pointer is set back to this object.
  kernelView_.next = kernelView_.previous = &kernelView_;
  kernelView_.host = this;
  kernelView_.JoinRing(other.kernelView_);
  // A seen count of 0 makes the next repaint treat the whole text as new and mark its lines.
  lineCountSeen_ = 0;
  kernelView_.paintedTopLine = kernelView_.topLine;
  for (KernelRow &row : kernelView_.rows) row = KernelRow{};
  if (ownsKernel_ && HasKernel()) ++Status()->hostShort;
}

bool CScrivView::ApplyTabStopsAndUndoLimit(void (*error)(void *user), void *user) {
  if (!HasKernel()) return false;
  uint32_t limit = (Status()->options & kOptNoUndoThisExecution) ? 0
                                                                  : static_cast<uint32_t>(std::strtoul(
                                                                        settings_->options.undoLimit, nullptr, 10));
  CommandString undo;
  undo.Op(kOpSetUndoLimit).Long(static_cast<int32_t>(limit)).End();
  Run(undo);
  char *text = settings_->options.tabStops;
  std::vector<int16_t> stops;
  auto isDigit = [this](char c) {
    return settings_->isDigit ? settings_->isDigit(static_cast<unsigned char>(c)) != 0 : (c >= '0' && c <= '9');
  };
  auto isBlank = [this](char c) {
    return settings_->isBlank ? settings_->isBlank(static_cast<unsigned char>(c)) != 0 : (c == ' ' || c == '\t');
  };
  for (size_t at = 0; at < sizeof settings_->options.tabStops && text[at];) {
    if (isBlank(text[at])) {
      ++at;
      continue;
    }
    long value = 0;
    bool digits = false;
    while (at < sizeof settings_->options.tabStops && text[at] && isDigit(text[at])) {
      value = value * 10 + (text[at] - '0');
      // Holding the value at 4097 keeps a long row of digits from overflowing and still has it
      // refused below.
      if (value > kLongestLine) value = kLongestLine + 1;
      digits = true;
      ++at;
    }
    // Stops must be numbers from 1 to 4096 in rising order. A refusal empties the setting and
    // reports it, but the undo limit set above stays in force.
    bool refused = !digits || value < 1 || value > kLongestLine || (!stops.empty() && value <= stops.back());
    if (refused) {
      text[0] = '\0';
      if (error) error(user);
      return false;
    }
    stops.push_back(static_cast<int16_t>(value));
  }
  if (stops.empty()) return false;
  std::vector<int16_t> table;
  // A single stop is a regular step: "4" gives {0, 4}. A list gives its count, the distance
  // between the last two and then the stops: "5 9 17" gives {3, 8, 5, 9, 17}.
  if (stops.size() == 1) {
    table = {0, stops[0]};
  } else {
    table = {static_cast<int16_t>(stops.size()), static_cast<int16_t>(stops.back() - stops[stops.size() - 2])};
    table.insert(table.end(), stops.begin(), stops.end());
  }
  CommandString tabs;
  tabs.Op(kOpSetTabStops).Pointer(table.data()).Return();
  Run(tabs);
  return true;
}

std::unique_ptr<char[]> CScrivView::CopyLineText(int32_t line, int16_t length) {
  if (length <= 0 || !HasKernel()) return nullptr;
  // The line as the kernel gives it with colouring switched off for the call.
  EditKernel &kernel = KernelOf(kernelView_);
  uint8_t syntax = kernel.syntaxId;
  CommandString off;
  off.Op(kOpSetSyntax).Byte(0).Return();
  Run(off);
  std::vector<char> text(static_cast<size_t>(Status()->maxLineLength) + 1);
  std::vector<ColourRun> runs(static_cast<size_t>(Status()->maxLineLength) + 1);
  DisplayRequest request{};
  request.text = text.data();
  request.textCapacity = static_cast<int16_t>(text.size());
  request.runs = runs.data();
  request.runCapacity = static_cast<int16_t>(runs.size());
  bool fetched = settings_->GetDisplayLine(&request, line, &kernelView_);
  CommandString on;
  on.Op(kOpSetSyntax).Byte(syntax).Return();
  Run(on);
  // Checked only after the syntax is switched back on, so a failed fetch does not leave the text
  // uncoloured.
  if (!fetched) return nullptr;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
  if (!copy) return nullptr;
  // Copies no more than the line really shows, and a negative length counts as 0; the result may
  // be shorter than asked for.
  size_t n = std::min<size_t>(static_cast<size_t>(length), static_cast<size_t>(std::max<int16_t>(request.displayLength, 0)));
  std::memcpy(copy.get(), request.text, n);
  copy[n] = '\0';
  return copy;
}

std::unique_ptr<char[]> CScrivView::GetBlockTextCopy(uint32_t length) {
  if (!HasKernel() || length == 0 || length == 0xFFFFFFFFu) return nullptr;
  std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
  if (!copy) return nullptr;
  GetKernelText(length, copy.get(), Execute(), &kernelView_);
  return copy;
}

bool CScrivView::SearchText(bool replaceMode, uint8_t *error) {
  if (!HasKernel()) return false;
  const SearchSettings &search = settings_->search;
  const uint8_t bytes[6] = {search.wholeText, search.fromCursor, search.forward, search.caseSensitive,
                            search.wholeWords, search.regularExpression};
  // The settings fill bits 0 to 5 in the order of the array and replace mode is bit 6. A forward
  // search for whole words has bits 2 and 4, which is 0x14.
  uint16_t flags = replaceMode ? 0x40 : 0;
  for (int i = 0; i < 6; ++i)
    if (bytes[i]) flags = static_cast<uint16_t>(flags | (1u << i));
  uint8_t found = 0;
  CommandString commands;
  commands.Op(kOpClearMatch).Op(kOpSearchFirst);
  // The kernel writes the search's status over its opcode, so the position of that byte is noted
  // before the arguments follow. ReplaceMatch reads its status the same way.
  size_t statusAt = commands.Size() - 1;
  commands.Short(static_cast<int16_t>(flags)).Pointer(search.pattern).Pointer(&searchState_).Pointer(&found);
  commands.Op(kOpFixScreenPos).Return();
  Run(commands);
  uint8_t status = commands.Data()[statusAt];
  if (error) *error = status;
  return status == 0 && found != 0;
}

void CScrivView::ReleaseSearchPattern() {
  CommandString commands;
  commands.Op(kOpReleaseSearch).Pointer(&searchState_).Op(kOpFixScreenPos).Return();
  Run(commands);
  searchState_ = nullptr;
}

uint8_t CScrivView::ReplaceMatch() {
  CommandString commands;
  commands.Op(kOpReplace);
  const size_t statusAt = commands.Size() - 1;
  commands.Pointer(&searchState_).Pointer(settings_->search.replacement).Op(kOpFixScreenPos).Return();
  Run(commands);
  return HasKernel() ? commands.Data()[statusAt] : 1;
}

bool CScrivView::SearchAgain() {
  uint8_t found = 0;
  CommandString commands;
  commands.Op(kOpClearMatch).Op(kOpSearchAgain).Pointer(&searchState_).Pointer(&found).Op(kOpFixScreenPos).Return();
  Run(commands);
  return found != 0;
}

bool CScrivView::FindText(uint8_t *error) {
  bool found = SearchText(false, error);
  // A plain find does not go on to further matches, so the pattern is given up at once;
  // ReplaceText keeps it until its loop is done.
  ReleaseSearchPattern();
  if (HasKernel()) RunKernelEnd(Execute(), &kernelView_);
  UpdateViews(false);
  return found;
}

bool CScrivView::ReplaceText(int (*answer)(void *user), void *user, uint8_t *error) {
  if (!HasKernel()) return false;
  const SearchSettings &search = settings_->search;
  CommandString begin;
  begin.Op(kOpBeginUndoGroup).Return();
  Run(begin);
  bool any = false;
  auto replace = [this]() { ReplaceMatch(); };
  auto again = [this]() { return SearchAgain(); };
  if (search.askEach) {
    // Without replaceAll one match is offered, and the loop ends after it even if the user skips
    // it; -1 means no limit.
    long count = search.replaceAll ? -1 : 1;
    bool found = SearchText(false, error);
    any = found;
    while (found) {
      if (count > 0) --count;
      searchDialogRunning_ = true;
      UpdateViews(false);
      // An answer of 0 replaces, 2 stops and others skip to the next match. Without a callback the
      // first match ends the loop.
      int choice = answer ? answer(user) : 2;
      searchDialogRunning_ = false;
      if (choice == 2) break;
      if (choice == 0) {
        replace();
        UpdateViews(false);
      }
      if (count == 0) break;
      found = again();
    }
  } else {
    bool found = SearchText(true, error);
    any = found;
    if (found && !search.replaceAll) {
      replace();
    } else {
      while (found) {
        replace();
        found = again();
      }
    }
  }
  ReleaseSearchPattern();
  CommandString end;
  // Closes the undo group opened at the start, so the replacements made in between belong to one
  // group.
  end.Op(kOpClearMatch).End();
  Run(end);
  UpdateViews(false);
  return any;
}

void CScrivView::GetSelectionOrWord(char *buffer, size_t size, int (*isWordChar)(int c, void *user), void *user) {
  if (size == 0) return;
  buffer[0] = '\0';
  if (!HasKernel()) return;
  if (KernelStateIs(14, Execute(), &kernelView_)) {
    uint32_t length = GetKernelTextLength(Execute(), &kernelView_);
    std::unique_ptr<char[]> text = GetBlockTextCopy(length);
    if (!text) return;
    // Just the first line of the block is taken, cut to leave room for the terminator.
    size_t n = std::min<size_t>(std::strcspn(text.get(), "\r\n"), size - 1);
    std::memcpy(buffer, text.get(), n);
    buffer[n] = '\0';
    return;
  }
  TextPos saved = kernelView_.cursor;
  uint32_t options = Status()->options;
  Status()->options |= kOptNoUndoThisExecution;
  // Sets marker 4 at the cursor and reads the character there. Reading moves the marker on but not
  // the cursor.
  auto charAtTemp = [this]() {
    uint32_t c = 0;
    CommandString read;
    read.Op(kOpMarkerSlot).Byte(0x14).Op(kOpNextTempChar).Pointer(&c).Return();
    Run(read);
    return static_cast<int>(c);
  };
  // Walks left until a character is not part of a word, then steps back onto the word; at the
  // start of the text the cursor stops moving. In "a = count;" with the cursor on "u", this stops
  // at the blank and returns to "c".
  for (;;) {
    TextPos before = kernelView_.cursor;
    CommandString left;
    left.Op(kOpCursorCharLeft).Return();
    Run(left);
    if (kernelView_.cursor == before) break;
    if (!isWordChar(charAtTemp(), user)) {
      CommandString right;
      right.Op(kOpCursorCharRight).Return();
      Run(right);
      break;
    }
  }
  CommandString mark;
  mark.Op(kOpMarkerSlot).Byte(0x14).Return();
  Run(mark);
  size_t n = 0;
  // Reads on from the word's start without setting the marker again, up to a character outside the
  // word, the end of the text or a full buffer. The example gives "count".
  while (n + 1 < size) {
    uint32_t c = 0;
    CommandString next;
    next.Op(kOpNextTempChar).Pointer(&c).Return();
    Run(next);
    if (c == 0 || !isWordChar(static_cast<int>(c), user)) break;
    buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = '\0';
  // The walk moved the real cursor, so it is put back along with the options, and no repaint takes
  // place in between.
  kernelView_.cursor = saved;
  Status()->options = options;
}

}  // namespace edit_kernel
