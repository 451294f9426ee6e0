// Local transactions on standard databases. A Koral table opened on the
// database tells the transaction of each change before or as it happens
// (KoralChangeLog), a Paradox table of each change once made
// (ParadoxChangeLog); a rollback replays the log newest first through the
// table's own write paths, so every open index follows. Newest first, each
// Paradox change finds the table as it left it, so the sequence number
// it noted still names its record.
#include "platform/engine/src/transactions/local_transaction.h"

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/koral/table_cursor.h"
#include "platform/engine/src/paradox/paradox_cursor.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/security/table_access.h"
#include "platform/engine/src/session.h"

LocalTransaction::~LocalTransaction() {
  try {
    while (!levels_.empty()) Rollback(0);
  } catch (...) {
    // Nobody is left to tell: what could not be undone stays as written,
    // and its undo file for the next open.
  }
  for (auto &[table, file] : undo_)
    if (auto t = watched_.count(table) ? watched_[table].table.lock() : nullptr)
      for (BlockCache *cache : t->FamilyCaches()) cache->RemoveWriteGuard(this);
  for (auto &[table, w] : watched_)
    if (auto t = w.table.lock()) t->SetChangeLog(nullptr);
  for (auto &[table, w] : watchedParadox_)
    if (auto t = w.table.lock()) t->Unwatch(this);
}

void LocalTransaction::Begin() {
  levels_.push_back(Level{changes_.size(), {}, {}});
}

void LocalTransaction::Watch(const std::shared_ptr<KoralTable> &table) {
  // A new table may sit where a closed one was: it starts afresh.
  watched_[table.get()] = Watched<KoralTable>{table, nullptr};
  table->SetChangeLog(this);
}

void LocalTransaction::Watch(const std::shared_ptr<ParadoxTable> &table) {
  // Another cursor on a table already watched changes nothing; a new table
  // where a closed one was starts afresh.
  auto found = watchedParadox_.find(table.get());
  if (found != watchedParadox_.end() && found->second.table.lock() == table) return;
  watchedParadox_[table.get()] = Watched<ParadoxTable>{table, nullptr};
  table->Watch(this);
}

void LocalTransaction::Join(const std::shared_ptr<ParadoxTable> &table) {
  Watch(table);
  Keep(*table);
}

bool LocalTransaction::HasChanges(const ParadoxTable &table) const {
  auto found = watchedParadox_.find(const_cast<ParadoxTable *>(&table));
  return found != watchedParadox_.end() && found->second.kept != nullptr;
}

void LocalTransaction::Keep(KoralTable &table) {
  Watched<KoralTable> &w = watched_.at(&table);
  if (!w.kept) w.kept = w.table.lock();
}

void LocalTransaction::Keep(ParadoxTable &table) {
  Watched<ParadoxTable> &w = watchedParadox_.at(&table);
  if (!w.kept) w.kept = w.table.lock();
}

void LocalTransaction::NoteParadox(ParadoxTable &table, ParadoxKind kind, uint32_t sequence,
                                   std::vector<uint8_t> image) {
  if (undoing_) return;
  Keep(table);
  Change c{nullptr, sequence, 0, std::move(image), Depth()};
  c.paradox = &table;
  c.kind = kind;
  changes_.push_back(std::move(c));
}

void LocalTransaction::Inserted(ParadoxTable &table, uint32_t sequence) {
  NoteParadox(table, ParadoxKind::Inserted, sequence, {});
}

void LocalTransaction::Updated(ParadoxTable &table, uint32_t sequence, const std::vector<uint8_t> &before) {
  NoteParadox(table, ParadoxKind::Updated, sequence, before);
}

void LocalTransaction::Deleted(ParadoxTable &table, uint32_t sequence, const std::vector<uint8_t> &before) {
  NoteParadox(table, ParadoxKind::Deleted, sequence, before);
}

void LocalTransaction::BlobReleased(ParadoxTable &table, const PxBlobRef &ref) {
  // What an undo step releases was written inside the transaction: nobody
  // needs it. Otherwise a rollback may put a record pointing at it back.
  if (undoing_) return table.FreeBlob(ref);
  Keep(table);
  levels_.back().releasedBlobs.emplace_back(&table, ref);
}

