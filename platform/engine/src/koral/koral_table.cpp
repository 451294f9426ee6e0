// Opening, creating, reading and writing Koral tables. In exclusive use
// every record goes through the block cache without a system call; in
// shared use the cache is checked against the change stamp before reads,
// appends run under the append lock, and writes are published at once.
#include "platform/engine/src/koral/koral_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/engine_state.h"
#include "platform/engine/src/fault_points.h"
#include "platform/engine/src/file_registry.h"
#include "platform/engine/src/koral/lock_field.h"
#include "platform/engine/src/language_driver.h"
#include "platform/engine/src/lock_family.h"
#include "platform/engine/src/security/table_access.h"
#include "platform/engine/src/transactions/undo_file.h"

namespace {

void KoralTablePut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

const LanguageDriver &KoralTable::DriverFor(uint8_t id) {
  std::string configured = Engine().configuration.Value("DRIVERS\\KORAL\\INIT", "LANGDRIVER");
  const LanguageDriver *fallback = LanguageDriver::Find(configured.empty() ? "KR1252BIN" : configured);
  if (!fallback) fallback = LanguageDriver::Find("KR1252BIN");
  if (id == 0 || fallback->Entry().dbfLanguageId == id) return *fallback;
  for (const char *name : {"KR1252BIN", "KR437BIN", "KR850BIN"}) {
    const LanguageDriver *d = LanguageDriver::Find(name);
    if (d && d->Entry().dbfLanguageId == id) return *d;
  }
  return *fallback;
}

namespace {

// Creates a file with its first bytes; kEngTableExists unless overwriting.
void WriteNewFile(const std::string &path, const std::vector<uint8_t> &bytes, bool overwrite, ENGResult exists) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0666);
  if (fd < 0) {
    if (errno == EEXIST) FailWith(exists, kContextFile, path);
    FailOs(errno, path);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = errno == 0 ? ENOSPC : errno;
      ::close(fd);
      if (e == ENOSPC) Fail(kEngDiskFull);
      FailOs(e, path);
    }
    done += size_t(n);
  }
  ::close(fd);
}

}  // namespace

std::string KoralTable::MemoPath(const std::string &tablePath) {
  size_t dot = tablePath.find_last_of("./");
  std::string base = dot != std::string::npos && tablePath[dot] == '.' ? tablePath.substr(0, dot) : tablePath;
  bool lower = dot != std::string::npos && dot + 1 < tablePath.size() && std::islower(uint8_t(tablePath[dot + 1]));
  std::string memo = base + (lower ? ".dbt" : ".DBT");
  // An existing memo file of the other case is the table's too.
  std::string other = base + (lower ? ".DBT" : ".dbt");
  struct stat st;
  if (::stat(memo.c_str(), &st) != 0 && ::stat(other.c_str(), &st) == 0) return other;
  return memo;
}

void KoralTable::Create(KoralCreateRequest r) {
  // A table open anywhere is never created over; held until it is written.
  std::unique_ptr<LockFamily> claim = r.overwrite ? LockFamily::ClaimForReplacement(r.linuxPath) : nullptr;
  DbfHeader &h = r.header;
  LayOutFields(h);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  h.year = uint8_t(local.tm_year), h.month = uint8_t(local.tm_mon + 1), h.day = uint8_t(local.tm_mday);
  h.recordCount = 0;
  std::vector<uint8_t> bytes = BuildDbfHeader(h);
  bytes.push_back(DbfHeader::kEndOfData);
  if (h.HasBlobs()) {
    uint16_t size = h.level == 3 ? 512 : r.memoBlockSize;
    if (h.level != 3 && (size < 64 || size % 64)) Fail(kEngNotApplicable, "The memo block size must be a multiple of 64.");
    std::string memo = MemoPath(r.linuxPath);
    std::string base = r.linuxPath.substr(r.linuxPath.find_last_of('/') + 1);
    base = base.substr(0, base.find('.'));
    WriteNewFile(memo, MemoFile::NewHeader(h.level == 3 ? MemoStyle::III : MemoStyle::IV, size, UpperAscii(base)),
                 r.overwrite, kEngFamilyFileExists);
  }
  WriteNewFile(r.linuxPath, bytes, r.overwrite, kEngTableExists);
  // The before-images of a table that was there belong to no record of this one.
  UndoFile::DropLeft(r.linuxPath);
}

