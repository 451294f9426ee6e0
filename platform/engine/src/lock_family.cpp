// Open-file-description locks. F_OFD_SETLK never blocks; waits are our own
// retry loop, so a server agent's request thread is never parked in the
// kernel for an unbounded time.
#include "platform/engine/src/lock_family.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/engine/include/corda/codes.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/path_map.h"

LockFamily::LockFamily(const std::string &linuxPath) : path_(linuxPath) {
  descriptor_ = open(linuxPath.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor_ < 0 && (errno == EACCES || errno == EROFS))
    descriptor_ = open(linuxPath.c_str(), O_RDONLY | O_CLOEXEC);  // read locks only
  if (descriptor_ < 0) {
    if (errno == ENOENT) FailWith(kEngFileNotFound, kContextFile, linuxPath);
    FailOs(errno, linuxPath);
  }
}

// Closing the family's own descriptor releases every lock it holds.
LockFamily::~LockFamily() {
  NoteOpenMode(false);
  close(descriptor_);
}

bool LockFamily::TrySet(short type, uint64_t start, uint64_t length) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = off_t(start);
  lock.l_len = off_t(length);
  while (fcntl(descriptor_, F_OFD_SETLK, &lock) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    if (errno == EBADF) Fail(kEngCannotOpenForWriting, "The file is read-only: a write lock cannot be taken.");
    if (errno == ENOLCK) Fail(kEngTooManyLocks);
    FailOs(errno, path_);
  }
  return true;
}

bool LockFamily::SetWithin(short type, uint64_t start, uint64_t length, int waitMs, int retryUs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (TrySet(type, start, length)) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(retryUs));
  }
}

void LockFamily::Unlock(uint64_t start, uint64_t length) { TrySet(F_UNLCK, start, length); }

short LockFamily::Conflict(short type, uint64_t start, uint64_t length) const {
  struct flock probe{};
  probe.l_type = type;
  probe.l_whence = SEEK_SET;
  probe.l_start = off_t(start);
  probe.l_len = off_t(length);
  if (fcntl(descriptor_, F_OFD_GETLK, &probe) != 0) FailOs(errno, path_);
  return probe.l_type;
}

namespace {

// Never destroyed: families still open when the program ends (a cursor left
// open) leave after every static object has gone.
std::mutex &g_openModesLock = *new std::mutex;
std::multiset<std::pair<dev_t, ino_t>> &OpenModesHeld() {
  static auto *held = new std::multiset<std::pair<dev_t, ino_t>>;
  return *held;
}

// Who keeps a table from being opened as asked: this program itself (its
// own cursors hold locks like anyone's) or another.
std::string HolderOf(const std::string &linuxPath) {
  struct stat st{};
  bool ours = false;
  if (::stat(linuxPath.c_str(), &st) == 0) {
    std::lock_guard<std::mutex> guard(g_openModesLock);
    ours = OpenModesHeld().count({st.st_dev, st.st_ino}) != 0;
  }
  return ours ? "It is open in this program (another work area or cursor has it)." : "Another program has it open.";
}

}  // namespace

void LockFamily::NoteOpenMode(bool held) {
  if (held == openModeHeld_) return;
  struct stat st{};
  if (fstat(descriptor_, &st) != 0) return;
  std::lock_guard<std::mutex> guard(g_openModesLock);
  auto &files = OpenModesHeld();
  if (held)
    files.insert({st.st_dev, st.st_ino});
  else if (auto found = files.find({st.st_dev, st.st_ino}); found != files.end())
    files.erase(found);
  openModeHeld_ = held;
}

void LockFamily::OpenShared(int waitMs) {
  if (!SetWithin(F_RDLCK, kOpenMode, 1, waitMs)) FailWith(kEngLockedByAnother, kContextFile, path_, HolderOf(path_));
  NoteOpenMode(true);
}

void LockFamily::OpenExclusive(int waitMs) {
  if (SetWithin(F_WRLCK, kOpenMode, 1, waitMs)) return NoteOpenMode(true);
  short holder = Conflict(F_WRLCK, kOpenMode, 1);
  FailWith(holder == F_WRLCK ? kEngLockedByAnother : kEngExclusiveImpossible, kContextFile, path_, HolderOf(path_));
}

