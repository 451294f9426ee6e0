// The engine's cursor layers as the table layer uses them: a layer is a
// table of 102 slot functions that the engine calls for a cursor's
// operations, each given the layer's frame (its private block and the layer
// below) before the operation's own arguments. Slots left null pass the call
// on. The layout is the engine library's, bound like every other entry.
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"

struct LayerFunctions;

struct LayerFrame {
  void *privateData;
  uint16_t kind;
  ENGHandle cursor;
  const LayerFunctions *functions;
  const LayerFrame *lower;
};

constexpr int kLayerSlotCount = 102;
struct LayerFunctions {
  void (*slots[kLayerSlotCount])();
};

// Layer kinds the table layer installs, and the engine's record filters.
constexpr uint16_t kFilterLayerKind = 4;
constexpr uint16_t kRelationLayerKind = 6;
constexpr uint16_t kRetentionLayerKind = 8;

// The slots the table layer's layers serve.
enum LayerSlot : int {
  kSlotGetCursorProperties = 0,
  kSlotFetchNext = 2,
  kSlotFetchPrior = 3,
  kSlotFetchCurrent = 4,
  kSlotFetchRelative = 5,
  kSlotRereadByBookmark = 6,
  kSlotGoToSequenceNumber = 7,
  kSlotModifyRecord = 9,
  kSlotMoveToBeginning = 10,
  kSlotMoveToEnd = 11,
  kSlotSetToCursor = 12,
  kSlotGetBookmark = 13,
  kSlotGoToBookmark = 14,
  kSlotCompareBookmarks = 15,
  kSlotCloseIndex = 18,
  kSlotSwitchIndex = 19,
  kSlotGetIndexDescription = 20,
  kSlotPositionOnKey = 21,
  kSlotSetKeyRange = 23,
  kSlotInitialiseRecord = 26,
  kSlotReadBlock = 39,
  kSlotAppendRecord = 42,
  kSlotInsertRecord = 43,
  kSlotInsertAtPosition = 44,
  kSlotRecallRecord = 45,
  kSlotAppendBlock = 46,
  kSlotDeleteRecord = 47,
  kSlotGoToRecordNumber = 48,
  kSlotFetchCurrentLocked = 53,
  kSlotSetProperty = 55,
  kSlotRefreshCursor = 58,
  kSlotResynchronise = 59,
  kSlotReleaseRecordLock = 62,
  kSlotResetKeyRange = 81,
  kSlotSeekAndRead = 83,
  kSlotRereadRecordCount = 86,
  kSlotAddRecordFilter = 88,
  kSlotDropRecordFilter = 89,
  kSlotActivateRecordFilter = 90,
  kSlotDeactivateRecordFilter = 91,
};

// Signatures of those slots, the frame first.
using FetchSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t, void *, EngineRecordProperties *);
using FetchRelativeSlot = uint16_t (*)(const LayerFrame *, ENGHandle, int32_t, uint16_t, void *,
                                       EngineRecordProperties *);
using NumberSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint32_t);
using CountSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint32_t *);
using ModifySlot = uint16_t (*)(const LayerFrame *, ENGHandle, const void *, uint16_t);
using CursorSlot = uint16_t (*)(const LayerFrame *, ENGHandle);
using SetToCursorSlot = uint16_t (*)(const LayerFrame *, ENGHandle, ENGHandle);
using BookmarkSlot = uint16_t (*)(const LayerFrame *, ENGHandle, const void *);
using GetBookmarkSlot = uint16_t (*)(const LayerFrame *, ENGHandle, void *);
using PropertiesSlot = uint16_t (*)(const LayerFrame *, ENGHandle, EngineCursorProperties *);
using ReadBlockSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t, void *, uint16_t *);
using IndexDescriptionSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t, EngineIndexDescription *);
using PositionOnKeySlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t, uint16_t, uint16_t, uint16_t,
                                       const void *);
using RecordSlot = uint16_t (*)(const LayerFrame *, ENGHandle, void *);
using InsertSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t, const void *);
using SetPropertySlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint32_t, uintptr_t);
using CompareBookmarksSlot = uint16_t (*)(const LayerFrame *, ENGHandle, const void *, const void *, int16_t *);
using IndexNameSlot = uint16_t (*)(const LayerFrame *, ENGHandle, const char *, uint16_t);
using SwitchIndexSlot = uint16_t (*)(const LayerFrame *, ENGHandle, const char *, const char *, uint16_t, uint16_t);
using SetKeyRangeSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t, uint16_t, uint16_t, const void *,
                                     uint16_t, uint16_t, uint16_t, const void *, uint16_t);
using ReleaseLockSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t);
using FilterCallback = int16_t(uintptr_t, void *, uint32_t);
using AddFilterSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uintptr_t, uint16_t, uint16_t, const void *,
                                   FilterCallback *, ENGHandle *);
using FilterSlot = uint16_t (*)(const LayerFrame *, ENGHandle, ENGHandle);
using SeekAndReadSlot = uint16_t (*)(const LayerFrame *, ENGHandle, uint16_t, uint16_t, uint16_t, const void *,
                                     void *);

// The slot's function of the layer below the frame, called with that
// layer's frame.
template <typename F>
F LowerSlot(const LayerFrame *frame, int slot) {
  return reinterpret_cast<F>(frame->lower->functions->slots[slot]);
}
template <typename F, typename... A>
uint16_t CallLower(const LayerFrame *frame, int slot, A... args) {
  return LowerSlot<F>(frame, slot)(frame->lower, frame->cursor, args...);
}
// The slot's function of the layer itself, called with its own frame.
template <typename F, typename... A>
uint16_t CallAt(const LayerFrame *layer, int slot, A... args) {
  return reinterpret_cast<F>(layer->functions->slots[slot])(layer, layer->cursor, args...);
}
template <typename F>
void SetSlot(LayerFunctions &table, int slot, F function) {
  table.slots[slot] = reinterpret_cast<void (*)()>(function);
}

uint16_t EngineInstallCursorFunctionTable(ENGHandle cursor, uint16_t kind, const LayerFunctions *layer,
                                          uint32_t privateSize, void **privateData);
uint16_t EngineRemoveCursorFunctionTable(ENGHandle cursor, uint16_t kind);
