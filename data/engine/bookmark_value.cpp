// Which cursor a bookmark value was taken on: the rowsets live in the
// data-access layer, which installs the lookup at start-up.
#include "data/engine/bookmark_value.h"

namespace {

RowsetCursorLookup &Lookup() {
  static RowsetCursorLookup lookup = nullptr;
  return lookup;
}

}  // namespace

void SetRowsetCursorLookup(RowsetCursorLookup lookup) { Lookup() = lookup; }

ENGHandle RowsetCursorOf(uint16_t rowset) { return Lookup() ? Lookup()(rowset) : 0; }