void LocalTransaction::BeforeWrite(KoralTable &table, uint32_t record) {
  if (undoing_) return;
  auto key = std::make_pair(&table, record);
  auto found = imageOf_.find(key);
  if (found != imageOf_.end() && changes_[found->second].level == Depth()) return;
  Keep(table);
  Change c{&table, record, 0, std::vector<uint8_t>(table.Header().recordLength), Depth()};
  table.ReadRecord(record, c.image.data());
  UndoOf(table).Image(record, c.image.data());
  changes_.push_back(std::move(c));
  imageOf_[key] = changes_.size() - 1;
}

UndoFile &LocalTransaction::UndoOf(KoralTable &table) {
  std::unique_ptr<UndoFile> &file = undo_[&table];
  if (file) return *file;
  auto cipher = table.Access() ? table.Access()->Cipher(kProtectedTable) : nullptr;
  file = std::make_unique<UndoFile>(table.LinuxPath(), table.Header().recordLength, std::move(cipher));
  UndoFile *undo = file.get();
  for (BlockCache *cache : table.FamilyCaches()) cache->AddWriteGuard(this, [undo] { undo->Sync(); });
  return *file;
}

void LocalTransaction::DropUndoFiles() {
  for (auto &[table, file] : undo_) {
    auto found = watched_.find(table);
    if (found != watched_.end())
      if (auto t = found->second.table.lock())
        for (BlockCache *cache : t->FamilyCaches()) cache->RemoveWriteGuard(this);
    file->Remove();
  }
  undo_.clear();
}

void LocalTransaction::BeforeAppend(KoralTable &table, uint32_t first, size_t count) {
  if (undoing_) return;
  Keep(table);  // held while its files wait on the undo file
  UndoOf(table).Appending(first, uint32_t(count));
}

void LocalTransaction::Appended(KoralTable &table, uint32_t first, size_t count) {
  if (undoing_) return;
  Keep(table);
  changes_.push_back(Change{&table, first, uint32_t(count), {}, Depth()});
}

void LocalTransaction::MemoReleased(KoralTable &table, uint32_t block) {
  // The pre-image still points at the value: it stays until the commit.
  Keep(table);
  levels_.back().releasedMemos.emplace_back(&table, block);
}

void LocalTransaction::LockReleased(KoralTable &table, uint32_t record) {
  Keep(table);
  releasedLocks_.emplace(&table, record);
}

void LocalTransaction::Commit() {
  Level level = std::move(levels_.back());
  levels_.pop_back();
  if (!levels_.empty()) {
    // The outer level now owns these changes: a rollback there undoes them.
    for (size_t i = level.firstChange; i < changes_.size(); ++i) changes_[i].level = Depth();
    auto &outer = levels_.back().releasedMemos;
    outer.insert(outer.end(), level.releasedMemos.begin(), level.releasedMemos.end());
    auto &outerBlobs = levels_.back().releasedBlobs;
    outerBlobs.insert(outerBlobs.end(), level.releasedBlobs.begin(), level.releasedBlobs.end());
    return;
  }
  Finish(level);
}

void LocalTransaction::Undo(const Change &c, int lockWaitMs) {
  switch (c.kind) {
    case ParadoxKind::Inserted: return c.paradox->Delete(c.record);
    case ParadoxKind::Updated: c.paradox->Update(c.record, c.image.data()); return;
    case ParadoxKind::Deleted: c.paradox->Restore(c.record, c.image.data()); return;
    case ParadoxKind::None: break;
  }
  if (c.count) return c.table->RemoveAppended(c.record, c.count, lockWaitMs);
  c.table->WriteRecord(c.record, c.image.data());
}

void LocalTransaction::Rollback(int lockWaitMs) {
  size_t first = levels_.back().firstChange;
  ParadoxWriterScope writer(database_);
  undoing_ = true;
  while (changes_.size() > first) {
    const Change &c = changes_.back();
    try {
      Undo(c, lockWaitMs);
    } catch (EngineError &e) {
      undoing_ = false;
      if (!e.detail.empty()) e.causes.insert(e.causes.begin(), ErrorCause{e.code, 0, e.detail});
      std::string table = c.table ? c.table->WindowsPath() : c.paradox->Path();
      e.context.emplace(kContextTable, table);
      e.detail = "The rollback stopped at record " + std::to_string(c.record) + " of " + table +
                 "; what is left of the transaction stays for another rollback.";
      throw;
    } catch (...) {
      undoing_ = false;
      throw;
    }
    auto key = std::make_pair(c.table, c.record);
    auto found = imageOf_.find(key);
    if (c.table && !c.count && found != imageOf_.end() && found->second == changes_.size() - 1) imageOf_.erase(found);
    changes_.pop_back();
  }
  undoing_ = false;
  // The restored records point at the memo and BLOB values replaced
  // meanwhile again: they are not freed.
  levels_.pop_back();
  if (levels_.empty()) Finish({});
}

