// The layout of a bookmark value (tag 48), the record position scripts keep:
// a run-time memory block of the bookmark size + 50 bytes holding 8 unused
// bytes, the marker -1, the number of the rowset that took it, the length
// (the bookmark size + 49), an index name (32 bytes) and the engine's
// bookmark. Rowsets make them; a RECORD scope goes to one of its table's,
// which it knows by the cursor of the rowset the value names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/engine/engine_calls.h"

constexpr size_t kBookmarkMarker = 8;
constexpr size_t kBookmarkRowset = 12;
constexpr size_t kBookmarkLength = 14;
constexpr size_t kBookmarkData = 48;
constexpr int32_t kBookmarkBlockKind = 2;
// What the length word holds beyond the engine's bookmark size.
constexpr uint16_t kBookmarkLengthExtra = 49;

// The engine cursor of rowset n (0 when it is closed or gone), as the
// data-access layer answers it once it installed its lookup; 0 before.
using RowsetCursorLookup = ENGHandle (*)(uint16_t rowset);
void SetRowsetCursorLookup(RowsetCursorLookup lookup);
ENGHandle RowsetCursorOf(uint16_t rowset);
