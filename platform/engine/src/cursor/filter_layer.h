// The engine's record-filter layer (kind 4): the filters added to a cursor
// and the slot functions that make its moves skip what they reject.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/src/cursor/cursor_layers.h"
#include "platform/engine/src/cursor/filter_tree.h"

struct RecordFilter {
  ENGHandle id = 0;
  uintptr_t clientData = 0;
  uint16_t priority = 0;
  bool canAbort = false;
  bool active = false;
  std::unique_ptr<FilterTree> tree;
  CordaFilterCallback *callback = nullptr;
  size_t cost = 0;  // cheaper filters run first among equal priorities
};

class FilterSet : public EngineLayerState {
 public:
  enum class Verdict { Accept, Reject, End };

  explicit FilterSet(size_t recordLength) : recordLength_(recordLength) {}
  ENGHandle Add(RecordFilter filter);
  // Filter 0: all of them. False when there is no such filter.
  bool Drop(ENGHandle id);
  bool SetActive(ENGHandle id, bool active);
  bool AnyActive() const;
  size_t RecordLength() const { return recordLength_; }

  // Runs the active filters in order on a record. A callback that fails
  // rejects the record and is remembered for the end of the operation.
  Verdict Judge(const uint8_t *record, uint32_t recordNumber);
  // Whether a callback failed since the last call (and forgets it).
  bool TakeFailure();

 private:
  Verdict JudgeOne(const RecordFilter &filter, const uint8_t *record, uint32_t recordNumber);

  std::vector<RecordFilter> filters_;  // in the order they run
  std::vector<uint8_t> copy_;           // what a callback receives
  size_t recordLength_;
  ENGHandle nextId_ = 1;
  bool failed_ = false;
  bool judging_ = false;  // a callback may not change the filters it runs among
};

// The cursor's filters when one of them is active; null otherwise.
FilterSet *ActiveFilters(ENGHandle cursor);

// The layer's table: moves, the current record, the visible count, seeks
// that read and the block read judge records; every other slot (positioning
// by bookmark, record or sequence number among them: the next fetch of the
// current record then answers "not in view") passes through.
const CordaCursorFunctions &FilterLayerFunctions();