std::shared_ptr<KoralTable> KoralTable::Open(const KoralOpenRequest &r) {
  std::string repaired = r.repairing ? std::string() : RepairIfLeft(r);
  std::shared_ptr<KoralTable> t(new KoralTable);
  t->repairing_ = r.repairing;
  t->repairNote_ = std::move(repaired);
  t->windowsPath_ = r.windowsPath;
  t->exclusive_ = r.exclusive;
  t->dbf_ = FileRegistry::Open(r.linuxPath, !r.readOnly);
  t->locks_ = std::make_unique<LockFamily>(r.linuxPath);
  BlockCache &cache = t->dbf_->Cache();
  // A writer of another process holds the append region while it adds
  // records and counts them, so the header and the size read under it agree:
  // a count is never seen before the records it includes.
  if (!r.exclusive) t->locks_->Hold(LockRegion::Append, false);
  uint8_t fixed[DbfHeader::kFixedSize] = {};
  cache.DropClean();
  uint64_t size = cache.Size();
  cache.Read(0, fixed, std::min<uint64_t>(size, sizeof fixed));
  size_t length = size < sizeof fixed ? size_t(size) : std::min<size_t>(DbfHeaderLength(fixed), size_t(size));
  std::vector<uint8_t> bytes(std::max<size_t>(length, 1));
  cache.Read(0, bytes.data(), length);
  if (!r.exclusive) t->locks_->Release(LockRegion::Append);
  try {
    t->header_ = ParseDbfHeader(bytes.data(), length, size);
  } catch (EngineError &e) {
    // The reason names the damaged file, as the context does.
    std::string name = UpperAscii(r.windowsPath.substr(r.windowsPath.find_last_of('\\') + 1));
    const std::string prefix = "Not a Koral table: ";
    if (e.detail.rfind(prefix, 0) == 0) e.detail = name + " is damaged: " + e.detail.substr(prefix.size());
    e.context[kContextFile] = r.windowsPath;
    throw;
  }
  // A protected table opens only for a session whose logon may read it, and
  // is read through its cipher from here on.
  t->access_ = AuthoriseTable(bytes.data(), length, t->header_, r.session);
  if (t->access_) t->dbf_->Cache().SetCipher(t->access_->Cipher(kProtectedTable));
  t->readOnly_ = r.readOnly || t->header_.readOnly;
  if (t->header_.readOnly && !r.readOnly) Fail(kEngCannotOpenForWriting, "A table of this version opens read-only.");
  t->driver_ = &DriverFor(t->header_.languageId);
  t->lockField_ = LockFieldOf(t->header_);

  // Incarnations start from the table file's identity, so that a bookmark
  // of another table never passes for one of this table.
  struct stat identity {};
  if (::stat(r.linuxPath.c_str(), &identity) == 0)
    t->incarnation_ = (uint32_t(identity.st_ino) ^ uint32_t(uint64_t(identity.st_ino) >> 32) ^ uint32_t(identity.st_dev)) *
                      2654435761u | 1u;
  if (r.exclusive)
    t->locks_->OpenExclusive(r.waitMs);
  else
    t->locks_->OpenShared(r.waitMs);
  t->dbf_->SetShared(!r.exclusive);

  if (t->header_.HasBlobs()) {
    std::string memo = MemoPath(r.linuxPath);
    struct stat st;
    if (::stat(memo.c_str(), &st) != 0) {
      std::string shown = r.windowsPath.substr(0, r.windowsPath.find_last_of('.')) + ".DBT";
      FailWith(kEngMemoFileMissing, kContextFile, shown, "The memo file " + shown + " is missing.");
    }
    t->memoFile_ = FileRegistry::Open(memo, !t->readOnly_, 4096);
    if (t->access_) t->memoFile_->Cache().SetCipher(t->access_->Cipher(kProtectedMemo));
    t->memo_ = std::make_unique<MemoFile>(t->memoFile_, t->header_.level == 3 || t->header_.version == 0x83
                                                           ? MemoStyle::III
                                                           : MemoStyle::IV);
  }
  return t;
}

