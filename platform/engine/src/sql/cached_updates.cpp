// The engine's cached-updates layer (kind 10) over a table's cursor or an
// SQL row cursor: edits, deletions and new rows are kept in memory and shown
// through the cursor; applying them writes them to the rows below in the
// order they were made (inside the caller's transaction), committing forgets
// what was applied, abandoning discards what was not.
#include <cstring>
#include <vector>

#include "platform/engine/include/corda/cursor_layer.h"
#include "platform/engine/include/corda/engine.h"
#include "platform/engine/include/corda/properties.h"
#include "platform/engine/src/cursor/cursor_layers.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/sql/row_cursor.h"

namespace {

// Answers cursor calls by merging a per-cursor list of changes with the rows the frame below
// returns. EngineOrdinal1162 reads the record layout from the top frame and installs the function
// table, whose functions find the shared CachedUpdates through the frame. The position has two
// parts: the lower cursor's own place, and "inserted", which takes over once it is 0 or more.
// EngineOrdinal1164 replays the list below with mode 3 and marks the entries applied; mode 0 then
// erases the marked entries, so it follows an apply, while mode 1 erases the unmarked ones.
// EngineOrdinal1163 removes the layer.
constexpr uint16_t kApply = 3, kCachedUpdatesCommit = 0, kAbandon = 1;

// Which vectors are filled depends on the kind: an edit has all three, a new row only its record,
// and a deletion made straight from the row below has no record. An edit later turned into a
// deletion keeps its old record, so go by the kind and not by whether the record is empty.
struct Change {
  enum Kind { Modify, Delete, Insert } kind;
  std::vector<uint8_t> bookmark;  // of the row below (none for a new row)
  std::vector<uint8_t> original;  // the row below when the change was made
  std::vector<uint8_t> record;    // the row as changed
  bool applied = false;
};

class CachedUpdates : public EngineLayerState {
 public:
  // Taken from the cursor's properties when the layer is installed. Records passed in are read as
  // exactly recordSize bytes, so a caller's buffer must be at least that long.
  uint16_t recordSize = 0, bookmarkSize = 0;
  std::vector<EngineFieldDescriptor> fields;
  std::vector<Change> changes;  // in the order made
  // Where the cursor is among the new rows (shown after the rows below): -1
  // on the rows below, a place among them, or their count past the last.
  long inserted = -1;

  // The pointers lead into the changes vector, so adding to it or erasing from it makes them
  // invalid. Callers fetch a fresh list on each call and don't use it after such a step.
  std::vector<Change *> NewRows() {
    std::vector<Change *> rows;
    for (Change &c : changes)
      if (c.kind == Change::Insert && !c.applied) rows.push_back(&c);
    return rows;
  }

