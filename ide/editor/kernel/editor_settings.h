// The settings record every editor window keeps a pointer to: the host's
// callbacks, the kernel's entry points, the shared search record, the
// options block and the colour table. The program's editor host fills it
// from the settings file; the editor options dialog keeps a copy of its own
// for its preview.
#pragma once

#include <cstdint>

#include "foundation/color_element.h"
#include "ide/editor/kernel/kernel_api.h"

namespace edit_kernel {

constexpr int kColorElementCount = 37;

// A colour element (foundation/color_element.h): the style bytes choose one
// of the eight font variants (bold + 2 x italic + 4 x underline).
using ColorElement = ::ColorElement;

// Colour elements the editor uses by number.
enum ColorElementNumber : int {
  kElementText = 0,          // text while colouring is on
  kElementPlain = 14,        // text while colouring is off
  kElementBlock = 15,        // the marked block
  kElementMatch = 16,        // the search match
  kElementFirstMark = 28,    // lines with mark bit n use 28 + n
};

// The search record shared by every view.
struct SearchSettings {
  char pattern[256];
  uint8_t wholeText;
  uint8_t fromCursor;
  uint8_t forward;
  uint8_t caseSensitive;
  uint8_t wholeWords;
  uint8_t regularExpression;
  char replacement[256];
  uint8_t replaceAll;
  uint8_t askEach;
};

// The options block (104 bytes of the settings file's layout).
struct EditorOptionsBlock {
  char tabStops[80];  // increasing column numbers separated by blanks
  char undoLimit[10];
  uint8_t unnamed1;
  uint8_t insertMode;
  uint8_t autoIndent;
  uint8_t useTabChar;
  uint8_t optimalFill;
  uint8_t backspaceOutdents;
  uint8_t cursorThroughTabs;
  uint8_t groupUndo;
  uint8_t persistentBlocks;
  uint8_t overwriteBlocks;
  uint8_t unnamed2;
  uint8_t keepTrailingBlanks;
  uint8_t cursorBeyondEof;
  uint8_t undoAfterSave;
};
static_assert(sizeof(EditorOptionsBlock) == 104);

using StringToInteger = long (*)(const char *text);

struct EditorSettings {
  // Host callbacks.
  void *(*allocate)(uint32_t size) = nullptr;
  void *(*reallocate)(uint32_t size, void *block) = nullptr;
  void (*free)(void *block) = nullptr;
  StringToInteger toInteger = nullptr;
  StringToInteger toLong = nullptr;
  int (*isBlank)(int c) = nullptr;
  // The kernel's entry points.
  bool (*CreateKernelInstance)(int16_t lineBufferHint, KernelView *view, IDEEditAPI *api) = nullptr;
  uint16_t (*ExecuteKernelCommands)(const uint8_t *commands, KernelView *view) = nullptr;
  bool (*DestroyKernelInstance)(KernelStatus *status) = nullptr;
  bool (*GetBlockInfo)(uint8_t selector, DisplayRequest *request, KernelView *view) = nullptr;
  bool (*GetDisplayLine)(DisplayRequest *request, int32_t line, KernelView *view) = nullptr;
  // The digit test the tab-stop text is read with.
  int (*isDigit)(int c) = nullptr;
  IDEEditAPI *api = nullptr;
  uint8_t keepModified = 0;
  SearchSettings search{};
  EditorOptionsBlock options{};
  ColorElement colors[kColorElementCount]{};
  int32_t mouseDelay = 0;  // 0 to 1000
};

}  // namespace edit_kernel
