// The layer stack of one cursor: the layers callers installed and the
// engine's own, kept in their fixed order over the driver, each with its
// complete function table and its frame. A clone starts with no layers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/include/corda/cursor_layer.h"

// State the engine keeps for a layer of its own (the filter set of kind 4).
class EngineLayerState {
 public:
  virtual ~EngineLayerState() = default;
};

class CursorLayers {
 public:
  explicit CursorLayers(ENGHandle cursor);
  CursorLayers(const CursorLayers &) = delete;
  CursorLayers &operator=(const CursorLayers &) = delete;

  // The frame calls enter: the top layer's, else the driver's.
  const CordaLayerFrame *Top() const;
  bool Empty() const { return layers_.empty(); }
  bool Has(uint16_t kind) const { return Find(kind) != nullptr; }
  // The engine state of an engine layer of that kind, or null.
  EngineLayerState *StateOf(uint16_t kind) const;
  // The frame of the layer of that kind (its lower link reaches the layer below), or null.
  const CordaLayerFrame *FrameOf(uint16_t kind) const;

  // Puts a layer in its place; entries left null pass the call on. The
  // private block is zeroed, privateSize bytes (at least one).
  void *Install(uint16_t kind, const CordaCursorFunctions &functions, uint32_t privateSize);
  // An engine layer whose frame's private data is its state.
  void InstallEngineLayer(uint16_t kind, const CordaCursorFunctions &functions,
                          std::unique_ptr<EngineLayerState> state);
  void Remove(uint16_t kind);

  // Calls in progress through this stack: a layer is not removed under them.
  int busy = 0;

 private:
  struct Layer {
    uint16_t kind;
    CordaCursorFunctions functions;
    CordaLayerFrame frame;
    std::unique_ptr<uint8_t[]> privateBlock;
    std::unique_ptr<EngineLayerState> state;
  };
  Layer *Find(uint16_t kind) const;
  void Insert(std::unique_ptr<Layer> layer);
  // Sets each frame's lower link after a change of the stack.
  void Relink();

  ENGHandle cursor_;
  CordaLayerFrame driver_;
  std::vector<std::unique_ptr<Layer>> layers_;  // bottom first
};

// The driver's table: each slot reaches the public operation's own
// implementation (layer-internal slots their driver-level meaning).
const CordaCursorFunctions &DriverFunctions();
// Fills the null entries of a table with functions that pass the call on.
void FillPassThrough(CordaCursorFunctions &functions);
// The layer stack of a cursor handle (a table's cursor or an SQL row
// cursor), made on first use; null when the handle is not a cursor that
// takes layers.
CursorLayers *LayersOf(ENGHandle cursor, bool create);
// Routes the exported cursor operations through their slots: the export
// table's entries become dispatchers and the functions they held become
// the driver's slots.
struct ModuleOrdinalExport;
void RouteCursorOperationsThroughSlots(ModuleOrdinalExport *exports);
