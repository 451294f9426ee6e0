// KernelView: keeping the cursor visible, cursor motion by lines, pages,
// characters, words and tab cells, and the repaint marks of the view ring.
#include "ide/editor/kernel/kernel_view.h"

#include <algorithm>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

// Moves a cursor and a scroll window over text that an EditKernel holds, and records per row what
// needs repainting. Line changes run LeaveLine on the line being left, and cursor moves usually
// end in Fix, which scrolls just far enough to show the cursor. Paging sets topLine itself and
// passes fix as false. Repaint marks and line shifts are counted from paintedTopLine, not topLine,
// and are written by walking the circular list of views until it returns to the starting one.
void KernelView::JoinRing(KernelView &other) {
  status = other.status;
  next = other.next;
  previous = &other;
  other.next->previous = this;
  other.next = this;
}

// A view alone links to itself, so leaving twice changes nothing and the ring loops still visit it
// once.
void KernelView::LeaveRing() {
  previous->next = next;
  next->previous = previous;
  next = previous = this;
}

int KernelView::VisibleColumns(int32_t line) const {
  return host ? host->ColumnsInExtent(line, textWidth) : textWidth;
}
// Without a host the result counts from the left edge of the window, so the cursor at leftColumn
// gives 0.
int KernelView::HorizontalPosition(TextPos position) const {
  return host ? host->HorizontalPosition(position) : position.column - leftColumn;
}
int KernelView::DisplayOffset() const { return host ? host->DisplayOffset() : 0; }
int KernelView::ColumnAt(int32_t line, int x) const { return host ? host->ColumnsInExtent(line, x) : x; }

void KernelView::ClampCursorLine(EditKernel &kernel) {
  int32_t extra = (kernel.options & kOptPadPastEnd) && height > 2 ? height - 2 : 0;
  kernel.doc.ClampLine(cursor.line, extra);
}

// Scrolls by the smallest amount that brings the cursor into view, first sideways and then by
// lines.
void KernelView::Fix(EditKernel &kernel) {
  int visible = VisibleColumns(cursor.line);
  int w = visible > 1 ? visible - 1 : 1;
  // With leftColumn 1 and 80 visible columns, w is 79. A cursor at column 80 gives d = 79, so
  // leftColumn becomes 1 + 79 - 79 + 1 = 2.
  int d = cursor.column - leftColumn;
  if (d < 0) leftColumn = cursor.column;
  else if (d >= w) leftColumn = static_cast<int16_t>(leftColumn + d - w + 1);
  // This forgets the column that vertical moves aim for, so MoveVertically has to set the flag
  // again after its own call.
  preferredXValid = 0;
  ClampCursorLine(kernel);
  int32_t e = cursor.line - topLine;
  if (e < 0) topLine = cursor.line;
  else if (e >= height - 1) topLine += e - (height - 1) + 1;
}

void KernelView::SetCursorLine(EditKernel &kernel, int32_t line, bool fix) {
  line = std::max<int32_t>(line, 1);
  // An unchanged line returns before Fix, even when fix is true, so this call alone does not
  // scroll a hidden cursor back into view.
  if (line == cursor.line) return;
  kernel.LeaveLine(cursor.line);
  cursor.line = line;
  ClampCursorLine(kernel);
  if (fix) Fix(kernel);
}

// Unlike SetCursorLine this runs Fix even when the line stays the same, and it relies on Fix to
// clamp a line beyond the text. The column may go one past maxLineLength.
void KernelView::GoTo(EditKernel &kernel, int32_t line, int column) {
  line = std::max<int32_t>(line, 1);
  if (line != cursor.line) {
    kernel.LeaveLine(cursor.line);
    cursor.line = line;
  }
  cursor.column = static_cast<int16_t>(std::clamp(column, 1, kernel.maxLineLength + 1));
  Fix(kernel);
}

void KernelView::Home(EditKernel &kernel) { GoTo(kernel, 1, 1); }

