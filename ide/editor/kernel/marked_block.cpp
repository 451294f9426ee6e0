// The marked block: its span in markers 2 and 3 (or the column corners), when
// it counts as marked, hiding and showing, how typing and cursor movement
// treat it, the shift-extension protocol, marker slots, bookmarks, the block
// type and the match highlight.
#include <algorithm>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

// Holds the marked block in two forms: corners in columns counted from 1 for the column type, and
// offsets counted from 0, kept in two markers, for the other types. The isColumn flag of a span
// tells later steps which form they have. Validity, marking and the exclusive end are worked out
// from the span on demand, not stored. DropBlock shows the order that changes depend on: record
// the old state for undo, repaint the old area, then move the ends. Extension fixes an anchor in
// ExtendBlockBeg and orders anchor and cursor into a new span in ExtendBlockEnd.
BlockSpan EditKernel::GetBlockSpan() {
  if (blockType == kBlockColumn) return {1, columnBlockStart, columnBlockEnd};
  return {0, doc.Get(kSlotBlockStart), doc.Get(kSlotBlockEnd)};
}

void EditKernel::SetBlockSpan(const BlockSpan &span) {
  if (span.isColumn) {
    columnBlockStart = span.start;
    columnBlockEnd = span.end;
    return;
  }
  doc.Set(kSlotBlockStart, span.start);
  doc.Set(kSlotBlockEnd, span.end);
}

BlockSpan EditKernel::SpanToColumns(const BlockSpan &span) {
  if (span.isColumn) return span;
  auto convert = [&](TextPos p) { return TextPos{static_cast<int16_t>(ColumnOfOffset(p.line, p.column)), p.line}; };
  return {1, convert(span.start), convert(span.end)};
}

BlockSpan EditKernel::SpanToOffsets(const BlockSpan &span) {
  if (!span.isColumn) return span;
  auto convert = [&](TextPos p) {
    return TextPos{static_cast<int16_t>(Columns(p.line).ColumnToOffset(p.column)), p.line};
  };
  return {0, convert(span.start), convert(span.end)};
}

bool EditKernel::IsSpanValid(const BlockSpan &span) {
  if (span.start.line == 0 || span.end.line == 0) return false;
  if (span.isColumn) return span.end.line >= span.start.line && span.end.column >= span.start.column;
  int order = ComparePositions(span.start, span.end);
  return blockType == kBlockNonInclusive ? order < 0 : order <= 0;
}

// A block that is neither persistent nor being extended counts as marked only while the cursor
// rests on one of its ends. For a column block line and column are tested independently, so all
// four corners qualify: with corners {3,3} and {9,5}, a cursor at {9,3} counts.
bool EditKernel::IsBlockMarked(const BlockSpan &span) {
  if ((options & kOptBlockHidden) || !IsSpanValid(span)) return false;
  if ((options & kOptPersistentBlocks) || extending) return true;
  TextPos cursor = Cursor();
  if (span.isColumn)
    return (cursor.line == span.start.line || cursor.line == span.end.line) &&
           (cursor.column == span.start.column || cursor.column == span.end.column);
  TextPos at = CursorOffset();
  return at == span.start || at == span.end;
}

// Converts the stored end to an exclusive one, so that repainting and deleting need not know the
// block type. Column spans pass through unchanged.
BlockSpan EditKernel::NormaliseEnd(const BlockSpan &span) {
  BlockSpan result = span;
  if (span.isColumn) return result;
  int32_t last = doc.LineCount();
  if (blockType == kBlockLine) {
    result.start.column = 0;
    result.end = span.end.line < last ? TextPos{0, span.end.line + 1}
                                      : TextPos{static_cast<int16_t>(doc.Line(last)->text.size()), last};
  } else if (blockType == kBlockInclusive) {
    const LineRecord *line = doc.Line(span.end.line);
    // An inclusive end at {2,1} becomes {3,1}, but one at or past the end of the text takes in the
    // line break and becomes the start of the next line.
    if (line && static_cast<size_t>(span.end.column) >= line->text.size() && span.end.line < last)
      result.end = {0, span.end.line + 1};
    else
      ++result.end.column;
  }
  return result;
}

void EditKernel::RepaintSpan(const BlockSpan &span) {
  if (span.start.line == 0) return;
  int16_t firstColumn = span.isColumn ? span.start.column
                                      : static_cast<int16_t>(ColumnOfOffset(span.start.line, span.start.column));
  View().MarkPosition(*this, {firstColumn, span.start.line});
  for (int32_t line = span.start.line + 1; line <= span.end.line; ++line) View().MarkPosition(*this, {1, line});
}

