// Colouring of a text: the syntax it selects, the colouring state kept
// after every line (known up to colourValidTo, the rest computed when a line
// is drawn), the re-colouring after a change, and the display form of a
// line: its text with tabs expanded and its runs of colour and highlight.
#include <algorithm>
#include <new>
#include <vector>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

void EditKernel::SetSyntax(uint8_t number) {
  if (number == syntaxId) return;
  SyntaxSlot *slot = number ? FindSyntax(instance, number) : nullptr;
  if (number && !slot) return;
  syntaxId = number;
  syntax = slot;
  for (int32_t line = 1; line <= doc.LineCount(); ++line) doc.Line(line)->colourState = kColourUnknown;
  View().MarkAll();
  colourValidTo = 0;
  if (slot) Recolour(1);
}

int32_t EditKernel::ScanStates(int32_t from, int32_t stopBefore, int32_t to) {
  uint8_t state = from >= 1 && LineExists(from) ? doc.Line(from)->colourState : 0;
  for (int32_t line = from + 1; line <= to; ++line) {
    LineRecord *record = doc.Line(line);
    if (!record) return line;
    int16_t length = static_cast<int16_t>(std::min<size_t>(record->text.size(), static_cast<size_t>(maxLineLength)));
    uint8_t result = syntax->state(length, record->text.data(), state);
    View().MarkPosition(*this, {1, line});
    if (result == record->colourState && line <= stopBefore) return line;
    record->colourState = result;
    state = result;
  }
  return to + 1;
}

int32_t EditKernel::LastVisibleLine() {
  int32_t last = 0;
  KernelView *v = view;
  do {
    last = std::max(last, v->topLine + v->height - 1);
    v = v->next;
  } while (v != view);
  return last;
}

void EditKernel::Recolour(int32_t changed) {
  if (!syntax) return;
  int32_t count = doc.LineCount();
  if (changed > count) changed = count;
  if (changed < 1) changed = 1;
  doc.Line(changed)->colourState = kColourUnknown;
  int32_t validTo = static_cast<int32_t>(colourValidTo);
  if (validTo > count) validTo = count;
  if (validTo < changed) {
    if (changed > LastVisibleLine()) {
      colourValidTo = static_cast<uint32_t>(validTo);
      return;  // computed when the line is drawn
    }
    ScanStates(validTo, 0, changed);
    validTo = changed;
  }
  if (validTo == changed) --validTo;
  int32_t to = std::min(changed + 5, count);
  int32_t reached = changed < validTo ? ScanStates(changed - 1, validTo, to) : ScanStates(validTo, 0, to);
  if (reached > to || count != colourLineCount) {
    for (int32_t line = changed; line <= LastVisibleLine(); ++line) View().MarkPosition(*this, {1, line});
    validTo = reached - 1;
  } else {
    validTo = std::max(validTo, reached);
  }
  colourValidTo = static_cast<uint32_t>(std::max(validTo, 0));
}

// After a command string: the lines it changed are coloured again. Changes
// in more than one place leave the states below the first to be computed
// when drawn.
void EditKernel::RecolourChanges() {
  int32_t first, last;
  bool any = doc.TakeChangedLines(first, last);
  if (syntax && any) {
    try {
      Recolour(first);
    } catch (const std::bad_alloc &) {  // a scanner's scratch: the states are computed when drawn
      last = first + 1;
    }
    if (last > first) {
      colourValidTo = std::min<uint32_t>(colourValidTo, static_cast<uint32_t>(std::max(first - 1, 0)));
      View().MarkAll();
    }
  }
  colourLineCount = doc.LineCount();
}

void EditKernel::EnsureStates(int32_t line) {
  if (!syntax || line <= static_cast<int32_t>(colourValidTo)) return;
  int32_t from = std::min<int32_t>(static_cast<int32_t>(colourValidTo), doc.LineCount());
  ScanStates(from, 0, line);
  colourValidTo = static_cast<uint32_t>(line);
}

namespace {

struct ColumnCell {
  uint8_t colourClass;
  uint8_t highlight;
};

// Sets a highlight over the columns a span covers on one line: a column
// span from its start to its end column inclusive, another from its start
// column (first line) to its end column exclusive (last line).
void HighlightColumns(std::vector<ColumnCell> &cells, int32_t line, bool isColumn, TextPos start, TextPos end,
                      uint8_t highlight) {
  int last = static_cast<int>(cells.size()) - 1;
  int from, to;
  if (isColumn) {
    from = start.column;
    to = end.column;
  } else {
    from = line == start.line ? start.column : 1;
    to = line == end.line ? end.column - 1 : last;
  }
  for (int column = std::max(from, 1); column <= std::min(to, last); ++column) cells[static_cast<size_t>(column)].highlight = highlight;
}

bool SpanCoversLine(bool isColumn, TextPos start, TextPos end, int32_t line) {
  if (start.line == 0 || line < start.line || line > end.line) return false;
  return isColumn || line != end.line || end.column > 1;
}

}  // namespace

