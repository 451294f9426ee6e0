// Record filters (EngineAddRecordFilter and its kin) and the engine's
// kind-4 layer that applies them. Filters run in ascending priority, the
// cheaper first among equals, each its tree before its callback; a record
// passes when every active filter accepts it. A callback's -2 ends a scan
// when its filter may abort: the cursor is left just before the record
// that ended it, so that the next move reaches that record.
#include "platform/engine/src/cursor/filter_layer.h"

#include <cstring>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"

// Inserts behind the filters of equal priority and equal cost, so ties keep the order of their
// adding. With (priority, cost) of (1, 5) and (2, 3) present, a new (1, 7) lands between them. The
// filter keeps the inactive state it was made with until SetActive turns it on.
ENGHandle FilterSet::Add(RecordFilter filter) {
  if (judging_) Fail(kEngNotAllowedOnObject, "Filters cannot change while a filter runs.");
  filter.id = nextId_++;
  // The counter skips 0 when it wraps, because Drop reads 0 as "all filters".
  if (nextId_ == 0) nextId_ = 1;
  auto at = filters_.begin();
  while (at != filters_.end() &&
         (at->priority < filter.priority || (at->priority == filter.priority && at->cost <= filter.cost)))
    ++at;
  return filters_.insert(at, std::move(filter))->id;
}

bool FilterSet::Drop(ENGHandle id) {
  // Judge is iterating over filters_ while a callback runs, so erasing here would invalidate its
  // loop.
  if (judging_) Fail(kEngNotAllowedOnObject, "Filters cannot change while a filter runs.");
  // Succeeds even when the set is already empty.
  if (id == 0) {
    filters_.clear();
    return true;
  }
  for (auto it = filters_.begin(); it != filters_.end(); ++it)
    if (it->id == id) {
      filters_.erase(it);
      return true;
    }
  return false;
}

bool FilterSet::SetActive(ENGHandle id, bool active) {
  for (RecordFilter &f : filters_)
    if (f.id == id) {
      f.active = active;
      return true;
    }
  return false;
}

// The slot functions ask this first and hand the call straight down when it is false, which spares
// the record buffer and the judging.
bool FilterSet::AnyActive() const {
  for (const RecordFilter &f : filters_)
    if (f.active) return true;
  return false;
}

FilterSet::Verdict FilterSet::Judge(const uint8_t *record, uint32_t recordNumber) {
  // Set for the whole loop, so that Add and Drop refuse calls that a callback makes from inside
  // it.
  judging_ = true;
  Verdict v = Verdict::Accept;
  for (const RecordFilter &f : filters_) {
    if (!f.active) continue;
    v = JudgeOne(f, record, recordNumber);
    // The first filter that does not accept settles the verdict, and later filters do not see the
    // record. With no active filter the verdict stays Accept.
    if (v != Verdict::Accept) break;
  }
  judging_ = false;
  return v;
}

// The tree can only turn a record away early: when it answers True or Undecided, the callback, if
// there is one, still has the last word. A filter with neither tree nor callback accepts.
FilterSet::Verdict FilterSet::JudgeOne(const RecordFilter &f, const uint8_t *record, uint32_t recordNumber) {
  if (f.tree) {
    Truth t;
    try {
      t = f.tree->Evaluate(record, recordNumber);
    } catch (const EngineError &) {
      // An exception must not leave the scan half done, so the failure is only noted here; Finish
      // reports it once the operation ends.
      failed_ = true;  // the host could not evaluate an expression text
      return Verdict::Reject;
    }
    if (t == Truth::False) return Verdict::Reject;
  }
  if (!f.callback) return Verdict::Accept;
  // The callback gets a copy: what it does to it never reaches the caller.
  copy_.assign(record, record + recordLength_);
  int16_t answer;
  try {
    answer = f.callback(f.clientData, copy_.data(), recordNumber);
  } catch (...) {
    // An exception from the host's callback becomes an answer outside 1, 0 and -2, so it takes the
    // default branch below and counts as a failure.
    answer = -1;
  }
  switch (answer) {
    case 1: return Verdict::Accept;
    case 0: return Verdict::Reject;
    // Without the right to abort, -2 merely rejects this record and the scan goes on.
    case -2: return f.canAbort ? Verdict::End : Verdict::Reject;
    default: failed_ = true; return Verdict::Reject;
  }
}

