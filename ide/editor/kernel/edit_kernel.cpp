// EditKernel: construction, the command-string executor with its nested and
// conditional records, the state inquiries and the host notifications.
#include "ide/editor/kernel/edit_kernel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ide/editor/kernel/kernel_opcodes.h"

namespace edit_kernel {

// Runs the command strings that edit one text. Execute walks the records, passes ordinary ones to
// RunRecord and calls itself for nested and conditional strings; after the last record it settles
// the line count, colours and cursor column and notifies the listeners. Scan walks records without
// running them, and Inquire answers the numbered questions that conditional records ask. Helpers
// reach the cursor through the current view, which Execute sets first. The cast here relies on the
// view's status pointing at an EditKernel.
EditKernel &KernelOf(KernelView &view) { return *static_cast<EditKernel *>(view.status); }

EditKernel::EditKernel(IDEEditAPI *api, int16_t lineBufferHint)
    : storage(api), undo(*this, *this, storage), doc(storage, api->maxLineLength), temp(storage, api->maxLineLength) {
  instance = api;
  maxLineLength = api->maxLineLength;
  if (lineBufferHint != 0) {
    // A page must hold the longest line with 20 bytes to spare: with a limit of 60, hints of 50
    // and 80 both give 80. A hint of 0 leaves the lists' own page size.
    int16_t pageSize = std::max<int16_t>(lineBufferHint, static_cast<int16_t>(maxLineLength + 20));
    doc.SetPageSize(pageSize);
    temp.SetPageSize(pageSize);
  }
  tabStops = tabs.Table();
  doc.EnsureFirstPage();
  lineCount = static_cast<uint32_t>(doc.LineCount());
}

EditKernel::~EditKernel() = default;

LineColumns EditKernel::Columns(int32_t line) {
  const LineRecord *record = doc.Line(line);
  return LineColumns{record ? std::string_view(record->text) : std::string_view(), tabs};
}

TextPos EditKernel::CursorOffset(int *remainder) {
  TextPos cursor = Cursor();
  int offset = Columns(cursor.line).ColumnToOffset(cursor.column, remainder);
  return {static_cast<int16_t>(offset), cursor.line};
}

bool EditKernel::LineEditable(int32_t line) {
  const LineRecord *record = doc.Line(line);
  // A line beyond the text has no record and counts as editable, so working there is not refused
  // as protected.
  return !record || !(record->userValue & kProtectedLineBit);
}

void EditKernel::Notify(uint16_t bits) {
  bits &= notifyMask;
  if (!bits) return;
  // A listener gets only the bits it asked for. A slot with mask 0 is passed over without its
  // callback being touched.
  for (const KernelListener &listener : listeners)
    if (listener.mask & bits) listener.callback(listener.user, listener.mask & bits, this);
}

void EditKernel::ClearText() {
  doc.Clear();
  temp.Clear();
  // The undo records describe the text and saved text just cleared, so they must go too.
  undo.Reset();
  doc.EnsureFirstPage();
  std::fill(std::begin(bookmarks), std::end(bookmarks), 0u);
  undoGroups = 0;
  blockType = kBlockNonInclusive;
  options |= kOptBlockHidden;
  columnBlockStart = columnBlockEnd = extendAnchor = TextPos{};
  extending = 0;
  // This uses the current view, so one must have been set before the text is cleared.
  view->ResetAll();
  notifyMask = 0xFFFF;
  endedWithCtrlZ = 0;
  releasePending = 0;
}

int16_t EditKernel::Inquire(uint8_t query) {
  TextPos cursor = Cursor();
  bool beyond = CursorBeyondText();
  switch (query) {
    case 0: return cursor.column == 1;
    // The width is the column behind the last character: "abc" has width 4, so the answer is 1 in
    // column 4. Beyond the text only column 1 counts as a line end.
    case 1: return beyond ? cursor.column == 1 : cursor.column == LineWidth(cursor.line);
    case 2: return cursor.line == view->topLine;
    case 3: return cursor.line == view->topLine + view->height - 2;
    case 4: return (options & kOptAutoIndent) != 0;
    case 5: return (options & kOptBackspaceOutdents) != 0;
    case 6: return (options & kOptInsert) == 0;
    case 7: {
      if (beyond) return -1;
      int remainder = 0;
      TextPos at = CursorOffset(&remainder);
      const std::string &text = doc.Line(cursor.line)->text;
      // Past the line's end there is no character: 0 matches none the host asks about.
      if (static_cast<size_t>(at.column) >= text.size()) return 0;
      // The byte is returned signed, so 0xE9 answers -23, not 233.
      return static_cast<int8_t>(text[static_cast<size_t>(at.column)]);
    }
    case 8: return BlockMarked();
    case 9: return blockType;
    case 10: return beyond ? 1 : doc.Line(cursor.line)->text.empty();
    case 11: {
      TextPos start = doc.Get(kSlotTempStart), end = doc.Get(kSlotTempEnd);
      return start.line != 0 && end.line != 0 && ComparePositions(start, end) <= 0;
    }
    case 12: return beyond ? -1 : cursor.column >= LineWidth(cursor.line);
    case 13: return beyond;
    case 14: {
      if (beyond || !BlockMarked()) return 0;
      if (blockType == kBlockColumn)
        return cursor.line >= columnBlockStart.line && cursor.line <= columnBlockEnd.line &&
               cursor.column >= columnBlockStart.column && cursor.column <= columnBlockEnd.column;
      // Other block types keep their markers as byte offsets, so the cursor's column is converted
      // first. A cursor exactly on the end marker still counts as inside.
      TextPos at = CursorOffset();
      return ComparePositions(at, doc.Get(kSlotBlockStart)) >= 0 && ComparePositions(at, doc.Get(kSlotBlockEnd)) <= 0;
    }
    case 15: return cursor.column > rightMargin;
    case 16: {
      if (BlockMarked()) return 1;
      TextPos start = doc.Get(kSlotBlockStart);
      // An empty block, with start equal to end, also counts when it is shown, non-inclusive and
      // set.
      return !(options & kOptBlockHidden) && blockType == kBlockNonInclusive && start.line != 0 &&
             start == doc.Get(kSlotBlockEnd);
    }
    default: return -1;
  }
}

// One record other than the executor's own (34, 110): the operation runs
// under its error frame; a kernel error ends only this record.
uint16_t EditKernel::RunRecord(uint8_t *record, KernelView *v) {
  uint16_t result = 0;
  if (!classOverride) undoClass = kOpcodeInfo[record[0]].undoClass;
  try {
    RunOperation(record);
  } catch (const KernelError &error) {
    result |= error.code == kErrOutOfMemory ? kResultOutOfMemory : kResultOtherError;
    // A failed undo or redo may leave this flag set, and later edits would then be taken for part
    // of a replay.
    undo.replaying = false;
  } catch (const std::bad_alloc &) {  // a line or page the C++ library could not grow
    result |= kResultOutOfMemory;
    undo.replaying = false;
  }
  view = v;
  // The operation leaves its status in the record's second byte: status 255 becomes 0xFF00 here,
  // beside the error bits in the low byte.
  return static_cast<uint16_t>(result | (record[1] << 8));
}

uint16_t EditKernel::Execute(const uint8_t *commands, KernelView *v) {
  view = v;
  // A range of saved text pending release is not forgotten here: a nested
  // string starts while its caller may hold one (every execution ends with
  // none pending).
  if (notifyMask & kNotifyTextChanged) changed = 0;
  bool suspendUndo = (options & kOptNoUndoThisExecution) != 0;
  bool savedUndoEnabled = undo.undoEnabled;
  if (suspendUndo) undo.undoEnabled = false;
  bool blockWasMarked = BlockMarked();
  uint16_t result = 0;

  // The status byte of each record is written during the run, so the string must be in writable
  // memory although it is passed as const.
  auto *p = const_cast<uint8_t *>(commands);
  for (;;) {
    p[1] = 0;
    uint8_t opcode = p[0];
    if (opcode > kLastOpcode) return result | kResultUnknownOpcode;
    if (lockCount != 0 && kOpcodeInfo[opcode].modifies) {
      result |= kResultSkippedLocked;
    } else if (opcode == kOpCall) {
      const uint8_t *nested;
      // Operands are packed without padding, so the pointer may be unaligned and is copied out
      // bytewise.
      std::memcpy(&nested, p + 2, sizeof nested);
      result |= Execute(nested, v);
      view = v;
    } else if (opcode == kOpIf) {
      int16_t expected;
      std::memcpy(&expected, p + 3, 2);
      int thenCount = p[5], elseCount = p[6];
      uint8_t *next = p + kOpcodeInfo[kOpIf].size;
      // The extra one is the Return closing the then part. With 2 then and 3 else records, a miss
      // steps over 3 records and a match over 6. The else records need no Return, as they run in
      // line.
      int skip = 1 + thenCount;
      if (Inquire(p[2]) == expected) {
        result |= Execute(next, v);
        view = v;
        skip += elseCount;
      }
      // Records differ in length, so each must be stepped over in turn; the count cannot be turned
      // into a byte distance.
      for (int i = 0; i < skip; ++i) next = const_cast<uint8_t *>(NextKernelRecord(next));
      p = next;
      continue;
    } else {
      result |= RunRecord(p, v);
    }
    if (opcode == kOpEndCommand || opcode == kOpReturn) break;
    p = const_cast<uint8_t *>(NextKernelRecord(p));
  }

  lineCount = static_cast<uint32_t>(doc.LineCount());
  RecolourChanges();
  // The bound is applied after the records because an edit may have shortened the cursor's line.
  int limit = (options & kOptCursorBeyondLineEnd) ? maxLineLength + 1 : LineWidth(Cursor().line);
  if (Cursor().column > limit) Cursor().column = static_cast<int16_t>(limit);
  if (Cursor().column < 1) Cursor().column = 1;

  uint16_t bits = 0;
  if (undo.undoEnabled) {
    uint8_t nowUndo = undo.CanUndo(), nowRedo = undo.CanRedo();
    // canUndo and canRedo hold what was last reported, so the host is told only when one of them
    // flips.
    if (nowUndo != canUndo || nowRedo != canRedo) bits |= kNotifyUndoRedoChanged;
    canUndo = nowUndo;
    canRedo = nowRedo;
  }
  if (BlockMarked() != blockWasMarked) bits |= kNotifyBlockChanged;
  if (changed) bits |= kNotifyTextChanged;
  if (suspendUndo) undo.undoEnabled = savedUndoEnabled;
  if (bits) Notify(bits);
  if (releasePending) {
    // Cleared before the removal, so a removal that fails is not tried again by the next
    // execution.
    releasePending = 0;
    try {
      temp.RemoveRange(releaseStart, releaseEnd);
    } catch (const KernelError &) {  // the saved text stays until the stack is reset
      result |= kResultOutOfMemory;
    }
  }
  return result;
}

// Answers whether a string holds modifying records, using the bit that Execute sets for skipped
// ones. It follows calls into their strings, runs nothing and leaves the status bytes alone.
uint16_t EditKernel::Scan(const uint8_t *commands) {
  uint16_t result = 0;
  for (const uint8_t *p = commands;; p = NextKernelRecord(p)) {
    uint8_t opcode = p[0];
    if (opcode > kLastOpcode) return result | kResultUnknownOpcode;
    if (kOpcodeInfo[opcode].modifies) result |= kResultSkippedLocked;
    if (opcode == kOpCall) {
      const uint8_t *nested;
      std::memcpy(&nested, p + 2, sizeof nested);
      result |= Scan(nested);
    }
    if (opcode == kOpEndCommand || opcode == kOpReturn) return result;
  }
}

}  // namespace edit_kernel
