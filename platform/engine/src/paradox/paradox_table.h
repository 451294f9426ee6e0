// One open Paradox table: the .DB with its BLOB file (.MB) and, for keyed
// tables, its primary index (.PX). Records are addressed by sequence number
// (from 1, in key order for keyed tables and in block order for heap
// tables). The data blocks form a doubly linked chain; the driver keeps
// that chain in memory (block number, record count, first key) and writes
// the .PX from it when the table is flushed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/include/corda/engine.h"
#include "platform/engine/src/paradox/px_blob_file.h"
#include "platform/engine/src/paradox/px_header.h"
#include "platform/engine/src/paradox/px_protection.h"
#include "platform/engine/src/paradox/px_validity.h"
#include "platform/engine/src/paradox/px_values.h"

class SharedFile;
class LockFamily;
class LanguageDriver;
class PxSecondaryIndex;
class ParadoxTable;

// The database whose cursor writes while the scope lasts: the tables tell
// that database's transaction of the changes (writes outside any scope are
// told to no transaction).
class ParadoxWriterScope {
 public:
  explicit ParadoxWriterScope(ENGHandle database);
  ~ParadoxWriterScope();
  ParadoxWriterScope(const ParadoxWriterScope &) = delete;
  ParadoxWriterScope &operator=(const ParadoxWriterScope &) = delete;

 private:
  ENGHandle saved_;
};

// What a running transaction learns of a table's changes (the table's own
// records, not its index entries): each change after it is made, with
// what it replaced, and the BLOB values the change left unused, which the
// log frees when the transaction ends for good. Tables a change reaches
// through an integrity link join the log. A log hears only of the changes
// its own database's cursors make.
class ParadoxChangeLog {
 public:
  virtual ~ParadoxChangeLog() = default;
  virtual ENGHandle DatabaseHandle() const = 0;
  // Whether the log holds changes of the table that a rollback would undo.
  virtual bool HasChanges(const ParadoxTable &table) const = 0;
  virtual void Inserted(ParadoxTable &table, uint32_t sequence) = 0;
  virtual void Updated(ParadoxTable &table, uint32_t sequence, const std::vector<uint8_t> &before) = 0;
  virtual void Deleted(ParadoxTable &table, uint32_t sequence, const std::vector<uint8_t> &before) = 0;
  virtual void BlobReleased(ParadoxTable &table, const PxBlobRef &ref) = 0;
  virtual void Join(const std::shared_ptr<ParadoxTable> &table) = 0;
};

struct ParadoxOpenRequest {
  std::string linuxPath;
  bool readOnly = false;
  int waitMs = 0;
  bool exclusive = false;     // no other open of the table in this process either
  bool familyMember = false;  // a secondary index's entries: the table's own open holds the locks
  std::vector<std::string> passwords;       // tried on a protected table
  std::shared_ptr<const PxCipher> cipher;  // family members of a protected table: its cipher
};

struct ParadoxCreateRequest {
  std::string linuxPath;
  std::vector<PxField> fields;  // name, type and size of each
  uint16_t keyFields = 0;       // leading fields forming the primary key (0: a heap table)
  uint16_t blockSize = 4096;    // 1024 to 32768, a multiple of 1024
  std::string languageDriver = "PX437BIN";
  bool overwrite = false;
  uint8_t fileType = kPxKeyedTable;  // or an index entry type (fields then may share names)
  std::string tableName;             // the name kept in the header (default: the file's)
  std::string password;              // not empty: a protected table
  std::shared_ptr<const PxCipher> cipher;  // index entries of a protected table: its cipher
  uint8_t indexFlags = 0;     // index entries: PxIndexFlag bits
  uint8_t indexedFields = 0;  // index entries: the leading key fields they apply to
};