std::shared_ptr<KoralIndex> KoralTable::IndexOfFile(const std::string &linuxPath) {
  for (auto &index : indexes_)
    if (strcasecmp(index->Definition().linuxPath.c_str(), linuxPath.c_str()) == 0) return index;
  return nullptr;
}

KoralTable::~KoralTable() {
  try {
    // A family whose mark reached the files is made durable, so that the
    // mark can go: the next open then finds nothing to repair.
    Flush(exclusive_ && (marked_ || !rebuiltFiles_.empty()));
  } catch (...) {
    // A failure here was already reported by the flush that the close ran first.
  }
  Disarm();
}

std::shared_ptr<const FileCipher> KoralTable::IndexCipher(bool multiple) const {
  return access_ ? access_->Cipher(multiple ? kProtectedMdx : kProtectedNdx) : nullptr;
}

void KoralTable::Present(uint8_t *record) const {
  if (access_) BlankHiddenFields(*access_, header_, record);
}

bool KoralTable::FieldHidden(size_t i) const { return access_ && access_->Hidden(i); }
uint8_t KoralTable::FieldRight(size_t i) const { return access_ ? access_->FieldRight(i) : 31; }

void KoralTable::RequireWritable() const {
  if (readOnly_) Fail(kEngTableReadOnly, "The table is open read-only.");
}

uint32_t KoralTable::RecordCount() {
  dbf_->CheckCoherence();
  uint8_t b[4];
  dbf_->Cache().Read(4, b, 4);
  uint32_t count = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  // Never more records than the file holds, whatever another writer left.
  uint64_t size = dbf_->Cache().Size();
  uint64_t room = size > header_.headerLength ? (size - header_.headerLength) / header_.recordLength : 0;
  return uint32_t(std::min<uint64_t>(count, room));
}

void KoralTable::ReadRecord(uint32_t n, uint8_t *record) {
  if (n == 0 || n > RecordCount()) Fail(kEngRecordGone);
  dbf_->Cache().Read(RecordOffset(n), record, header_.recordLength);
}

void KoralTable::Changed() {
  if (exclusive_ && !marked_) ArmBeingWritten();
  if (changed_) return;
  changed_ = true;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  uint8_t date[3] = {uint8_t(local.tm_year), uint8_t(local.tm_mon + 1), uint8_t(local.tm_mday)};
  dbf_->Cache().Write(1, date, 3);
}

void KoralTable::Publish() {
  if (!exclusive_) dbf_->PublishChanges();
}

void KoralTable::WriteRecord(uint32_t n, const uint8_t *record) {
  if (lockField_ < 0 && !access_) return Store(n, record);
  RequireWritable();
  std::vector<uint8_t> stored(header_.recordLength), written(record, record + header_.recordLength);
  ReadRecord(n, stored.data());
  if (access_) CheckRecordWrite(*access_, header_, stored.data(), written.data());
  if (lockField_ >= 0) CarryLockField(header_.fields[size_t(lockField_)], stored.data(), written.data());
  Store(n, written.data());
}

void KoralTable::Store(uint32_t n, const uint8_t *record) {
  RequireWritable();
  if (n == 0 || n > RecordCount()) Fail(kEngRecordGone);
  IndexHold hold(*this, true);
  // Every key first: one the host cannot make fails before anything is
  // written. Per order, record 0 of the block holds the old key, 1 the new.
  KeyBlock keys(indexes_, 2);
  if (!indexes_.empty()) {
    BlockCache::View before = dbf_->Cache().Look(RecordOffset(n), header_.recordLength);
    for (size_t i = 0; i < indexes_.size(); ++i) {
      if (indexes_[i]->KeyUnchanged(before.Data(), record)) {
        keys.LeaveOut(0, i);  // nothing to change
        keys.LeaveOut(1, i);
      } else {
        keys.Make(0, i, before.Data(), n);
        keys.Make(1, i, record, n);
      }
    }
  }
  if (changeLog_) changeLog_->BeforeWrite(*this, n);
  Changed();
  dbf_->Cache().Write(RecordOffset(n), record, header_.recordLength);
  for (size_t i = 0; i < indexes_.size(); ++i) indexes_[i]->Changed(n, keys.Key(0, i), keys.Key(1, i));
  Publish();
  // Shared use: the record is in the file, its keys until the hold ends.
  if (!exclusive_) FaultPoint("record published");
}

