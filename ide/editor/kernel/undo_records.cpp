// The undo records of the kernel core: what each does when it is undone,
// redone or discarded, and the kernel's entry points to the undo stack
// (cursor and modified-state records, undo and redo, the group limit).
#include <algorithm>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

namespace {

// Exchanges the kernel's cursor with the one in the record, so the same call serves both
// directions: after an undo the record holds the cursor that redo returns to.
void SwapUndoCursor(EditKernel &kernel, uint8_t *bytes) {
  auto record = ReadRecord<EkUndoRecord>(bytes);
  TextPos saved = Unpack(record.cursor);
  record.cursor = Pack(kernel.Cursor());
  kernel.Cursor() = saved;
  WriteRecord(bytes, record);
}

// Undoing a break and redoing a join both join; the other two cases split. With broke 1 and mode
// kUndoModeRedo, join is false and the line is split again.
void ApplyLineEndRecord(EditKernel &kernel, const LineEndUndoRecord &record, int mode) {
  TextPos at = Unpack(record.at);
  bool join = record.broke ? mode == kUndoModeUndo : mode == kUndoModeRedo;
  if (join) {
    // Redo of a break splits and then exchanges, so undo exchanges first, while there are still
    // two lines.
    if (record.broke && record.exchanged) kernel.ExchangeIdentity(at.line);
    kernel.JoinLineAt(at);
    return;
  }
  kernel.SplitLineAt(at);
  if (record.broke) {
    if (record.exchanged) kernel.ExchangeIdentity(at.line);
    return;
  }
  // Only an undone join gets here. The split is told nothing but the position, so what the join
  // lost comes from the record.
  kernel.doc.Line(at.line)->endKind = record.headEndKind;
  LineRecord *next = kernel.doc.MutableLine(at.line + 1);
  next->origLine = record.origLine;
  next->endKind = record.endKind;
  next->userValue = record.userValue;
}

// Undo inserts the text saved in temp at start, redo deletes start to end again. The saved text
// has to outlast an undo, because a later redo and undo need it once more; it is released on
// discard.
void ApplyDeleteBlockRecord(EditKernel &kernel, uint8_t *bytes, int mode) {
  auto record = ReadRecord<DeleteBlockUndoRecord>(bytes);
  // A reverse record stands for an insertion, so undo and redo trade places; discard stays as it
  // is.
  if (record.reverse && mode != kUndoModeDiscard) mode = mode == kUndoModeUndo ? kUndoModeRedo : kUndoModeUndo;
  TextPos start = Unpack(record.start), end = Unpack(record.end);
  if (mode == kUndoModeRedo) {
    uint8_t keepType = kernel.blockType;
    kernel.blockType = record.blockType;
    kernel.DeleteSpan(BlockSpan{0, start, end}, false);
    kernel.blockType = keepType;
    return;
  }
  // Both positions are read before the markers go, because ReleaseTempRange still needs them.
  TextPos savedStart = kernel.temp.Get(record.tempStart), savedEnd = kernel.temp.Get(record.tempEnd);
  if (mode == kUndoModeDiscard) {
    kernel.temp.Remove(record.tempStart);
    kernel.temp.Remove(record.tempEnd);
    kernel.ReleaseTempRange(savedStart, savedEnd);
    return;
  }
  kernel.changed = 1;
  TextPos outStart, outEnd;
  bool spansLines = savedStart.line != savedEnd.line;
  kernel.doc.InsertFrom(kernel.temp, start, savedStart, savedEnd, outStart, outEnd, spansLines);
  if (spansLines) kernel.View().ShiftRows(start.line + 1, outEnd.line - outStart.line);
  kernel.RepaintSpan(BlockSpan{0, outStart, outEnd});
  if (record.restoreBlock) kernel.SetBlockSpan(BlockSpan{0, outStart, outEnd});
  if (record.blockPath) kernel.SetBlockHidden(false);
}

void ApplyCopyBlockRecord(EditKernel &kernel, const CopyBlockUndoRecord &record, int mode) {
  kernel.changed = 1;
  if (mode == kUndoModeRedo) {
    kernel.CopySpan(Unpack(record.copy.start), UnpackSpan(record.source));
    return;
  }
  uint8_t keepType = kernel.blockType;
  kernel.blockType = kBlockNonInclusive;
  kernel.DeleteSpan(UnpackSpan(record.copy), false);
  kernel.blockType = keepType;
}

// Undoing a move is a second move, from moved back to left. Moving text shifts other positions, so
// each direction uses the pair measured in the state of the document it finds.
void ApplyMoveBlockRecord(EditKernel &kernel, const MoveBlockUndoRecord &record, int mode) {
  kernel.changed = 1;
  if (mode == kUndoModeRedo) {
    kernel.MoveSpan(Unpack(record.target), UnpackSpan(record.source));
    return;
  }
  kernel.MoveSpan(Unpack(record.left), UnpackSpan(record.moved));
  kernel.SetBlockHidden(false);
}

void ApplyCaseBlockRecord(EditKernel &kernel, const CaseBlockUndoRecord &record, int mode) {
  TextPos start = Unpack(record.start);
  TextPos savedStart = kernel.temp.Get(record.tempStart), savedEnd = kernel.temp.Get(record.tempEnd);
  if (mode == kUndoModeDiscard) {
    kernel.temp.Remove(record.tempStart);
    kernel.temp.Remove(record.tempEnd);
    kernel.ReleaseTempRange(savedStart, savedEnd);
    return;
  }
  if (mode == kUndoModeRedo) {
    kernel.ChangeCase(record.kind, start.line, start.column, record.endOffset);
    return;
  }
  // The former bytes go back in place of the converted ones.
  const std::string &former = kernel.temp.Line(savedStart.line)->text;
  std::string text = kernel.doc.Line(start.line)->text;
  // Columns here are zero-based byte offsets with an exclusive end: start.column 2 and endOffset 5
  // replace three bytes. MarkPosition below takes a column instead, hence ColumnOfOffset.
  text.replace(static_cast<size_t>(start.column), static_cast<size_t>(record.endOffset - start.column),
               former.substr(static_cast<size_t>(savedStart.column),
                             static_cast<size_t>(savedEnd.column - savedStart.column)));
  kernel.doc.SetLineText(start.line, std::move(text));
  kernel.changed = 1;
  kernel.View().MarkPosition(kernel, {static_cast<int16_t>(kernel.ColumnOfOffset(start.line, start.column)), start.line});
}

}  // namespace

