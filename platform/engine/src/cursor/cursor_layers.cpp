// The layer stack of a cursor and the operations that change it
// (EngineInstallCursorFunctionTable, EngineRemoveCursorFunctionTable).
#include "platform/engine/src/cursor/cursor_layers.h"

#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"

namespace {

// The place of a kind in the stack from the driver up; kinds of equal rank
// (others) keep the order they were installed in.
int Rank(uint16_t kind) {
  // The smaller the rank, the closer to the driver, whatever the order of installation. A filter
  // (2) installed before cached updates (1) still ends up above them, so the calls it sends down
  // pass through the cached-updates layer.
  switch (kind) {
    case kLayerCachedUpdates: return 1;
    case kLayerFilter: return 2;
    case kLayerRetention: return 3;
    case kLayerRelation: return 4;
    default: return 5;
  }
}

// These two kinds are refused by both exported functions; the engine puts its filter layer in
// through InstallEngineLayer instead.
bool EngineOwnKind(uint16_t kind) { return kind == kLayerFilter || kind == kLayerCachedUpdates; }

}  // namespace

CursorLayers::CursorLayers(ENGHandle cursor)
    : cursor_(cursor), driver_{nullptr, 0, cursor, &DriverFunctions(), nullptr} {}

const CordaLayerFrame *CursorLayers::Top() const { return layers_.empty() ? &driver_ : &layers_.back()->frame; }

CursorLayers::Layer *CursorLayers::Find(uint16_t kind) const {
  for (const auto &l : layers_)
    if (l->kind == kind) return l.get();
  return nullptr;
}

EngineLayerState *CursorLayers::StateOf(uint16_t kind) const {
  Layer *l = Find(kind);
  return l ? l->state.get() : nullptr;
}

const CordaLayerFrame *CursorLayers::FrameOf(uint16_t kind) const {
  Layer *l = Find(kind);
  return l ? &l->frame : nullptr;
}

// A kind may occur once, since Find and Remove identify a layer by its kind alone. The scan passes
// layers of equal or lower rank: with ranks 1, 2 and 5 in place, a layer of rank 3 goes to index 2
// and another of rank 5 goes last.
void CursorLayers::Insert(std::unique_ptr<Layer> layer) {
  if (Find(layer->kind))
    Fail(kEngNotApplicable, "A layer of kind " + std::to_string(layer->kind) + " is already installed.");
  size_t at = 0;
  while (at < layers_.size() && Rank(layers_[at]->kind) <= Rank(layer->kind)) ++at;
  layers_.insert(layers_.begin() + long(at), std::move(layer));
  Relink();
}

// Walks up from the driver and sets each frame's table pointer and lower link. The frames live
// inside separately allocated layers, so their addresses survive growth of the vector; the links
// only need renewing when the neighbours change.
void CursorLayers::Relink() {
  const CordaLayerFrame *below = &driver_;
  for (auto &l : layers_) {
    l->frame.functions = &l->functions;
    l->frame.lower = below;
    below = &l->frame;
  }
}

void *CursorLayers::Install(uint16_t kind, const CordaCursorFunctions &functions, uint32_t privateSize) {
  auto layer = std::make_unique<Layer>();
  layer->kind = kind;
  // The table is copied, so the null entries are filled in the layer's own copy and the caller's
  // table stays as it was.
  layer->functions = functions;
  FillPassThrough(layer->functions);
  size_t size = privateSize ? privateSize : 1;
  layer->privateBlock.reset(new uint8_t[size]());
  layer->frame = CordaLayerFrame{layer->privateBlock.get(), kind, cursor_, nullptr, nullptr};
  // Fetched before the move into Insert, after which layer is null.
  void *block = layer->privateBlock.get();
  Insert(std::move(layer));
  return block;
}

void CursorLayers::InstallEngineLayer(uint16_t kind, const CordaCursorFunctions &functions,
                                      std::unique_ptr<EngineLayerState> state) {
  auto layer = std::make_unique<Layer>();
  layer->kind = kind;
  layer->functions = functions;
  FillPassThrough(layer->functions);
  // The layer owns the state, and its frame carries the same pointer as private data: that is how
  // the slot functions find it.
  layer->state = std::move(state);
  layer->frame = CordaLayerFrame{layer->state.get(), kind, cursor_, nullptr, nullptr};
  Insert(std::move(layer));
}

void CursorLayers::Remove(uint16_t kind) {
  for (auto it = layers_.begin(); it != layers_.end(); ++it) {
    if ((*it)->kind != kind) continue;
    // A layer's frame may be on the call stack of the operation in progress.
    if (busy) Fail(kEngNotAllowedOnObject, "A layer cannot be removed while an operation runs through it.");
    // Erasing frees the layer's private block or state too. Until Relink runs, the frame above
    // still links to the erased one.
    layers_.erase(it);
    Relink();
    return;
  }
  Fail(kEngNotApplicable, "No layer of kind " + std::to_string(kind) + " is installed.");
}

void CursorLayersDeleter::operator()(CursorLayers *layers) const { delete layers; }

CursorLayers *LayersOf(ENGHandle cursor, bool create) {
  EngineState &engine = Engine();
  if (!engine.initialised) return nullptr;
  // TableCursor is the assumption that the loop corrects for the other two kinds; the check after
  // it turns away a handle that is none of the three.
  HandleKind kind = HandleKind::TableCursor;
  for (HandleKind k : {HandleKind::RowCursor, HandleKind::ParadoxCursor})
    if (engine.handles.Holds(cursor, k)) kind = k;
  if (!engine.handles.Holds(cursor, kind)) return nullptr;
  EngineObject &object = engine.handles.Get(cursor, kind);
  if (!object.layers && create) object.layers.reset(new CursorLayers(cursor));
  return object.layers.get();
}

namespace {

// The lookups run for their refusals: they must come before LayersOf, whose null answer for a
// handle that is no cursor would be dereferenced here.
CursorLayers &RequireLayers(ENGHandle cursor) {
  if (IsParadoxCursor(cursor)) ParadoxCursorOf(cursor);  // the session check
  else CursorOf(cursor);  // the cursor's own refusal for other handles
  return *LayersOf(cursor, true);
}

}  // namespace

ENGINE_API ENGResult EngineInstallCursorFunctionTable(ENGHandle cursor, uint16_t kind,
                                                      const CordaCursorFunctions *layer, uint32_t privateSize,
                                                      void **privateData) {
  return Guarded([&] {
    Require(layer);
    Require(privateData);
    if (EngineOwnKind(kind)) Fail(kEngNotApplicable, "Layers of kind 4 and 10 are the engine's own.");
    *privateData = RequireLayers(cursor).Install(kind, *layer, privateSize);
  });
}

ENGINE_API ENGResult EngineRemoveCursorFunctionTable(ENGHandle cursor, uint16_t kind) {
  return Guarded([&] {
    if (EngineOwnKind(kind)) Fail(kEngNotApplicable, "Layers of kind 4 and 10 are the engine's own.");
    RequireLayers(cursor).Remove(kind);
  });
}