void KoralTable::StampLockHolder(uint32_t n) {
  if (lockField_ < 0 || readOnly_ || n == 0 || n > RecordCount()) return;
  const DbfField &f = header_.fields[size_t(lockField_)];
  std::vector<uint8_t> record(header_.recordLength);
  ReadRecord(n, record.data());
  ::StampLockHolder(f, record.data(), LockHolderName(), std::time(nullptr));
  dbf_->Cache().Write(RecordOffset(n) + f.offset, record.data() + f.offset, f.length);
  Publish();
}

KoralTable::IndexHold::IndexHold(KoralTable &t, bool write, bool opening) {
  if (t.exclusive_ || (t.indexes_.empty() && !opening)) return;
  bool startsWriting = write && !t.indexWriteHeld_;
  if (t.indexHolds_ == 0 || startsWriting) {
    t.locks_->Hold(LockRegion::Index, write);
    t.indexWriteHeld_ = write || t.indexWriteHeld_;
  }
  table_ = &t;
  try {
    if (t.indexHolds_++ == 0) {
      t.dbf_->CheckCoherence();
      if (t.dbf_->Generation() != t.indexGeneration_) {
        for (auto &index : t.indexes_) index->Reload();
        t.indexGeneration_ = t.dbf_->Generation();
      }
    }
    // Records and keys change together under the write hold: the mark
    // covers them until both reached the files.
    if (startsWriting && !t.indexes_.empty()) t.SetBeingWritten(true);
  } catch (...) {
    Leave();
    throw;
  }
}

KoralTable::IndexHold::~IndexHold() { Leave(); }

void KoralTable::IndexHold::Leave() {
  if (!table_) return;
  KoralTable &t = *table_;
  table_ = nullptr;
  if (--t.indexHolds_ > 0) return;
  try {
    if (t.indexWriteHeld_) {
      for (auto &index : t.indexes_) index->Flush(false);
      t.dbf_->Cache().Flush();
      t.SetBeingWritten(false);
    }
  } catch (...) {
    // The lock must go whatever happens; the table's next flush reports the file.
  }
  t.indexWriteHeld_ = false;
  t.locks_->Release(LockRegion::Index);
}

void KoralTable::SetCount(uint32_t count) {
  uint8_t b[4];
  KoralTablePut32(b, count);
  dbf_->Cache().Write(4, b, 4);
  uint8_t end = DbfHeader::kEndOfData;
  dbf_->Cache().Write(RecordOffset(count + 1), &end, 1);
}

uint32_t KoralTable::Append(const uint8_t *records, size_t count) {
  RequireWritable();
  std::vector<uint8_t> checked;
  if (access_) {
    checked.assign(records, records + count * header_.recordLength);
    for (size_t i = 0; i < count; ++i)
      CheckRecordWrite(*access_, header_, nullptr, checked.data() + i * header_.recordLength);
    records = checked.data();
  }
  if (!exclusive_) locks_->Hold(LockRegion::Append, true);
  try {
    uint32_t first = RecordCount() + 1;
    if (uint64_t(first) + count > UINT32_MAX) Fail(kEngDiskFull, "The table is full.");
    // Another family's table lock covers the new records' numbers too: no
    // record is added under it.
    if (!exclusive_ && locks_->RecordStatus(first) == 2)
      FailWith(kEngLockedByAnother, kContextTable, windowsPath_, "The table is locked by another user.");
    IndexHold hold(*this, true);
    KeyBlock keys(indexes_, count);  // made before anything is written
    for (size_t i = 0; i < count; ++i)
      for (size_t k = 0; k < indexes_.size(); ++k)
        keys.Make(i, k, records + i * header_.recordLength, first + uint32_t(i));
    if (changeLog_) changeLog_->BeforeAppend(*this, first, count);
    Changed();
    std::vector<uint8_t> cleared;
    if (lockField_ >= 0) {
      // A new record has had no holder and no change yet, whatever the buffer held there.
      const DbfField &f = header_.fields[size_t(lockField_)];
      cleared.assign(records, records + count * header_.recordLength);
      for (size_t i = 0; i < count; ++i) std::memset(cleared.data() + i * header_.recordLength + f.offset, 0, f.length);
      records = cleared.data();
    }
    dbf_->Cache().Write(RecordOffset(first), records, count * header_.recordLength);
    SetCount(uint32_t(first - 1 + count));
    if (changeLog_) changeLog_->Appended(*this, first, count);
    for (size_t i = 0; i < count; ++i)
      for (size_t k = 0; k < indexes_.size(); ++k) indexes_[k]->Added(first + uint32_t(i), keys.Key(i, k));
    Publish();
    if (!exclusive_) FaultPoint("record published");
    if (!exclusive_) locks_->Release(LockRegion::Append);
    return first;
  } catch (...) {
    if (!exclusive_) locks_->Release(LockRegion::Append);
    throw;
  }
}