  // The pending edit or deletion of a row below.
  Change *Pending(const std::vector<uint8_t> &bookmark) {
    // Applied entries are passed over, so a row can be edited again between apply and commit. The
    // list may then hold an applied and a pending entry with the same bookmark, and only the
    // pending one counts.
    for (auto c = changes.rbegin(); c != changes.rend(); ++c)
      if (!c->applied && c->kind != Change::Insert && c->bookmark == bookmark) return &*c;
    return nullptr;
  }
};

CachedUpdates &State(const CordaLayerFrame *f) { return *static_cast<CachedUpdates *>(f->privateData); }

// Lets a function that returns a result code report a failure through Fail, with Guarded turning
// it into the code to return.
ENGResult Refuse(ENGResult code, const char *why) {
  return Guarded([&] { Fail(code, why); });
}

// The buffer is sized first because the frame below writes straight into it. The full length is
// kept, as Pending compares bookmarks byte for byte.
ENGResult BookmarkBelow(const CordaLayerFrame *f, ENGHandle cursor, std::vector<uint8_t> &bookmark) {
  bookmark.assign(State(f).bookmarkSize, 0);
  return f->lower->functions->getBookmark(f->lower, cursor, bookmark.data());
}

// A row below as the cache shows it; false when the cache deleted it.
ENGResult Show(const CordaLayerFrame *f, ENGHandle cursor, uint8_t *record, bool &shown) {
  std::vector<uint8_t> bookmark;
  ENGResult r = BookmarkBelow(f, cursor, bookmark);
  if (r != kEngOk) return r;
  const Change *c = State(f).Pending(bookmark);
  shown = !c || c->kind != Change::Delete;
  // The whole cached record replaces what was read, not just the edited fields. The caller's
  // buffer must hold recordSize bytes.
  if (c && shown) std::memcpy(record, c->record.data(), c->record.size());
  return kEngOk;
}

// Both outputs are optional. Properties given here are cleared, since a new row has none from
// below; for a row from below the callers pass null, which keeps what the lower fetch filled in.
ENGResult Give(const std::vector<uint8_t> &row, void *out, EngineRecordProperties *properties) {
  if (out) std::memcpy(out, row.data(), row.size());
  if (properties) *properties = EngineRecordProperties{};
  return kEngOk;
}

// Moves one shown row. Among the new rows it only changes the index; on the rows below it keeps
// fetching until it meets a row the cache has not deleted. The lower fetch is always made with
// lock 0.
ENGResult Step(const CordaLayerFrame *f, ENGHandle cursor, bool forward, void *out, EngineRecordProperties *p) {
  CachedUpdates &s = State(f);
  std::vector<Change *> rows = s.NewRows();
  long n = long(rows.size());
  const CordaLayerFrame *lower = f->lower;
  if (s.inserted >= 0) {
    long next = s.inserted + (forward ? 1 : -1);
    // With two new rows, a step forward from index 1 gives 2, which is stored as "past the last".
    // Further steps forward give 2 again, and a step back returns to index 1.
    if (next >= n) {
      s.inserted = n;
      return Refuse(kEngEndOfCursor, "");
    }
    if (next >= 0) {
      s.inserted = next;
      return Give(rows[size_t(next)]->record, out, p);
    }
    // Back from the first new row to the last row below.
    s.inserted = -1;
    // The lower cursor has to stand past its last row, so that the fetchPrior in the loop below
    // returns that last row.
    ENGResult r = lower->functions->moveToEnd(lower, cursor);
    if (r != kEngOk) return r;
  }
  // A buffer of its own is needed because out may be null and because a deleted row must not reach
  // the caller.
  std::vector<uint8_t> record(s.recordSize);
  for (;;) {
    auto move = forward ? lower->functions->fetchNext : lower->functions->fetchPrior;
    ENGResult r = move(lower, cursor, 0, record.data(), p);
    // Running off the end of the rows below leads on to the first new row. With no new rows the
    // end is returned as it came.
    if (r == kEngEndOfCursor && n > 0) {
      s.inserted = 0;
      return Give(rows[0]->record, out, p);
    }
    if (r != kEngOk) return r;
    bool shown = false;
    if ((r = Show(f, cursor, record.data(), shown)) != kEngOk) return r;
    // Null is passed for the properties because the lower fetch has already filled them.
    if (shown) return Give(record, out, nullptr);
  }
}

ENGResult CachedUpdatesFetchNext(const CordaLayerFrame *f, ENGHandle c, uint16_t, void *out, EngineRecordProperties *p) {
  return Step(f, c, true, out, p);
}

ENGResult CachedUpdatesFetchPrior(const CordaLayerFrame *f, ENGHandle c, uint16_t, void *out, EngineRecordProperties *p) {
  return Step(f, c, false, out, p);
}

ENGResult CachedUpdatesCurrent(const CordaLayerFrame *f, ENGHandle cursor, uint16_t, void *out, EngineRecordProperties *p) {
  CachedUpdates &s = State(f);
  std::vector<Change *> rows = s.NewRows();
  // Past the last new row there is no current row, even though the lower cursor has a place of its
  // own.
  if (s.inserted >= long(rows.size())) return Refuse(kEngEndOfCursor, "");
  if (s.inserted >= 0) return Give(rows[size_t(s.inserted)]->record, out, p);
  std::vector<uint8_t> record(s.recordSize);
  ENGResult r = f->lower->functions->fetchCurrent(f->lower, cursor, 0, record.data(), p);
  if (r != kEngOk) return r;
  bool shown = false;
  if ((r = Show(f, cursor, record.data(), shown)) != kEngOk) return r;
  if (!shown) return Refuse(kEngRecordGone, "The row is deleted in the cache.");
  return Give(record, out, nullptr);
}

ENGResult Relative(const CordaLayerFrame *f, ENGHandle cursor, int32_t distance, uint16_t lock, void *out,
                   EngineRecordProperties *p) {
  if (distance == 0) return CachedUpdatesCurrent(f, cursor, lock, out, p);
  // The distance is widened to 64 bits because the lowest 32-bit value has no positive
  // counterpart. For -3 the loop makes two steps back without output and the last call makes the
  // third and fills the buffers. A step that fails ends the move where it stopped.
  for (int64_t left = distance > 0 ? int64_t(distance) : -int64_t(distance); left > 1; --left) {
    ENGResult r = Step(f, cursor, distance > 0, nullptr, nullptr);
    if (r != kEngOk) return r;
  }
  return Step(f, cursor, distance > 0, out, p);
}

ENGResult Beginning(const CordaLayerFrame *f, ENGHandle cursor) {
  State(f).inserted = -1;
  return f->lower->functions->moveToBeginning(f->lower, cursor);
}

ENGResult End(const CordaLayerFrame *f, ENGHandle cursor) {
  CachedUpdates &s = State(f);
  long n = long(s.NewRows().size());
  // With new rows the end lies after them, so a step back gives the last new row. Without any, -1
  // leaves the position to the lower cursor alone.
  s.inserted = n ? n : -1;
  return f->lower->functions->moveToEnd(f->lower, cursor);
}

ENGResult Modify(const CordaLayerFrame *f, ENGHandle cursor, const void *record, uint16_t) {
  CachedUpdates &s = State(f);
  if (!record) return Refuse(kEngNotApplicable, "No record.");
  const auto *bytes = static_cast<const uint8_t *>(record);
  std::vector<Change *> rows = s.NewRows();
  if (s.inserted >= long(rows.size())) return Refuse(kEngEndOfCursor, "");
  if (s.inserted >= 0) {
    // A new row has no counterpart below, so its record is replaced in place and it stays a single
    // insert when applied.
    rows[size_t(s.inserted)]->record.assign(bytes, bytes + s.recordSize);
    return kEngOk;
  }
  Change c{Change::Modify, {}, std::vector<uint8_t>(s.recordSize), {bytes, bytes + s.recordSize}};
  // Read from the frame below and not through the cache, so that original holds the stored row
  // that Rebase later compares with.
  ENGResult r = f->lower->functions->fetchCurrent(f->lower, cursor, 0, c.original.data(), nullptr);
  if (r == kEngOk) r = BookmarkBelow(f, cursor, c.bookmark);
  if (r != kEngOk) return r;
  // A second edit replaces only the record. The original and the place in the list stay those of
  // the first edit, so the fields changed by both edits still count as changed.
  if (Change *earlier = s.Pending(c.bookmark)) {
    if (earlier->kind == Change::Delete) return Refuse(kEngRecordGone, "The row is deleted in the cache.");
    earlier->record = std::move(c.record);
    return kEngOk;
  }
  s.changes.push_back(std::move(c));
  return kEngOk;
}

ENGResult Delete(const CordaLayerFrame *f, ENGHandle cursor, void *out) {
  CachedUpdates &s = State(f);
  std::vector<Change *> rows = s.NewRows();
  if (s.inserted >= long(rows.size())) return Refuse(kEngEndOfCursor, "");
  if (s.inserted >= 0) {
    Change *gone = rows[size_t(s.inserted)];
    // The record is copied out before the erase destroys it.
    if (out) std::memcpy(out, gone->record.data(), gone->record.size());
    // Erasing drops the insert altogether, so nothing is sent below for it. The index comes from
    // the distance to the start of the vector.
    s.changes.erase(s.changes.begin() + (gone - s.changes.data()));
    // The next move forward reaches the row after the one deleted.
    if (--s.inserted < 0) f->lower->functions->moveToEnd(f->lower, cursor);
    return kEngOk;
  }
  Change c{Change::Delete, {}, std::vector<uint8_t>(s.recordSize), {}};
  ENGResult r = f->lower->functions->fetchCurrent(f->lower, cursor, 0, c.original.data(), nullptr);
  if (r == kEngOk) r = BookmarkBelow(f, cursor, c.bookmark);
  if (r != kEngOk) return r;
  if (Change *earlier = s.Pending(c.bookmark)) {
    if (earlier->kind == Change::Delete) return Refuse(kEngRecordGone, "The row is deleted in the cache.");
    if (out) std::memcpy(out, earlier->record.data(), earlier->record.size());
    // The edit becomes a deletion in place, keeping one pending entry per row. The caller was
    // given the edited record, as that is what the cursor showed.
    earlier->kind = Change::Delete;
    return kEngOk;
  }
  if (out) std::memcpy(out, c.original.data(), c.original.size());
  s.changes.push_back(std::move(c));
  return kEngOk;
}

ENGResult Append(const CordaLayerFrame *f, ENGHandle, const void *record) {
  CachedUpdates &s = State(f);
  if (!record) return Refuse(kEngNotApplicable, "No record.");
  const auto *bytes = static_cast<const uint8_t *>(record);
  s.changes.push_back(Change{Change::Insert, {}, {}, {bytes, bytes + s.recordSize}});
  // The cursor now stands on the new row: with two pending inserts before this one, the count is 3
  // and the index 2.
  s.inserted = long(s.NewRows().size()) - 1;
  return kEngOk;
}

// The position makes no difference: an inserted row is shown after the rows below, like an
// appended one.
ENGResult Insert(const CordaLayerFrame *f, ENGHandle cursor, uint16_t, const void *record) {
  return Append(f, cursor, record);
}

ENGResult Count(const CordaLayerFrame *f, ENGHandle cursor, uint32_t *count, bool visible) {
  if (!count) return Refuse(kEngNotApplicable, "No count.");
  ENGResult r = visible ? f->lower->functions->getVisibleCount(f->lower, cursor, count)
                        : f->lower->functions->getRecordCount(f->lower, cursor, count);
  if (r != kEngOk) return r;
  // Adding uint32_t(-1) wraps round and so takes one away. With 10 rows below, two new rows and
  // one deletion the count is 11; edits add 0. Applied entries are skipped because the rows below
  // already reflect them.
  for (const Change &c : State(f).changes)
    if (!c.applied) *count += c.kind == Change::Insert ? 1 : c.kind == Change::Delete ? uint32_t(-1) : 0;
  return kEngOk;
}

ENGResult RecordCount(const CordaLayerFrame *f, ENGHandle cursor, uint32_t *count) {
  return Count(f, cursor, count, false);
}

ENGResult CachedUpdatesVisibleCount(const CordaLayerFrame *f, ENGHandle cursor, uint32_t *count) {
  return Count(f, cursor, count, true);
}

ENGResult GetBookmark(const CordaLayerFrame *f, ENGHandle cursor, void *bookmark) {
  if (State(f).inserted >= 0)
    return Refuse(kEngNotApplicable, "A new row kept in the cache has no bookmark until it is applied.");
  return f->lower->functions->getBookmark(f->lower, cursor, bookmark);
}

ENGResult GoBookmark(const CordaLayerFrame *f, ENGHandle cursor, const void *bookmark) {
  // Bookmarks exist only for rows below, so going to one leaves the new rows.
  State(f).inserted = -1;
  return f->lower->functions->goToBookmark(f->lower, cursor, bookmark);
}

const CordaCursorFunctions &CachedUpdateFunctions() {
  // Built once on first use and shared by all layers of this kind; what belongs to one cursor is
  // in its CachedUpdates.
  static const CordaCursorFunctions functions = [] {
    CordaCursorFunctions f{};
    f.fetchNext = &CachedUpdatesFetchNext;
    f.fetchPrior = &CachedUpdatesFetchPrior;
    f.fetchCurrent = &CachedUpdatesCurrent;
    f.fetchCurrentLocked = &CachedUpdatesCurrent;
    f.fetchRelative = &Relative;
    f.moveToBeginning = &Beginning;
    f.moveToEnd = &End;
    f.modifyRecord = &Modify;
    f.deleteRecord = &Delete;
    f.appendRecord = &Append;
    f.insertRecord = &Insert;
    f.getRecordCount = &RecordCount;
    f.getVisibleCount = &CachedUpdatesVisibleCount;
    f.getBookmark = &GetBookmark;
    f.goToBookmark = &GoBookmark;
    return f;
  }();
  return functions;
}

bool Differs(const EngineFieldDescriptor &d, const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
  if (std::memcmp(a.data() + d.offset, b.data() + d.offset, d.length) != 0) return true;
  // A null offset of 0 means the field has no null marker.
  return d.nullOffset && a[d.nullOffset] != b[d.nullOffset];
}

// An edit as it goes to the row below: the row as it is there now with the
// fields the edit changed, after the checks of the cursor's update mode
// (1 every field, 2 the fields changed) against the row the edit was made on.
ENGResult Rebase(const CordaLayerFrame *lower, ENGHandle cursor, CachedUpdates &s, const Change &c,
                 std::vector<uint8_t> &write) {
  ENGResult r = lower->functions->fetchCurrent(lower, cursor, 0, write.data(), nullptr);
  if (r != kEngOk) return r;
  uint16_t mode = 0, length = 0;
  // Only row cursors are asked for an update mode. For other cursors it stays 0, so no field is
  // checked and the edited fields are simply written over.
  if (IsRowCursor(cursor)) lower->functions->getProperty(lower, cursor, kPropCursorUpdateMode, &mode, 2, &length);
  for (const EngineFieldDescriptor &d : s.fields) {
    bool edited = Differs(d, c.record, c.original);
    if ((mode == 1 || (mode == 2 && edited)) && Differs(d, write, c.original))
      return Refuse(kEngRecordChangedByAnother, "The row was changed by another user since it was read.");
    // Fields the edit left alone keep their present value from below. If the edit changed field A
    // and someone else changed field B, mode 2 lets both stand, while mode 1 refuses.
    if (edited) {
      std::memcpy(write.data() + d.offset, c.record.data() + d.offset, d.length);
      if (d.nullOffset) write[d.nullOffset] = c.record[d.nullOffset];
    }
  }
  return kEngOk;
}

ENGResult ApplyChanges(const CordaLayerFrame *frame, ENGHandle cursor, CachedUpdates &s) {
  const CordaLayerFrame *lower = frame->lower;
  std::vector<Change *> done;
  ENGResult r = kEngOk;
  for (Change &c : s.changes) {
    if (c.applied) continue;
    std::vector<uint8_t> write(s.recordSize);
    switch (c.kind) {
      case Change::Modify:
        // The lower cursor is moved to each row in turn, which is why the position is reset after
        // the loop.
        r = lower->functions->goToBookmark(lower, cursor, c.bookmark.data());
        if (r == kEngOk) r = Rebase(lower, cursor, s, c, write);
        if (r == kEngOk) r = lower->functions->modifyRecord(lower, cursor, write.data(), 0);
        break;
      case Change::Delete:
        r = lower->functions->goToBookmark(lower, cursor, c.bookmark.data());
        // A row that can no longer be read stops the apply here, before the deletion is tried.
        if (r == kEngOk) r = lower->functions->fetchCurrent(lower, cursor, 0, write.data(), nullptr);
        if (r == kEngOk) r = lower->functions->deleteRecord(lower, cursor, nullptr);
        break;
      case Change::Insert: r = lower->functions->appendRecord(lower, cursor, c.record.data()); break;
    }
    if (r != kEngOk) break;
    // Marked entries stay in the list until a commit, but are no longer shown or counted, as the
    // rows below now carry them.
    c.applied = true;
    done.push_back(&c);
  }
  // A failed apply leaves every change pending: the caller rolls its transaction back.
  if (r != kEngOk)
    for (Change *c : done) c->applied = false;
  // Runs after success and failure alike, since the replay has moved the lower cursor in both
  // cases.
  s.inserted = -1;
  lower->functions->moveToBeginning(lower, cursor);
  return r;
}

// Must be called inside Guarded, because it reports an unsuitable cursor through Fail.
CursorLayers &LayersOfCursor(ENGHandle cursor) {
  CurrentSession();
  CursorLayers *layers = LayersOf(cursor, true);
  if (!layers) Fail(kEngNotApplicable, "Cached updates need a table's or an SQL cursor.");
  return *layers;
}

}  // namespace

