// Local transactions on a standard database: an undo log of what its
// tables went through since the transaction began (Koral record pre-images
// and appended records; Paradox records inserted, changed and deleted with
// what they replaced), the memo and BLOB values replaced meanwhile (kept
// until the commit) and the locks given up meanwhile (kept until the end).
// Inner levels mark where they began in the same log. Each Koral table's
// pre-images and appended ranges also go to its undo file (undo_file.h),
// durable before any change of the family reaches its files, so that a
// crash's transaction is taken back at the next open.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/koral/koral_table.h"
#include "platform/engine/src/paradox/paradox_table.h"
#include "platform/engine/src/transactions/undo_file.h"

class LocalTransaction : public KoralChangeLog, public ParadoxChangeLog {
 public:
  explicit LocalTransaction(ENGHandle database) : database_(database) {}
  // A transaction still open when its database goes is rolled back as far
  // as it can be.
  ~LocalTransaction() override;
  LocalTransaction(const LocalTransaction &) = delete;
  LocalTransaction &operator=(const LocalTransaction &) = delete;

  int Depth() const { return int(levels_.size()); }
  // A new level; the first also starts watching the tables given.
  void Begin();
  // Starts watching a table opened on the database (while any level is open).
  void Watch(const std::shared_ptr<KoralTable> &table);
  void Watch(const std::shared_ptr<ParadoxTable> &table);
  // Ends the innermost level. A commit keeps its changes (the outermost one
  // drops the log, frees the memo values replaced and gives up the locks);
  // a rollback undoes its changes newest first through the tables' write
  // paths. A change that cannot be undone stops the rollback with its
  // failure; what is left stays in the log and the level stays open, so a
  // later rollback resumes there.
  void Commit();
  void Rollback(int lockWaitMs);

  void BeforeWrite(KoralTable &table, uint32_t record) override;
  void BeforeAppend(KoralTable &table, uint32_t first, size_t count) override;
  void Appended(KoralTable &table, uint32_t first, size_t count) override;
  void MemoReleased(KoralTable &table, uint32_t block) override;
  void LockReleased(KoralTable &table, uint32_t record) override;

  void Inserted(ParadoxTable &table, uint32_t sequence) override;
  void Updated(ParadoxTable &table, uint32_t sequence, const std::vector<uint8_t> &before) override;
  void Deleted(ParadoxTable &table, uint32_t sequence, const std::vector<uint8_t> &before) override;
  void BlobReleased(ParadoxTable &table, const PxBlobRef &ref) override;
  void Join(const std::shared_ptr<ParadoxTable> &table) override;
  ENGHandle DatabaseHandle() const override { return database_; }
  bool HasChanges(const ParadoxTable &table) const override;

 private:
  // A Paradox change: the record's sequence number after it, and what it replaced.
  enum class ParadoxKind { None, Inserted, Updated, Deleted };
  struct Change {
    KoralTable *table;
    uint32_t record;  // the record overwritten, or the first appended (Paradox: the sequence number)
    uint32_t count;   // 0: a pre-image; else records appended
    std::vector<uint8_t> image;
    int level;
    ParadoxTable *paradox = nullptr;  // a Paradox change (table is null)
    ParadoxKind kind = ParadoxKind::None;
  };
  template <class T>
  struct Watched {
    std::weak_ptr<T> table;
    std::shared_ptr<T> kept;  // held open once it changed or kept a lock
  };
  struct Level {
    size_t firstChange = 0;
    std::vector<std::pair<KoralTable *, uint32_t>> releasedMemos;
    std::vector<std::pair<ParadoxTable *, PxBlobRef>> releasedBlobs;
  };

  void Keep(KoralTable &table);
  void Keep(ParadoxTable &table);
  // The table's undo file, made at its first change (every file of the
  // family then waits for it before a write).
  UndoFile &UndoOf(KoralTable &table);
  // The transaction ended with its changes durable: the undo files go.
  void DropUndoFiles();
  void NoteParadox(ParadoxTable &table, ParadoxKind kind, uint32_t sequence, std::vector<uint8_t> image);
  void Undo(const Change &change, int lockWaitMs);
  // The outermost level ended: the memo values released are freed, the
  // locks given up go, the tables are let go.
  void Finish(const Level &released);

  std::vector<Level> levels_;
  std::vector<Change> changes_;
  // The newest pre-image of each record: one per record and level is enough.
  std::map<std::pair<KoralTable *, uint32_t>, size_t> imageOf_;
  std::map<KoralTable *, Watched<KoralTable>> watched_;
  std::map<KoralTable *, std::unique_ptr<UndoFile>> undo_;
  std::map<ParadoxTable *, Watched<ParadoxTable>> watchedParadox_;
  std::set<std::pair<KoralTable *, uint32_t>> releasedLocks_;  // record 0: the table lock
  bool undoing_ = false;
  ENGHandle database_;
};

// Ordinals 860 and 861 on a standard database.
ENGHandle BeginLocalTransaction(ENGHandle database, uint16_t isolation);
// False, with nothing done, when the transaction is not the innermost open one.
bool EndLocalTransaction(ENGHandle database, ENGHandle transaction, bool commit);
// The refusal of an end that names another transaction than the innermost.
inline constexpr char kOnlyInnermostTransactionEnds[] = "Only the innermost open transaction can end.";
// Whether a transaction is open on the database.
bool InLocalTransaction(ENGHandle database);
// Watches a table a cursor just opened on a database with an open transaction.
void WatchForLocalTransaction(ENGHandle database, const std::shared_ptr<KoralTable> &table);
void WatchForLocalTransaction(ENGHandle database, const std::shared_ptr<ParadoxTable> &table);
// Rolls back what is open on a database about to close (the failure, if any,
// keeps it open).
void RollBackBeforeClose(ENGHandle database);
