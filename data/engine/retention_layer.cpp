// The retention layer's slot functions and its two clones of the cursor.
// The shadow sees deleted records and carries a copy of every record filter
// of the cursor; the natural clone sees every record in record order. A
// read the cursor answers "deleted" is made again with deleted records
// shown; one answered "not in view" is made on the shadow and, when the
// shadow cannot see the record either, on the natural clone, which then
// serves the driver's reads and writes until the cursor next moves.
// Bookmarks carry a header of their own before the engine's.
#include "data/engine/retention_layer.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "data/engine/cursor_layers.h"
#include "data/engine/engine_index_calls.h"
#include "data/engine/engine_transfer_calls.h"
#include "data/engine/record_filter.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"
#include "foundation/runtime_settings.h"

namespace {

constexpr int32_t kPlainBookmark = 0;
constexpr int32_t kNumberedBookmark = 1;
constexpr int32_t kAcceptedBookmark = 2;
constexpr uint16_t kForeignBookmark = kEngNoEqualKey;  // 8710

struct RetentionState {
  CMerlaDriver *owner = nullptr;
  ENGHandle cursor = 0;
  ENGHandle shadow = 0;
  ENGHandle natural = 0;
  bool shadowPositioned = false;
  // 0 reading through the cursor, 2 through the natural clone.
  int state = 0;
  // Records appended through the natural clone that the cursor may not see;
  // while any is, the end of the table is read through the clone.
  int16_t counter = 0;
  // The layer's own frame, for the operations the driver calls from outside
  // an engine call; a layer's frame stays where it is while it is installed.
  const LayerFrame *frame = nullptr;
  // The cursor's filters and their copies on the shadow.
  std::vector<std::pair<ENGHandle, ENGHandle>> filterPairs;
  // The clones are made showing deleted records; the deleted setting given
  // to the cursor afterwards reaches those that exist.
  bool shadowHidesDeleted = false;
  bool naturalHidesDeleted = false;
};

struct RetentionLayerLayerBlock {
  RetentionState *state;
};

std::map<const CMerlaDriver *, std::unique_ptr<RetentionState>> &States() {
  static std::map<const CMerlaDriver *, std::unique_ptr<RetentionState>> states;
  return states;
}

RetentionState &StateOf(const LayerFrame *frame) { return *static_cast<RetentionLayerLayerBlock *>(frame->privateData)->state; }

// The cursor's bookmark as the layer below gives it; empty when it has none.
std::vector<uint8_t> LowerBookmark(const LayerFrame *frame) {
  EngineCursorProperties properties{};
  if (CallLower<PropertiesSlot>(frame, kSlotGetCursorProperties, &properties) != 0 || !properties.bookmarkSize)
    return {};
  std::vector<uint8_t> bookmark(properties.bookmarkSize);
  if (CallLower<GetBookmarkSlot>(frame, kSlotGetBookmark, static_cast<void *>(bookmark.data())) != 0) return {};
  return bookmark;
}

// Calls a clone with deleted records shown when it answered "deleted"
// because the deleted setting reached it.
template <typename Call>
uint16_t OnCloneShowingDeleted(const RetentionState &s, ENGHandle clone, Call call) {
  uint16_t result = call();
  if (result != kEngRecordGone || !(clone == s.shadow ? s.shadowHidesDeleted : s.naturalHidesDeleted)) return result;
  EngineSetProperty(clone, kPropCursorDeletedVisible, 1);
  result = call();
  EngineSetProperty(clone, kPropCursorDeletedVisible, 0);
  return result;
}

// A clone put on the cursor's record, which may be one the deleted setting
// hides from the clone.
uint16_t MoveCloneTo(const RetentionState &s, ENGHandle clone, const std::vector<uint8_t> &bookmark) {
  return OnCloneShowingDeleted(s, clone, [&] { return EngineGoBookmark(clone, bookmark.data()); });
}

bool EnsureShadow(const LayerFrame *frame) {
  RetentionState &s = StateOf(frame);
  if (s.shadow) return true;
  ENGHandle shadow = 0;
  if (EngineCloneCursor(s.cursor, 0, 0, &shadow) != 0) return false;
  EngineSetProperty(shadow, kPropCursorDeletedVisible, 1);
  EngineResetKeyRange(shadow);
  s.shadow = shadow;
  s.shadowPositioned = false;
  s.shadowHidesDeleted = false;
  return true;
}

bool EnsureNaturalCursor(const LayerFrame *frame) {
  RetentionState &s = StateOf(frame);
  if (s.natural) return true;
  if (!EnsureShadow(frame)) return false;
  ENGHandle natural = 0;
  if (EngineCloneCursor(s.shadow, 0, 0, &natural) != 0) return false;
  EngineResetKeyRange(natural);
  EngineSwitchCursorIndex(natural, "", "", 0, 0);
  EngineSetProperty(natural, kPropCursorDeletedVisible, 1);
  s.natural = natural;
  s.naturalHidesDeleted = false;
  return true;
}

// The shadow, moved to the cursor's record the first time after each move
// of the cursor; 0 when it cannot be had or moved.
ENGHandle GetShadowCursor(const LayerFrame *frame) {
  RetentionState &s = StateOf(frame);
  if (!EnsureShadow(frame)) return 0;
  if (!s.shadowPositioned) {
    const std::vector<uint8_t> bookmark = LowerBookmark(frame);
    if (bookmark.empty() || MoveCloneTo(s, s.shadow, bookmark) != 0) return 0;
    s.shadowPositioned = true;
  }
  return s.shadow;
}

// The natural clone, moved to the cursor's record; 0 when it cannot be.
ENGHandle PositionedNaturalCursor(const LayerFrame *frame) {
  RetentionState &s = StateOf(frame);
  const std::vector<uint8_t> bookmark = LowerBookmark(frame);
  if (bookmark.empty() || !EnsureNaturalCursor(frame) || MoveCloneTo(s, s.natural, bookmark) != 0) return 0;
  return s.natural;
}

void CloseClones(RetentionState &s) {
  s.filterPairs.clear();
  if (s.natural) EngineCloseHandle(&s.natural);
  if (s.shadow) EngineCloseHandle(&s.shadow);
  s.natural = s.shadow = 0;
  s.shadowPositioned = false;
  s.state = 0;
}

// ---- Reads ----

// Calls the cursor with deleted records shown, which they were not when it
// answered "deleted".
template <typename Call>
uint16_t ShowingDeleted(const LayerFrame *frame, Call call) {
  CallLower<SetPropertySlot>(frame, kSlotSetProperty, static_cast<uint32_t>(kPropCursorDeletedVisible),
                             static_cast<uintptr_t>(1));
  const uint16_t result = call();
  CallLower<SetPropertySlot>(frame, kSlotSetProperty, static_cast<uint32_t>(kPropCursorDeletedVisible),
                             static_cast<uintptr_t>(0));
  return result;
}

// A record the cursor cannot see: read through the shadow, and when the
// shadow cannot see it either through the natural clone, which then serves
// the reads until the next move.
uint16_t ReadOutOfView(const LayerFrame *frame, uint16_t result, uint16_t lock, void *record,
                       EngineRecordProperties *properties) {
  RetentionState &s = StateOf(frame);
  if (const ENGHandle shadow = GetShadowCursor(frame)) {
    const uint16_t shadowResult =
        OnCloneShowingDeleted(s, shadow, [&] { return EngineFetchCurrentRecord(shadow, lock, record, properties); });
    if (shadowResult != kEngRecordNotInView) return shadowResult;
  }
  const ENGHandle natural = PositionedNaturalCursor(frame);
  if (!natural) return result;
  const uint16_t naturalResult =
      OnCloneShowingDeleted(s, natural, [&] { return EngineFetchCurrentRecord(natural, lock, record, properties); });
  if (naturalResult == 0) s.state = 2;
  return naturalResult == 0 ? naturalResult : result;
}

uint16_t ReadRetained(const LayerFrame *frame, int slot, uint16_t lock, void *record,
                      EngineRecordProperties *properties) {
  RetentionState &s = StateOf(frame);
  // The natural clone sees every record, deleted ones once shown.
  if (s.state == 2)
    return OnCloneShowingDeleted(s, s.natural,
                                 [&] { return EngineFetchCurrentRecord(s.natural, lock, record, properties); });
  uint16_t result = CallLower<FetchSlot>(frame, slot, lock, record, properties);
  if (result == kEngRecordGone)
    result = ShowingDeleted(frame, [&] { return CallLower<FetchSlot>(frame, slot, lock, record, properties); });
  if (result == kEngRecordNotInView) result = ReadOutOfView(frame, result, lock, record, properties);
  return result;
}

template <int Slot>
uint16_t RetentionLayerFetchCurrent(const LayerFrame *frame, ENGHandle, uint16_t lock, void *record,
                      EngineRecordProperties *properties) {
  return ReadRetained(frame, Slot, lock, record, properties);
}

// ---- Moves ----

// A move of the cursor: its reads go through it again and the shadow must
// find its record anew.
void NoteMove(const LayerFrame *frame) {
  RetentionState &s = StateOf(frame);
  s.state = 0;
  s.shadowPositioned = false;
}

template <int Slot, typename F, typename... A>
uint16_t Move(const LayerFrame *frame, ENGHandle, A... args) {
  NoteMove(frame);
  return CallLower<F>(frame, Slot, args...);
}

// The end of the table: a record appended through the natural clone that
// the cursor cannot see is still the last one there.
uint16_t MoveToEnd(const LayerFrame *frame, ENGHandle) {
  RetentionState &s = StateOf(frame);
  NoteMove(frame);
  if (s.counter > 0 && s.natural) s.state = 2;
  return CallLower<CursorSlot>(frame, kSlotMoveToEnd);
}

// A place set by number, a re-read of the record or of the record count,
// and the key range given back go through the natural clone once it
// exists; it then serves the reads, seeing its record whatever the
// cursor's view, and the driver's next read brings the cursor there
// (ReadThroughRetention). The clone first takes the cursor's record where
// the call keeps the current record. Without the clone, the cursor.
template <typename Lower, typename Natural>
uint16_t ThroughNatural(const LayerFrame *frame, bool keepsRecord, Lower lower, Natural onNatural) {
  RetentionState &s = StateOf(frame);
  if (!s.natural || (keepsRecord && s.state != 2 && !PositionedNaturalCursor(frame))) {
    NoteMove(frame);
    return lower();
  }
  const uint16_t result = onNatural(s.natural);
  if (result == 0) {
    s.state = 2;
    s.shadowPositioned = false;
  }
  return result;
}

uint16_t GoToNumber(const LayerFrame *frame, ENGHandle, uint32_t n) {
  return ThroughNatural(
      frame, false, [&] { return CallLower<NumberSlot>(frame, kSlotGoToRecordNumber, n); },
      [&](ENGHandle natural) { return EngineOrdinal239(natural, n); });
}

// Sequence numbers count in the cursor's order: the natural clone, in
// record order, names the same record only when the cursor has no order.
uint16_t GoToSequenceNumber(const LayerFrame *frame, ENGHandle, uint32_t n) {
  EngineIndexDescription order{};
  const bool ordered = CallLower<IndexDescriptionSlot>(frame, kSlotGetIndexDescription, static_cast<uint16_t>(0),
                                                       &order) == 0 &&
                       order.orderNumber != 0;
  auto lower = [&] { return CallLower<NumberSlot>(frame, kSlotGoToSequenceNumber, n); };
  uint16_t result = 0;
  if (ordered) {
    NoteMove(frame);
    result = lower();
  } else {
    result = ThroughNatural(frame, false, lower, [&](ENGHandle natural) { return EngineOrdinal222(natural, n); });
  }
  if (result == 0) StateOf(frame).counter = 0;
  return result;
}

uint16_t RereadByBookmark(const LayerFrame *frame, ENGHandle, void *record) {
  const RetentionState &s = StateOf(frame);
  return ThroughNatural(
      frame, true, [&] { return CallLower<RecordSlot>(frame, kSlotRereadByBookmark, record); },
      [&](ENGHandle natural) {
        return OnCloneShowingDeleted(s, natural, [&] { return EngineOrdinal69(natural, record); });
      });
}

uint16_t RereadRecordCount(const LayerFrame *frame, ENGHandle, uint32_t *count) {
  const uint16_t result = ThroughNatural(
      frame, true, [&] { return CallLower<CountSlot>(frame, kSlotRereadRecordCount, count); },
      [&](ENGHandle natural) { return EngineGetRecordCount(natural, count); });
  if (result == 0) StateOf(frame).counter = 0;
  return result;
}

// ---- Writes ----

// A write goes through the cursor that read the record; one refused as
// deleted (it was deleted while deleted records are hidden) is made again
// with them shown.
uint16_t RetentionLayerModifyRecord(const LayerFrame *frame, ENGHandle, const void *record, uint16_t release) {
  RetentionState &s = StateOf(frame);
  auto write = [&] { return CallLower<ModifySlot>(frame, kSlotModifyRecord, record, release); };
  uint16_t result = 0;
  if (s.state == 2)
    result = EngineModifyRecord(s.natural, record, release);
  else if ((result = write()) == kEngRecordGone)
    result = ShowingDeleted(frame, write);
  if (result == 0) s.counter = 0;
  return result;
}

// A deleted record that was appended out of view leaves one less there.
uint16_t DeleteRecord(const LayerFrame *frame, ENGHandle, void *record) {
  RetentionState &s = StateOf(frame);
  if (s.state != 2) return CallLower<RecordSlot>(frame, kSlotDeleteRecord, record);
  if (s.counter > 0) --s.counter;
  return EngineDeleteRecord(s.natural, record);
}

// New records go through the cursor that holds the current record; one
// appended through the natural clone is counted as out of the cursor's
// view until a write, a new place or the next move shows otherwise.
uint16_t AppendRecord(const LayerFrame *frame, ENGHandle, const void *record) {
  RetentionState &s = StateOf(frame);
  if (s.state != 2) return CallLower<BookmarkSlot>(frame, kSlotAppendRecord, record);
  const uint16_t result = EngineAppendRecord(s.natural, record);
  if (result == 0) ++s.counter;
  return result;
}

uint16_t InsertRecord(const LayerFrame *frame, ENGHandle, uint16_t lock, const void *record) {
  RetentionState &s = StateOf(frame);
  return s.state == 2 ? EngineInsertRecord(s.natural, lock, record)
                      : CallLower<InsertSlot>(frame, kSlotInsertRecord, lock, record);
}

uint16_t InsertAtPosition(const LayerFrame *frame, ENGHandle, const void *record) {
  RetentionState &s = StateOf(frame);
  return s.state == 2 ? EngineOrdinal831(s.natural, record)
                      : CallLower<BookmarkSlot>(frame, kSlotInsertAtPosition, record);
}

uint16_t RecallRecord(const LayerFrame *frame, ENGHandle) {
  RetentionState &s = StateOf(frame);
  return s.state == 2 ? EngineOrdinal830(s.natural) : CallLower<CursorSlot>(frame, kSlotRecallRecord);
}

uint16_t AppendBlock(const LayerFrame *frame, ENGHandle, uint16_t count, const void *records) {
  RetentionState &s = StateOf(frame);
  return s.state == 2 ? EngineOrdinal49(s.natural, count, records)
                      : CallLower<InsertSlot>(frame, kSlotAppendBlock, count, records);
}

uint16_t ReleaseRecordLock(const LayerFrame *frame, ENGHandle, uint16_t all) {
  RetentionState &s = StateOf(frame);
  return s.state == 2 ? EngineReleaseRecordLock(s.natural, all)
                      : CallLower<ReleaseLockSlot>(frame, kSlotReleaseRecordLock, all);
}

// ---- Bookmarks ----
// Header words: the kind, the owner's identification, the number a kind-1
// bookmark is compared by (-1 in the layer's own); the engine's bookmark
// follows the header and one unused byte ends it.
constexpr size_t kRetentionLayerHeaderSize = 48;
constexpr uint16_t kBookmarkGrowth = kRetentionLayerHeaderSize + 1;

int32_t Word(const void *bookmark, int index) {
  int32_t word = 0;
  std::memcpy(&word, static_cast<const uint8_t *>(bookmark) + 4 * index, 4);
  return word;
}

uint16_t GetCursorProperties(const LayerFrame *frame, ENGHandle, EngineCursorProperties *properties) {
  StateOf(frame).frame = frame;
  const uint16_t result = CallLower<PropertiesSlot>(frame, kSlotGetCursorProperties, properties);
  if (result == 0 && properties) properties->bookmarkSize = static_cast<uint16_t>(properties->bookmarkSize + kBookmarkGrowth);
  return result;
}

uint16_t RetentionLayerGetBookmark(const LayerFrame *frame, ENGHandle, void *bookmark) {
  RetentionState &s = StateOf(frame);
  EngineCursorProperties properties{};
  if (const uint16_t result = CallLower<PropertiesSlot>(frame, kSlotGetCursorProperties, &properties)) return result;
  auto *out = static_cast<uint8_t *>(bookmark);
  // The record read through the natural clone is the one the bookmark names.
  if (s.state == 2 && EngineGetBookmark(s.natural, out + kRetentionLayerHeaderSize) == 0) {
    CallLower<BookmarkSlot>(frame, kSlotGoToBookmark, static_cast<const void *>(out + kRetentionLayerHeaderSize));
    s.shadowPositioned = false;
  }
  std::memset(out, 0, kRetentionLayerHeaderSize);
  const int32_t words[3] = {kPlainBookmark, static_cast<int32_t>(s.owner->GetDriverSlot()), -1};
  std::memcpy(out, words, sizeof words);
  out[kRetentionLayerHeaderSize + properties.bookmarkSize] = 0;
  return CallLower<GetBookmarkSlot>(frame, kSlotGetBookmark, static_cast<void *>(out + kRetentionLayerHeaderSize));
}

uint16_t GoToBookmark(const LayerFrame *frame, ENGHandle, const void *bookmark) {
  const int32_t kind = Word(bookmark, 0);
  if (kind != kPlainBookmark && kind != kAcceptedBookmark) return kForeignBookmark;
  NoteMove(frame);
  return CallLower<BookmarkSlot>(frame, kSlotGoToBookmark,
                                 static_cast<const void *>(static_cast<const uint8_t *>(bookmark) + kRetentionLayerHeaderSize));
}

uint16_t CompareBookmarks(const LayerFrame *frame, ENGHandle, const void *a, const void *b, int16_t *order) {
  const bool numberedA = Word(a, 0) == kNumberedBookmark, numberedB = Word(b, 0) == kNumberedBookmark;
  if (numberedA || numberedB) {
    if (order) {
      const int32_t x = Word(a, 2), y = Word(b, 2);
      *order = static_cast<int16_t>(!numberedB ? 1 : !numberedA ? -1 : x < y ? -1 : x > y ? 1 : 0);
    }
    return 0;
  }
  return CallLower<CompareBookmarksSlot>(frame, kSlotCompareBookmarks,
                                         static_cast<const void *>(static_cast<const uint8_t *>(a) + kRetentionLayerHeaderSize),
                                         static_cast<const void *>(static_cast<const uint8_t *>(b) + kRetentionLayerHeaderSize),
                                         order);
}

// ---- Indexes, ranges, properties and filters: the clones follow ----

// Open indexes belong to the table, so the clones see an index opened or
// closed through the cursor; the shadow follows the order the cursor is
// left with when its order's index closes.
uint16_t CloseIndex(const LayerFrame *frame, ENGHandle, const char *name, uint16_t reserved) {
  const uint16_t result = CallLower<IndexNameSlot>(frame, kSlotCloseIndex, name, reserved);
  RetentionState &s = StateOf(frame);
  EngineIndexDescription order{};
  if (result == 0 && s.shadow) {
    const bool ordered = CallLower<IndexDescriptionSlot>(frame, kSlotGetIndexDescription, static_cast<uint16_t>(0),
                                                         &order) == 0 &&
                         order.orderNumber != 0;
    EngineSwitchCursorIndex(s.shadow, ordered ? order.indexName : "", ordered ? order.tagName : "", 0, 0);
    s.shadowPositioned = false;
  }
  return result;
}

// A new order: the shadow takes it too. An order that may leave out the
// current record (a unique or conditional Koral index) keeps it readable
// through the natural clone until the next move.
uint16_t RetentionLayerSwitchIndex(const LayerFrame *frame, ENGHandle, const char *indexName, const char *tagName,
                     uint16_t reserved, uint16_t keepCurrent) {
  RetentionState &s = StateOf(frame);
  const std::vector<uint8_t> before = LowerBookmark(frame);
  const uint16_t result = CallLower<SwitchIndexSlot>(frame, kSlotSwitchIndex, indexName, tagName, reserved, keepCurrent);
  if (result) return result;
  if (s.shadow && EngineSwitchCursorIndex(s.shadow, indexName, tagName, reserved, keepCurrent) == kEngRecordNotInView)
    EngineSwitchCursorIndex(s.shadow, indexName, tagName, reserved, 0);
  s.shadowPositioned = false;
  s.state = 0;
  EngineIndexDescription order{};
  const bool leavesOut = s.owner->IsKoralTable() &&
                         CallLower<IndexDescriptionSlot>(frame, kSlotGetIndexDescription, static_cast<uint16_t>(0),
                                                         &order) == 0 &&
                         order.orderNumber != 0 && (order.unique || order.subset || order.condition[0]);
  if (leavesOut && keepCurrent && !before.empty() && EnsureNaturalCursor(frame) &&
      EngineGoBookmark(s.natural, before.data()) == 0)
    s.state = 2;
  return result;
}

// A range may leave out the current record: it stays readable through the
// natural clone until the next move.
uint16_t SetKeyRange(const LayerFrame *frame, ENGHandle, uint16_t keyIsRecord, uint16_t lowFields,
                     uint16_t lowLength, const void *lowKey, uint16_t lowIncluded, uint16_t highFields,
                     uint16_t highLength, const void *highKey, uint16_t highIncluded) {
  RetentionState &s = StateOf(frame);
  const ENGHandle natural = lowKey || highKey ? PositionedNaturalCursor(frame) : 0;
  const uint16_t result = CallLower<SetKeyRangeSlot>(frame, kSlotSetKeyRange, keyIsRecord, lowFields, lowLength,
                                                     lowKey, lowIncluded, highFields, highLength, highKey,
                                                     highIncluded);
  if (result) return result;
  if (s.shadow)
    EngineSetKeyRange(s.shadow, keyIsRecord, lowFields, lowLength, lowKey, lowIncluded, highFields, highLength,
                      highKey, highIncluded);
  s.shadowPositioned = false;
  s.state = natural ? 2 : 0;
  return result;
}

// The cursor and the shadow lose their range whatever the natural clone
// does (it has none); the current record stays current through the clone.
uint16_t ResetKeyRange(const LayerFrame *frame, ENGHandle) {
  RetentionState &s = StateOf(frame);
  const uint16_t result = ThroughNatural(
      frame, true, [&] { return CallLower<CursorSlot>(frame, kSlotResetKeyRange); },
      [&](ENGHandle natural) {
        const uint16_t reset = CallLower<CursorSlot>(frame, kSlotResetKeyRange);
        return reset ? reset : EngineResetKeyRange(natural);
      });
  if (s.shadow) EngineResetKeyRange(s.shadow);
  s.shadowPositioned = false;
  if (result == 0) s.counter = 0;
  return result;
}

// Properties reach the clones too, the deleted setting among them: a clone
// that then hides a deleted record the layer must read shows it for that
// read (OnCloneShowingDeleted).
uint16_t SetProperty(const LayerFrame *frame, ENGHandle, uint32_t property, uintptr_t value) {
  const uint16_t result = CallLower<SetPropertySlot>(frame, kSlotSetProperty, property, value);
  RetentionState &s = StateOf(frame);
  if (result) return result;
  const bool deleted = property == static_cast<uint32_t>(kPropCursorDeletedVisible);
  if (s.shadow && EngineSetProperty(s.shadow, property, value) == 0 && deleted) s.shadowHidesDeleted = value == 0;
  if (s.natural && EngineSetProperty(s.natural, property, value) == 0 && deleted) s.naturalHidesDeleted = value == 0;
  return result;
}

uint16_t RefreshCursor(const LayerFrame *frame, ENGHandle) {
  RetentionState &s = StateOf(frame);
  const uint16_t result = CallLower<CursorSlot>(frame, kSlotRefreshCursor);
  if (s.shadow) EngineRefreshCursor(s.shadow);
  return result;
}

// The cursor's record filters are mirrored on the shadow, pair by pair.
uint16_t AddRecordFilter(const LayerFrame *frame, ENGHandle, uintptr_t clientData, uint16_t priority,
                         uint16_t canAbort, const void *tree, EngineRecordFilterFunction *callback,
                         ENGHandle *filter) {
  const uint16_t result = CallLower<AddFilterSlot>(frame, kSlotAddRecordFilter, clientData, priority, canAbort, tree,
                                                   callback, filter);
  RetentionState &s = StateOf(frame);
  ENGHandle copy = 0;
  if (result == 0 && filter && *filter && EnsureShadow(frame) &&
      EngineAddRecordFilter(s.shadow, clientData, priority, canAbort, tree, callback, &copy) == 0) {
    s.filterPairs.emplace_back(*filter, copy);
    s.shadowPositioned = false;
  }
  return result;
}

// Drop (filter 0: every filter), activate and deactivate reach the copies.
template <int Slot>
uint16_t FilterCall(const LayerFrame *frame, ENGHandle, ENGHandle filter) {
  const uint16_t result = CallLower<FilterSlot>(frame, Slot, filter);
  RetentionState &s = StateOf(frame);
  for (auto pair = s.filterPairs.begin(); pair != s.filterPairs.end();) {
    if (filter != 0 && pair->first != filter) {
      ++pair;
      continue;
    }
    if (Slot == kSlotDropRecordFilter) {
      EngineDropRecordFilter(s.shadow, pair->second);
      pair = s.filterPairs.erase(pair);
      continue;
    }
    if (Slot == kSlotActivateRecordFilter) EngineActivateRecordFilter(s.shadow, pair->second);
    if (Slot == kSlotDeactivateRecordFilter) EngineDeactivateRecordFilter(s.shadow, pair->second);
    ++pair;
  }
  s.shadowPositioned = false;
  return result;
}

const LayerFunctions &RetentionFunctions() {
  static const LayerFunctions table = [] {
    LayerFunctions t{};
    SetSlot(t, kSlotGetCursorProperties, &GetCursorProperties);
    SetSlot(t, kSlotFetchCurrent, &RetentionLayerFetchCurrent<kSlotFetchCurrent>);
    SetSlot(t, kSlotFetchCurrentLocked, &RetentionLayerFetchCurrent<kSlotFetchCurrentLocked>);
    SetSlot(t, kSlotFetchNext, &Move<kSlotFetchNext, FetchSlot, uint16_t, void *, EngineRecordProperties *>);
    SetSlot(t, kSlotFetchPrior, &Move<kSlotFetchPrior, FetchSlot, uint16_t, void *, EngineRecordProperties *>);
    SetSlot(t, kSlotFetchRelative,
            &Move<kSlotFetchRelative, FetchRelativeSlot, int32_t, uint16_t, void *, EngineRecordProperties *>);
    SetSlot(t, kSlotMoveToBeginning, &Move<kSlotMoveToBeginning, CursorSlot>);
    SetSlot(t, kSlotMoveToEnd, &MoveToEnd);
    SetSlot(t, kSlotSetToCursor, &Move<kSlotSetToCursor, SetToCursorSlot, ENGHandle>);
    SetSlot(t, kSlotRereadByBookmark, &RereadByBookmark);
    SetSlot(t, kSlotGoToSequenceNumber, &GoToSequenceNumber);
    SetSlot(t, kSlotGoToRecordNumber, &GoToNumber);
    SetSlot(t, kSlotRereadRecordCount, &RereadRecordCount);
    SetSlot(t, kSlotPositionOnKey,
            &Move<kSlotPositionOnKey, PositionOnKeySlot, uint16_t, uint16_t, uint16_t, uint16_t, const void *>);
    SetSlot(t, kSlotSeekAndRead,
            &Move<kSlotSeekAndRead, SeekAndReadSlot, uint16_t, uint16_t, uint16_t, const void *, void *>);
    SetSlot(t, kSlotModifyRecord, &RetentionLayerModifyRecord);
    SetSlot(t, kSlotDeleteRecord, &DeleteRecord);
    SetSlot(t, kSlotAppendRecord, &AppendRecord);
    SetSlot(t, kSlotInsertRecord, &InsertRecord);
    SetSlot(t, kSlotInsertAtPosition, &InsertAtPosition);
    SetSlot(t, kSlotRecallRecord, &RecallRecord);
    SetSlot(t, kSlotAppendBlock, &AppendBlock);
    SetSlot(t, kSlotReleaseRecordLock, &ReleaseRecordLock);
    SetSlot(t, kSlotGetBookmark, &RetentionLayerGetBookmark);
    SetSlot(t, kSlotGoToBookmark, &GoToBookmark);
    SetSlot(t, kSlotCompareBookmarks, &CompareBookmarks);
    SetSlot(t, kSlotCloseIndex, &CloseIndex);
    SetSlot(t, kSlotSwitchIndex, &RetentionLayerSwitchIndex);
    SetSlot(t, kSlotSetKeyRange, &SetKeyRange);
    SetSlot(t, kSlotResetKeyRange, &ResetKeyRange);
    SetSlot(t, kSlotSetProperty, &SetProperty);
    SetSlot(t, kSlotRefreshCursor, &RefreshCursor);
    SetSlot(t, kSlotAddRecordFilter, &AddRecordFilter);
    SetSlot(t, kSlotDropRecordFilter, &FilterCall<kSlotDropRecordFilter>);
    SetSlot(t, kSlotActivateRecordFilter, &FilterCall<kSlotActivateRecordFilter>);
    SetSlot(t, kSlotDeactivateRecordFilter, &FilterCall<kSlotDeactivateRecordFilter>);
    return t;
  }();
  return table;
}

RetentionState *StateOfDriver(const CMerlaDriver &driver) {
  auto found = States().find(&driver);
  return found == States().end() || !found->second->frame ? nullptr : found->second.get();
}

}  // namespace