// Fix waits until both line and column are set, since kind 9 of MoveInLine does not scroll by
// itself.
void KernelView::End(EditKernel &kernel) {
  SetCursorLine(kernel, kernel.doc.LineCount(), false);
  MoveInLine(kernel, 9, false);
  Fix(kernel);
}

void KernelView::CursorRight(EditKernel &kernel) {
  if (cursor.column < kernel.maxLineLength + 1) ++cursor.column;
  Fix(kernel);
}

void KernelView::CursorLeft(EditKernel &kernel) {
  if (cursor.column > 1) --cursor.column;
  Fix(kernel);
}

// Takes one step and, if that lands inside a tab, goes on to the tab's end. With "\tx" and stops
// every 4 columns, column 1 steps to 2, the remainder is 1, and NextStop(1) gives 5.
void KernelView::CellRight(EditKernel &kernel) {
  if (cursor.column < kernel.maxLineLength + 1) ++cursor.column;
  if (!(kernel.options & kOptCursorThroughTabs) && kernel.LineExists(cursor.line)) {
    int remainder = 0;
    LineColumns columns = kernel.Columns(cursor.line);
    int offset = columns.ColumnToOffset(cursor.column, &remainder);
    if (remainder > 0 && static_cast<size_t>(offset) < columns.text.size() && columns.text[offset] == '\t')
      cursor.column = static_cast<int16_t>(kernel.tabs.NextStop(cursor.column - remainder));
  }
  Fix(kernel);
}

// The mirror of CellRight: from column 5 the step lands on 4, the remainder is 3, and the cursor
// goes to column 1, where the tab begins.
void KernelView::CellLeft(EditKernel &kernel) {
  if (cursor.column > 1) --cursor.column;
  if (!(kernel.options & kOptCursorThroughTabs) && kernel.LineExists(cursor.line)) {
    int remainder = 0;
    LineColumns columns = kernel.Columns(cursor.line);
    int offset = columns.ColumnToOffset(cursor.column, &remainder);
    if (remainder > 0 && static_cast<size_t>(offset) < columns.text.size() && columns.text[offset] == '\t')
      cursor.column = static_cast<int16_t>(cursor.column - remainder);
  }
  Fix(kernel);
}

void KernelView::MoveVertically(EditKernel &kernel, int32_t delta) {
  if (simpleVerticalMoves) {
    SetCursorLine(kernel, cursor.line + delta, true);
    return;
  }
  // The old position is kept because preferredX must be measured on the line being left, after the
  // cursor has already moved.
  TextPos old = cursor;
  SetCursorLine(kernel, cursor.line + delta, false);
  // A run of vertical moves measures just once. Without a host, column 9 with leftColumn 1 stores
  // 8, and each later line turns that back into 8 + 1 = 9.
  if (!preferredXValid) preferredX = HorizontalPosition(old) + DisplayOffset();
  cursor.column = static_cast<int16_t>(
      std::clamp(ColumnAt(cursor.line, preferredX) + leftColumn, 1, kernel.maxLineLength + 1));
  Fix(kernel);
  // This must follow Fix, which clears the flag; otherwise the next move would measure from
  // whatever column a short line left.
  preferredXValid = 1;
}

void KernelView::LineUp(EditKernel &kernel) { MoveVertically(kernel, -1); }
void KernelView::LineDown(EditKernel &kernel) { MoveVertically(kernel, 1); }

void KernelView::TopOfWindow(EditKernel &kernel) {
  SetCursorLine(kernel, topLine, true);
}
void KernelView::BottomOfWindow(EditKernel &kernel) {
  SetCursorLine(kernel, topLine + height - 2, true);
}