void LocalTransaction::Finish(const Level &released) {
  changes_.clear();
  imageOf_.clear();
  for (auto &[table, w] : watched_)
    if (auto t = w.table.lock()) t->SetChangeLog(nullptr);
  for (auto &[table, w] : watchedParadox_)
    if (auto t = w.table.lock()) t->Unwatch(this);
  for (auto &[table, ref] : released.releasedBlobs) table->FreeBlob(ref);
  // What the transaction wrote reaches the disk at its end (FSYNC=close).
  for (auto &[table, w] : watchedParadox_)
    if (w.kept) w.kept->Flush(true);
  watchedParadox_.clear();
  // The locks given up while it ran go now, after what was written under
  // them reached the files.
  for (auto &[table, w] : watched_)
    if (w.kept) w.kept->Flush(true);
  // Only now, with every change durable, can the before-images go.
  DropUndoFiles();
  // The memo values the before-images point at are freed only once no
  // crash can bring those images back: until the undo files are gone a
  // rollback at the next open would point the records at reused blocks.
  // A crash between the two leaves the blocks unused, never lost.
  for (auto &[table, block] : released.releasedMemos) table->ReleaseMemo(block);
  for (auto &[table, w] : watched_)
    if (w.kept && !released.releasedMemos.empty()) w.kept->Flush(true);
  for (auto &[table, record] : releasedLocks_) {
    LockFamily &locks = table->Locks();
    if (record == 0 && locks.TableLocked()) locks.UnlockTable();
    if (record != 0 && locks.Records().count(record)) locks.UnlockRecord(record);
  }
  releasedLocks_.clear();
  watched_.clear();
}

namespace {

LocalTransaction &TransactionOf(Database &db, ENGHandle database) {
  if (!db.transaction) db.transaction = std::make_shared<LocalTransaction>(database);
  return *db.transaction;
}

}  // namespace

ENGHandle BeginLocalTransaction(ENGHandle database, uint16_t isolation) {
  Database &db = Engine().handles.As<Database>(database);
  // Others read a local table's records as they are written: every level
  // asked for is served as read uncommitted.
  if (isolation > 2) Fail(kEngNotApplicable, "The isolation level is 0, 1 or 2.");
  LocalTransaction &t = TransactionOf(db, database);
  bool first = t.Depth() == 0;
  t.Begin();
  if (first) {
    EngineState &e = Engine();
    for (ENGHandle h : e.handles.OwnedBy(db.owner))
      if (e.handles.Holds(h, HandleKind::TableCursor) && e.handles.As<TableCursor>(h).database == database)
        t.Watch(e.handles.As<TableCursor>(h).table);
      else if (e.handles.Holds(h, HandleKind::ParadoxCursor) && e.handles.As<ParadoxCursor>(h).database == database &&
               e.handles.As<ParadoxCursor>(h).table)
        t.Watch(e.handles.As<ParadoxCursor>(h).table);
  }
  return ENGHandle(t.Depth());
}

bool EndLocalTransaction(ENGHandle database, ENGHandle transaction, bool commit) {
  Database &db = Engine().handles.As<Database>(database);
  if (!InLocalTransaction(database) || transaction != ENGHandle(db.transaction->Depth())) return false;
  if (commit)
    db.transaction->Commit();
  else
    db.transaction->Rollback(LockWaitMs());
  return true;
}

bool InLocalTransaction(ENGHandle database) {
  EngineState &e = Engine();
  if (!e.handles.Holds(database, HandleKind::Database)) return false;
  const Database &db = e.handles.As<Database>(database);
  return db.transaction && db.transaction->Depth() > 0;
}

void WatchForLocalTransaction(ENGHandle database, const std::shared_ptr<KoralTable> &table) {
  if (InLocalTransaction(database)) Engine().handles.As<Database>(database).transaction->Watch(table);
}

void WatchForLocalTransaction(ENGHandle database, const std::shared_ptr<ParadoxTable> &table) {
  if (InLocalTransaction(database)) Engine().handles.As<Database>(database).transaction->Watch(table);
}

void RollBackBeforeClose(ENGHandle database) {
  Database &db = Engine().handles.As<Database>(database);
  while (db.transaction && db.transaction->Depth() > 0) db.transaction->Rollback(LockWaitMs());
}