unsigned short MarkAppendedOutOfView(CMerlaDriver &driver) {
  RetentionState *s = StateOfDriver(driver);
  if (!s) return kEngNotApplicable;
  if (s->natural) s->state = 2;
  return 0;
}

unsigned short GoToRecordNumber(CMerlaDriver &driver, uint32_t n) {
  RetentionState *s = StateOfDriver(driver);
  if (!s) return kEngNotApplicable;
  if (!EnsureNaturalCursor(s->frame)) return kEngNotApplicable;
  const uint16_t result = EngineOrdinal239(s->natural, n);
  s->shadowPositioned = false;
  s->state = result == 0 ? 2 : 0;
  return result;
}

unsigned short ReadThroughRetention(CMerlaDriver &driver, uint16_t lock, void *record,
                                    EngineRecordProperties *properties) {
  RetentionState *s = StateOfDriver(driver);
  if (!s) return kEngNotApplicable;
  if (s->state == 2) {
    EngineCursorProperties cursor{};
    if (const uint16_t result = CallLower<PropertiesSlot>(s->frame, kSlotGetCursorProperties, &cursor)) return result;
    std::vector<uint8_t> bookmark(cursor.bookmarkSize);
    if (const uint16_t result = EngineGetBookmark(s->natural, bookmark.data())) return result;
    // The record may be one the cursor hides as deleted.
    auto go = [&] { return CallLower<BookmarkSlot>(s->frame, kSlotGoToBookmark, static_cast<const void *>(bookmark.data())); };
    uint16_t result = go();
    if (result == kEngRecordGone) result = ShowingDeleted(s->frame, go);
    if (result) return result;
    s->shadowPositioned = false;
  }
  return EngineFetchCurrentRecord(s->cursor, lock, record, properties);
}

