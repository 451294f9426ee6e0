// The undo records of the kernel core, packed as they sit on the undo stack:
// a head {kind, flags, class}, then the record's fields with no padding.
// Records derived from EkUndoOp carry the view cursor from before the change,
// which undo and redo swap back after the record's own change. Records live
// only in memory, so the head names a kind instead of a table of operations.
#pragma once

#include <cstdint>
#include <cstring>

#include "ide/editor/kernel/kernel_types.h"

namespace edit_kernel {

class EditKernel;

enum UndoKind : uint8_t {
  kUndoCursor = 1,          // EkUndoOp
  kUndoModified,            // ModifiedUndoOp
  kUndoKeyMacro,            // KeyMacUndoOp
  kUndoClient,              // ClientUndoRedoOp
  kUndoSetBlockType,        // SetBlockTypeUndoOp
  kUndoHideBlock,           // HideBlockUndo
  kUndoMarkedRange,         // MarkedRangeUndoOp
  kUndoMatchMark,           // MatchMarkUndo
  kUndoInsertChars,         // InsertCharsUndoOp
  kUndoOvertype,            // OvertypeUndoOp
  kUndoLineEnd,             // LineEndUndoOp
  kUndoAddLines,            // AddLinesUndoOp
  kUndoDeleteBlock,         // DeleteBlockUndoOp (a SavedTempLinesUndoOp)
  kUndoReplaceString,       // ReplaceStringUndoOp
  kUndoReplaceOne,          // ReplaceOneUndoOp (a DeleteBlockUndoOp whose text another record owns)
  kUndoCopyBlock,           // CopyBlockUndoOp
  kUndoMoveBlock,           // MoveBlockUndoOp
  kUndoCaseBlock,           // CaseBlockUndoOp (a SavedTempLinesUndoOp)
};

// Group flags of a record's head.
enum UndoFlags : uint8_t { kUndoFirstOfGroup = 1, kUndoLastOfGroup = 2, kUndoMacroBracket = 4 };

// Walk modes passed to a record.
enum UndoMode : int { kUndoModeUndo = 0, kUndoModeRedo = 1, kUndoModeDiscard = 2 };

#pragma pack(push, 1)
struct PackedPos {
  int16_t column;
  int32_t line;
};
struct UndoHead {
  uint8_t kind;
  uint8_t flags;
  uint8_t cls;
};
struct EkUndoRecord {
  UndoHead head;
  PackedPos cursor;
};
struct ModifiedUndoRecord {
  UndoHead head;
  uint16_t bits;
};
struct ClientUndoRecord {
  UndoHead head;
  ClientUndoCallback callback;
  void *user;
};
struct SetBlockTypeUndoRecord {
  UndoHead head;
  uint8_t type;
};
struct SpanRecord {
  uint8_t isColumn;
  PackedPos start;
  PackedPos end;
};
struct MarkedRangeUndoRecord {
  EkUndoRecord ek;
  SpanRecord span;
  uint8_t hidden;
};
struct MatchMarkUndoRecord {
  UndoHead head;
  uint8_t shown;  // 1: undo shows the span and redo clears it; 0 the other way round
  SpanRecord span;
};
struct ReplaceStringUndoRecord {
  UndoHead head;
  int32_t start;  // TempLines markers of the stored replacement text
  int32_t end;
};
struct InsertCharsUndoRecord {
  EkUndoRecord ek;
  PackedPos at;
  uint8_t byte;
  int16_t count;
};
struct OvertypeUndoRecord {
  EkUndoRecord ek;
  PackedPos at;
  uint8_t byte;
};
struct LineEndUndoRecord {
  EkUndoRecord ek;
  uint8_t broke;          // 1 a line break was made, 0 two lines were joined
  uint8_t exchanged;      // the two lines' identities were exchanged at the break
  int32_t origLine;       // identity of the line joined away
  uint8_t endKind;
  uint16_t userValue;
  PackedPos at;
  uint8_t headEndKind;    // a join: the first line's own line end, given back when the join is undone
};
struct AddLinesUndoRecord {
  UndoHead head;
  int32_t count;
};
struct DeleteBlockUndoRecord {
  EkUndoRecord ek;         // SavedTempLinesUndoOp part: cursor,
  PackedPos start;         // start of the removed text in the document,
  int32_t tempStart;       // TempLines markers of the saved text,
  int32_t tempEnd;
  uint8_t restoreBlock;
  PackedPos end;           // DeleteBlockUndoOp part
  uint8_t blockPath;
  uint8_t reverse;
  uint8_t blockType;
};
struct CopyBlockUndoRecord {
  EkUndoRecord ek;
  SpanRecord source;       // where the text was copied from (before the copy)
  SpanRecord copy;         // the copy (after it)
};
struct MoveBlockUndoRecord {
  EkUndoRecord ek;
  PackedPos left;          // where the text left (after the move)
  SpanRecord moved;        // the text at its new place
  PackedPos target;        // where it went (before the move)
  SpanRecord source;       // where it was (before the move)
};
struct CaseBlockUndoRecord {
  EkUndoRecord ek;         // SavedTempLinesUndoOp part: cursor,
  PackedPos start;         // first converted byte,
  int32_t tempStart;       // TempLines markers of the former bytes,
  int32_t tempEnd;
  uint8_t restoreBlock;
  int32_t kind;            // CaseBlockUndoOp part: 0 upper, 1 lower, 2 exchange
  int16_t endOffset;
};
#pragma pack(pop)

inline PackedPos Pack(TextPos p) { return {p.column, p.line}; }
inline TextPos Unpack(PackedPos p) { return {p.column, p.line}; }
inline SpanRecord PackSpan(const BlockSpan &s) { return {s.isColumn, Pack(s.start), Pack(s.end)}; }
inline BlockSpan UnpackSpan(const SpanRecord &s) { return {s.isColumn, Unpack(s.start), Unpack(s.end)}; }

template <typename Record>
Record ReadRecord(const uint8_t *bytes) {
  Record record;
  std::memcpy(&record, bytes, sizeof record);
  return record;
}
template <typename Record>
void WriteRecord(uint8_t *bytes, const Record &record) {
  std::memcpy(bytes, &record, sizeof record);
}

// Carries out one record in a walk mode (undo, redo or discard).
void ApplyUndoRecord(EditKernel &kernel, uint8_t *record, int mode);

}  // namespace edit_kernel
