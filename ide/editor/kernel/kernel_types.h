// The edit kernel's small shared vocabulary: text positions, the host's
// callbacks, kernel error codes and the option and notification bits of
// KernelStatus. The kernel knows nothing of windows; everything it needs of
// its host arrives through these callbacks.
#pragma once

#include <cstdint>

namespace edit_kernel {

// A position in a text: a 1-based display column (tabs expanded) or a
// 0-based byte offset, and a 1-based line; line 0 means "not set".
struct TextPos {
  int16_t column = 0;
  int32_t line = 0;
  bool operator==(const TextPos &) const = default;
};

// Orders positions by line, then column (or offset).
inline int ComparePositions(TextPos a, TextPos b) {
  if (a.line != b.line) return a.line < b.line ? -1 : 1;
  if (a.column != b.column) return a.column < b.column ? -1 : 1;
  return 0;
}

// {isColumn, start, end}: a block in byte offsets, or in display columns
// when isColumn is set.
struct BlockSpan {
  uint8_t isColumn = 0;
  TextPos start;
  TextPos end;
};

// Kernel error codes, carried by KernelError from the failing step to the
// executor (or CreateKernelInstance), which turns them into result bits.
enum KernelErrorCode : int {
  kErrOutOfMemory = 1,     // an allocation failed, or a page or undo chunk could not be had
  kErrHostCallback = 2,    // a host reader or writer reported failure
  kErrUndoUnderflow = 3,   // a backward undo step ran off the first chunk: a damaged stack
  kErrNotAvailable = 4,    // the operation belongs to a part of the kernel not present
};

struct KernelError {
  int code;
};

[[noreturn]] inline void RaiseKernelError(int code) { throw KernelError{code}; }

// Option bits of KernelStatus::options.
enum KernelOption : uint32_t {
  kOptInsert = 0x1,
  kOptAutoIndent = 0x2,
  kOptTabbing = 0x4,
  kOptBlockHidden = 0x8,
  kOptBackspaceOutdents = 0x10,
  kOptKeepTrailingBlanks = 0x20,
  kOptOptimalFill = 0x40,
  kOptCursorThroughTabs = 0x80,
  kOptGroupUndo = 0x100,
  kOptPersistentBlocks = 0x200,
  kOptTypingReplacesBlock = 0x400,
  kOptNoUndoThisExecution = 0x800,
  kOptHostSmartTab = 0x1000,
  kOptRepaintFromColumnOne = 0x10000,
  kOptPadPastEnd = 0x20000,
  kOptUndoEveryModifiedMark = 0x40000,
  kOptCursorBeyondLineEnd = 0x100000,
};
constexpr uint32_t kInitialOptions = 0x2DF;

// Notification bits sent to the host's listeners.
enum KernelNotification : uint16_t {
  kNotifyTextChanged = 1,
  kNotifyUndoRedoChanged = 2,
  kNotifyBlockChanged = 4,
  kNotifyDestroyed = 8,
  kNotifyLocked = 16,
  kNotifyUnlocked = 32,
  kNotifyLineTooLong = 64,
};

// Result bits of ExecuteKernelCommands (status bytes OR'ed into bits 8-15).
enum KernelResult : uint16_t {
  kResultUnknownOpcode = 1,
  kResultSkippedLocked = 2,
  kResultOutOfMemory = 4,
  kResultOtherError = 8,
};

constexpr uint8_t kStatusProtected = 255;
constexpr uint16_t kProtectedLineBit = 0x400;  // in a line's userValue

// Undo-group classes; every opcode has one in the opcode list.
enum UndoClass : uint8_t { kClassAny = 0, kClassNone = 1, kClassInsert = 2, kClassDelete = 3, kClassCursor = 4 };

struct KernelStatus;

// Host callbacks. A reader answers the bytes delivered (0 at the end,
// negative on failure); a writer answers negative on failure.
using HostAllocate = void *(*)(uint32_t bytes);
using HostFree = void (*)(void *block);
using HostMove = void (*)(void *destination, const void *source, uint32_t bytes);
using HostCharMap = int (*)(int ch);
using TextReader = int16_t (*)(int16_t maxBytes, char *buffer, void *user);
using TextWriter = int16_t (*)(int16_t count, const char *buffer, void *user);
using NotifyCallback = void (*)(void *user, uint16_t bits, KernelStatus *status);
using ClientUndoCallback = void (*)(int mode, void *user);
using PositionListCallback = void (*)(void *list, void *user);

}  // namespace edit_kernel