// Kinds whose record begins with EkUndoRecord leave the switch by break and reach the cursor swap
// at the end; kinds with a bare head must return, or the swap would overwrite their own fields. On
// discard the document stays as it is and saved text is released by the record that owns it.
void ApplyUndoRecord(EditKernel &kernel, uint8_t *bytes, int mode) {
  auto head = ReadRecord<UndoHead>(bytes);
  bool walking = mode != kUndoModeDiscard;
  switch (head.kind) {
    case kUndoCursor:
      break;
    case kUndoModified:
      if (walking) {
        auto record = ReadRecord<ModifiedUndoRecord>(bytes);
        uint16_t now = kernel.modified & 3;
        kernel.modified = static_cast<uint16_t>((kernel.modified & ~3) | (record.bits & 3));
        record.bits = now;
        WriteRecord(bytes, record);
      }
      return;
    case kUndoKeyMacro:
      return;
    case kUndoClient: {
      auto record = ReadRecord<ClientUndoRecord>(bytes);
      // The callback also gets discard, after which the record is gone, so this is the client's
      // last chance to let go of user.
      if (record.callback) record.callback(mode, record.user);
      return;
    }
    case kUndoSetBlockType:
      if (walking) {
        auto record = ReadRecord<SetBlockTypeUndoRecord>(bytes);
        if (kernel.BlockMarked()) kernel.RepaintBlock();
        std::swap(record.type, kernel.blockType);
        WriteRecord(bytes, record);
        if (kernel.BlockMarked()) kernel.RepaintBlock();
      }
      return;
    case kUndoHideBlock:
      if (walking) {
        kernel.options ^= kOptBlockHidden;
        if (kernel.BlockValid()) kernel.RepaintBlock();
      }
      return;
    case kUndoMarkedRange:
      if (walking) {
        auto record = ReadRecord<MarkedRangeUndoRecord>(bytes);
        if (kernel.BlockMarked()) kernel.RepaintBlock();
        BlockSpan current = kernel.GetBlockSpan();
        kernel.SetBlockSpan(UnpackSpan(record.span));
        record.span = PackSpan(current);
        bool wasShown = record.hidden == 0;
        record.hidden = (kernel.options & kOptBlockHidden) != 0;
        if (wasShown) kernel.options &= ~kOptBlockHidden;
        if (kernel.BlockValid()) kernel.RepaintBlock();
        WriteRecord(bytes, record);
      }
      break;
    case kUndoMatchMark:
      if (walking) {
        auto record = ReadRecord<MatchMarkUndoRecord>(bytes);
        if (kernel.matchActive && kernel.IsSpanValid(kernel.match)) kernel.RepaintSpan(kernel.match);
        // With shown 1, undo compares false with false and shows the match, while redo compares
        // true with false and clears it.
        bool show = (mode == kUndoModeRedo) == (record.shown == 0);
        kernel.match = show ? UnpackSpan(record.span) : BlockSpan{1, {}, {}};
        kernel.matchActive = show;
        if (show && kernel.IsSpanValid(kernel.match)) kernel.RepaintSpan(kernel.match);
      }
      return;
    case kUndoReplaceString:
      if (!walking) {
        auto record = ReadRecord<ReplaceStringUndoRecord>(bytes);
        TextPos start = kernel.temp.Get(record.start), end = kernel.temp.Get(record.end);
        kernel.temp.Remove(record.start);
        kernel.temp.Remove(record.end);
        kernel.ReleaseTempRange(start, end);
      }
      return;
    case kUndoReplaceOne: {
      // The text belongs to another record of the same undo group; should
      // that one have gone, there is no text to put back.
      auto record = ReadRecord<DeleteBlockUndoRecord>(bytes);
      if (!walking) return;
      // True for undo with reverse 0 and for redo with reverse 1. Only an insertion needs the
      // saved text; a deletion goes ahead without it.
      bool inserts = (mode == kUndoModeUndo) != (record.reverse != 0);
      if (inserts && kernel.temp.Get(record.tempStart).line == 0) return;
      ApplyDeleteBlockRecord(kernel, bytes, mode);
      break;
    }
    case kUndoInsertChars:
      if (walking) {
        auto record = ReadRecord<InsertCharsUndoRecord>(bytes);
        TextPos at = Unpack(record.at);
        if (mode == kUndoModeUndo) kernel.DeleteInLine(at.line, at.column, at.column + record.count);
        else kernel.InsertBytes(at, static_cast<char>(record.byte), record.count);
      }
      break;
    case kUndoOvertype:
      if (walking) {
        auto record = ReadRecord<OvertypeUndoRecord>(bytes);
        TextPos at = Unpack(record.at);
        LineRecord *line = kernel.doc.Line(at.line);
        std::string text = line->text;
        // The swap leaves the replaced byte in the record, so undo and redo are the same
        // operation. The column is a zero-based index that must lie inside the line.
        std::swap(reinterpret_cast<uint8_t &>(text[static_cast<size_t>(at.column)]), record.byte);
        kernel.doc.SetLineText(at.line, std::move(text));
        kernel.changed = 1;
        kernel.View().MarkPosition(kernel, {static_cast<int16_t>(kernel.ColumnOfOffset(at.line, at.column)), at.line});
        // This has to come before the cursor swap below, which reads the bytes afresh and changes
        // only the cursor in them.
        WriteRecord(bytes, record);
      }
      break;
    case kUndoLineEnd:
      if (walking) {
        kernel.changed = 1;
        ApplyLineEndRecord(kernel, ReadRecord<LineEndUndoRecord>(bytes), mode);
      }
      break;
    case kUndoAddLines:
      if (walking) {
        auto record = ReadRecord<AddLinesUndoRecord>(bytes);
        kernel.changed = 1;
        if (mode == kUndoModeRedo) kernel.AppendEmptyLines(record.count);
        else kernel.RemoveLastLines(record.count);
      }
      return;
    case kUndoDeleteBlock:
      ApplyDeleteBlockRecord(kernel, bytes, mode);
      break;
    case kUndoCopyBlock:
      if (walking) ApplyCopyBlockRecord(kernel, ReadRecord<CopyBlockUndoRecord>(bytes), mode);
      break;
    case kUndoMoveBlock:
      if (walking) ApplyMoveBlockRecord(kernel, ReadRecord<MoveBlockUndoRecord>(bytes), mode);
      break;
    case kUndoCaseBlock:
      ApplyCaseBlockRecord(kernel, ReadRecord<CaseBlockUndoRecord>(bytes), mode);
      break;
    default:
      return;
  }
  if (walking) SwapUndoCursor(kernel, bytes);
}