unsigned short ApplyRecordFilter(CMerlaDriver &driver, uint16_t lock, void *record,
                                 EngineRecordProperties *properties) {
  RetentionState *s = StateOfDriver(driver);
  if (!s) return kEngNotApplicable;
  // The first layer below whose kind is the record filter's, else the
  // table's own cursor at the bottom.
  const LayerFrame *layer = s->frame->lower;
  while (layer->kind != kFilterLayerKind && layer->lower) layer = layer->lower;
  return CallAt<FetchSlot>(layer, lock ? kSlotFetchCurrentLocked : kSlotFetchCurrent, lock, record, properties);
}

unsigned short SeekThroughNaturalCursor(CMerlaDriver &driver, const EngineIndexDescription &order,
                                        const SearchKey &key) {
  RetentionState *s = StateOfDriver(driver);
  if (!s) return kEngNotApplicable;
  if (!EnsureNaturalCursor(s->frame)) return kEngNotApplicable;
  // The record the clone serves the reads from is found again afterwards.
  std::vector<uint8_t> served;
  EngineCursorProperties properties{};
  if (s->state == 2 && EngineGetCursorProperties(s->natural, &properties) == 0) {
    served.resize(properties.bookmarkSize);
    if (EngineGetBookmark(s->natural, served.data()) != 0) served.clear();
  }
  // The clone is switched by the driver's names, in the program's set.
  EngineIndexDescription own{};
  const bool ordered = driver.GetIndexDescriptionWithCharset(s->natural, 0, own) == 0 && own.orderNumber != 0;
  const bool differs = !ordered || strcasecmp(own.indexName, order.indexName) != 0 ||
                       strcasecmp(own.tagName, order.tagName) != 0;
  if (differs) {
    if (const uint16_t result =
            driver.SwitchIndexWithCharset(s->natural, IndexFileOf(order), IndexTagOf(order), 0))
      return result;
  }
  EngineSetProperty(s->natural, kPropCursorExactCompare, GetRuntimeSettings().exact ? 0 : 1);
  const uint16_t result = key.overlong ? static_cast<uint16_t>(kEngNoEqualKey)
                                       : EngineOrdinal254(s->natural, key.keyIsRecord, key.fields, key.partialLength,
                                                          key.bytes.data(), nullptr);
  if (differs)
    driver.SwitchIndexWithCharset(s->natural, ordered ? IndexFileOf(own) : "", ordered ? IndexTagOf(own) : "", 0);
  if (s->state == 2 && (served.empty() || EngineGoBookmark(s->natural, served.data()) != 0)) s->state = 0;
  return result;
}