class ParadoxTable {
 public:
  // Opens writable tables exclusively and read-only ones shared, so that no
  // two processes change one table at a time, with the maintained secondary
  // indexes. A table with family files this driver does not keep (secondary
  // indexes that are not maintained) opens read-only only: writes would
  // leave them behind.
  // A table open already in this process is shared: readers share any
  // open, writers share a writer's (a reader's open keeps writers out with
  // kEngExclusiveImpossible, as another process's would), and an exclusive
  // open shares with nobody.
  static std::shared_ptr<ParadoxTable> Open(const ParadoxOpenRequest &request);
  // Writes a new level-7 table (and its .MB and .PX when it needs them).
  static void Create(const ParadoxCreateRequest &request);
  // The language driver a header names by its sort order and code page.
  static std::string LanguageDriverName(const PxHeader &h);
  ~ParadoxTable();

  const PxHeader &Header() const { return header_; }
  // A protected table's cipher (null when the table is not protected).
  const std::shared_ptr<const PxCipher> &Cipher() const { return cipher_; }
  const std::string &Path() const { return path_; }
  // How long its open waited for others' locks, and the passwords it was
  // given: tables it refers to (lookups, links) open with the same.
  int WaitMs() const { return waitMs_; }
  const std::vector<std::string> &Passwords() const { return passwords_; }
  // The validity checks and integrity links of the .VAL, and their
  // replacement (written at once).
  const PxValidity &Validity() const { return validity_; }
  void SetValidity(const PxValidity &validity);
  // Reads the .VAL again after another table's restructure replaced it.
  void ReloadValidity();
  // The password of the caller's that opens a protected table (empty when
  // the table is not protected).
  std::string UnlockingPassword() const;
  const LanguageDriver &Driver() const { return *driver_; }
  bool ReadOnly() const { return readOnly_; }
  uint32_t RecordCount() const { return header_.recordCount; }
  // Counts changes of records, so that a cursor knows when to find its
  // place again; Removals counts deletions only (heap sequence numbers move).
  uint64_t Changes() const { return changes_; }
  uint32_t Removals() const { return removals_; }

  // Record n (from 1); kEngRecordGone beyond the count.
  void ReadRecord(uint32_t sequence, uint8_t *record);
  // Adds a record and returns its sequence number. Keyed tables keep key
  // order and refuse a key that exists (or a value a unique secondary
  // index holds) with kEngKeyViolation; blank
  // autoincrement fields get the next number.
  uint32_t Insert(const uint8_t *record);
  // Replaces record n (its key may change, moving it) and returns its new
  // sequence number; BLOB values the old record held and the new one does
  // not are freed.
  uint32_t Update(uint32_t sequence, const uint8_t *record);
  // Removes record n and frees its BLOB values.
  void Delete(uint32_t sequence);
  // Puts a removed record back at sequence n (keyed tables: in key order,
  // which is where it was); a rollback's way to undo a Delete.
  uint32_t Restore(uint32_t sequence, const uint8_t *record);

  // The logs of the transactions watching the table (one a database).
  // While one watches, the table refuses to be packed, re-keyed or given or
  // spared a secondary index, which the log could not take back; while one
  // holds changes of it, the other databases' writes are refused (kEngLockedByAnother),
  // since they would move records under its log.
  void Watch(ParadoxChangeLog *log);
  void Unwatch(ParadoxChangeLog *log);
  bool Watched() const { return !changeLogs_.empty(); }
  // The log of the database writing now (null when none watches).
  ParadoxChangeLog *WriterLog() const;
  // Keyed tables: the sequence number of the first record whose key is not
  // below that of keyRecord (RecordCount() + 1 when none); exact tells
  // whether its key is equal.
  uint32_t Seek(const uint8_t *keyRecord, bool *exact);

  // A bookmark names a record across changes to others: its key in keyed
  // tables, its sequence number in heap tables.
  std::vector<uint8_t> Bookmark(uint32_t sequence);
  // The record's current sequence number; kEngRecordGone when it is gone.
  uint32_t SequenceOf(const std::vector<uint8_t> &bookmark);

  // BLOB fields: the whole value, and a new value put into a record buffer
  // (its first bytes in the leader, the rest in the .MB).
  std::vector<uint8_t> ReadBlob(const PxField &f, const uint8_t *record);
  void PutBlob(const PxField &f, uint8_t *record, const std::vector<uint8_t> &value);
  // Frees a stored value no record points at (one written and then replaced).
  void FreeBlob(const PxBlobRef &ref);

