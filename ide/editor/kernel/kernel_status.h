// KernelStatus: the fields of an edit-kernel instance that its host reads
// directly. Every KernelView points here and every notification passes it:
// the counters, option bits, block state and undo figures of one text.
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_types.h"

namespace edit_kernel {

struct KernelView;
struct IDEEditAPI;
struct SyntaxSlot;

enum BlockType : uint8_t { kBlockInclusive = 0, kBlockLine = 1, kBlockColumn = 2, kBlockNonInclusive = 3 };

struct KernelListener {
  uint16_t mask = 0;  // a zero mask is never called
  NotifyCallback callback = nullptr;
  void *user = nullptr;
};

struct KernelStatus {
  uint32_t lineCount = 0;
  uint16_t modified = 0;  // bit 0 since the last save mark; bit 1 since the host cleared it
  uint32_t options = kInitialOptions;
  int16_t maxLineLength = 1024;
  uint8_t canUndo = 0, canRedo = 0;
  int16_t lockCount = 0;
  uint32_t hostWord = 0;
  KernelListener listeners[3];
  const void *pairTable = nullptr;
  int16_t pairCount = 0;
  int16_t hostFlag = 1;
  int16_t rightMargin = 80;
  int16_t hostShort = 0;
  KernelView *view = nullptr;
  const int16_t *tabStops = nullptr;  // the kernel's tab-stop table (TabStops::Table)
  uint8_t extending = 0;
  uint8_t blockType = kBlockNonInclusive;
  uint8_t inMacroUndo = 0;
  uint8_t syntaxId = 0;
  SyntaxSlot *syntax = nullptr;  // the slot of syntaxId
  uint32_t undoLimit = 256;
  uint32_t undoGroups = 0;
  uint32_t bookmarks[10] = {};
  TextPos columnBlockStart, columnBlockEnd, extendAnchor;
  uint32_t colourValidTo = 0;
  uint8_t classOverride = 0;
  uint8_t undoClass = 0;
  uint8_t matchActive = 0;
  BlockSpan match{1, {}, {}};
  uint16_t notifyMask = 0xFFFF;
  uint8_t endedWithCtrlZ = 0;
  uint8_t changed = 0;
  uint8_t releasePending = 0;
  TextPos releaseStart, releaseEnd;
  IDEEditAPI *instance = nullptr;
};

}  // namespace edit_kernel