// Reading the flag clears it, so a failure is reported by one operation and does not leak into the
// next.
bool FilterSet::TakeFailure() {
  bool failed = failed_;
  failed_ = false;
  return failed;
}

namespace {

// InstallEngineLayer stored the filter set as the frame's private data; this cast holds only for
// frames of the filter layer.
FilterSet &Filters(const CordaLayerFrame *frame) { return *static_cast<FilterSet *>(frame->privateData); }

// Raises the error inside Guarded, so that the detail text is recorded along the same route as in
// the exported functions and the code comes back as a plain result.
ENGResult Failure(ENGResult code, const char *detail) {
  return Guarded([&] { Fail(code, detail); });
}

// The result of an operation, unless a callback failed during it: then the
// host's pending error is reported now.
ENGResult Finish(FilterSet &filters, ENGResult result) {
  if (filters.TakeFailure())
    return Failure(kEngCallbackFailed, "A record filter's callback failed; the record was rejected.");
  return result;
}

// Moves the layer below one record at a time until a record passes or the move fails. Both
// directions share the loop: only the slot used for moving, the slot for stepping back and the end
// code differ.
ENGResult Step(const CordaLayerFrame *frame, ENGHandle cursor, bool forward, uint16_t lock, void *out,
               EngineRecordProperties *properties) {
  FilterSet &filters = Filters(frame);
  const CordaLayerFrame *lower = frame->lower;
  auto move = forward ? lower->functions->fetchNext : lower->functions->fetchPrior;
  if (!filters.AnyActive()) return move(lower, cursor, lock, out, properties);
  // Records are read into a buffer of the layer's own, so the caller's buffer is not overwritten
  // by records the filters reject, and judging works even when out is null.
  std::vector<uint8_t> record(filters.RecordLength());
  for (;;) {
    EngineRecordProperties p{};
    // Lock 0 while searching: a record that is about to be skipped must not end up locked.
    ENGResult result = move(lower, cursor, 0, record.data(), &p);
    if (result != kEngOk) return Finish(filters, result);
    switch (filters.Judge(record.data(), p.recordNumber)) {
      // Inside the switch, continue goes on with the enclosing loop and so fetches the next
      // record.
      case FilterSet::Verdict::Reject: continue;
      case FilterSet::Verdict::End: {
        // The move has already gone onto the record that ended the scan. One step the other way
        // puts the cursor before it again; its result is ignored because the scan reports its end
        // either way.
        auto back = forward ? lower->functions->fetchPrior : lower->functions->fetchNext;
        back(lower, cursor, 0, nullptr, nullptr);  // a crack at the end is where it belongs
        return Finish(filters, Failure(forward ? kEngEndOfCursor : kEngBeginOfCursor, "A record filter ended the scan."));
      }
      case FilterSet::Verdict::Accept:
        if (lock) {
          // Only the record that passed is locked. This call reads it again, so record and p hold
          // what the locked read returned.
          result = lower->functions->fetchCurrentLocked(lower, cursor, lock, record.data(), &p);
          if (result != kEngOk) return Finish(filters, result);
        }
        // The copy comes before Finish, so out may be filled even when the result reports that a
        // callback failed on a record skipped earlier.
        if (out) std::memcpy(out, record.data(), record.size());
        if (properties) *properties = p;
        return Finish(filters, kEngOk);
    }
  }
}

ENGResult FetchNext(const CordaLayerFrame *f, ENGHandle c, uint16_t lock, void *out, EngineRecordProperties *p) {
  return Step(f, c, true, lock, out, p);
}

ENGResult FetchPrior(const CordaLayerFrame *f, ENGHandle c, uint16_t lock, void *out, EngineRecordProperties *p) {
  return Step(f, c, false, lock, out, p);
}

// The current record, unless the filters reject it (not in view).
ENGResult Current(const CordaLayerFrame *frame, ENGHandle cursor, uint16_t lock, void *out,
                  EngineRecordProperties *properties) {
  FilterSet &filters = Filters(frame);
  const CordaLayerFrame *lower = frame->lower;
  // Both current-record slots lead here; the lock argument alone decides which slot below is used.
  auto fetch = lock ? lower->functions->fetchCurrentLocked : lower->functions->fetchCurrent;
  if (!filters.AnyActive()) return fetch(lower, cursor, lock, out, properties);
  std::vector<uint8_t> record(filters.RecordLength());
  EngineRecordProperties p{};
  ENGResult result = fetch(lower, cursor, lock, record.data(), &p);
  if (result != kEngOk) return result;
  if (filters.Judge(record.data(), p.recordNumber) != FilterSet::Verdict::Accept)
    return Finish(filters, Failure(kEngRecordNotInView, "The record does not pass the cursor's filters."));
  if (out) std::memcpy(out, record.data(), record.size());
  if (properties) *properties = p;
  return Finish(filters, kEngOk);
}

ENGResult FetchRelative(const CordaLayerFrame *frame, ENGHandle cursor, int32_t distance, uint16_t lock, void *out,
                        EngineRecordProperties *properties) {
  // Distance 0 asks for the current record, which has to be judged rather than moved to, so it
  // goes to Current even when filters are active.
  if (!Filters(frame).AnyActive() || distance == 0) {
    if (distance == 0) return Current(frame, cursor, lock, out, properties);
    const CordaLayerFrame *lower = frame->lower;
    return lower->functions->fetchRelative(lower, cursor, distance, lock, out, properties);
  }
  bool forward = distance > 0;
  // Distances count only records that pass. For -3 the loop runs with left = 3 and 2, making two
  // backward steps without lock or output, and the final Step delivers the third record. The
  // 64-bit counter lets the smallest 32-bit distance be negated without overflow.
  for (int64_t left = forward ? int64_t(distance) : -int64_t(distance); left > 1; --left) {
    ENGResult result = Step(frame, cursor, forward, 0, nullptr, nullptr);
    if (result != kEngOk) return result;
  }
  return Step(frame, cursor, forward, lock, out, properties);
}

// Built on Step, so the block holds only records that pass, packed one record length apart. If 10
// are asked for and 4 remain, the fifth step returns the end-of-cursor code and read stays at 4.
ENGResult ReadBlock(const CordaLayerFrame *frame, ENGHandle cursor, uint16_t count, void *records, uint16_t *read) {
  if (read) *read = 0;
  auto *out = static_cast<uint8_t *>(records);
  size_t length = Filters(frame).RecordLength();
  for (uint16_t i = 0; i < count; ++i) {
    ENGResult result = Step(frame, cursor, true, 0, out ? out + size_t(i) * length : nullptr, nullptr);
    if (result != kEngOk) return result;
    // Updated after each record, so the count is right whichever step fails.
    if (read) *read = uint16_t(i + 1);
  }
  return kEngOk;
}

// A seek finds the first record at or after the key that passes the
// filters; it is found when its key is still the one asked for.
ENGResult SeekAndRead(const CordaLayerFrame *frame, ENGHandle cursor, uint16_t keyIsRecord, uint16_t fields,
                      uint16_t length, const void *key, void *out) {
  FilterSet &filters = Filters(frame);
  const CordaLayerFrame *lower = frame->lower;
  const CordaCursorFunctions &below = *lower->functions;
  if (!filters.AnyActive()) return below.seekAndRead(lower, cursor, keyIsRecord, fields, length, key, out);
  EngineIndexDescription order{};
  ENGResult result = below.getIndexDescription(lower, cursor, 0, &order);
  if (result != kEngOk) return result;
  // Room for a key extracted from a record. Going through uint16_t keeps a key length above 32767
  // from turning into a huge size by sign extension, and the extra byte means the buffer is never
  // empty.
  std::vector<uint8_t> wanted(size_t(uint16_t(order.keyLength)) + 1);
  if (keyIsRecord) {
    result = below.extractKey(lower, cursor, key, wanted.data());
    if (result != kEngOk) return result;
    // From here on both forms of the call work with a key, for the positioning and for the
    // comparison after the step.
    key = wanted.data();
  }
  const ENGResult notFound = kEngRecordGone;
  result = below.positionOnKey(lower, cursor, 2, 0, fields, length, key);
  // No record at or after the key is the same answer to the caller as a key that is not there, so
  // the end of the cursor is translated.
  if (result == kEngEndOfCursor) return Failure(notFound, "No record with that key passes the filters.");
  if (result != kEngOk) return result;
  std::vector<uint8_t> record(filters.RecordLength());
  // The positioning below ignores filters; this step passes over the rejected records and may
  // therefore land on a greater key.
  result = Step(frame, cursor, true, 0, record.data(), nullptr);
  if (result == kEngEndOfCursor) return Failure(notFound, "No record with that key passes the filters.");
  if (result != kEngOk) return result;
  int16_t comparison = 1;
  // Compares the key of the record just reached with the one sought. If keys 10, 10, 20 exist and
  // both tens are rejected, the step stops on 20 and the comparison is not 0.
  result = below.compareKey(lower, cursor, key, 0, fields, length, &comparison);
  if (result != kEngOk) return result;
  if (comparison != 0) {
    below.fetchPrior(lower, cursor, 0, nullptr, nullptr);  // before the next greater key
    return Failure(notFound, "No record with that key passes the filters.");
  }
  if (out) std::memcpy(out, record.data(), record.size());
  return kEngOk;
}

// Counts what passes on a clone of the driver's cursor, so that the
// cursor itself stays where it is.
ENGResult VisibleCount(const CordaLayerFrame *frame, ENGHandle cursor, uint32_t *count) {
  FilterSet &filters = Filters(frame);
  const CordaLayerFrame *lower = frame->lower;
  if (!filters.AnyActive()) return lower->functions->getVisibleCount(lower, cursor, count);
  if (!count) return Failure(kEngNotApplicable, "A required argument is missing.");
  const CordaCursorFunctions &driver = DriverFunctions();
  ENGHandle clone = 0;
  // The driver's functions are called directly with a null frame: the clone has no layers, and
  // judging happens in the loop below.
  ENGResult result = driver.cloneCursor(nullptr, cursor, 1, 0, &clone);
  if (result != kEngOk) return result;
  driver.moveToBeginning(nullptr, clone);
  std::vector<uint8_t> record(filters.RecordLength());
  uint32_t passed = 0;
  for (;;) {
    EngineRecordProperties p{};
    result = driver.fetchNext(nullptr, clone, 0, record.data(), &p);
    if (result != kEngOk) break;
    FilterSet::Verdict v = filters.Judge(record.data(), p.recordNumber);
    // An End verdict stops the count without an error, since result is still kEngOk; what passed
    // up to there is the answer.
    if (v == FilterSet::Verdict::End) break;
    if (v == FilterSet::Verdict::Accept) ++passed;
  }
  EngineCloseHandle(&clone);
  if (result != kEngOk && result != kEngEndOfCursor) {
    // The read error takes precedence, so a callback failure noted during the count is discarded
    // here instead of surfacing in the next operation.
    filters.TakeFailure();
    return Failure(result, "The count could not read every record.");
  }
  *count = passed;
  // The loop usually leaves an end-of-cursor result behind; the empty guarded call supplies a
  // success in its place.
  return Finish(filters, Guarded([] {}));
}

// Filters for a tree's field numbers: the fields as the cursor presents them.
FilterSource SourceOf(ENGHandle cursor) {
  FilterSource source;
  if (IsParadoxCursor(cursor)) {
    ParadoxCursor &p = ParadoxCursorOf(cursor);
    // For Paradox only the Paradox fields and the driver are filled in. The filter tree tells the
    // two table kinds apart by this list not being empty.
    source.paradoxFields = p.table->Header().fields;
    source.driver = &p.table->Driver();
    return source;
  }
  TableCursor &c = CursorOf(cursor);
  // Field takes numbers from 1, matching the field numbers in a tree.
  for (size_t i = 1; i <= c.fields.size(); ++i) source.fields.push_back(c.Field(int(i)));
  source.header = &c.table->Header();
  source.driver = &c.table->Driver();
  return source;
}

// The length of the cursor's record buffer (a Paradox record is its stored bytes).
size_t RecordLengthOf(ENGHandle cursor) {
  if (IsParadoxCursor(cursor)) return ParadoxCursorOf(cursor).table->Header().recordSize;
  return CursorOf(cursor).table->Header().recordLength;
}

FilterSet *FiltersOf(ENGHandle cursor, bool create) {
  // Comes first because it refuses a handle that is no cursor, which LayersOf would answer with
  // null.
  size_t recordLength = RecordLengthOf(cursor);
  CursorLayers &layers = *LayersOf(cursor, true);
  auto *set = static_cast<FilterSet *>(layers.StateOf(kLayerFilter));
  if (!set && create) {
    auto made = std::make_unique<FilterSet>(recordLength);
    // The plain pointer is kept because ownership passes to the layer on the next line.
    set = made.get();
    layers.InstallEngineLayer(kLayerFilter, FilterLayerFunctions(), std::move(made));
  }
  return set;
}

[[noreturn]] void UnknownFilter(ENGHandle filter) {
  Fail(kEngNotApplicable, "No record filter " + std::to_string(filter) + " on this cursor.");
}

}  // namespace