bool EditKernel::DisplayLine(DisplayRequest &request, int32_t line) {
  if (request.runCapacity < 1 || !request.runs || !request.text) return false;
  request.runs[0] = ColourRun{0, kColourPlain, maxLineLength};
  request.runCount = 1;
  LineRecord *record = doc.Line(line);
  if (!record) {
    if (request.textCapacity > 0) request.text[0] = 0;
    request.displayLength = 0;
    request.byteLength = 0;
    request.lineText = nullptr;
    return true;
  }
  uint8_t entry = 0;
  if (syntax) {
    EnsureStates(line - 1);
    entry = line > 1 ? doc.Line(line - 1)->colourState : 0;
    record = doc.Line(line);
  }
  request.byteLength = static_cast<int16_t>(record->text.size());
  request.userValue = record->userValue;
  request.lineText = record->text.c_str();
  int length = std::min<int>(static_cast<int>(record->text.size()), maxLineLength);
  if (request.textCapacity < length + 1) return false;

  // One cell per display column (1 to maxLineLength), compressed into runs.
  std::vector<ColumnCell> cells(static_cast<size_t>(maxLineLength) + 1, ColumnCell{kColourPlain, 0});
  LineColumns columns = Columns(line);
  int width = columns.Width() - 1;  // columns the text takes
  if (syntax && length > 0) {
    auto *classes = reinterpret_cast<uint8_t *>(request.text);  // the text buffer is the scratch
    syntax->scanner(classes, static_cast<int16_t>(length), record->text.data(), entry, syntax,
                    view ? view->alternativeScan : 0);
    for (ColumnCell &cell : cells) cell.colourClass = kColourBlank;
    int column = 1;
    for (int i = 0; i < length; ++i) {
      int next = record->text[static_cast<size_t>(i)] == '\t' ? tabs.NextStop(column) : column + 1;
      for (int c = column; c < next && c <= maxLineLength; ++c) cells[static_cast<size_t>(c)].colourClass = classes[i];
      column = next;
    }
  }
  if (request.blockShown && SpanCoversLine(blockType == kBlockColumn, request.blockStart, request.blockEnd, line))
    HighlightColumns(cells, line, blockType == kBlockColumn, request.blockStart, request.blockEnd, 1);
  if (matchActive) {
    BlockSpan shown = match.isColumn ? match : SpanToColumns(match);
    if (SpanCoversLine(false, shown.start, shown.end, line))
      HighlightColumns(cells, line, false, shown.start, shown.end, 2);
  }
  int16_t count = 0;
  for (int column = 1; column <= maxLineLength; ++column) {
    const ColumnCell &cell = cells[static_cast<size_t>(column)];
    bool same = count > 0 && request.runs[count - 1].colourClass == cell.colourClass &&
                request.runs[count - 1].highlight == cell.highlight;
    // The text's last column closes a run, so that a run never spans text and the space after it.
    bool textEnds = count > 0 && request.runs[count - 1].lastColumn == width && syntax && length > 0;
    if (same && !textEnds) {
      request.runs[count - 1].lastColumn = static_cast<int16_t>(column);
      continue;
    }
    if (count >= request.runCapacity) return false;
    request.runs[count++] = ColourRun{cell.highlight, cell.colourClass, static_cast<int16_t>(column)};
  }
  request.runCount = count;

  // The text with its tabs expanded.
  int written = 0;
  int column = 1;
  for (int i = 0; i < length && written < request.textCapacity - 1; ++i) {
    char c = record->text[static_cast<size_t>(i)];
    int next = c == '\t' ? tabs.NextStop(column) : column + 1;
    for (; column < next && written < request.textCapacity - 1; ++column) request.text[written++] = c == '\t' ? ' ' : c;
  }
  request.text[written] = 0;
  request.displayLength = static_cast<int16_t>(written);
  return true;
}

bool GetDisplayLineEntry(DisplayRequest *request, int32_t line, KernelView *view) {
  EditKernel &kernel = KernelOf(*view);
  kernel.view = view;
  try {
    return kernel.DisplayLine(*request, line);
  } catch (const std::bad_alloc &) {
    return false;
  }
}

bool GetBlockInfoEntry(uint8_t selector, DisplayRequest *request, KernelView *view) {
  EditKernel &kernel = KernelOf(*view);
  kernel.view = view;
  request->blockShown = !(kernel.options & kOptBlockHidden);
  request->selector = selector;
  request->syntax = kernel.syntaxId;
  if (request->blockShown && kernel.BlockMarked()) {
    BlockSpan span = kernel.SpanToColumns(kernel.NormaliseEnd(kernel.GetBlockSpan()));
    request->blockStart = span.start;
    request->blockEnd = span.end;
  } else {
    request->blockShown = 0;
  }
  return true;
}

}  // namespace edit_kernel
