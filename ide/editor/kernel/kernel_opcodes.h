// The kernel's operations, one X-macro list giving each opcode its record
// size, whether it modifies text (refused while the text is locked), its
// undo-group class and its name. Sizes are those of records in this
// process's memory: pointer and host-value operands are native pointers.
// Opcode 46 is followed by a NUL-terminated string beyond its two bytes.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_types.h"

namespace edit_kernel {

// Keeps what the kernel must know of each opcode in a single list and expands it wherever it is
// needed. The enum takes number and name from a row, kOpcodeInfo takes sizes, flags and the
// printable name, so a changed row reaches both. A command string is a run of such records, each
// starting with an opcode byte and a status byte; NextKernelRecord uses the sizes to walk it. This
// constant is the width of a native pointer, so record sizes depend on the process: GetSyntax
// takes 10 bytes with 8-byte pointers and 6 with 4-byte ones.
constexpr int kPtr = sizeof(void *);

//  X(opcode, name, bytes without pointers, pointer operands, modifies text, undo class)
//  The record size is the bytes plus one native pointer per pointer operand.
#define EDIT_KERNEL_OPCODES(X)                                   \
  X(0, Nop, 2, 0, 0, kClassAny)                                     \
  X(1, EndCommand, 2, 0, 0, kClassAny)                              \
  X(2, BeginMacroUndo, 2, 0, 0, kClassNone)                         \
  X(3, EndMacroUndo, 2, 0, 0, kClassNone)                           \
  X(4, LoadText, 2, 2, 1, kClassNone)      /* reader, user */ \
  X(5, WriteText, 3, 2, 0, kClassNone)     /* writer, user, keepLineEnds */ \
  X(6, InsertStream, 2, 2, 1, kClassNone)  /* reader, user */ \
  X(7, WriteBlock, 3, 2, 0, kClassNone)    /* writer, user, keepLineEnds */ \
  X(8, PaintScreen, 2, 0, 0, kClassNone)                            \
  X(9, SearchFirst, 4, 3, 0, kClassNone)                 \
  X(10, SearchAgain, 2, 2, 0, kClassNone)                \
  X(11, StartLineTracking, 2, 0, 0, kClassNone)                     \
  X(12, CompactText, 2, 1, 1, kClassNone)      /* -> byte: lines moved */ \
  X(13, ClearText, 2, 0, 1, kClassNone)                             \
  X(14, GoToOriginalLine, 6, 0, 0, kClassCursor)      /* int32 original */ \
  X(15, GetOriginalLine, 6, 1, 0, kClassNone)  /* int32 line -> uint32 */ \
  X(16, CursorRight, 2, 0, 0, kClassCursor)                         \
  X(17, CursorLeft, 2, 0, 0, kClassCursor)                          \
  X(18, CursorCharRight, 2, 0, 0, kClassCursor)                     \
  X(19, CursorCharLeft, 2, 0, 0, kClassCursor)                      \
  X(20, CursorUp, 2, 0, 0, kClassCursor)                            \
  X(21, CursorDown, 2, 0, 0, kClassCursor)                          \
  X(22, ScrollScreenUp, 2, 0, 0, kClassCursor)                      \
  X(23, ScrollScreenDown, 2, 0, 0, kClassCursor)                    \
  X(24, ScrollPageUp, 2, 0, 0, kClassCursor)                        \
  X(25, ScrollPageDown, 2, 0, 0, kClassCursor)                      \
  X(26, LeftOfLine, 2, 0, 0, kClassCursor)                          \
  X(27, RightOfLine, 2, 0, 0, kClassCursor)                         \
  X(28, TopOfScreen, 2, 0, 0, kClassCursor)                         \
  X(29, BottomOfScreen, 2, 0, 0, kClassCursor)                      \
  X(30, HomeCursor, 2, 0, 0, kClassCursor)                          \
  X(31, EndCursor, 2, 0, 0, kClassCursor)                           \
  X(32, ToggleInsert, 2, 0, 0, kClassNone)                          \
  X(33, SetInsertMode, 2, 0, 0, kClassNone)                         \
  X(34, Call, 2, 1, 0, kClassNone)             /* nested string */ \
  X(35, Return, 2, 0, 0, kClassNone)                                \
  X(36, DeleteChar, 2, 0, 1, kClassDelete)                          \
  X(37, BackspaceDelete, 2, 0, 1, kClassDelete)                     \
  X(38, HighlightBlock, 2, 0, 0, kClassNone)                        \
  X(39, ToggleHideBlock, 2, 0, 0, kClassNone)                       \
  X(40, CopyBlock, 2, 0, 1, kClassNone)                             \
  X(41, MoveBlock, 2, 0, 1, kClassNone)                             \
  X(42, DeleteBlock, 3, 0, 1, kClassNone)                           \
  X(43, SwapPrevPos, 2, 0, 0, kClassCursor)                         \
  X(44, MoveToMark, 4, 0, 0, kClassCursor)            /* int16 bookmark */ \
  X(45, SetMark, 4, 0, 0, kClassNone)                 /* int16 bookmark */ \
  X(46, InsertInline, 2, 0, 1, kClassInsert)          /* + NUL-terminated text */ \
  X(47, TypeChar, 3, 0, 1, kClassInsert)              /* byte */ \
  X(48, SeekStream, 8, 1, 0, kClassNone)       /* stream, int32 distance, int16 origin */ \
  X(49, ReadStream, 4, 3, 0, kClassNone)   /* stream, buffer, int16 max, count */ \
  X(50, GetLineCount, 2, 1, 0, kClassNone)                   \
  X(51, FixCursorPos, 2, 0, 0, kClassAny)                           \
  X(52, FixScreenPos, 2, 0, 0, kClassAny)                           \
  X(53, CenterFixScreenPos, 2, 0, 0, kClassAny)                     \
  X(54, Replace, 2, 2, 1, kClassNone)                    \
  X(55, NextTempChar, 2, 1, 0, kClassNone)                   \
  X(56, InsertString, 2, 1, 1, kClassInsert)                 \
  X(57, IndentBlock, 4, 0, 1, kClassNone)             /* int16 amount */ \
  X(58, ToggleAutoIndent, 2, 0, 0, kClassNone)                      \
  X(59, SetAutoIndent, 2, 0, 0, kClassNone)                         \
  X(60, ToggleAutoOutdent, 2, 0, 0, kClassNone)                     \
  X(61, SetAutoOutdent, 2, 0, 0, kClassNone)                        \
  X(62, MatchPair, 5, 0, 0, kClassCursor)                           \
  X(63, HideBlock, 2, 0, 0, kClassNone)                             \
  X(64, SetTabbingMode, 2, 0, 0, kClassNone)                        \
  X(65, ToggleTabbingMode, 2, 0, 0, kClassNone)                     \
  X(66, SetOptimalFillMode, 2, 0, 0, kClassNone)                    \
  X(67, ToggleOptimalFillMode, 2, 0, 0, kClassNone)                 \
  X(68, SmartTab, 2, 0, 1, kClassInsert)                            \
  X(69, CursorSwitchedRight, 2, 0, 0, kClassCursor)                 \
  X(70, CursorSwitchedLeft, 2, 0, 0, kClassCursor)                  \
  X(71, PageUp, 2, 0, 0, kClassCursor)                              \
  X(72, PageDown, 2, 0, 0, kClassCursor)                            \
  X(73, ToggleCursorThroughTabMode, 2, 0, 0, kClassNone)            \
  X(74, SetCursorThroughTabMode, 2, 0, 0, kClassNone)               \
  X(75, ReleaseSearch, 2, 1, 0, kClassNone)                  \
  X(76, GetSyntax, 2, 1, 0, kClassNone)                      \
  X(77, SetSyntax, 3, 0, 0, kClassNone)                             \
  X(78, Undo, 2, 0, 1, kClassNone)                                  \
  X(79, Redo, 2, 0, 1, kClassNone)                                  \
  X(80, LockText, 2, 1, 0, kClassNone)         /* stream */  \
  X(81, UnlockText, 2, 0, 0, kClassNone)                            \
  X(82, MarkModified, 2, 0, 0, kClassAny)                           \
  X(83, MarkUnmodified, 2, 0, 0, kClassNone)                        \
  X(84, GoToPosition, 8, 0, 0, kClassCursor)          /* int16 column, int32 line */ \
  X(85, ExtendBlockBeg, 2, 0, 0, kClassNone)                        \
  X(86, ExtendBlockEnd, 2, 0, 0, kClassNone)                        \
  X(87, GetOriginalLines, 10, 1, 0, kClassNone)              \
  X(88, SetOriginalLines, 10, 1, 0, kClassNone)              \
  X(89, IsLineTracking, 2, 1, 0, kClassNone)                 \
  X(90, GetTabStops, 2, 1, 0, kClassNone)                    \
  X(91, SetTabStops, 2, 1, 0, kClassNone)                    \
  X(92, CursorLineToWindowTop, 2, 0, 0, kClassCursor)               \
  X(93, CursorLineToWindowBottom, 2, 0, 0, kClassCursor)            \
  X(94, BackTab, 2, 0, 0, kClassCursor)                             \
  X(95, UpperCaseBlock, 2, 0, 1, kClassNone)                        \
  X(96, LowerCaseBlock, 2, 0, 1, kClassNone)                        \
  X(97, SetBlockType, 3, 0, 0, kClassNone)                          \
  X(98, GetUndoLimit, 2, 1, 0, kClassNone)                   \
  X(99, SetUndoLimit, 6, 0, 0, kClassNone)            /* uint32 limit */ \
  X(100, GetMemoryUse, 2, 2, 0, kClassNone)              \
  X(101, BeginUndoGroup, 2, 0, 0, kClassNone)                       \
  X(102, IsBlockMarked, 2, 1, 0, kClassNone)                 \
  X(103, AddPositionList, 10, 3, 0, kClassNone)          \
  X(104, RemovePositionList, 2, 1, 0, kClassNone)            \
  X(105, GoToOffset, 8, 0, 0, kClassCursor)           /* int16 offset, int32 line */ \
  X(106, ForeTab, 2, 0, 0, kClassCursor)                            \
  X(107, LeftOfScreen, 2, 0, 0, kClassCursor)                       \
  X(108, RightOfScreen, 2, 0, 0, kClassCursor)                      \
  X(109, CenterLineInWindow, 2, 0, 0, kClassCursor)                 \
  X(110, If, 7, 0, 0, kClassNone)                     /* query, int16 expected, then, else */ \
  X(111, MarkerSlot, 3, 0, 0, kClassCursor)                         \
  X(112, SkipMove, 3, 0, 0, kClassCursor)                           \
  X(113, GetMarker, 6, 1, 0, kClassNone)       /* uint32 marker -> TextPos */ \
  X(114, SetMarker, 12, 0, 0, kClassNone)             /* uint32 marker, TextPos */ \
  X(115, FirstNonBlank, 2, 0, 0, kClassCursor)                      \
  X(116, ToggleCase, 2, 0, 1, kClassNone)                           \
  X(117, PushClientUndo, 2, 2, 0, kClassNone)            \
  X(118, InsertStringEx, 2, 1, 1, kClassInsert)              \
  X(119, GetLineText, 10, 1, 0, kClassNone)    /* int16 column, int32 line, int16 max, buffer */ \
  X(120, GetBlockType, 2, 1, 0, kClassNone)                  \
  X(121, GetLineValue, 6, 1, 0, kClassNone)                  \
  X(122, SetLineValue, 8, 0, 0, kClassNone)                         \
  X(123, GetMarkId, 3, 1, 0, kClassNone)                     \
  X(124, RepaintLine, 6, 0, 0, kClassNone)                          \
  X(125, InsertOtherBlock, 2, 1, 1, kClassNone)              \
  X(126, StopLineTracking, 2, 0, 0, kClassNone)                     \
  X(127, GetCursorCell, 2, 1, 0, kClassAny)                  \
  X(128, Reserved, 11, 0, 0, kClassNone)                            \
  X(129, GetLineLength, 6, 1, 0, kClassNone)                 \
  X(130, MatchString, 4, 4, 0, kClassNone)               \
  X(131, GoToMatch, 3, 0, 0, kClassNone)                            \
  X(132, ClearMatch, 2, 0, 0, kClassNone)                           \
  X(133, Inquire, 5, 1, 0, kClassNone)         /* query, int16 expected -> byte */ \
  X(134, MoveToRightMargin, 2, 0, 0, kClassCursor)                  \
  X(135, SetUndoClass, 3, 0, 0, kClassAny)

// Names the opcodes for code that builds or runs records. The underlying type is one byte because
// an opcode is the first byte of its record. The values are the numbers written in the list, not
// positions, while kOpcodeInfo is filled by position; the two agree only as long as the rows run
// from 0 upwards without a gap or a swap. A new operation therefore goes at the end, with the next
// number.
enum KernelOpcode : uint8_t {
// Pastes the row's name behind kOp and ignores the other columns: X(36, DeleteChar, ...) becomes
// kOpDeleteChar = 36. The comma that follows the last row is allowed in an enum.
#define EDIT_KERNEL_OPCODE_ENUM(code, name, fixed, pointers, modifies, cls) kOp##name = code,
  // The macro is needed for this one expansion and is undefined right after it, so the list can be
  // expanded again elsewhere with another row macro.
  EDIT_KERNEL_OPCODES(EDIT_KERNEL_OPCODE_ENUM)
#undef EDIT_KERNEL_OPCODE_ENUM
};
// Written by hand and to be raised together with the list. It gives kOpcodeInfo its 136 entries
// and is the bound NextKernelRecord tests. If it is too small, the table has more initializers
// than elements and does not compile. If it is too large, the extra entries are zero, and a size
// of 0 would keep a walk over the records on the same spot.
constexpr int kLastOpcode = 135;

// The fields are filled by position from the braces in the table's row macro, so their order here
// must match the order there. For MatchString, with 4 fixed bytes and 4 pointers of 8 bytes, the
// row becomes size 36, 4 pointers, modifies false, kClassNone and "MatchString".
struct OpcodeInfo {
  // Bytes of the whole record, with opcode, status byte and operands, so adding it to a record's
  // address gives the next record. One byte is enough: the largest record, MatchString, has 36
  // with 8-byte pointers. For InsertInline it covers just the two leading bytes; the text behind
  // them must be measured.
  uint8_t size;
  // Already counted in size. It tells how many there are, not where they stand: WriteText has its
  // two pointers before the flag byte, while GetLineText has its pointer after three integers.
  uint8_t pointers;  // operands that are native pointers (or host values of that width)
  // Comes from the list's 0 or 1. Operations that only read, move the cursor or change settings
  // have 0; Undo, Redo and CompactText have 1 like the editing operations, though they take no
  // text from the caller.
  bool modifies;
  // One of the kClass values. Related operations share one: TypeChar, InsertInline and SmartTab
  // have kClassInsert, DeleteChar and BackspaceDelete have kClassDelete, and cursor moves have
  // kClassCursor.
  uint8_t undoClass;
  // The list's name as a string literal, without the kOp prefix. It lives as long as the program
  // and must not be freed.
  const char *name;
};
// Valid indexes are 0 to kLastOpcode. An opcode byte can hold up to 255, so compare it with
// kLastOpcode before indexing, as NextKernelRecord does.
extern const OpcodeInfo kOpcodeInfo[kLastOpcode + 1];

// The record after the one at p (opcode 46 stepped over with its string).
const uint8_t *NextKernelRecord(const uint8_t *p);

}  // namespace edit_kernel