const CordaCursorFunctions &FilterLayerFunctions() {
  // Built once on first use. Slots not named here stay null, and installing the layer fills them
  // with functions that pass the call on.
  static const CordaCursorFunctions functions = [] {
    CordaCursorFunctions f{};
    f.fetchNext = &FetchNext;
    f.fetchPrior = &FetchPrior;
    f.fetchCurrent = &Current;
    f.fetchCurrentLocked = &Current;
    f.fetchRelative = &FetchRelative;
    f.readBlock = &ReadBlock;
    f.getVisibleCount = &VisibleCount;
    f.seekAndRead = &SeekAndRead;
    return f;
  }();
  return functions;
}

FilterSet *ActiveFilters(ENGHandle cursor) {
  // Asks without creating, so a mere query does not give a cursor a layer stack.
  CursorLayers *layers = LayersOf(cursor, false);
  auto *set = layers ? static_cast<FilterSet *>(layers->StateOf(kLayerFilter)) : nullptr;
  return set && set->AnyActive() ? set : nullptr;
}

ENGINE_API ENGResult EngineAddRecordFilter(ENGHandle cursor, uintptr_t clientData, uint16_t priority,
                                           uint16_t canAbort, const void *tree, CordaFilterCallback *callback,
                                           ENGHandle *filter) {
  return Guarded([&] {
    Require(filter);
    RecordFilter f;
    f.clientData = clientData;
    f.priority = priority;
    f.canAbort = canAbort != 0;
    f.callback = callback;
    if (tree) {
      // The block comes without a length argument, so its size is taken from bytes 2 and 3, low
      // byte first: 0x3A, 0x00 gives 58, which is a header of 10 and three slots of 16.
      const auto *block = static_cast<const uint8_t *>(tree);
      // The header's own size bounds every read of the block.
      size_t size = size_t(block[2] | block[3] << 8);
      f.tree = FilterTree::Compile(block, size, SourceOf(cursor));
      // An undecided tree passes the record on to the callback; without one such a record would
      // simply be accepted, so the filter is refused when it is added.
      if (f.tree->Undecided() && !callback)
        Fail(kEngBadFilterTree, "Invalid filter: an expression text in it needs the filter's callback, and it has none.");
      f.cost = f.tree->NodeCount();
    }
    if (callback) f.cost += 1000;  // a call into the host costs more than any tree
    *filter = FiltersOf(cursor, true)->Add(std::move(f));
  });
}

ENGINE_API ENGResult EngineDropRecordFilter(ENGHandle cursor, ENGHandle filter) {
  return Guarded([&] {
    FilterSet *set = FiltersOf(cursor, false);
    // Dropping "all" on a cursor that never had filters succeeds; a particular id there is
    // unknown.
    if (!set ? filter != 0 : !set->Drop(filter)) UnknownFilter(filter);
  });
}

ENGINE_API ENGResult EngineActivateRecordFilter(ENGHandle cursor, ENGHandle filter) {
  return Guarded([&] {
    FilterSet *set = FiltersOf(cursor, false);
    // Without a filter layer no id can exist, so the missing set and the missing filter give the
    // same error.
    if (!set || !set->SetActive(filter, true)) UnknownFilter(filter);
  });
}

ENGINE_API ENGResult EngineDeactivateRecordFilter(ENGHandle cursor, ENGHandle filter) {
  return Guarded([&] {
    FilterSet *set = FiltersOf(cursor, false);
    if (!set || !set->SetActive(filter, false)) UnknownFilter(filter);
  });
}
