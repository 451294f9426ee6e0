// Typing: inserting typed characters and strings, overtyping, breaking and
// joining lines, deleting and backspacing (with outdent), the smart tab,
// indenting blocks, and tidying a line when the cursor leaves it.
#include <algorithm>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

namespace {

int LeadingBlankBytes(const std::string &text) { return FirstNonBlankOffset(text); }

bool IsTypedLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// Both the width in columns and the size in bytes are held to the limit, since a tab is one byte
// but can span several columns. A line that comes to exactly maxLineLength still passes. A missing
// line answers false, so callers test LineExists themselves.
bool EditKernel::TooLong(int32_t line, int extraBytes, int extraColumns) {
  const LineRecord *record = doc.Line(line);
  if (!record) return false;
  return LineWidth(line) - 1 + extraColumns > maxLineLength ||
         static_cast<int>(record->text.size()) + extraBytes > maxLineLength;
}

int EditKernel::IndentColumn(int32_t line) {
  const LineRecord *record = doc.Line(line);
  return record ? ColumnOfOffset(line, FirstNonBlankOffset(record->text)) : 1;
}

// Changes the view and the text only; InsertChar reserves room and records undo before calling it.
// The column is worked out before the split, while the line still holds all its text. Rows from
// at.line + 1 on move down by one.
void EditKernel::SplitLineAt(TextPos at) {
  View().MarkPosition(*this, {static_cast<int16_t>(ColumnOfOffset(at.line, at.column)), at.line});
  View().MarkPosition(*this, {1, at.line + 1});
  View().ShiftRows(at.line + 1, 1);
  doc.SplitLine(at);
}

// The join comes first, since the document may refuse it, and then the view stays untouched. Line
// at.line + 1 is gone afterwards, so the rows that move up start at at.line + 2: joining 4 and 5
// brings row 6 to 5.
bool EditKernel::JoinLineAt(TextPos at) {
  if (!doc.JoinLines(at)) {
    Notify(kNotifyLineTooLong);
    return false;
  }
  View().MarkPosition(*this, {static_cast<int16_t>(ColumnOfOffset(at.line, at.column)), at.line});
  View().MarkPosition(*this, {1, at.line + 1});
  View().ShiftRows(at.line + 2, -1);
  return true;
}

void EditKernel::ExchangeIdentity(int32_t line) {
  LineRecord *first = doc.MutableLine(line);
  LineRecord *second = doc.MutableLine(line + 1);
  if (!first || !second) return;
  first = doc.MutableLine(line);
  std::swap(first->origLine, second->origLine);
  std::swap(first->userValue, second->userValue);
}

// Edits that record undo go in this order: room in the page, the undo
// record, the change. Whichever allocation fails, the text and its records
// stay in step.
void EditKernel::InsertBytes(TextPos at, char byte, int count) {
  if (count <= 0) return;
  size_t length = doc.Line(at.line)->text.size();
  doc.Reserve(at.line, RecordSize(length + static_cast<size_t>(count)) - RecordSize(length));
  changed = 1;
  if (!undo.replaying) MarkModified();
  if (undo.Recording()) {
    InsertCharsUndoRecord record{};
    record.ek = {undo.StartRecord(kUndoInsertChars), Pack(Cursor())};
    record.at = Pack(at);
    record.byte = static_cast<uint8_t>(byte);
    record.count = static_cast<int16_t>(count);
    undo.PushRecord(record);
  }
  std::string bytes(static_cast<size_t>(count), byte);
  doc.InsertBytes(at, bytes.data(), count);
  View().MarkPosition(*this, {static_cast<int16_t>(ColumnOfOffset(at.line, at.column)), at.line});
}

void EditKernel::InsertChar(char c) {
  int remainder = 0;
  TextPos at = CursorOffset(&remainder);
  if (!LineExists(at.line)) return;
  bool breaks = IsTypedLineBreak(c);

  TextPos keptBlockEnd{};
  // With the cursor on the end of a persistent block, the end marker is remembered and put back
  // after the edit, so what is typed there stays outside the block.
  if ((options & kOptPersistentBlocks) && !(options & kOptBlockHidden) && blockType == kBlockNonInclusive &&
      doc.Get(kSlotBlockEnd) == at)
    keptBlockEnd = at;

  if (!breaks && TooLong(at.line, 1, 1)) {
    Notify(kNotifyLineTooLong);
    return;
  }
  bool pastEnd = static_cast<size_t>(at.column) >= doc.Line(at.line)->text.size();
  // Blanks fill the gap when the cursor stands right of its byte: on "ab" with the cursor at
  // column 6 the remainder is 3, and "x" gives "ab   x". The filling is an insertion with its own
  // undo record, so replay must not add it again.
  if (!undo.replaying && !breaks && remainder > 0 && (c != '\t' || pastEnd)) {
    // Blanks and character are checked together, or the blanks could go in and the character then
    // be refused.
    if (TooLong(at.line, remainder + 1, remainder + 1)) {
      Notify(kNotifyLineTooLong);
      return;
    }
    InsertBytes(at, ' ', remainder);
    at.column = static_cast<int16_t>(at.column + remainder);
  }

  if (breaks) {
    const std::string &text = doc.Line(at.line)->text;
    // In overtype mode Enter only moves to the start of the next line; on the last line it opens a
    // new one after the text, wherever the cursor stands. A '\n' breaks at the cursor in either
    // mode.
    if (!(options & kOptInsert) && c == '\r') {
      if (doc.IsLastLine(at.line)) {
        at.column = static_cast<int16_t>(text.size());
      } else {
        View().SetCursorLine(*this, at.line + 1, false);
        Cursor().column = 1;
        return;
      }
    }
    // Breaking at or before the first non-blank sends the whole content to the lower line, so the
    // original number and the user value are swapped down with it. For "  foo" offsets 0 to 2
    // swap, offset 3 does not.
    bool exchange = doc.CurrentToOriginal(at.line) != 0 && at.column <= FirstNonBlankOffset(text);
    doc.ReserveSplit(at);
    changed = 1;
    if (!undo.replaying) MarkModified();
    if (undo.Recording()) {
      LineEndUndoRecord record{};
      record.ek = {undo.StartRecord(kUndoLineEnd), Pack(Cursor())};
      record.broke = 1;
      record.exchanged = exchange;
      record.at = Pack(at);
      undo.PushRecord(record);
    }
    SplitLineAt(at);
    if (exchange) ExchangeIdentity(at.line);
    Cursor().column = 1;
    View().leftColumn = 1;
    View().SetCursorLine(*this, at.line + 1, true);
  } else if ((options & kOptInsert) || static_cast<size_t>(at.column) >= doc.Line(at.line)->text.size()) {
    InsertBytes(at, c, 1);
    Cursor().column = static_cast<int16_t>(ColumnOfOffset(at.line, at.column + 1));
  } else {
    changed = 1;
    if (!undo.replaying) MarkModified();
    std::string text = doc.Line(at.line)->text;
    uint8_t replaced = static_cast<uint8_t>(text[static_cast<size_t>(at.column)]);
    if (undo.Recording()) {
      OvertypeUndoRecord record{};
      record.ek = {undo.StartRecord(kUndoOvertype), Pack(Cursor())};
      record.at = Pack(at);
      record.byte = replaced;
      undo.PushRecord(record);
    }
    text[static_cast<size_t>(at.column)] = c;
    doc.SetLineText(at.line, std::move(text));
    View().MarkPosition(*this, {Cursor().column, at.line});
    Cursor().column = static_cast<int16_t>(ColumnOfOffset(at.line, at.column + 1));
  }

  if (keptBlockEnd.line != 0) {
    const LineRecord *line = doc.Line(keptBlockEnd.line);
    if (line) keptBlockEnd.column = std::min<int16_t>(keptBlockEnd.column, static_cast<int16_t>(line->text.size()));
    doc.Set(kSlotBlockEnd, keptBlockEnd);
  }
}

void EditKernel::TypeCharRaw(char c) {
  if (c == '\r' && (options & kOptAutoIndent) && LineExists(Cursor().line)) {
    int32_t line = Cursor().line;
    const std::string &text = doc.Line(line)->text;
    int firstColumn = IndentColumn(line);
    // Within the leading blanks the break is made at column 1 instead, so in insert mode the line
    // moves down with its indentation whole: "    foo" with the cursor at column 3 gets an empty
    // line above it, and the cursor keeps column 3.
    if (!text.empty() && IsBlank(text[0]) && Cursor().column <= firstColumn) {
      int16_t column = Cursor().column;
      Cursor().column = 1;
      InsertChar('\r');
      Cursor().column = column;
      return;
    }
    bool atEnd = Cursor().column >= LineWidth(line);
    InsertChar('\r');
    if (Cursor().line == line) return;
    int32_t source = Cursor().line - 1;
    while (source > 1 && doc.Line(source)->text.empty()) --source;
    int indent = IndentColumn(source);
    if (indent <= 1) return;
    if (!(options & kOptInsert)) {
      Cursor().column = static_cast<int16_t>(IndentColumn(Cursor().line));
    } else if (!atEnd || !(options & kOptCursorBeyondLineEnd)) {
      // Indentation is written only where text follows or the cursor may not stand beyond the line
      // end. Otherwise the new line stays empty, and InsertChar fills the gap once a character is
      // typed.
      SetIndent(Cursor().line, 0, indent);
      Cursor().column = static_cast<int16_t>(indent);
    } else {
      Cursor().column = static_cast<int16_t>(indent);
    }
    View().Fix(*this);
    return;
  }
  if (c == '\t' && !(options & kOptTabbing)) {
    // Counted once before the loop, as each InsertChar moves the cursor. With stops every 8,
    // column 6 gives 9 - 6 = 3 blanks.
    int spaces = tabs.NextStop(Cursor().column) - Cursor().column;
    for (int i = 0; i < spaces; ++i) InsertChar(' ');
    return;
  }
  InsertChar(c);
}

void EditKernel::TypeChar(char c) {
  ApplyTypingBlockRule(false);
  TypeCharRaw(c);
}

void EditKernel::InsertText(const char *text) {
  // The marked block is dealt with once for the whole string, which is why the loop calls
  // TypeCharRaw and not TypeChar.
  ApplyTypingBlockRule(false);
  uint32_t saved = options;
  options = (options | kOptInsert | kOptTabbing | kOptKeepTrailingBlanks) & ~kOptOptimalFill;
  try {
    for (const char *p = text; *p; ++p) {
      // A CR LF pair in the string is one line break.
      if (*p == '\n' && p != text && p[-1] == '\r') continue;
      TypeCharRaw(*p == '\n' ? '\r' : *p);
    }
  } catch (...) {
    options = saved;
    throw;
  }
  options = saved;
}

// Deletes one byte or, at the end of the line, joins the next line on. Right of the end the gap is
// filled first: "ab" with the cursor at column 5 and "cd" below become "ab  cd".
void EditKernel::DeleteAtCursor() {
  int remainder = 0;
  TextPos at = CursorOffset(&remainder);
  if (!LineExists(at.line)) return;
  if (remainder > 0 && !undo.replaying) {
    InsertBytes(at, ' ', remainder);
    at.column = static_cast<int16_t>(at.column + remainder);
  }
  const LineRecord *line = doc.Line(at.line);
  if (static_cast<size_t>(at.column) < line->text.size()) {
    DeleteInLine(at.line, at.column, at.column + 1);
    return;
  }
  if (doc.IsLastLine(at.line)) return;
  const LineRecord *next = doc.Line(at.line + 1);
  // A join the line length forbids is refused before anything is recorded.
  if (line->text.size() + next->text.size() > static_cast<size_t>(maxLineLength)) {
    Notify(kNotifyLineTooLong);
    return;
  }
  doc.Reserve(at.line, RecordSize(line->text.size() + next->text.size()) - RecordSize(line->text.size()));
  next = doc.Line(at.line + 1);
  changed = 1;
  if (!undo.replaying) MarkModified();
  if (undo.Recording()) {
    LineEndUndoRecord record{};
    record.ek = {undo.StartRecord(kUndoLineEnd), Pack(Cursor())};
    // The lower line ceases to exist, so the record carries its original number, end kind and user
    // value, along with the upper line's end kind, for undo to restore.
    record.broke = 0;
    record.origLine = doc.CurrentToOriginal(at.line + 1);
    record.endKind = next->endKind;
    record.userValue = next->userValue;
    record.at = Pack(at);
    record.headEndKind = doc.Line(at.line)->endKind;
    undo.PushRecord(record);
  }
  JoinLineAt(at);
}

uint8_t EditKernel::DeleteChar() {
  if (!CursorLineEditable()) return kStatusProtected;
  if (!LineExists(Cursor().line)) return 0;
  if (ApplyTypingBlockRule(true)) return 0;
  DeleteAtCursor();
  return 0;
}

uint8_t EditKernel::Backspace() {
  if (!CursorLineEditable()) return kStatusProtected;
  int32_t line = Cursor().line;
  if (!LineExists(line)) return 0;
  if (ApplyTypingBlockRule(true)) return 0;
  if (Cursor().column == 1) {
    if (line == 1) return 0;
    // The join changes the line above too, so that one must be editable as well. RecordCursor then
    // runs before the cursor moves.
    if (!LineEditable(line - 1)) return kStatusProtected;
    RecordCursor();
    View().SetCursorLine(*this, line - 1, false);
    View().MoveInLine(*this, 9, false);
    DeleteAtCursor();
    View().Fix(*this);
    return 0;
  }
  const std::string &text = doc.Line(line)->text;
  int firstColumn = IndentColumn(line);
  bool onlyBlanks = FirstNonBlankOffset(text) == static_cast<int>(text.size());
  if ((options & kOptBackspaceOutdents) && (text.empty() || IsBlank(text[0])) &&
      (Cursor().column == firstColumn || onlyBlanks)) {
    // Looks upward for the nearest line with text that is indented less than the cursor: with the
    // cursor at column 9 and indents of 9, 5 and 3 above, the target is 5. Without such a line it
    // is column 1.
    int target = 1;
    for (int32_t above = line - 1; above >= 1; --above) {
      const std::string &upper = doc.Line(above)->text;
      if (FirstNonBlankOffset(upper) == static_cast<int>(upper.size())) continue;
      int column = IndentColumn(above);
      if (column < Cursor().column) {
        target = column;
        break;
      }
    }
    RecordCursor();
    SetIndent(line, LeadingBlankBytes(text), target);
    Cursor().column = static_cast<int16_t>(target);
    View().Fix(*this);
    return 0;
  }
  RecordCursor();
  View().CellLeft(*this);
  // Right of the text's end the cursor only steps left; without this test DeleteAtCursor would
  // pull up the next line.
  if (Cursor().column < LineWidth(line)) DeleteAtCursor();
  return 0;
}

void EditKernel::SetIndent(int32_t line, int oldBytes, int newColumn) {
  if (oldBytes > 0) DeleteInLine(line, 0, oldBytes);
  if (newColumn < 2) return;
  if (LineWidth(line) + newColumn - 2 > maxLineLength) {
    Notify(kNotifyLineTooLong);
    return;
  }
  int tabCount = 0, spaces = newColumn - 1;
  if ((options & kOptOptimalFill) && (options & kOptTabbing)) {
    // With stops every 8, newColumn 12 takes one tab to column 9 and 12 - 9 = 3 blanks.
    int column = 1;
    while (tabs.NextStop(column) <= newColumn) {
      column = tabs.NextStop(column);
      ++tabCount;
    }
    spaces = newColumn - column;
  }
  if (static_cast<int>(doc.Line(line)->text.size()) + tabCount + spaces > maxLineLength) {
    Notify(kNotifyLineTooLong);
    return;
  }
  // Both go in at offset 0, so the blanks are inserted first and the tabs then end up before them.
  InsertBytes({0, line}, ' ', spaces);
  InsertBytes({0, line}, '\t', tabCount);
}

void EditKernel::LeaveLine(int32_t line) {
  // Tidying is skipped in an unmodified text, so moving through it changes nothing, and also while
  // the text is locked.
  if (!(modified & 1) || lockCount != 0 || !LineExists(line) || !LineEditable(line)) return;
  if ((options & kOptOptimalFill) && (options & kOptTabbing)) {
    const std::string &text = doc.Line(line)->text;
    int leading = LeadingBlankBytes(text);
    if (leading > 0 && leading < static_cast<int>(text.size())) {
      int column = IndentColumn(line);
      int tabCount = 0, stop = 1;
      while (tabs.NextStop(stop) <= column) {
        stop = tabs.NextStop(stop);
        ++tabCount;
      }
      std::string best = std::string(static_cast<size_t>(tabCount), '\t') +
                         std::string(static_cast<size_t>(column - stop), ' ');
      // An indentation that already has the best form is left alone, so merely leaving the line
      // adds no undo record for it.
      if (text.compare(0, static_cast<size_t>(leading), best) != 0) SetIndent(line, leading, column);
    }
  }
  if (!(options & kOptKeepTrailingBlanks)) {
    const std::string &text = doc.Line(line)->text;
    int end = static_cast<int>(text.size());
    while (end > 0 && IsBlank(text[static_cast<size_t>(end - 1)])) --end;
    if (end < static_cast<int>(text.size())) DeleteInLine(line, end, static_cast<int>(text.size()));
  }
}

uint8_t EditKernel::SmartTab() {
  if (!CursorLineEditable()) return kStatusProtected;
  int a = Cursor().column;
  int target = 0;
  for (int32_t line = Cursor().line - 1; line >= 1; --line) {
    // Lines that end at or before the cursor column are passed over; the first longer one sets the
    // target. Below "int  value" a cursor at column 1 skips "int" and two blanks to column 6, so 5
    // blanks go in.
    if (LineWidth(line) <= a) continue;
    LineColumns columns = Columns(line);
    int pos = columns.ColumnToOffset(a);
    int length = static_cast<int>(columns.text.size());
    while (pos < length && !IsBlank(columns.text[pos])) ++pos;
    while (pos < length && IsBlank(columns.text[pos])) ++pos;
    int reached = columns.OffsetToColumn(pos);
    target = reached > a ? reached : tabs.NextStop(a);
    break;
  }
  if (target == 0 || !LineExists(Cursor().line)) return 0;
  int count = target - a;
  int remainder = 0;
  TextPos at = CursorOffset(&remainder);
  if (TooLong(at.line, count + remainder, count)) {
    Notify(kNotifyLineTooLong);
    return 0;
  }
  if (remainder > 0) {
    InsertBytes(at, ' ', remainder);
    at.column = static_cast<int16_t>(at.column + remainder);
  }
  InsertBytes(at, ' ', count);
  Cursor().column = static_cast<int16_t>(a + count);
  View().Center(*this);
  View().Fix(*this);
  return 0;
}

uint8_t EditKernel::IndentBlock(int16_t amount) {
  if (!BlockMarked() || amount == 0) return 0;
  BlockSpan span = GetBlockSpan();
  // All lines are checked before the first change, so a protected one refuses the whole command
  // and not half of it.
  for (int32_t line = span.start.line; line <= span.end.line; ++line)
    if (!LineEditable(line)) return kStatusProtected;
  TextPos keepCursor = Cursor();
  if (span.isColumn) {
    options |= kOptBlockHidden;
    for (int32_t line = span.start.line; line <= span.end.line && LineExists(line); ++line) {
      if (LineWidth(line) <= span.start.column) continue;
      int remainder = 0;
      int offset = Columns(line).ColumnToOffset(span.start.column, &remainder);
      if (amount > 0) {
        if (TooLong(line, amount + remainder, amount + remainder)) {
          Notify(kNotifyLineTooLong);  // this line stays; the others still move
          continue;
        }
        InsertBytes({static_cast<int16_t>(offset), line}, ' ', amount + remainder);
      } else {
        const std::string &text = doc.Line(line)->text;
        // At most -amount blanks go, and the scan stops at the first other character: -4 before "
        // x" removes two.
        int end = offset;
        while (end < static_cast<int>(text.size()) && end - offset < -amount && IsBlank(text[end])) ++end;
        if (end > offset) DeleteInLine(line, offset, end);
      }
    }
    options &= ~kOptBlockHidden;
    Cursor() = keepCursor;
  } else {
    bool persistent = (options & kOptPersistentBlocks) != 0;
    if (!persistent) doc.Set(kSlotScratch, CursorOffset());
    BlockSpan normal = NormaliseEnd(span);
    RecordBlock();
    for (int32_t line = normal.start.line; line <= normal.end.line && LineExists(line); ++line) {
      if (line == normal.end.line && normal.end.column == 0 && line != normal.start.line) break;
      const std::string &text = doc.Line(line)->text;
      if (FirstNonBlankOffset(text) == static_cast<int>(text.size())) continue;
      // A negative amount can take the column below 1; SetIndent then removes the blanks and adds
      // none, as when column 3 with -4 gives -1.
      SetIndent(line, LeadingBlankBytes(text), IndentColumn(line) + amount);
    }
    if (!persistent) {
      TextPos at = doc.Get(kSlotScratch);
      if (at.line) Cursor() = {static_cast<int16_t>(ColumnOfOffset(at.line, at.column)), at.line};
    }
  }
  View().Fix(*this);
  return 0;
}

}  // namespace edit_kernel
