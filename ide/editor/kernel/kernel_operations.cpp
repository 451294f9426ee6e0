// The kernel's operations by opcode: one switch over the opcode list, each
// case reading its record's operands and calling the kernel part that does
// the work. Records are trusted (the host builds them); pointer operands are
// native pointers into the host's memory.
#include <algorithm>
#include <cstring>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"

namespace edit_kernel {

namespace {

// Reads a record's operands in order, after the opcode and status bytes.
class OperandReader {
 public:
  // The first operand starts at byte 2 of the record.
  explicit OperandReader(const uint8_t *record) : at_(record + 2) {}
  // Operands are packed without padding, so a pointer may start at byte 2; copying bytes avoids a
  // misaligned read. The type given decides how far the reader advances, so calls must follow the
  // record's layout exactly.
  template <typename T>
  T Next() {
    T value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // Takes six packed bytes, column then line, whatever padding a TextPos has in memory.
  TextPos Pos() {
    int16_t column = Next<int16_t>();
    int32_t line = Next<int32_t>();
    return {column, line};
  }

 private:
  const uint8_t *at_;
};

// The type of the value decides how many bytes the host's variable receives. The casts at the
// calls are therefore part of the record format: most results are uint32, while Inquire stores a
// single byte.
template <typename T>
void StoreThrough(void *target, T value) {
  std::memcpy(target, &value, sizeof value);
}

}  // namespace

// Runs one record in two passes over its opcode: the first switch prepares cursor moves, the
// second does the work. Operands are read from the record, results go out through its pointer
// operands, and success or failure goes into its status byte. Cases that assign no status leave
// that byte as the caller set it, so it has a meaning only for opcodes that report one.
void EditKernel::RunOperation(uint8_t *record) {
  uint8_t opcode = record[0];
  // A reference into the record, so each assignment below is seen by whoever owns the command
  // string.
  uint8_t &status = record[1];
  OperandReader in(record);
  KernelView &v = View();
  switch (opcode) {
    // Cursor moves first record the cursor for undo; view moves also drop a
    // block that is not persistent.
    case kOpCursorRight: case kOpCursorLeft: case kOpCursorCharRight: case kOpCursorCharLeft:
    case kOpCursorUp: case kOpCursorDown: case kOpLeftOfLine: case kOpRightOfLine:
    case kOpTopOfScreen: case kOpBottomOfScreen: case kOpHomeCursor: case kOpEndCursor:
    case kOpCursorSwitchedRight: case kOpCursorSwitchedLeft: case kOpPageUp: case kOpPageDown:
    case kOpGoToPosition: case kOpBackTab: case kOpGoToOffset: case kOpForeTab: case kOpLeftOfScreen:
    case kOpRightOfScreen: case kOpCenterLineInWindow: case kOpSkipMove: case kOpMoveToRightMargin:
      // Must come before the second switch, which moves the cursor and would lose the old place.
      // Opcodes missing from this list, such as MoveToMark and FixCursorPos, do their own
      // preparation below or none.
      RecordCursor();
      DropBlockForMove();
      break;
    default:
      break;
  }
  switch (opcode) {
    case kOpNop: case kOpReserved: return;
    case kOpEndCommand:
      // Pages are merged only when no lock is held. The undo group below is closed in either case.
      if (lockCount == 0) {
        doc.MergePages();
        temp.MergePages();
      }
      if (undo.groupOpen) undo.CloseGroup();
      return;
    case kOpBeginMacroUndo: MacroBracket(true); return;
    case kOpEndMacroUndo: MacroBracket(false); return;
    case kOpLoadText: {
      // Read into a variable first because C++ does not fix the order in which arguments are
      // evaluated; two Next calls in one argument list could swap the operands. The other cases
      // follow the same rule.
      auto reader = in.Next<TextReader>();
      status = LoadText(reader, in.Next<void *>());
      return;
    }
    case kOpWriteText: case kOpWriteBlock: {
      auto writer = in.Next<TextWriter>();
      auto user = in.Next<void *>();
      // The flag stands behind both pointers, at byte 18 when pointers have 8 bytes.
      bool keep = in.Next<uint8_t>() != 0;
      status = opcode == kOpWriteText ? WriteText(writer, user, keep) : WriteBlock(writer, user, keep);
      return;
    }
    case kOpInsertStream: {
      auto reader = in.Next<TextReader>();
      status = InsertStream(reader, in.Next<void *>());
      return;
    }
    case kOpPaintScreen: v.MarkAll(); return;
    case kOpSearchFirst: case kOpSearchAgain: case kOpReplace: case kOpReleaseSearch: case kOpMatchPair:
    case kOpMatchString:
      // Gets the whole record and not the reader, since these six opcodes have different operand
      // layouts.
      SearchOperation(record);
      return;
    case kOpStartLineTracking: doc.StartTracking(); return;
    case kOpCompactText: {
      auto result = in.Next<uint8_t *>();
      bool moved = doc.Compact();
      // The temporary text gets its turn only when the document had nothing to move. The result
      // reports the document alone.
      if (!moved) temp.Compact();
      *result = moved;
      return;
    }
    case kOpClearText: ClearText(); return;
    case kOpGoToOriginalLine: {
      int32_t line = doc.OriginalToCurrent(in.Next<int32_t>());
      if (line == 0) {
        status = 1;
        return;
      }
      v.GoTo(*this, line, 1);  // no undo record, as for the window commands
      return;
    }
    case kOpGetOriginalLine: {
      int32_t line = in.Next<int32_t>();
      StoreThrough(in.Next<void *>(), static_cast<uint32_t>(doc.CurrentToOriginal(line)));
      return;
    }
    case kOpCursorRight: v.CursorRight(*this); return;
    case kOpCursorLeft: v.CursorLeft(*this); return;
    case kOpCursorCharRight: v.MoveInLine(*this, 11, true); return;
    case kOpCursorCharLeft: v.MoveInLine(*this, 10, true); return;
    case kOpCursorUp: v.LineUp(*this); return;
    case kOpCursorDown: v.LineDown(*this); return;
    case kOpScrollScreenUp: v.ScrollUpOne(*this); return;
    case kOpScrollScreenDown: v.ScrollDownOne(); return;
    case kOpScrollPageUp: v.ScrollPageBack(); return;
    case kOpScrollPageDown: v.ScrollPageForward(*this); return;
    case kOpLeftOfLine: v.MoveInLine(*this, 8, false); v.Fix(*this); return;
    case kOpRightOfLine: v.MoveInLine(*this, 9, false); v.Fix(*this); return;
    case kOpTopOfScreen: v.TopOfWindow(*this); return;
    case kOpBottomOfScreen: v.BottomOfWindow(*this); return;
    case kOpHomeCursor: v.Home(*this); return;
    case kOpEndCursor: v.End(*this); return;
    // Toggle commands flip an option bit and Set commands turn it on, so repeating a Set changes
    // nothing. To turn an option off whatever its state, run Set and then Toggle.
    case kOpToggleInsert: options ^= kOptInsert; return;
    case kOpSetInsertMode: options |= kOptInsert; return;
    case kOpReturn: return;
    case kOpDeleteChar: status = DeleteChar(); return;
    case kOpBackspaceDelete: status = Backspace(); return;
    case kOpHighlightBlock: SetBlockHidden(false); return;
    case kOpToggleHideBlock: SetBlockHidden(!(options & kOptBlockHidden)); return;
    case kOpSwapPrevPos: SwapPrevPos(); return;
    case kOpCopyBlock: status = MoveOrCopyBlock(false); return;
    case kOpMoveBlock: status = MoveOrCopyBlock(true); return;
    // A one-byte operand at byte 2 is read straight from the record.
    case kOpDeleteBlock: status = DeleteBlock(record[2] != 0); return;
    // The argument picks the change: 0 upper case, 1 lower case, 2 toggled case.
    case kOpUpperCaseBlock: status = ChangeCaseBlock(0); return;
    case kOpLowerCaseBlock: status = ChangeCaseBlock(1); return;
    case kOpToggleCase: status = ChangeCaseBlock(2); return;
    case kOpInsertOtherBlock: {
      auto other = in.Next<KernelView *>();
      // A null view, or one without a kernel, makes this a no-op with the status left alone.
      if (other && other->status) status = CopyBlockFrom(KernelOf(*other));
      return;
    }
    // Records the cursor here because the first switch does not cover this opcode; unlike the
    // moves listed there, it does not drop the block.
    case kOpMoveToMark: RecordCursor(); status = MoveToMark(in.Next<int16_t>()); return;
    case kOpSetMark: SetMark(in.Next<int16_t>()); return;
    case kOpInsertInline: case kOpInsertString: case kOpInsertStringEx: case kOpTypeChar: {
      // Tested before PadToCursor, so that a refused insertion leaves the line unchanged.
      if (!CursorLineEditable()) {
        status = kStatusProtected;
        return;
      }
      PadToCursor();
      if (opcode == kOpTypeChar) TypeChar(static_cast<char>(record[2]));
      else if (opcode == kOpInsertInline) InsertText(reinterpret_cast<const char *>(record + 2));
      else InsertText(in.Next<const char *>());
      return;
    }
    case kOpSeekStream: {
      auto stream = in.Next<CharStream *>();
      int32_t distance = in.Next<int32_t>();
      SeekStream(*stream, distance, in.Next<int16_t>());
      return;
    }
    case kOpReadStream: {
      auto stream = in.Next<CharStream *>();
      auto buffer = in.Next<char *>();
      int16_t max = in.Next<int16_t>();
      auto count = in.Next<void *>();
      // The end bound is the start of the line after the last one, {0, 4} for a text of 3 lines,
      // so the read may run through the whole text.
      StoreThrough(count, static_cast<uint32_t>(ReadStream(*stream, buffer, max, {0, doc.LineCount() + 1}, true)));
      return;
    }
    case kOpGetLineCount: {
      uint32_t count = static_cast<uint32_t>(doc.LineCount());
      const LineRecord *only = doc.Line(1);
      // An empty text still has one line record. It is reported as 0 lines only if that line has
      // neither characters nor a line end; a single bare line break counts as 1.
      if (count == 1 && only->text.empty() && only->endKind == kEndNone) count = 0;
      StoreThrough(in.Next<void *>(), count);
      return;
    }
    case kOpFixCursorPos: RecordCursor(); DropBlockForMove(); v.KeepCursorInWindow(*this); return;
    case kOpFixScreenPos: v.Fix(*this); return;
    case kOpCenterFixScreenPos: v.Center(*this); v.Fix(*this); return;
    case kOpNextTempChar: StoreThrough(in.Next<void *>(), static_cast<uint32_t>(NextTempChar())); return;
    case kOpIndentBlock: status = IndentBlock(in.Next<int16_t>()); return;
    case kOpToggleAutoIndent: options ^= kOptAutoIndent; return;
    case kOpSetAutoIndent: options |= kOptAutoIndent; return;
    case kOpToggleAutoOutdent: options ^= kOptBackspaceOutdents; return;
    case kOpSetAutoOutdent: options |= kOptBackspaceOutdents; return;
    case kOpHideBlock: SetBlockHidden(true); return;
    case kOpSetTabbingMode: options |= kOptTabbing; return;
    case kOpToggleTabbingMode: options ^= kOptTabbing; return;
    case kOpSetOptimalFillMode: options |= kOptOptimalFill; return;
    case kOpToggleOptimalFillMode: options ^= kOptOptimalFill; return;
    case kOpSmartTab: PadToCursor(); status = SmartTab(); return;
    case kOpCursorSwitchedRight: v.CellRight(*this); return;
    case kOpCursorSwitchedLeft: v.CellLeft(*this); return;
    case kOpPageUp: v.PageUp(*this); return;
    case kOpPageDown: v.PageDown(*this); return;
    case kOpToggleCursorThroughTabMode: options ^= kOptCursorThroughTabs; return;
    case kOpSetCursorThroughTabMode: options |= kOptCursorThroughTabs; return;
    case kOpSetSyntax: SetSyntax(record[2]); return;
    case kOpGetSyntax: StoreThrough(in.Next<void *>(), static_cast<uint32_t>(syntaxId)); return;
    case kOpUndo: UndoOrRedo(false); return;
    case kOpRedo: UndoOrRedo(true); return;
    case kOpLockText: {
      // Locks are counted: two locks need two unlocks before the text can be edited or the kernel
      // destroyed.
      ++lockCount;
      *in.Next<CharStream *>() = CharStream{0, 0, 1, 0};
      Notify(kNotifyLocked);
      return;
    }
    case kOpUnlockText:
      if (lockCount > 0) --lockCount;  // an unmatched unlock must not lock the text for good
      Notify(kNotifyUnlocked);
      return;
    case kOpMarkModified: MarkModified(); changed = 1; return;
    case kOpMarkUnmodified: MarkSaved(); return;
    case kOpGoToPosition: {
      // The record has the column first but GoTo takes the line first, so the column must be read
      // before the call.
      int16_t column = in.Next<int16_t>();
      v.GoTo(*this, in.Next<int32_t>(), column);
      return;
    }
    case kOpExtendBlockBeg: ExtendBlockBeg(); return;
    case kOpExtendBlockEnd: ExtendBlockEnd(); return;
    case kOpGetOriginalLines: case kOpSetOriginalLines: {
      int32_t first = in.Next<int32_t>();
      int32_t count = in.Next<int32_t>();
      auto values = in.Next<uint32_t *>();
      if (opcode == kOpGetOriginalLines) doc.GetOriginalNumbers(first, count, values);
      else doc.SetOriginalNumbers(first, count, values);
      return;
    }
    case kOpIsLineTracking: StoreThrough(in.Next<void *>(), static_cast<uint32_t>(doc.IsTracking())); return;
    case kOpGetTabStops: StoreThrough(in.Next<void *>(), tabs.Table()); return;
    case kOpSetTabStops:
      tabs.Assign(in.Next<const int16_t *>());
      // Taken again after each assignment so that the pointer matches the table now in force. All
      // lines are then marked, since new stops can shift the text behind any tab.
      tabStops = tabs.Table();
      v.MarkAll();
      return;
    case kOpCursorLineToWindowTop:
      if (LineExists(Cursor().line)) v.topLine = Cursor().line;
      return;
    case kOpCursorLineToWindowBottom: v.topLine = std::max<int32_t>(Cursor().line - v.height + 2, 1); return;
    case kOpBackTab:
      // Column 1 has no stop before it, so the cursor stays.
      if (Cursor().column > 1) v.GoTo(*this, Cursor().line, tabs.PreviousStop(Cursor().column));
      return;
    case kOpSetBlockType: SetBlockType(record[2]); return;
    case kOpGetUndoLimit: StoreThrough(in.Next<void *>(), undoLimit); return;
    case kOpSetUndoLimit: SetUndoLimit(in.Next<uint32_t>()); return;
    case kOpGetMemoryUse: {
      auto bytes = in.Next<void *>();
      // The kernel object was allocated by the entry point and not by storage, so its size is
      // added here and its block is the extra 1 below.
      StoreThrough(bytes, storage.BytesInUse() + static_cast<uint32_t>(sizeof(EditKernel)));
      StoreThrough(in.Next<void *>(), storage.Allocations() + 1);
      return;
    }
    case kOpBeginUndoGroup: undo.BeginGroup(); return;
    case kOpIsBlockMarked: StoreThrough(in.Next<void *>(), static_cast<uint32_t>(BlockMarked())); return;
    case kOpAddPositionList: {
      // The fixed operands come first, 4 + 1 + 1 + 2 bytes, which with the two leading bytes make
      // the 10 in the opcode list; the three pointers follow.
      int32_t lost = in.Next<int32_t>();
      uint8_t offsets = in.Next<uint8_t>();
      uint8_t zeroBased = in.Next<uint8_t>();
      int16_t stride = in.Next<int16_t>();
      auto list = in.Next<void *>();
      auto callback = in.Next<PositionListCallback>();
      doc.AddClientList(list, lost, offsets, zeroBased, stride, callback, in.Next<void *>());
      return;
    }
    case kOpRemovePositionList: doc.RemoveClientList(in.Next<void *>()); return;
    case kOpGoToOffset: {
      int16_t offset = in.Next<int16_t>();
      int32_t line = in.Next<int32_t>();
      // The same offset can mean different columns on different lines, so the conversion needs the
      // target line.
      v.GoTo(*this, line, ColumnOfOffset(line, offset));
      return;
    }
    case kOpForeTab: v.GoTo(*this, Cursor().line, tabs.NextStop(Cursor().column)); return;
    case kOpLeftOfScreen: v.GoTo(*this, Cursor().line, v.leftColumn); return;
    case kOpRightOfScreen:
      // The last visible column: with left column 11 and 80 visible columns it is 90. The cap
      // allows one column past the longest line, 1025 for a limit of 1024.
      v.GoTo(*this, Cursor().line, std::min(v.leftColumn + v.VisibleColumns(Cursor().line) - 1, maxLineLength + 1));
      return;
    case kOpCenterLineInWindow:
      v.topLine = std::clamp<int32_t>(Cursor().line - v.height / 2, 1, std::max<int32_t>(doc.LineCount(), 1));
      return;
    case kOpMarkerSlot: MarkerSlotCommand(record[2]); return;
    case kOpSkipMove: SkipMove(record[2]); return;
    case kOpGetMarker: {
      auto number = in.Next<uint32_t>();
      auto target = in.Next<uint8_t *>();
      TextPos at = doc.Get(static_cast<int32_t>(number));
      // Column in two bytes and line in the four behind them, the same packed form that SetMarker
      // reads.
      StoreThrough(target, at.column);
      StoreThrough(target + 2, at.line);
      return;
    }
    case kOpSetMarker: {
      auto number = in.Next<uint32_t>();
      // Markers name places in the text: one set outside it is brought to
      // its nearest place (a line of 0 or less unsets it), so that the block
      // and cursor moves built on markers never reach a line that is not there.
      TextPos at = in.Pos();
      if (at.line <= 0) {
        at = TextPos{};
      } else {
        at.line = std::min(at.line, doc.LineCount());
        at.column = std::clamp<int16_t>(at.column, 0, static_cast<int16_t>(doc.Line(at.line)->text.size()));
      }
      doc.Set(static_cast<int32_t>(number), at);
      return;
    }
    case kOpFirstNonBlank: {
      if (!LineExists(Cursor().line)) return;
      v.GoTo(*this, Cursor().line, IndentColumn(Cursor().line));
      return;
    }
    case kOpPushClientUndo: {
      auto callback = in.Next<ClientUndoCallback>();
      undo.PushRecord(ClientUndoRecord{undo.StartRecord(kUndoClient), callback, in.Next<void *>()});
      return;
    }
    case kOpGetLineText: {
      int16_t column = in.Next<int16_t>();
      int32_t line = in.Next<int32_t>();
      int16_t max = in.Next<int16_t>();
      auto buffer = in.Next<char *>();
      // Nothing is written for a missing line, not even a terminator, so the caller should put a
      // NUL in the buffer beforehand if it needs to tell.
      if (!LineExists(line)) return;
      LineColumns columns = Columns(line);
      size_t from = static_cast<size_t>(columns.ColumnToOffset(column));
      // A negative max counts as 0. With 10 characters, a start at offset 4 and max 20, 6 are
      // copied. The terminator is extra, so the buffer needs max + 1 bytes.
      size_t take = std::min<size_t>(columns.text.size() - from, static_cast<size_t>(std::max<int16_t>(max, 0)));
      std::memcpy(buffer, columns.text.data() + from, take);
      buffer[take] = 0;
      return;
    }
    case kOpGetBlockType: StoreThrough(in.Next<void *>(), static_cast<uint32_t>(blockType)); return;
    case kOpGetLineValue: {
      int32_t line = in.Next<int32_t>();
      const LineRecord *found = doc.Line(line);
      StoreThrough(in.Next<void *>(), static_cast<uint32_t>(found ? found->userValue : 0));
      return;
    }
    case kOpSetLineValue: {
      int32_t line = in.Next<int32_t>();
      int16_t value = in.Next<int16_t>();
      // Keeps the low 13 bits: 8191 is the largest value stored, 8192 becomes 0 and -1 becomes
      // 8191. A missing line is ignored.
      if (LineRecord *found = doc.Line(line)) found->userValue = static_cast<uint16_t>(value & 0x1FFF);
      return;
    }
    case kOpGetMarkId: {
      uint8_t bookmark = in.Next<uint8_t>();
      // Bookmarks are numbered 0 to 9; a higher number yields 0 instead of reading past the array.
      StoreThrough(in.Next<void *>(), bookmark < 10 ? bookmarks[bookmark] : 0u);
      return;
    }
    case kOpRepaintLine: v.MarkPosition(*this, {1, in.Next<int32_t>()}); return;
    case kOpStopLineTracking: doc.StopTracking(); return;
    case kOpGetCursorCell: {
      // The answer is 0 if the column falls exactly on a character boundary, 1 if it lies inside a
      // character that spans several columns, such as a tab, and 2 if it is beyond the text or the
      // line does not exist. The place directly behind the last character also gives 0.
      uint32_t cell = 2;
      if (LineExists(Cursor().line)) {
        int remainder = 0;
        LineColumns columns = Columns(Cursor().line);
        int offset = columns.ColumnToOffset(Cursor().column, &remainder);
        if (remainder == 0) cell = 0;
        else if (static_cast<size_t>(offset) < columns.text.size()) cell = 1;
      }
      StoreThrough(in.Next<void *>(), cell);
      return;
    }
    case kOpGetLineLength: {
      int32_t line = in.Next<int32_t>();
      const LineRecord *found = doc.Line(line);
      StoreThrough(in.Next<void *>(), static_cast<uint32_t>(found ? found->text.size() : 0));
      return;
    }
    case kOpGoToMatch:
      // Sets the cursor directly, without GoTo and without an undo record; a nonzero operand picks
      // the start of the match. Without an active match nothing happens.
      if (matchActive) Cursor() = record[2] ? match.start : match.end;
      return;
    case kOpClearMatch: ClearMatch(); return;
    case kOpInquire: {
      uint8_t query = in.Next<uint8_t>();
      int16_t expected = in.Next<int16_t>();
      // The comparison is made here, so the host receives 1 or 0 and not the queried value.
      StoreThrough(in.Next<void *>(), static_cast<uint8_t>(Inquire(query) == expected));
      return;
    }
    case kOpMoveToRightMargin: v.GoTo(*this, Cursor().line, rightMargin); return;
    case kOpSetUndoClass:
      // With undo disabled the command is ignored and the current class stays.
      if (undo.undoEnabled) {
        undoClass = record[2];
        classOverride = 1;
      }
      return;
    default:
      // Call and If are run by the executor itself and never come here; a
      // record that does ends with a kernel error, never as done.
      RaiseKernelError(kErrNotAvailable);
  }
}

}  // namespace edit_kernel
