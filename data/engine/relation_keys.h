// Key searches of a table's current order: the key a script value makes
// for the order (the key's own bytes for a character key, else a scratch
// record holding the value in the order's key field, from which the engine
// takes the key) and the search itself through a cursor layer's lower
// functions, so that a layer can position its own cursor.
#pragma once

#include <cstdint>
#include <vector>

#include "data/engine/cursor_layers.h"
#include "foundation/var.h"

class CMerlaDriver;

struct SearchKey {
  std::vector<uint8_t> bytes;
  uint16_t keyIsRecord = 0;
  uint16_t fields = 0;
  uint16_t partialLength = 0;
};

// 0, or run-time error 163 when the value makes no key of the order. With
// `exact` off a character key matches as a prefix of its own length.
int MakeSearchKey(CMerlaDriver &driver, const EngineIndexDescription &order, const CVar &value, bool exact,
                  SearchKey &key);
// Positions the cursor below the frame just before the first record whose
// key equals the key; kEngNoEqualKey when there is none.
uint16_t PositionOnSearchKey(const LayerFrame *frame, const SearchKey &key);

