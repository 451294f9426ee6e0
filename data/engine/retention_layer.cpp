// The retention layer's slot functions. A read of the current record that
// the cursor answers with "deleted" is made again with deleted records
// shown for that one read; one answered "not in view" (an edit took it out
// of the filter) is made again below the record filters; every other answer
// passes unchanged.
#include "data/engine/retention_layer.h"

#include "data/engine/cursor_layers.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_area_context.h"

namespace {

// The layer below the record filters, or null when the cursor has none.
const LayerFrame *BelowFilters(const LayerFrame *frame) {
  for (const LayerFrame *layer = frame->lower; layer && layer->lower; layer = layer->lower)
    if (layer->kind == kFilterLayerKind) return layer->lower;
  return nullptr;
}

uint16_t ReadRetained(const LayerFrame *frame, int slot, uint16_t lock, void *record,
                      EngineRecordProperties *properties) {
  uint16_t result = CallLower<FetchSlot>(frame, slot, lock, record, properties);
  if (result == kEngRecordNotInView) {
    const LayerFrame *below = BelowFilters(frame);
    return below ? CallAt<FetchSlot>(below, slot, lock, record, properties) : result;
  }
  if (result != kEngRecordGone) return result;
  uint16_t shown = 1;
  CallLower<SetPropertySlot>(frame, kSlotSetProperty, static_cast<uint32_t>(kPropCursorDeletedVisible),
                             static_cast<uintptr_t>(shown));
  result = CallLower<FetchSlot>(frame, slot, lock, record, properties);
  CallLower<SetPropertySlot>(frame, kSlotSetProperty, static_cast<uint32_t>(kPropCursorDeletedVisible),
                             static_cast<uintptr_t>(0));
  return result;
}

uint16_t FetchCurrent(const LayerFrame *frame, ENGHandle, uint16_t lock, void *record,
                      EngineRecordProperties *properties) {
  return ReadRetained(frame, kSlotFetchCurrent, lock, record, properties);
}

uint16_t FetchCurrentLocked(const LayerFrame *frame, ENGHandle, uint16_t lock, void *record,
                            EngineRecordProperties *properties) {
  return ReadRetained(frame, kSlotFetchCurrentLocked, lock, record, properties);
}

const LayerFunctions &RetentionFunctions() {
  static const LayerFunctions table = [] {
    LayerFunctions t{};
    SetSlot(t, kSlotFetchCurrent, &FetchCurrent);
    SetSlot(t, kSlotFetchCurrentLocked, &FetchCurrentLocked);
    return t;
  }();
  return table;
}

}  // namespace

unsigned short InstallRetentionLayer(CMerlaDriver &driver) {
  if (driver.GetWorkArea() == kScratchWorkArea) return 0;
  void *block = nullptr;
  return EngineInstallCursorFunctionTable(driver.GetCursor(), kRetentionLayerKind, &RetentionFunctions(), 0, &block);
}

void RemoveRetentionLayer(CMerlaDriver &driver) {
  if (driver.GetWorkArea() == kScratchWorkArea || !driver.GetCursor()) return;
  EngineRemoveCursorFunctionTable(driver.GetCursor(), kRetentionLayerKind);
}