void EditKernel::RecordCursor() {
  if (!undo.Recording()) return;
  undo.PushRecord(EkUndoRecord{undo.StartRecord(kUndoCursor), Pack(Cursor())});
}

// Returns true if bit 1 was clear. Repeated marks push a record only with
// kOptUndoEveryModifiedMark. After MarkSaved the low bits are 2, so the next mark records 2 and
// sets 3, and undoing it brings back 2, the saved state.
bool EditKernel::MarkModified() {
  uint16_t previous = modified & 3;
  bool newly = (modified & 1) == 0;
  if (undo.Recording() && (newly || (options & kOptUndoEveryModifiedMark)))
    undo.PushRecord(ModifiedUndoRecord{undo.StartRecord(kUndoModified), previous});
  modified |= 3;
  return newly;
}

void EditKernel::MarkSaved() {
  modified = static_cast<uint16_t>((modified & ~1) | 2);
}

void EditKernel::UndoOrRedo(bool redo) {
  if (!undo.undoEnabled) return;
  uint32_t saved = options;
  // Optimal fill is off and trailing blanks are kept during the walk, so that lines get their
  // recorded bytes back without being reformatted.
  options = (options & ~kOptOptimalFill) | kOptKeepTrailingBlanks | kOptPersistentBlocks;
  bool walked;
  try {
    walked = undo.Walk(redo ? 1 : 0, (saved & kOptGroupUndo) != 0);
  } catch (...) {
    // The hidden bit keeps its present value, because records may have changed it during the walk;
    // the other options return to what they were.
    options = (saved & ~kOptBlockHidden) | (options & kOptBlockHidden);
    throw;
  }
  if (walked && !inMacroUndo) {
    if (redo) ++undoGroups;
    else if (undoGroups > 0) --undoGroups;
  }
  options = (saved & ~kOptBlockHidden) | (options & kOptBlockHidden);
}

