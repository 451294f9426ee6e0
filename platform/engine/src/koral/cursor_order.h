// Table cursors in index order: one step along the controlling index within
// the key range, key seeks that leave the cursor just before an entry, and
// the range itself (bounds compared on a key prefix, inclusive or not; an
// empty range holds nothing).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct KeyRange {
  bool active = false;
  bool empty = false;  // both bounds absent with no key fields
  bool hasLow = false, hasHigh = false;
  bool lowIncluded = true, highIncluded = true;
  std::vector<uint8_t> low, high;
  size_t lowPrefix = 0, highPrefix = 0;
};

class TableCursor;

// Back to natural order when the controlling index was closed meanwhile.
void DropClosedOrder(TableCursor &c);
// One step (+1 or -1) in index order from where the cursor is; false at
// either end of the order or of the range (the cursor is left unchanged).
bool OrderedStep(TableCursor &c, long step);
// Puts the cursor on record n in its index order (after a move by record
// number or bookmark, an append or a write that changed its key).
void FollowRecord(TableCursor &c, uint32_t record);
// Whether a key lies inside the cursor's range.
bool InRange(const TableCursor &c, const uint8_t *key);
// The key of the cursor's order for a record buffer.
std::vector<uint8_t> OrderKey(const TableCursor &c, const uint8_t *record);
// A caller's key (or record, when keyIsRecord) as a full key of the order,
// and how many of its bytes compare (partial length, else the whole key).
// The order's key is one field: a partial length comes with 0 fields.
std::vector<uint8_t> CallerKey(const TableCursor &c, bool keyIsRecord, uint16_t fields, uint16_t partial,
                               const void *key, size_t &prefix);
// Leaves the cursor just before the first entry at or after the key
// (compared on prefix bytes); false when there is none.
bool PositionBefore(TableCursor &c, const std::vector<uint8_t> &key, size_t prefix);
