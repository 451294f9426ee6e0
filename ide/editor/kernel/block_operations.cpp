// The block commands: deleting, moving and copying the marked block (also a
// block of another kernel), and changing the case of its letters. Spans are
// copied through TempLines, so a copy inside one store is safe when source
// and target overlap; every change pushes the undo record that takes it back.
#include <algorithm>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/undo_records.h"

namespace edit_kernel {

bool EditKernel::SpanProtected(const BlockSpan &span) {
  for (int32_t line = span.start.line; line <= span.end.line && LineExists(line); ++line)
    if (!LineEditable(line)) return true;
  return false;
}

BlockSpan EditKernel::BlockEndFromInternal(const BlockSpan &span) {
  BlockSpan result = span;
  if (span.isColumn) return result;
  bool spansLines = span.end.line > span.start.line;
  if (blockType == kBlockLine && span.end.column == 0) {
    if (spansLines) result.end = {0, span.end.line - 1};
    else result.end.column = span.start.column;
  } else if (blockType == kBlockInclusive) {
    if (span.end.column > 0) {
      --result.end.column;
    } else if (spansLines) {
      int32_t previous = span.end.line - 1;
      result.end = {static_cast<int16_t>(doc.Line(previous)->text.size()), previous};
    }
  }
  return result;
}

void EditKernel::AppendLinesWithUndo(int32_t count) {
  if (count <= 0) return;
  changed = 1;
  MarkModified();
  if (undo.Recording()) undo.Reserve(sizeof(AddLinesUndoRecord));
  AppendEmptyLines(count);
  if (undo.Recording()) undo.PushRecord(AddLinesUndoRecord{undo.StartRecord(kUndoAddLines), count});
}

// The byte offset of a display column, with spaces inserted (and recorded)
// where the column lies inside a tab or beyond the line's end.
int EditKernel::OffsetForInsertion(int32_t line, int column) {
  int remainder = 0;
  int offset = Columns(line).ColumnToOffset(column, &remainder);
  if (remainder > 0) {
    InsertBytes({static_cast<int16_t>(offset), line}, ' ', remainder);
    offset += remainder;
  }
  return offset;
}

// Whether inserting a span's text at target, after padding spaces, would
// make a line longer than the kernel keeps (the loader would cut it on the
// next read).
bool EditKernel::InsertionTooLong(LineList &source, const BlockSpan &span, TextPos target, int padding) {
  const LineRecord *into = doc.Line(target.line);
  if (!into) return false;
  size_t length = into->text.size() + static_cast<size_t>(padding);
  size_t at = static_cast<size_t>(target.column + padding);
  size_t limit = static_cast<size_t>(maxLineLength);
  if (span.start.line == span.end.line) return length + static_cast<size_t>(span.end.column - span.start.column) > limit;
  size_t head = at + source.Line(span.start.line)->text.size() - static_cast<size_t>(span.start.column);
  size_t tail = length - at + static_cast<size_t>(span.end.column);
  return std::max(head, tail) > limit;
}

BlockSpan EditKernel::InsertSpanFrom(LineList &source, TextPos target, const BlockSpan &span, bool keepIdentity) {
  TextPos savedStart, savedEnd, outStart, outEnd;
  temp.AppendRange(source, span.start, span.end, savedStart, savedEnd, keepIdentity);
  try {
    doc.InsertFrom(temp, target, savedStart, savedEnd, outStart, outEnd, keepIdentity);
  } catch (const KernelError &) {
    temp.RemoveRange(savedStart, savedEnd);
    throw;
  }
  temp.RemoveRange(savedStart, savedEnd);
  if (outEnd.line > outStart.line) View().ShiftRows(outStart.line + 1, outEnd.line - outStart.line);
  RepaintSpan({0, outStart, outEnd});
  return {0, outStart, outEnd};
}

// Each change has room for its record before it is made, so that a failed
// allocation never leaves a change the undo stack does not know.
BlockSpan EditKernel::CopySpan(TextPos target, const BlockSpan &span) {
  if (!undo.replaying) MarkModified();
  if (undo.Recording()) undo.Reserve(sizeof(CopyBlockUndoRecord));
  BlockSpan copy = InsertSpanFrom(doc, target, span, false);
  changed = 1;
  if (undo.Recording()) {
    CopyBlockUndoRecord record{};
    record.ek = {undo.StartRecord(kUndoCopyBlock), Pack(Cursor())};
    record.source = PackSpan(span);
    record.copy = PackSpan(copy);
    undo.PushRecord(record);
  }
  return copy;
}

// The span is copied to the target and then deleted from where it was; its
// bounds and the copy's ride on markers while the other edit moves them.
BlockSpan EditKernel::MoveSpan(TextPos target, const BlockSpan &span) {
  if (!undo.replaying) MarkModified();
  if (undo.Recording()) undo.Reserve(sizeof(MoveBlockUndoRecord));
  int32_t from = doc.Add(span.start), to = doc.Add(span.end);
  BlockSpan moved;
  TextPos left;
  try {
    moved = InsertSpanFrom(doc, target, span, true);
    int32_t copyStart = doc.Add(moved.start), copyEnd = doc.Add(moved.end);
    TextPos start = doc.Get(from), end = doc.Get(to);
    RepaintSpan({0, start, end});
    if (end.line > start.line) View().ShiftRows(start.line + 1, start.line - end.line);
    doc.DeleteRange(start, end);
    left = doc.Get(from);
    moved = {0, doc.Get(copyStart), doc.Get(copyEnd)};
    doc.Remove(copyStart);
    doc.Remove(copyEnd);
  } catch (const KernelError &) {
    doc.Remove(from);
    doc.Remove(to);
    throw;
  }
  doc.Remove(from);
  doc.Remove(to);
  changed = 1;
  if (undo.Recording()) {
    MoveBlockUndoRecord record{};
    record.ek = {undo.StartRecord(kUndoMoveBlock), Pack(Cursor())};
    record.left = Pack(left);
    record.moved = PackSpan(moved);
    record.target = Pack(target);
    record.source = PackSpan(span);
    undo.PushRecord(record);
  }
  return moved;
}

uint8_t EditKernel::DeleteBlock(bool byMarkers) {
  uint8_t keepType = blockType;
  BlockSpan span;
  if (byMarkers) {
    span = {0, doc.Get(kSlotTempStart), doc.Get(kSlotTempEnd)};
    blockType = kBlockNonInclusive;
    if (!IsSpanValid(span)) {
      blockType = keepType;
      return 0;
    }
  } else {
    span = GetBlockSpan();
    if (!IsBlockMarked(span)) return 0;
  }
  if (SpanProtected(span)) {
    blockType = keepType;
    return kStatusProtected;
  }
  try {
    span = NormaliseEnd(span);
    RecordBlock();
    bool cursorInText = !CursorBeyondText();
    if (cursorInText) doc.Set(kSlotScratch, CursorOffset());
    DeleteSpan(span, !byMarkers);
    if (!byMarkers) SetBlockHidden(true);
    if (span.isColumn) {
      Cursor() = span.start;
    } else if (TextPos at = doc.Get(kSlotScratch); cursorInText && at.line != 0) {
      Cursor() = {static_cast<int16_t>(ColumnOfOffset(at.line, at.column)), at.line};
    }
  } catch (...) {
    blockType = keepType;
    throw;
  }
  blockType = keepType;
  View().Fix(*this);
  return 0;
}

// A column block moves or copies row by row: each row's bytes between the
// block's columns go to the cursor column of the matching target row.
void EditKernel::MoveOrCopyColumns(bool move, const BlockSpan &block) {
  TextPos corner = Cursor();
  int32_t height = block.end.line - block.start.line;
  AppendLinesWithUndo(corner.line + height - doc.LineCount());
  bool bottomUp = block.start.line < corner.line;
  for (int32_t i = 0; i <= height; ++i) {
    int32_t row = bottomUp ? height - i : i;
    int32_t source = block.start.line + row, target = corner.line + row;
    if (!LineExists(source)) continue;
    LineColumns sourceColumns = Columns(source);
    int first = sourceColumns.ColumnToOffset(block.start.column);
    int last = sourceColumns.ColumnToOffset(block.end.column + 1);
    if (last <= first) continue;
    int remainder = 0;
    int before = Columns(target).ColumnToOffset(corner.column, &remainder);
    if (TooLong(target, last - first + remainder, last - first + remainder)) {
      Notify(kNotifyLineTooLong);
      continue;
    }
    int at = OffsetForInsertion(target, corner.column);
    // Spaces put in before the source on its own line move it right.
    if (target == source) {
      if (first >= before) first += at - before;
      if (last > before) last += at - before;
    }
    BlockSpan bytes{0, {static_cast<int16_t>(first), source}, {static_cast<int16_t>(last), source}};
    TextPos to{static_cast<int16_t>(at), target};
    if (move) MoveSpan(to, bytes);
    else CopySpan(to, bytes);
  }
  SetBlockSpan({1, corner,
                {static_cast<int16_t>(corner.column + block.end.column - block.start.column), corner.line + height}});
}

uint8_t EditKernel::MoveOrCopyBlock(bool move) {
  BlockSpan block = GetBlockSpan();
  if (!IsBlockMarked(block)) return 0;
  if (!CursorLineEditable() || (move && SpanProtected(block))) return kStatusProtected;
  TextPos cursor = Cursor();
  if (move && block.isColumn) {
    int32_t height = block.end.line - block.start.line + 1;
    if (cursor.line >= block.start.line - height && cursor.line <= block.end.line) return 0;
  } else if (move && !CursorBeyondText()) {
    // The block's own ends count as inside. Spaces that a cursor inside a
    // tab or past a line's end needs go in at that byte, before the text
    // moved there: at the block's end that is outside, but at its start or
    // on a line within the block it is inside. A line block goes to the
    // start of the cursor's line.
    int remainder = 0;
    TextPos at = blockType == kBlockLine ? TextPos{0, cursor.line} : CursorOffset(&remainder);
    BlockSpan bytes = NormaliseEnd(block);
    int fromStart = ComparePositions(at, bytes.start), toEnd = ComparePositions(at, bytes.end);
    if (fromStart >= 0 && (remainder == 0 ? toEnd <= 0 : toEnd < 0)) return 0;
  }
  PadToCursor();
  if (CursorBeyondText()) return 0;  // no line to put the text on
  RecordBlock();
  SetBlockHidden(true);
  if (block.isColumn) {
    MoveOrCopyColumns(move, block);
  } else {
    int32_t line = Cursor().line;
    int offset = blockType == kBlockLine ? 0 : Columns(line).ColumnToOffset(Cursor().column);
    BlockSpan bytes = NormaliseEnd(GetBlockSpan());
    TextPos target{static_cast<int16_t>(offset), line};
    int remainder = 0;
    if (blockType != kBlockLine) Columns(line).ColumnToOffset(Cursor().column, &remainder);
    if (InsertionTooLong(doc, bytes, target, remainder)) {
      Notify(kNotifyLineTooLong);
      return 0;
    }
    if (blockType != kBlockLine) {
      target.column = static_cast<int16_t>(OffsetForInsertion(line, Cursor().column));
      // Spaces put in before the span on its line move it right (they go
      // after a span that ends where they start).
      int16_t added = static_cast<int16_t>(target.column - offset);
      if (bytes.start.line == line && bytes.start.column >= offset) bytes.start.column += added;
      if (bytes.end.line == line && bytes.end.column > offset) bytes.end.column += added;
    }
    BlockSpan copy = move ? MoveSpan(target, bytes) : CopySpan(target, bytes);
    SetBlockSpan(BlockEndFromInternal(copy));
    Cursor() = {static_cast<int16_t>(ColumnOfOffset(copy.start.line, copy.start.column)), copy.start.line};
    if (blockType == kBlockLine) Cursor().column = cursor.column;
  }
  SetBlockHidden(false);
  View().Fix(*this);
  return 0;
}

uint8_t EditKernel::CopyBlockFrom(EditKernel &other) {
  if (&other == this) return MoveOrCopyBlock(false);
  if (!CursorLineEditable()) return kStatusProtected;
  BlockSpan block = other.GetBlockSpan();
  if (!other.IsBlockMarked(block)) return 0;
  PadToCursor();
  if (CursorBeyondText()) return 0;
  TextPos corner = Cursor();
  RecordBlock();
  SetBlockHidden(true);
  changed = 1;
  MarkModified();
  if (block.isColumn) {
    int32_t height = block.end.line - block.start.line;
    AppendLinesWithUndo(corner.line + height - doc.LineCount());
    for (int32_t row = 0; row <= height; ++row) {
      int32_t source = block.start.line + row, target = corner.line + row;
      if (!other.LineExists(source)) continue;
      LineColumns sourceColumns = other.Columns(source);
      int first = sourceColumns.ColumnToOffset(block.start.column);
      int last = sourceColumns.ColumnToOffset(block.end.column + 1);
      if (last <= first) continue;
      int remainder = 0;
      Columns(target).ColumnToOffset(corner.column, &remainder);
      if (TooLong(target, last - first + remainder, last - first + remainder)) {
        Notify(kNotifyLineTooLong);
        continue;
      }
      TextPos at{static_cast<int16_t>(OffsetForInsertion(target, corner.column)), target};
      if (undo.Recording()) undo.Reserve(sizeof(DeleteBlockUndoRecord));
      BlockSpan copy = InsertSpanFrom(other.doc, at, {0, {static_cast<int16_t>(first), source},
                                                      {static_cast<int16_t>(last), source}}, false);
      if (undo.Recording()) PushSavedSpan(copy.start, copy.end, false, true);
    }
    if (blockType != kBlockColumn) SetBlockType(kBlockColumn);
    SetBlockSpan({1, corner,
                  {static_cast<int16_t>(corner.column + block.end.column - block.start.column), corner.line + height}});
  } else {
    uint8_t otherType = other.blockType;
    BlockSpan bytes = other.NormaliseEnd(block);
    int32_t line = corner.line;
    int remainder = 0;
    int offset = otherType == kBlockLine ? 0 : Columns(line).ColumnToOffset(corner.column, &remainder);
    if (InsertionTooLong(other.doc, bytes, {static_cast<int16_t>(offset), line}, remainder)) {
      Notify(kNotifyLineTooLong);
      SetBlockHidden(false);
      return 0;
    }
    if (otherType != kBlockLine) offset = OffsetForInsertion(line, corner.column);
    if (undo.Recording()) undo.Reserve(sizeof(DeleteBlockUndoRecord));
    BlockSpan copy = InsertSpanFrom(other.doc, {static_cast<int16_t>(offset), line}, bytes, false);
    if (undo.Recording() && ComparePositions(copy.start, copy.end) < 0) PushSavedSpan(copy.start, copy.end, false, true);
    if (blockType != otherType) SetBlockType(otherType);
    SetBlockSpan(BlockEndFromInternal(copy));
  }
  SetBlockHidden(false);
  View().Fix(*this);
  return 0;
}

void EditKernel::ChangeCase(int kind, int32_t line, int startOffset, int endOffset) {
  const LineRecord *record = doc.Line(line);
  if (!record) return;
  endOffset = std::min(endOffset, static_cast<int>(record->text.size()));
  if (startOffset >= endOffset) return;
  std::string text = record->text;
  bool any = false;
  for (int i = startOffset; i < endOffset; ++i) {
    int c = static_cast<unsigned char>(text[static_cast<size_t>(i)]);
    int converted = kind == 0   ? instance->toUpper(c)
                    : kind == 1 ? instance->toLower(c)
                                : (instance->isUpper(c) ? instance->toLower(c) : instance->toUpper(c));
    if (converted != c) any = true;
    text[static_cast<size_t>(i)] = static_cast<char>(converted);
  }
  if (!any) return;  // nothing to convert: no change and no record
  changed = 1;
  if (!undo.replaying) MarkModified();
  if (undo.Recording()) {
    TextPos savedStart, savedEnd;
    TextPos start{static_cast<int16_t>(startOffset), line}, end{static_cast<int16_t>(endOffset), line};
    temp.AppendRange(doc, start, end, savedStart, savedEnd, false);
    CaseBlockUndoRecord saved{};
    saved.ek = {undo.StartRecord(kUndoCaseBlock), Pack(Cursor())};
    saved.start = Pack(start);
    saved.tempStart = temp.Add(savedStart);
    saved.tempEnd = temp.Add(savedEnd);
    saved.kind = kind;
    saved.endOffset = static_cast<int16_t>(endOffset);
    undo.PushRecord(saved);
  }
  doc.SetLineText(line, std::move(text));
  View().MarkPosition(*this, {static_cast<int16_t>(ColumnOfOffset(line, startOffset)), line});
}

uint8_t EditKernel::ChangeCaseBlock(int kind) {
  BlockSpan block = GetBlockSpan();
  if (!IsBlockMarked(block)) return 0;
  if (SpanProtected(block)) return kStatusProtected;
  if (block.isColumn) {
    for (int32_t line = block.start.line; line <= block.end.line && LineExists(line); ++line) {
      LineColumns columns = Columns(line);
      ChangeCase(kind, line, columns.ColumnToOffset(block.start.column), columns.ColumnToOffset(block.end.column + 1));
    }
    return 0;
  }
  BlockSpan bytes = NormaliseEnd(block);
  for (int32_t line = bytes.start.line; line <= bytes.end.line && LineExists(line); ++line) {
    int first = line == bytes.start.line ? bytes.start.column : 0;
    int last = line == bytes.end.line ? bytes.end.column : static_cast<int>(doc.Line(line)->text.size());
    ChangeCase(kind, line, first, last);
  }
  return 0;
}

}  // namespace edit_kernel