ENGINE_API ENGResult EngineOrdinal1162(ENGHandle *cursor) {
  CursorLayers *layers = nullptr;
  ENGResult r = Guarded([&] {
    Require(cursor);
    layers = &LayersOfCursor(*cursor);
    if (layers->Has(kLayerCachedUpdates)) Fail(kEngNotApplicable, "The cursor already caches its updates.");
  });
  if (r != kEngOk) return r;
  auto state = std::make_unique<CachedUpdates>();
  const CordaLayerFrame *top = layers->Top();
  EngineCursorProperties p{};
  // The layout is read from the top frame before the new layer goes in, so it describes the
  // records this layer will receive from below.
  if ((r = top->functions->getCursorProperties(top, *cursor, &p)) != kEngOk) return r;
  state->recordSize = p.recordSize;
  state->bookmarkSize = p.bookmarkSize;
  state->fields.resize(p.fields);
  if ((r = top->functions->getFieldDescriptors(top, *cursor, state->fields.data())) != kEngOk) return r;
  return Guarded([&] { layers->InstallEngineLayer(kLayerCachedUpdates, CachedUpdateFunctions(), std::move(state)); });
}

// The handle stays the cursor's; changes not applied are dropped with the layer.
ENGINE_API ENGResult EngineOrdinal1163(ENGHandle *cursor) {
  return Guarded([&] {
    Require(cursor);
    LayersOfCursor(*cursor).Remove(kLayerCachedUpdates);
  });
}

ENGINE_API ENGResult EngineOrdinal1164(ENGHandle cursor, uint16_t mode) {
  const CordaLayerFrame *frame = nullptr;
  ENGResult r = Guarded([&] {
    frame = LayersOfCursor(cursor).FrameOf(kLayerCachedUpdates);
    if (!frame) Fail(kEngNotApplicable, "The cursor does not cache its updates.");
    if (mode != kApply && mode != kCachedUpdatesCommit && mode != kAbandon) Fail(kEngNotApplicable, "Unknown mode.");
  });
  if (r != kEngOk) return r;
  CachedUpdates &s = State(frame);
  // The entries are only marked here. The caller commits or rolls back its own transaction and
  // then calls again with mode 0 to forget them.
  if (mode == kApply) return ApplyChanges(frame, cursor, s);
  // Committing forgets what was applied; abandoning drops what was not and reads the rows again.
  std::erase_if(s.changes, [&](const Change &c) { return c.applied == (mode == kCachedUpdatesCommit); });
  // A commit leaves the position alone: the entries it erased were already applied and so were not
  // among the new rows being counted.
  if (mode == kCachedUpdatesCommit) return kEngOk;
  s.inserted = -1;
  return frame->lower->functions->moveToBeginning(frame->lower, cursor);
}
