// Deleting spans with their text saved in TempLines for undo, the batched
// release of saved text, and filling the document to a cursor below its end.
// (The block commands that build on these come with the block operations.)
#include <algorithm>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

// The span's text goes to TempLines, between two TempLines markers, and a
// DeleteBlockUndoOp that can put it back (or, reversed, take it out again
// after an insertion) is pushed.
void EditKernel::PushSavedSpan(TextPos start, TextPos end, bool blockPath, bool reverse) {
  TextPos savedStart, savedEnd;
  temp.AppendRange(doc, start, end, savedStart, savedEnd, true);
  DeleteBlockUndoRecord record{};
  record.ek = {undo.StartRecord(kUndoDeleteBlock), Pack(Cursor())};
  record.start = Pack(start);
  record.tempStart = temp.Add(savedStart);
  record.tempEnd = temp.Add(savedEnd);
  record.restoreBlock = 0;
  record.end = Pack(end);
  record.blockPath = blockPath;
  record.reverse = reverse;
  record.blockType = reverse ? static_cast<uint8_t>(kBlockNonInclusive) : blockType;
  undo.PushRecord(record);
}

void EditKernel::DeleteSpan(const BlockSpan &span, bool blockPath) {
  if (span.isColumn) {
    for (int32_t line = span.start.line; line <= span.end.line && LineExists(line); ++line) {
      // A bound inside a tab: the part of the tab before it becomes spaces,
      // so the text that stays keeps its columns.
      auto boundary = [&](int column) {
        int remainder = 0;
        int offset = Columns(line).ColumnToOffset(column, &remainder);
        const std::string &text = doc.Line(line)->text;
        if (remainder > 0 && static_cast<size_t>(offset) < text.size() && text[offset] == '\t') {
          InsertBytes({static_cast<int16_t>(offset), line}, ' ', remainder);
          offset += remainder;
        }
        return offset;
      };
      int first = boundary(span.start.column);
      int last = boundary(span.end.column + 1);
      if (last > first) DeleteInLine(line, first, last);
      else View().MarkPosition(*this, {span.start.column, line});
    }
    return;
  }
  TextPos start = span.start, end = span.end;
  if (ComparePositions(start, end) >= 0) return;
  if (end.line > start.line) {
    size_t head = static_cast<size_t>(start.column), tail = doc.Line(end.line)->text.size();
    size_t joined = head + (tail > static_cast<size_t>(end.column) ? tail - static_cast<size_t>(end.column) : 0);
    doc.Reserve(start.line, RecordSize(joined) - RecordSize(doc.Line(start.line)->text.size()));
  }
  RepaintSpan(span);
  if (end.line > start.line) View().ShiftRows(start.line + 1, start.line - end.line);
  changed = 1;
  if (!undo.replaying) MarkModified();  // a walk leaves the modified state to its own records
  if (undo.Recording()) PushSavedSpan(start, end, blockPath, false);
  doc.DeleteRange(start, end);
}

void EditKernel::DeleteInLine(int32_t line, int startOffset, int endOffset) {
  uint8_t keepType = blockType;
  blockType = kBlockNonInclusive;
  DeleteSpan({0, {static_cast<int16_t>(startOffset), line}, {static_cast<int16_t>(endOffset), line}}, false);
  blockType = keepType;
}

// Saved text is released in batches: neighbouring ranges grow one pending
// range, removed from TempLines when a command ends or a range elsewhere
// comes. The new range rides on two TempLines markers while the pending one
// is removed, since that removal moves the lines after it.
void EditKernel::ReleaseTempRange(TextPos start, TextPos end) {
  if (start.line == 0 || end.line == 0) return;
  if (!releasePending) {
    releasePending = 1;
    releaseStart = start;
    releaseEnd = end;
    return;
  }
  if (start.line == releaseEnd.line + 1) {
    releaseEnd = end;
    return;
  }
  if (end.line == releaseStart.line - 1) {
    releaseStart = start;
    return;
  }
  temp.Set(kSlotTempStart, start);
  temp.Set(kSlotTempEnd, end);
  temp.RemoveRange(releaseStart, releaseEnd);
  releaseStart = temp.Get(kSlotTempStart);
  releaseEnd = temp.Get(kSlotTempEnd);
  temp.Remove(kSlotTempStart);
  temp.Remove(kSlotTempEnd);
}

void EditKernel::AppendEmptyLines(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t last = doc.LineCount();
    doc.SplitLine({static_cast<int16_t>(doc.Line(last)->text.size()), last});
  }
  View().MarkPosition(*this, {1, doc.LineCount() - count + 1});
}

void EditKernel::RemoveLastLines(int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    int32_t last = doc.LineCount();
    if (last <= 1) break;
    doc.JoinLines({static_cast<int16_t>(doc.Line(last - 1)->text.size()), last - 1});
  }
}

void EditKernel::PadToCursor() {
  if (!(options & kOptPadPastEnd)) return;
  int32_t count = Cursor().line - doc.LineCount();
  if (count <= 0) return;
  AppendLinesWithUndo(count);
}

}  // namespace edit_kernel