unsigned short InstallRetentionLayer(CMerlaDriver &driver) {
  if (driver.GetWorkArea() == kScratchWorkArea) return 0;
  RemoveRetentionLayer(driver);
  void *block = nullptr;
  const uint16_t result = EngineInstallCursorFunctionTable(driver.GetCursor(), kRetentionLayerKind,
                                                           &RetentionFunctions(), sizeof(RetentionLayerLayerBlock), &block);
  if (result) return result;
  auto state = std::make_unique<RetentionState>();
  state->owner = &driver;
  state->cursor = driver.GetCursor();
  static_cast<RetentionLayerLayerBlock *>(block)->state = state.get();
  RetentionState &installed = *state;
  States()[&driver] = std::move(state);
  // The layer learns its frame from the engine's first call through it.
  EngineCursorProperties properties{};
  EngineGetCursorProperties(driver.GetCursor(), &properties);
  if (!installed.frame) {
    RemoveRetentionLayer(driver);
    return kEngNotApplicable;
  }
  return 0;
}

void ResetRetentionLayer(CMerlaDriver &driver) {
  auto found = States().find(&driver);
  if (found != States().end()) CloseClones(*found->second);
}

void RemoveRetentionLayer(CMerlaDriver &driver) {
  auto found = States().find(&driver);
  if (found == States().end()) return;
  CloseClones(*found->second);
  if (driver.GetCursor()) EngineRemoveCursorFunctionTable(found->second->cursor, kRetentionLayerKind);
  States().erase(found);
}
