// Moves along a controlling index. The cursor remembers the entry it is on
// (key and record number) rather than only a tree position, so a write that
// changes the tree (its own or another cursor's) costs one fresh descent and
// never a stale page; while the tree is unchanged each step is amortised
// O(1) through the kept descent stack.
#include "platform/engine/src/koral/cursor_order.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/key_shape.h"
#include "platform/engine/src/koral/table_cursor.h"

namespace {

BTree &TreeOf(TableCursor &c) { return c.order->Tree(); }

// Finds the remembered entry again when the tree changed; true when it is
// still there (else the position is on the entry after it, or invalid).
bool Resync(TableCursor &c) {
  BTree &t = TreeOf(c);
  if (c.positionVersion == t.Version() && c.position.Valid()) return true;
  bool found = t.Seek(c.position, c.entryKey.data(), c.record);
  c.positionVersion = t.Version();
  return found && c.position.Entry().record == c.record &&
         std::memcmp(c.position.Entry().key, c.entryKey.data(), c.entryKey.size()) == 0;
}

bool RangeStart(TableCursor &c) {
  const KeyRange &r = c.range;
  if (r.active && r.empty) return false;
  if (r.active && r.hasLow) return TreeOf(c).Seek(c.position, r.low.data(), r.lowIncluded ? 0 : UINT32_MAX, r.lowPrefix);
  return TreeOf(c).First(c.position);
}

bool RangeEnd(TableCursor &c) {
  const KeyRange &r = c.range;
  BTree &t = TreeOf(c);
  if (r.active && r.empty) return false;
  bool beyond = r.active && r.hasHigh && t.Seek(c.position, r.high.data(), r.highIncluded ? UINT32_MAX : 0, r.highPrefix);
  return beyond ? t.Prior(c.position) : t.Last(c.position);
}

}  // namespace

void DropClosedOrder(TableCursor &c) {
  if (!c.order) return;
  auto &open = c.table->Indexes();
  if (std::find(open.begin(), open.end(), c.order) != open.end()) return;
  c.order.reset();
  c.range = KeyRange{};
  if (c.crack == TableCursor::Crack::Between) c.crack = TableCursor::Crack::On;
}

bool InRange(const TableCursor &c, const uint8_t *key) {
  const KeyRange &r = c.range;
  if (!r.active) return true;
  if (r.empty) return false;
  const KeyOrder &o = c.order->Order();
  if (r.hasLow) {
    int cmp = o.ComparePrefix(key, r.low.data(), r.lowPrefix);
    if (cmp < 0 || (cmp == 0 && !r.lowIncluded)) return false;
  }
  if (r.hasHigh) {
    int cmp = o.ComparePrefix(key, r.high.data(), r.highPrefix);
    if (cmp > 0 || (cmp == 0 && !r.highIncluded)) return false;
  }
  return true;
}

bool OrderedStep(TableCursor &c, long step) {
  KoralTable::IndexHold hold(*c.table, false);
  BTree &t = TreeOf(c);
  bool forward = step > 0;
  bool moved = false;
  switch (c.crack) {
    case TableCursor::Crack::BeforeFirst: moved = forward && RangeStart(c); break;
    case TableCursor::Crack::AfterLast: moved = !forward && RangeEnd(c); break;
    case TableCursor::Crack::On: {
      bool exact = Resync(c);
      if (forward)
        moved = exact ? t.Next(c.position) : c.position.Valid();
      else
        moved = c.position.Valid() ? t.Prior(c.position) : t.Last(c.position);
      break;
    }
    case TableCursor::Crack::Between:
      Resync(c);
      if (forward)
        moved = c.position.Valid();
      else
        moved = c.position.Valid() ? t.Prior(c.position) : t.Last(c.position);
      break;
  }
  c.positionVersion = t.Version();
  if (!moved || !InRange(c, c.position.Entry().key)) {
    c.positionVersion = UINT64_MAX;  // the position no longer matches the cursor
    return false;
  }
  TreeEntry e = c.position.Entry();
  c.entryKey.assign(e.key, e.key + c.order->KeyLength());
  c.record = e.record;
  c.crack = TableCursor::Crack::On;
  return true;
}

std::vector<uint8_t> OrderKey(const TableCursor &c, const uint8_t *record) {
  std::vector<uint8_t> key(c.order->KeyLength());
  c.order->KeyOf(record, key.data(), c.record);
  return key;
}

void FollowRecord(TableCursor &c, uint32_t record) {
  c.crack = TableCursor::Crack::On;
  c.record = record;
  if (!c.order) return;
  std::vector<uint8_t> bytes(c.table->Header().recordLength);
  c.table->ReadRecord(record, bytes.data());
  c.entryKey = OrderKey(c, bytes.data());
  c.positionVersion = UINT64_MAX;
}

std::vector<uint8_t> CallerKey(const TableCursor &c, bool keyIsRecord, uint16_t fields, uint16_t partial,
                               const void *key, size_t &prefix) {
  if (!key) Fail(kEngNotApplicable, "A key is required.");
  partial = ReadKeyShape(1, fields, partial).partial;  // an expression key is one field
  size_t length = c.order->KeyLength();
  std::vector<uint8_t> full;
  if (keyIsRecord) {
    full = OrderKey(c, static_cast<const uint8_t *>(key));
  } else {
    // A partial character key may be shorter than the key: only its bytes are read.
    full.assign(length, c.order->Order().kind == KeyKind::Character ? ' ' : 0);
    std::memcpy(full.data(), key, partial > 0 && partial < length ? partial : length);
    // Bytes that are no key of the order's kind (a double for a packed
    // decimal, say) would seek to a meaningless place.
    if (!c.order->Order().Valid(full.data()))
      Fail(kEngKeyTypeMismatch, "The key does not match the index's key type.");
  }
  prefix = partial > 0 && partial < length ? partial : length;
  return full;
}

bool PositionBefore(TableCursor &c, const std::vector<uint8_t> &key, size_t prefix) {
  KoralTable::IndexHold hold(*c.table, false);
  BTree &t = TreeOf(c);
  BTree::Position p;
  if (!t.Seek(p, key.data(), 0, prefix)) return false;
  c.position = std::move(p);
  c.positionVersion = t.Version();
  TreeEntry e = c.position.Entry();
  c.entryKey.assign(e.key, e.key + c.order->KeyLength());
  c.record = e.record;
  c.crack = TableCursor::Crack::Between;
  return true;
}