void EditKernel::RepaintBlock() { RepaintSpan(NormaliseEnd(GetBlockSpan())); }

// Must run before the span or the hidden flag changes, because it saves their current values
// together with the cursor.
void EditKernel::RecordBlock() {
  if (!undo.Recording()) return;
  MarkedRangeUndoRecord record{};
  record.ek = {undo.StartRecord(kUndoMarkedRange), Pack(Cursor())};
  record.span = PackSpan(GetBlockSpan());
  record.hidden = (options & kOptBlockHidden) != 0;
  undo.PushRecord(record);
}

void EditKernel::SetBlockHidden(bool hidden) {
  if (((options & kOptBlockHidden) != 0) == hidden) return;
  // The record needs no old value: past the early return, the change is always a flip.
  if (undo.Recording()) undo.PushRecord(undo.StartRecord(kUndoHideBlock));
  options ^= kOptBlockHidden;
  if (BlockValid()) RepaintBlock();
}

void EditKernel::DropBlock() {
  RecordBlock();
  // Repaint while the markers still hold the old span; afterwards its lines could no longer be
  // found.
  if (BlockValid()) RepaintBlock();
  options |= kOptBlockHidden;
  if (blockType == kBlockColumn) {
    columnBlockStart = columnBlockEnd = Cursor();
  } else {
    // Beyond the text there is no offset to store, so both markers become unset.
    TextPos at = CursorBeyondText() ? TextPos{} : CursorOffset();
    doc.Set(kSlotBlockStart, at);
    doc.Set(kSlotBlockEnd, at);
  }
}

void EditKernel::DropBlockForMove() {
  // Tests validity rather than BlockMarked, so the block is dropped even when the cursor is not at
  // one of its ends.
  if (!(options & kOptBlockHidden) && BlockValid() && !(options & kOptPersistentBlocks) && !extending) DropBlock();
}

// Returns true only when the block's text was deleted. Without the replace option, typing drops
// the block, while a deleteOnly call leaves it as it is.
bool EditKernel::ApplyTypingBlockRule(bool deleteOnly) {
  if (!BlockMarked() || (options & kOptPersistentBlocks) || extending) return false;
  if (!(options & kOptTypingReplacesBlock)) {
    if (!deleteOnly) DropBlock();
    return false;
  }
  RecordBlock();
  BlockSpan span = NormaliseEnd(GetBlockSpan());
  // The scratch marker carries the cursor through the deletion. With "ab" of "abcdef" marked and
  // the cursor at offset 2, the marker ends at offset 0, where the typed character then goes.
  doc.Set(kSlotScratch, CursorOffset());
  DeleteSpan(span, true);
  options |= kOptBlockHidden;
  TextPos at = doc.Get(kSlotScratch);
  // A column block leaves the cursor at its top left corner, already in columns; a marker offset
  // has to be converted first.
  if (span.isColumn) at = {span.start.column, span.start.line};
  else if (at.line != 0) at.column = static_cast<int16_t>(ColumnOfOffset(at.line, at.column));
  if (at.line != 0) Cursor() = at;
  return true;
}

void EditKernel::ExtendBlockBeg() {
  if (CursorBeyondText()) return;
  BlockSpan span = GetBlockSpan();
  // Give an unset block a position at the cursor before recording, so the undo record holds a set
  // span.
  if (span.start.line == 0 || span.end.line == 0) {
    BlockSpan here = blockType == kBlockColumn ? BlockSpan{1, Cursor(), Cursor()}
                                               : BlockSpan{0, CursorOffset(), CursorOffset()};
    SetBlockSpan(here);
    span = here;
  }
  RecordBlock();
  bool marked = BlockMarked();
  TextPos cursor = Cursor();
  if (marked && blockType == kBlockColumn) {
    TextPos s = span.start, e = span.end;
    // The anchor is the corner diagonally opposite the cursor. For corners {3,3} and {9,5} with
    // the cursor at {9,3}, it is {3,5}. Away from all corners a new block starts at the cursor.
    if (cursor == s) extendAnchor = e;
    else if (cursor == e) extendAnchor = s;
    else if (cursor.line == s.line && cursor.column == e.column) extendAnchor = {s.column, e.line};
    else if (cursor.line == e.line && cursor.column == s.column) extendAnchor = {e.column, s.line};
    else {
      extendAnchor = cursor;
      DropBlock();
    }
  } else if (marked) {
    TextPos at = CursorOffset();
    // For the other types the anchor lives in a marker, so it follows edits made during the
    // extension. It starts at the cursor and moves to the opposite end if the cursor is on an end
    // of the block.
    doc.Set(kSlotPrevious, at);
    if (at == span.start) doc.Set(kSlotPrevious, span.end);
    else if (at == span.end) doc.Set(kSlotPrevious, span.start);
    else DropBlock();
  } else {
    extendAnchor = cursor;
    doc.Set(kSlotPrevious, CursorOffset());
    DropBlock();
  }
  // Set last, because BlockMarked accepts any visible, valid block while this is on, which would
  // spoil the test above.
  extending = 1;
}