// The scroll operations change topLine alone, so the cursor may lie outside the window until
// KeepCursorInWindow or Fix runs.
void KernelView::ScrollUpOne(EditKernel &kernel) {
  if (topLine < kernel.doc.LineCount()) ++topLine;
}
void KernelView::ScrollDownOne() {
  if (topLine > 1) --topLine;
}
void KernelView::ScrollPageBack() { topLine = std::max<int32_t>(topLine - (height - 1), 1); }
void KernelView::ScrollPageForward(EditKernel &kernel) {
  topLine = std::min<int32_t>(topLine + height, kernel.doc.LineCount());
}

void KernelView::PageUp(EditKernel &kernel) {
  int32_t oldTop = topLine;
  int32_t newTop = std::max<int32_t>(oldTop - height + 2, 1);
  int32_t line = cursor.line + newTop - oldTop;
  if (line <= 0 || oldTop == 1) line = 1;
  topLine = newTop;
  SetCursorLine(kernel, line, false);
}

void KernelView::PageDown(EditKernel &kernel) {
  topLine += height - 2;
  topLine = std::min<int32_t>(topLine, kernel.doc.LineCount());
  SetCursorLine(kernel, cursor.line + height - 2, false);
  // SetCursorLine clamps only when the line changes, so this covers the case where it returned
  // early.
  ClampCursorLine(kernel);
  if (topLine > cursor.line) topLine = cursor.line;
}

void KernelView::KeepCursorInWindow(EditKernel &kernel) {
  int visible = VisibleColumns(cursor.line);
  // Treating the visible width as at least 1, and the row span below as at least 0, keeps the
  // upper bound from falling under the lower one, which std::clamp requires.
  cursor.column = static_cast<int16_t>(std::clamp<int>(cursor.column, leftColumn, leftColumn + std::max(visible, 1) - 1));
  int32_t line = std::clamp<int32_t>(cursor.line, topLine, topLine + std::max<int32_t>(height - 2, 0));
  SetCursorLine(kernel, line, false);
}

void KernelView::Center(EditKernel &kernel) {
  ClampCursorLine(kernel);
  if (cursor.line < paintedTopLine || cursor.line > paintedTopLine + height - 2)
    topLine = std::max<int32_t>(cursor.line - (height - 1) / 2, 1);
  // A cursor outside the columns is put about three quarters across: column 100 with 80 visible
  // gives leftColumn 100 - 60 = 40.
  int visible = VisibleColumns(cursor.line);
  if (cursor.column < leftColumn || cursor.column >= leftColumn + visible)
    leftColumn = static_cast<int16_t>(cursor.column <= visible ? 1 : cursor.column - visible * 3 / 4);
}