void LockFamily::CloseOpenMode() {
  Unlock(kOpenMode, 1);
  NoteOpenMode(false);
}

std::unique_ptr<LockFamily> LockFamily::ClaimForReplacement(const std::string &linuxPath) {
  if (::access(linuxPath.c_str(), F_OK) != 0) return nullptr;
  auto claim = std::make_unique<LockFamily>(linuxPath);
  if (claim->SetWithin(F_WRLCK, kOpenMode, 1, 0)) {
    claim->NoteOpenMode(true);
    return claim;
  }
  short holder = claim->Conflict(F_WRLCK, kOpenMode, 1);
  std::string table = WindowsFileName(linuxPath);
  FailWith(holder == F_WRLCK ? kEngLockedByAnother : kEngExclusiveImpossible, kContextTable, table,
           "It cannot be replaced while it is open. " + HolderOf(linuxPath));
}

void LockFamily::LockRecord(uint32_t record, int waitMs) {
  if (records_.count(record)) Fail(kEngAlreadyLocked);
  if (records_.size() >= kMaxRecordLocks) Fail(kEngTooManyLocks);
  if (record > kRecordRange) Fail(kEngNotApplicable, "Record number out of range.");
  if (!SetWithin(F_WRLCK, kRecordBase + record, 1, waitMs)) Fail(kEngRecordLocked);
  records_.insert(record);
}

void LockFamily::UnlockRecord(uint32_t record) {
  if (!records_.erase(record)) Fail(kEngNotLocked);
  // Under our own table lock the byte goes back to the table lock's type.
  if (tableHeld_)
    TrySet(tableType_, kRecordBase + record, 1);
  else
    Unlock(kRecordBase + record, 1);
}

void LockFamily::UnlockAllRecords() {
  while (!records_.empty()) UnlockRecord(*records_.begin());
}

int LockFamily::RecordStatus(uint32_t record) const {
  if (records_.count(record)) return 1;
  return Conflict(F_WRLCK, kRecordBase + record, 1) == F_UNLCK ? 0 : 2;
}

bool LockFamily::SetTableGaps(short type, int waitMs) {
  uint64_t from = kRecordBase;
  const uint64_t end = kRecordBase + kRecordRange + 1;
  std::vector<std::pair<uint64_t, uint64_t>> gaps;
  for (uint32_t record : records_) {
    uint64_t at = kRecordBase + record;
    if (at > from) gaps.emplace_back(from, at - from);
    from = at + 1;
  }
  if (end > from) gaps.emplace_back(from, end - from);
  for (size_t i = 0; i < gaps.size(); ++i) {
    if (type == F_UNLCK ? (Unlock(gaps[i].first, gaps[i].second), true)
                        : SetWithin(type, gaps[i].first, gaps[i].second, waitMs))
      continue;
    // Give the gaps already changed back their former state.
    for (size_t j = 0; j < i; ++j) {
      if (tableHeld_)
        TrySet(tableType_, gaps[j].first, gaps[j].second);
      else
        Unlock(gaps[j].first, gaps[j].second);
    }
    return false;
  }
  return true;
}

void LockFamily::LockTable(bool write, int waitMs) {
  short type = write ? F_WRLCK : F_RDLCK;
  if (tableHeld_ && tableType_ == type) Fail(kEngAlreadyLocked);
  if (!SetTableGaps(type, waitMs)) FailWith(kEngLockedByAnother, kContextFile, path_);
  tableHeld_ = true;
  tableType_ = type;
}

void LockFamily::UnlockTable() {
  if (!tableHeld_) Fail(kEngNotLocked);
  SetTableGaps(F_UNLCK, 0);
  tableHeld_ = false;
}

void LockFamily::Hold(LockRegion region, bool write) {
  if (!SetWithin(write ? F_WRLCK : F_RDLCK, uint64_t(region), 1, kControlWaitMs, 100))
    FailWith(kEngLockedByAnother, kContextFile, path_);
}

void LockFamily::Release(LockRegion region) { Unlock(uint64_t(region), 1); }
