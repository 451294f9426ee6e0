// The undo file: a clear first unit naming the format and the record
// length, then one step per run of whole units, each opened by a short
// head (mark, record, count, image length, checksum) and encrypted unit by
// unit with the table's cipher when the table is protected. A step that a
// crash cut short fails its length or checksum and ends the reading: it
// was never synced, so nothing it protects reached the table.
#include "platform/engine/src/transactions/undo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/engine_error.h"
#include "platform/engine/src/fault_points.h"

namespace {

constexpr char kUndoMagic[8] = {'V', 'L', 'M', 'U', 'N', 'D', 'O', '1'};
constexpr uint32_t kUndoStepMark = 0x50455453;  // "STEP"
constexpr size_t kUndoStepHead = 20;

// Least significant byte first whatever the host's byte order, so 0x50455453 is stored as 53 54 45
// 50; UndoGet32 reads it back the same way.
void UndoPut32(uint8_t *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t UndoGet32(const uint8_t *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 32-bit FNV-1a. With a count of 0 the loop never touches bytes and the start value comes back,
// which lets Appending pass a null pointer.
uint32_t UndoChecksum(const uint8_t *bytes, size_t count) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < count; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

// The zeroed start and length cover the whole file, and the call fails at once instead of waiting.
// The lock belongs to the open file description, so a second open within the same process
// conflicts too.
bool UndoLock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void UndoWriteAll(int fd, const uint8_t *bytes, size_t count, uint64_t at, const std::string &path) {
  size_t done = 0;
  // pwrite may take fewer bytes than asked, so the loop goes on from done; an interrupted call
  // wrote nothing and is repeated.
  while (done < count) {
    ssize_t n = pwrite(fd, bytes + done, count - done, off_t(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC) Fail(kEngDiskFull);
      FailOs(errno, path);
    }
    done += size_t(n);
  }
}

// Syncing the directory is what makes a created or removed name last through a crash. A path
// without a slash means the current directory.
void UndoSyncDirectory(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

// The dot counts only after the last slash: /d/orders.dbf gives /d/orders.tul, while /d.v1/orders
// gives /d.v1/orders.tul.
std::string UndoFile::PathFor(const std::string &tablePath) {
  size_t dot = tablePath.rfind('.');
  size_t slash = tablePath.rfind('/');
  bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasDot ? tablePath.substr(0, dot) : tablePath) + ".tul";
}

UndoFile::UndoFile(const std::string &tablePath, uint16_t recordLength, std::shared_ptr<const FileCipher> cipher)
    : path_(PathFor(tablePath)), recordLength_(recordLength), cipher_(std::move(cipher)) {
  // Before-images are the table's own data: nobody else reads them.
  descriptor_ = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (descriptor_ < 0) FailOs(errno, path_);
  // The open above does not truncate, because the file may belong to a running transaction; old
  // steps are cut away once the lock is won.
  if (!UndoLock(descriptor_)) {
    close(descriptor_);
    FailWith(kEngLockedByAnother, kContextFile, path_, "Another transaction is running on the table.");
  }
  try {
    if (ftruncate(descriptor_, 0) != 0) FailOs(errno, path_);
    // The mode given to open applies to a file it creates; one taken over may carry another.
    fchmod(descriptor_, 0600);
    std::vector<uint8_t> head(kUnit, 0);
    std::memcpy(head.data(), kUndoMagic, sizeof kUndoMagic);
    head[8] = uint8_t(recordLength_), head[9] = uint8_t(recordLength_ >> 8);
    UndoWriteAll(descriptor_, head.data(), head.size(), 0, path_);
    if (fdatasync(descriptor_) != 0) FailOs(errno, path_);
    UndoSyncDirectory(path_);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the descriptor must be closed here.
    close(descriptor_);
    unlink(path_.c_str());
    throw;
  }
  end_ = written_ = kUnit;
}

UndoFile::~UndoFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

void UndoFile::Put(const std::vector<uint8_t> &step) {
  // Rounds up to whole units with zero padding: a step of 120 bytes takes 512, one of 520 takes
  // 1024.
  std::vector<uint8_t> units((step.size() + kUnit - 1) / kUnit * kUnit, 0);
  std::memcpy(units.data(), step.data(), step.size());
  if (cipher_) {
    std::vector<uint8_t> sealed(kUnit);
    for (size_t at = 0; at < units.size(); at += kUnit) {
      // The unit number is the position in the file, 1 for the first step, and Claim decrypts with
      // the same number; end_ therefore moves only after the loop.
      cipher_->Encrypt((end_ + at) / kUnit, units.data() + at, sealed.data());
      std::memcpy(units.data() + at, sealed.data(), kUnit);
    }
  }
  pending_.insert(pending_.end(), units.begin(), units.end());
  end_ += units.size();
  unsynced_ = true;
  // Writing early bounds the memory held but syncs nothing, so unsynced_ stays set.
  if (pending_.size() >= kPendingLimit) WritePending();
}

void UndoFile::WritePending() {
  if (pending_.empty()) return;
  UndoWriteAll(descriptor_, pending_.data(), pending_.size(), written_, path_);
  // Reached only when the write succeeded: if it throws, the steps stay pending for the same
  // offset.
  written_ = end_;
  pending_.clear();
}

void UndoFile::Image(uint32_t record, const uint8_t *bytes) {
  std::vector<uint8_t> step(kUndoStepHead + recordLength_);
  UndoPut32(step.data(), kUndoStepMark);
  UndoPut32(step.data() + 4, record);
  UndoPut32(step.data() + 8, 0);
  UndoPut32(step.data() + 12, recordLength_);
  std::memcpy(step.data() + kUndoStepHead, bytes, recordLength_);
  // Covers record, count and length (12 bytes from offset 4) combined with the image; Claim tests
  // the mark by itself.
  UndoPut32(step.data() + 16, UndoChecksum(step.data() + 4, 12) ^ UndoChecksum(bytes, recordLength_));
  Put(step);
}

void UndoFile::Appending(uint32_t first, uint32_t count) {
  std::vector<uint8_t> step(kUndoStepHead);
  UndoPut32(step.data(), kUndoStepMark);
  UndoPut32(step.data() + 4, first);
  UndoPut32(step.data() + 8, count);
  UndoPut32(step.data() + 12, 0);
  UndoPut32(step.data() + 16, UndoChecksum(step.data() + 4, 12) ^ UndoChecksum(nullptr, 0));
  Put(step);
}

void UndoFile::Sync() {
  if (!unsynced_) return;
  WritePending();
  FaultPoint("undo sync");
  if (fdatasync(descriptor_) != 0) FailOs(errno, path_);
  unsynced_ = false;
}

void UndoFile::Remove() {
  if (descriptor_ < 0) return;
  // Unlinked while the lock is still held, so that no other open can claim the steps of a
  // transaction that has ended.
  if (unlink(path_.c_str()) != 0 && errno != ENOENT) FailOs(errno, path_);
  close(descriptor_);
  descriptor_ = -1;
  UndoSyncDirectory(path_);
}

bool UndoFile::Live(const std::string &tablePath) {
  std::string path = PathFor(tablePath);
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  // F_OFD_GETLK places no lock: it sets l_type to F_UNLCK when a write lock could be had, and
  // otherwise describes the conflicting one.
  bool live = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return live;
}

// On true the caller owns held and its lock, even when steps is empty; on false or a throw held is
// left untouched.
bool UndoFile::Claim(const std::string &tablePath, uint16_t recordLength, const FileCipher *cipher,
                     std::vector<Step> &steps, int &held) {
  std::string path = PathFor(tablePath);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  if (!UndoLock(fd)) {  // its transaction still runs
    close(fd);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  steps.clear();
  // A file cut before its first unit holds no step: nothing was changed under it.
  bool ours = bytes.size() >= kUnit && std::memcmp(bytes.data(), kUndoMagic, sizeof kUndoMagic) == 0;
  if (ours && (bytes[8] | bytes[9] << 8) != recordLength) {
    close(fd);
    FailWith(kEngNotATableOfDriver, kContextFile, path, "The undo file " + path + " does not match its table.");
  }
  std::vector<uint8_t> plain(kUnit);
  for (size_t at = kUnit; ours && at + kUnit <= bytes.size();) {
    auto open = [&](size_t unit) {
      if (cipher) {
        cipher->Decrypt(unit / kUnit, bytes.data() + unit, plain.data());
        std::memcpy(bytes.data() + unit, plain.data(), kUnit);
      }
    };
    // The length sits in the first unit, so that one is decrypted alone and the rest once the
    // length has passed its test. Decrypting a unit twice would garble it, hence the later loop
    // starts one unit on.
    open(at);
    const uint8_t *head = bytes.data() + at;
    if (UndoGet32(head) != kUndoStepMark) break;
    uint32_t length = UndoGet32(head + 12);
    size_t units = (kUndoStepHead + length + kUnit - 1) / kUnit * kUnit;
    // Must come before the checksum, which reads length bytes: a torn head can hold any number.
    if ((length != 0 && length != recordLength) || at + units > bytes.size()) break;
    for (size_t u = at + kUnit; u < at + units; u += kUnit) open(u);
    head = bytes.data() + at;
    if ((UndoChecksum(head + 4, 12) ^ UndoChecksum(head + kUndoStepHead, length)) != UndoGet32(head + 16)) break;
    Step s;
    s.record = UndoGet32(head + 4);
    s.count = UndoGet32(head + 8);
    s.image.assign(head + kUndoStepHead, head + kUndoStepHead + length);
    steps.push_back(std::move(s));
    at += units;
  }
  held = fd;
  return true;
}

void UndoFile::DropLeft(const std::string &tablePath) {
  std::string path = PathFor(tablePath);
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  if (UndoLock(fd)) Discard(tablePath, fd);
  else close(fd);
}

void UndoFile::Discard(const std::string &tablePath, int held) {
  std::string path = PathFor(tablePath);
  int rc = unlink(path.c_str());
  // Saved here because close may overwrite errno.
  int error = errno;
  close(held);
  if (rc != 0 && error != ENOENT) FailOs(error, path);
  UndoSyncDirectory(path);
}