// Completes the span but leaves the hidden flag alone, so a block that was dropped at the start
// still has to be shown.
void EditKernel::ExtendBlockEnd() {
  BlockSpan old = GetBlockSpan();
  if (!extending || old.start.line == 0 || old.end.line == 0) return;
  extending = 0;
  TextPos beyondAt = Cursor();
  bool wasBeyond = CursorBeyondText();
  // Put the cursor on the last line for the calculation; its real place is kept in beyondAt.
  if (wasBeyond) {
    Cursor().line = doc.LineCount();
    if (blockType != kBlockColumn) Cursor().column = static_cast<int16_t>(maxLineLength);
  }
  if (blockType == kBlockColumn) {
    TextPos a = extendAnchor, c = Cursor();
    // Cursor and anchor may lie on either diagonal: {9,3} and {3,5} give the corners {3,3} and
    // {9,5}.
    BlockSpan span{1, {std::min(a.column, c.column), std::min(a.line, c.line)},
                   {std::max(a.column, c.column), std::max(a.line, c.line)}};
    SetBlockSpan(span);
    RepaintSpan(old);
    RepaintSpan(span);
  } else {
    TextPos anchor = doc.Get(kSlotPrevious);
    TextPos at = CursorOffset();
    if (anchor.line == 0) anchor = at;
    BlockSpan span{0, ComparePositions(anchor, at) <= 0 ? anchor : at, ComparePositions(anchor, at) <= 0 ? at : anchor};
    SetBlockSpan(span);
    BlockSpan oldNorm = NormaliseEnd(old), newNorm = NormaliseEnd(span);
    // With one end unchanged, only the stretch between the old and new other end needs repainting:
    // growing 0-3 to 0-5 repaints 3-5. Exclusive ends are compared, since line and inclusive
    // blocks reach past their stored ends.
    if (oldNorm.end == newNorm.end) {
      TextPos a = ComparePositions(oldNorm.start, newNorm.start) <= 0 ? oldNorm.start : newNorm.start;
      TextPos b = ComparePositions(oldNorm.start, newNorm.start) <= 0 ? newNorm.start : oldNorm.start;
      RepaintSpan({0, a, b});
    } else if (oldNorm.start == newNorm.start) {
      TextPos a = ComparePositions(oldNorm.end, newNorm.end) <= 0 ? oldNorm.end : newNorm.end;
      TextPos b = ComparePositions(oldNorm.end, newNorm.end) <= 0 ? newNorm.end : oldNorm.end;
      RepaintSpan({0, a, b});
    } else {
      RepaintSpan(newNorm);
    }
  }
  if (wasBeyond) {
    // A persistent block does not depend on the cursor, which may return beyond the text.
    // Otherwise it has to stay at the block's end, or the block would not count as marked.
    if (options & kOptPersistentBlocks) Cursor() = beyondAt;
    else if (blockType != kBlockColumn) Cursor().column = static_cast<int16_t>(ColumnOfOffset(Cursor().line, CursorOffset().column));
  }
}

void EditKernel::MoveToSlot(int32_t slot) {
  if (blockType == kBlockColumn && (slot == kSlotBlockStart || slot == kSlotBlockEnd)) {
    TextPos corner = slot == kSlotBlockStart ? columnBlockStart : columnBlockEnd;
    if (corner.line == 0) corner = {1, 1};  // an unset corner, as an unset slot: the text's start
    if (corner.line != Cursor().line) LeaveLine(Cursor().line);
    Cursor() = corner;
    return;
  }
  TextPos at = doc.Get(slot);
  if (at.line == 0) at = {0, 1};
  // Clamp the line first, since the column limit is read from that line's text.
  at.line = std::min(at.line, doc.LineCount());
  at.column = std::min<int16_t>(at.column, static_cast<int16_t>(doc.Line(at.line)->text.size()));
  if (at.line != Cursor().line) LeaveLine(Cursor().line);
  Cursor() = {static_cast<int16_t>(ColumnOfOffset(at.line, at.column)), at.line};
}