// Kinds 0 to 3 move left over word, non-word, blank and non-blank characters, and 4 to 7 do the
// same to the right. Kind 8 goes to the line start, 9 to the text end, 10 and 11 one character
// left and right. Kinds below 10 leave scrolling to the caller.
void KernelView::MoveInLine(EditKernel &kernel, int kind, bool crossLines) {
  // Below the last line there is no text to scan: rightward moves do nothing, and leftward ones
  // first go to the end of the last line.
  if (kernel.CursorBeyondText()) {
    if (kind == 8 || kind == 9) {
      cursor.column = 1;
      return;
    }
    if ((kind >= 4 && kind <= 7) || kind == 11) return;
    SetCursorLine(kernel, kernel.doc.LineCount(), false);
    cursor.column = static_cast<int16_t>(kernel.LineWidth(cursor.line));
  }
  const std::string &text = kernel.doc.Line(cursor.line)->text;
  int length = static_cast<int>(text.size());
  int start = std::min(kernel.Columns(cursor.line).ColumnToOffset(cursor.column), length);
  int pos = start;
  auto word = [&](int at) { return kernel.IsWordChar(text[at]); };
  auto blank = [&](int at) { return kernel.IsBlank(text[at]); };
  auto toLine = [&](int32_t line, bool atEnd) {
    SetCursorLine(kernel, line, false);
    cursor.column = static_cast<int16_t>(atEnd ? kernel.LineWidth(line) : 1);
  };
  switch (kind) {
    case 0: while (pos > 0 && word(pos - 1)) --pos; break;
    case 1: while (pos > 0 && !word(pos - 1)) --pos; break;
    case 2: while (pos > 0 && blank(pos - 1)) --pos; break;
    case 3: while (pos > 0 && !blank(pos - 1)) --pos; break;
    case 4: while (pos < length && word(pos)) ++pos; break;
    case 5: while (pos < length && !word(pos)) ++pos; break;
    case 6: while (pos < length && blank(pos)) ++pos; break;
    case 7: while (pos < length && !blank(pos)) ++pos; break;
    case 8: pos = 0; break;
    case 9:
      pos = length;
      if (!(kernel.options & kOptKeepTrailingBlanks))
        while (pos > 0 && blank(pos - 1)) --pos;
      break;
    case 10:
      if (pos == 0) {
        if (cursor.line > 1) toLine(cursor.line - 1, true);
        Fix(kernel);
        return;
      }
      --pos;
      break;
    case 11:
      if (pos >= length) {
        if (cursor.line < kernel.doc.LineCount()) toLine(cursor.line + 1, false);
        Fix(kernel);
        return;
      }
      ++pos;
      break;
  }
  // Crossing happens only when the scan could not move at all because it began at the edge of the
  // line.
  if (crossLines && pos == start) {
    if (kind < 4 && pos == 0 && cursor.line > 1) {
      toLine(cursor.line - 1, true);
      return;
    }
    if (kind >= 4 && kind < 8 && pos == length && cursor.line < kernel.doc.LineCount()) {
      toLine(cursor.line + 1, false);
      return;
    }
  }
  cursor.column = static_cast<int16_t>(kernel.ColumnOfOffset(cursor.line, pos));
  if (kind >= 10) Fix(kernel);
}

void KernelView::MarkPosition(EditKernel &kernel, TextPos position) {
  int16_t column = (kernel.syntaxId != 0 || (kernel.options & kOptRepaintFromColumnOne)) ? 1 : position.column;
  KernelView *v = this;
  do {
    int32_t row = position.line - v->paintedTopLine;
    if (row >= 0 && row < v->height) {
      int16_t &mark = v->rows[static_cast<size_t>(row)].repaintColumn;
      // Zero means clean, so it cannot take part in the minimum. A clean row marked at 4 and then
      // at 9 keeps 4.
      mark = mark == 0 ? column : std::min(mark, column);
    }
    v = v->next;
  } while (v != this);
}

void KernelView::ShiftRows(int32_t line, int32_t delta) {
  KernelView *v = this;
  do {
    // A window that starts at or below the change keeps showing the same lines, so its tops move
    // with the text: top 20 with delta -3 becomes 17.
    if (v->paintedTopLine >= line) {
      v->paintedTopLine = std::max<int32_t>(v->paintedTopLine + delta, 1);
      v->topLine = std::max<int32_t>(v->topLine + delta, 1);
    }
    size_t from = line > v->paintedTopLine ? static_cast<size_t>(line - v->paintedTopLine) : 0;
    for (size_t row = from; row < v->rows.size(); ++row)
      v->rows[row].lineShift = static_cast<int16_t>(v->rows[row].lineShift + delta);
    // Removed lines pull later ones up, which uncovers the bottom row, so it is repainted whole.
    if (delta < 0) v->rows.back().repaintColumn = 1;
    v = v->next;
  } while (v != this);
}

void KernelView::MarkAll() {
  KernelView *v = this;
  do {
    for (KernelRow &row : v->rows) row.repaintColumn = 1;
    v = v->next;
  } while (v != this);
}

void KernelView::ResetAll() {
  KernelView *v = this;
  do {
    v->cursor = {1, 1};
    v->leftColumn = 1;
    v->topLine = 1;
    v = v->next;
  } while (v != this);
  MarkAll();
}

}  // namespace edit_kernel