  // Maintained secondary indexes, in the order of their files' names; every
  // change of records changes their entries.
  const std::vector<std::shared_ptr<PxSecondaryIndex>> &Secondaries() const { return secondaries_; }
  // Makes a secondary index on the fields (0-based) with the PxIndexFlag
  // bits given and fills it; a keyed table only, kEngIndexExists when the
  // name is taken, kEngKeyViolation when a unique one finds a value twice.
  PxSecondaryIndex &AddSecondary(const std::string &name, const std::vector<uint16_t> &fields, uint8_t flags = 0);
  // Deletes secondary index i and its files.
  void DropSecondary(size_t i);
  // The data block holding record n.
  uint16_t BlockOf(uint32_t sequence) const;

  // Rewrites the records into full blocks from block 1 and cuts the file.
  void Pack();
  // Writes the header, the blocks and the .PX (made durable when asked).
  void Flush(bool durable = false);

 private:
  struct Block {
    uint16_t number = 0;
    uint16_t count = 0;
    std::vector<uint8_t> firstKey;  // keyed tables
  };
  struct Place {
    size_t block;
    uint16_t slot;
  };

  ParadoxTable() = default;
  static std::shared_ptr<ParadoxTable> OpenAlone(const ParadoxOpenRequest &request);
  void LoadChain();
  void OpenSecondaries();
  std::string TreePath() const;
  void CheckPrimaryIndex();
  void RequireWritable() const;
  Place Locate(uint32_t sequence) const;
  uint32_t SequenceAt(size_t block, uint16_t slot) const;
  std::vector<uint8_t> ReadBlock(uint16_t number) const;
  // Writes a whole block (through the cipher of a protected table).
  void PutBlock(uint16_t number, std::vector<uint8_t> block);
  // Writes chain_[i]'s records with the links of its neighbours in the chain.
  void WriteBlock(size_t i, const std::vector<uint8_t> &records);
  uint16_t NewBlock();
  void FreeBlock(uint16_t number);
  void RemoveFromChain(size_t i);
  void Changed();
  void WriteHeaderFields();
  void NumberAutoIncrements(uint8_t *record);
  void FreeBlobsNotIn(const uint8_t *old, const uint8_t *kept);
  void RefuseInTransaction(const char *what) const;
  void RefuseOthersTransaction() const;
  // Puts a record into chain_[i] (whose bytes block holds) before the
  // record in slot, splitting a full block, and returns its sequence number.
  uint32_t InsertInBlock(size_t i, uint16_t slot, const uint8_t *record, const std::vector<uint8_t> &block);
  uint32_t InsertKeyed(const uint8_t *record);
  uint32_t InsertHeap(const uint8_t *record);
  void RemoveAt(const Place &p, bool freeBlobs);
  std::vector<uint8_t> KeyOf(const uint8_t *record) const;
  int CompareKey(const uint8_t *recordA, const uint8_t *recordB) const;

  std::string path_;
  std::shared_ptr<SharedFile> db_;
  std::unique_ptr<PxBlobFile> blobs_;
  std::unique_ptr<LockFamily> locks_;
  const LanguageDriver *driver_ = nullptr;
  PxHeader header_;
  bool readOnly_ = false;
  bool exclusive_ = false;
  int waitMs_ = 0;
  std::vector<std::string> passwords_;
  std::vector<uint8_t> protection_;  // a protected table's salt and verifier
  bool indexDirty_ = false;
  bool indexUnsynced_ = false;  // the .PX on disk was written without a sync
  std::vector<Block> chain_;
  std::vector<uint32_t> starts_;  // sequence number before each block's first record
  std::vector<std::shared_ptr<PxSecondaryIndex>> secondaries_;
  PxValidity validity_;
  std::shared_ptr<const PxCipher> cipher_;
  uint64_t changes_ = 0;
  uint32_t removals_ = 0;
  std::vector<ParadoxChangeLog *> changeLogs_;
};