void EditKernel::SetUndoLimit(uint32_t limit) {
  if (limit != 0) {
    undo.undoEnabled = true;
    undo.replaying = false;
    while (undoGroups > limit) {
      undo.DropOldestGroup();
      --undoGroups;
    }
    undoLimit = limit;
    return;
  }
  // Reset frees the chunks without discarding each record, so the text they saved is cleared from
  // temp as a whole. It also sets undoEnabled to true, so the flag must be cleared after it.
  undo.Reset();
  temp.Clear();
  undo.undoEnabled = false;
  undoGroups = 0;
  canUndo = canRedo = 0;
}

// Makes Walk treat a macro as one unit. The opening record has flags 5, first of group plus
// bracket; the closing one has 4, and CloseGroup adds last of group to make 6. kClassNone keeps a
// merging walk from running on into the macro.
void EditKernel::MacroBracket(bool begin) {
  UndoHead head = undo.StartRecord(kUndoKeyMacro);
  head.flags = begin ? 5 : 4;
  head.cls = kClassNone;
  undo.PushRecord(head);
  if (begin) {
    inMacroUndo = 1;
    return;
  }
  // Cleared before CloseGroup, which then counts the whole macro as one group.
  inMacroUndo = 0;
  undo.groupOpen = true;
  undo.CloseGroup();
}

}  // namespace edit_kernel
