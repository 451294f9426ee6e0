// The engine's layer entries, bound by ordinal like every other entry.
#include "data/engine/cursor_layers.h"

uint16_t EngineInstallCursorFunctionTable(ENGHandle cursor, uint16_t kind, const LayerFunctions *layer,
                                          uint32_t privateSize, void **privateData) {
  return CallEngine(876, cursor, kind, layer, privateSize, privateData);
}

uint16_t EngineRemoveCursorFunctionTable(ENGHandle cursor, uint16_t kind) { return CallEngine(877, cursor, kind); }