// Values below 0x10 move the cursor to a slot; from 0x10 on they set one, so 0x12 sets the block
// start and 0x13 its end.
void EditKernel::MarkerSlotCommand(uint8_t slot) {
  if (slot < 0x10) {
    RecordCursor();
    MoveToSlot(slot);
    View().Fix(*this);
    return;
  }
  int32_t target = slot - 0x10;
  if (target == kSlotBlockStart || target == kSlotBlockEnd) RecordBlock();
  if (blockType == kBlockColumn && target == kSlotBlockEnd) columnBlockEnd = Cursor();
  else if (blockType == kBlockColumn && target == kSlotBlockStart) columnBlockStart = Cursor();
  else doc.Set(target, CursorBeyondText() ? TextPos{} : CursorOffset());
  if (target == kSlotBlockEnd && BlockMarked()) RepaintBlock();
}

// Bookmark numbers come from the host's command table (0-9); any other is
// ignored rather than read or written outside the table.
void EditKernel::SetMark(int bookmark) {
  if (bookmark < 0 || bookmark > 9 || CursorBeyondText()) return;
  TextPos at = CursorOffset();
  doc.Set(kSlotScratch, at);
  // Zero can mean an unset bookmark because numbers below 6 are fixed slots. The old marker goes
  // before the new one is added, so resetting a bookmark does not pile up markers.
  if (bookmarks[bookmark]) doc.Remove(static_cast<int32_t>(bookmarks[bookmark]));
  bookmarks[bookmark] = static_cast<uint32_t>(doc.Add(at));
}

// Returns 0 after moving and 1 when the bookmark is out of range, unset or has lost its position.
uint8_t EditKernel::MoveToMark(int bookmark) {
  if (bookmark < 0 || bookmark > 9 || !bookmarks[bookmark]) return 1;
  TextPos at = doc.Get(static_cast<int32_t>(bookmarks[bookmark]));
  if (at.line == 0) return 1;
  View().GoTo(*this, at.line, ColumnOfOffset(at.line, at.column));
  return 0;
}

void EditKernel::SwapPrevPos() {
  // Read the old position before the slot is overwritten with the cursor. If it was unset, the
  // cursor stays and only the slot changes.
  TextPos previous = doc.Get(kSlotPrevious);
  doc.Set(kSlotPrevious, CursorBeyondText() ? TextPos{} : CursorOffset());
  RecordCursor();
  if (previous.line != 0) {
    int32_t line = std::min(previous.line, doc.LineCount());
    View().GoTo(*this, line, ColumnOfOffset(line, previous.column));
  }
}

void EditKernel::SetBlockType(uint8_t type) {
  if (type == blockType || type > kBlockNonInclusive) return;
  if (undo.Recording()) undo.PushRecord(SetBlockTypeUndoRecord{undo.StartRecord(kUndoSetBlockType), blockType});
  bool marked = BlockMarked();
  // Repaint under the old type, since the area covered depends on blockType, and again below once
  // the new type is in force.
  if (marked) RepaintBlock();
  if (type == kBlockColumn) {
    BlockSpan columns = SpanToColumns({0, doc.Get(kSlotBlockStart), doc.Get(kSlotBlockEnd)});
    if (columns.start.column > columns.end.column) std::swap(columns.start.column, columns.end.column);
    columnBlockStart = columns.start;
    columnBlockEnd = columns.end;
  } else if (blockType == kBlockColumn) {
    BlockSpan offsets = SpanToOffsets({1, columnBlockStart, columnBlockEnd});
    doc.Set(kSlotBlockStart, offsets.start);
    doc.Set(kSlotBlockEnd, offsets.end);
  }
  blockType = type;
  if (BlockMarked()) RepaintBlock();
}

void EditKernel::ClearMatch() {
  if (!matchActive) return;
  if (undo.Recording()) undo.PushRecord(MatchMarkUndoRecord{undo.StartRecord(kUndoMatchMark), 1, PackSpan(match)});
  if (IsSpanValid(match)) RepaintSpan(match);
  match = BlockSpan{1, {}, {}};
  matchActive = 0;
}

}  // namespace edit_kernel