void KoralTable::InsertAt(uint32_t n, const uint8_t *record) {
  RequireWritable();
  uint32_t count = RecordCount();
  if (n == 0 || n > count + 1) Fail(kEngRecordGone);
  // Moving records renumbers them under every index entry.
  if (!indexes_.empty()) Fail(kEngNotApplicable, "Records cannot be inserted at a position while indexes are open.");
  std::vector<uint8_t> moving(header_.recordLength);
  Append(record, 1);
  for (uint32_t i = count; i >= n; --i) {
    ReadRecord(i, moving.data());
    Store(i + 1, moving.data());
  }
  WriteRecord(n, record);
}

void KoralTable::HeaderImage(uint8_t *out32) {
  dbf_->CheckCoherence();
  dbf_->Cache().Read(0, out32, DbfHeader::kFixedSize);
}

void KoralTable::SetHeaderImage(const uint8_t *in32) {
  RequireWritable();
  if (!exclusive_) locks_->Hold(LockRegion::Append, true);
  uint8_t now[DbfHeader::kFixedSize];
  HeaderImage(now);
  bool onlyCounter = true;
  for (size_t i = 0; i < sizeof now; ++i) onlyCounter &= i == 13 || now[i] == in32[i];
  if (onlyCounter) {
    dbf_->Cache().Write(13, in32 + 13, 1);
    Publish();
  }
  if (!exclusive_) locks_->Release(LockRegion::Append);
  if (!onlyCounter) Fail(kEngNotApplicable, "Only the header's counter byte may change.");
}

void KoralTable::LastUpdate(int &year, int &month, int &day) {
  uint8_t b[3];
  dbf_->CheckCoherence();
  dbf_->Cache().Read(1, b, 3);
  year = b[0], month = b[1], day = b[2];
}

void KoralTable::Flush(bool durable) {
  // The tags of one file share it: it is synced once.
  std::vector<SharedFile *> synced;
  for (auto &index : indexes_) {
    SharedFile *file = index->Storage().get();
    bool again = std::find(synced.begin(), synced.end(), file) != synced.end();
    if (durable && !again) synced.push_back(file);
    index->Flush(durable && !again);
  }
  if (memoFile_) memoFile_->Cache().Flush(durable);
  dbf_->Cache().Flush(durable);
  if (durable && exclusive_) {
    Disarm();
    SetBeingWritten(false);
    ClearRebuiltMarks();
  }
}

void KoralTable::Refresh() {
  Flush(false);
  dbf_->DropCache();
  if (memoFile_) memoFile_->DropCache();
}

void KoralTable::RereadRecord(uint32_t n) {
  if (exclusive_) return;
  dbf_->CheckCoherence();
  if (n == 0 || n > RecordCount()) return;
  dbf_->Cache().Reread(RecordOffset(n), header_.recordLength);
}

void KoralTable::RefreshMemo() {
  if (memoFile_ && !exclusive_) memoFile_->DropCache();
}

void KoralTable::WithMemo(const std::function<void(MemoFile &)> &body) {
  if (!memo_) Fail(kEngMemoFileMissing);
  if (exclusive_) return body(*memo_);
  // The memo file has no change stamp (its header bytes belong to the
  // format), so shared use re-reads it under the memo lock and writes
  // through before letting go.
  locks_->Hold(LockRegion::Memo, true);
  try {
    memoFile_->DropCache();
    body(*memo_);
    memoFile_->Cache().Flush();
  } catch (...) {
    locks_->Release(LockRegion::Memo);
    throw;
  }
  locks_->Release(LockRegion::Memo);
}
