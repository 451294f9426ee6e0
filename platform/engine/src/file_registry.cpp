// The file registry and the change stamp.
#include "platform/engine/src/file_registry.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "platform/engine/src/engine_error.h"

namespace {

constexpr size_t kHeaderBytes = 32;
constexpr uint64_t kStampOffset = 20;

std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedFile>> &Entries() {
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SharedFile>> entries;
  return entries;
}

uint32_t Le32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

SharedFile::SharedFile(std::string path, int descriptor, bool writable, size_t blockSize)
    : path_(std::move(path)), descriptor_(descriptor), writable_(writable),
      cache_(std::make_unique<BlockCache>(descriptor, blockSize)) {}

SharedFile::~SharedFile() {
  try {
    cache_->Flush();
  } catch (const EngineError &) {
    // Closing cannot report; operations flush (and report) before they close.
  }
  if (header_) munmap(const_cast<uint8_t *>(header_), kHeaderBytes);
  close(descriptor_);
}

void SharedFile::MapHeader() {
  if (header_ || cache_->Size() < kHeaderBytes) return;
  void *page = mmap(nullptr, kHeaderBytes, PROT_READ | (writable_ ? PROT_WRITE : 0), MAP_SHARED, descriptor_, 0);
  if (page != MAP_FAILED) header_ = static_cast<const uint8_t *>(page);
}

void SharedFile::Unmap() {
  if (header_) munmap(const_cast<uint8_t *>(header_), kHeaderBytes);
  header_ = nullptr;
}

void SharedFile::Adopt(int to) {
  struct stat was{}, now{};
  if (fstat(descriptor_, &was) != 0) FailOs(errno, path_);
  if (fstat(to, &now) != 0) FailOs(errno, path_);
  auto &entries = Entries();
  auto found = entries.find({was.st_dev, was.st_ino});
  if (found != entries.end()) {
    std::weak_ptr<SharedFile> self = found->second;
    entries.erase(found);
    entries[{now.st_dev, now.st_ino}] = self;
  }
  if (dup3(to, descriptor_, O_CLOEXEC) < 0) FailOs(errno, path_);
  Unmap();  // mapped again from the file now behind the descriptor when next needed
}

int SharedFile::Redirect(const std::string &copyPath) {
  int fd = open(copyPath.c_str(), (writable_ ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) FailOs(errno, copyPath);
  int left = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
  if (left < 0) {
    int error = errno;
    close(fd);
    FailOs(error, path_);
  }
  try {
    Adopt(fd);
  } catch (...) {
    close(fd);
    close(left);
    throw;
  }
  close(fd);
  return left;
}

void SharedFile::Return(int left) {
  Adopt(left);
  close(left);
  cache_->Discard();
}

uint64_t SharedFile::Signature() const {
  if (!header_) return 0;
  // Stamp, record count and date folded into one value.
  uint64_t date = uint64_t(header_[1]) << 16 | uint64_t(header_[2]) << 8 | header_[3];
  return (uint64_t(Le32(header_ + kStampOffset)) << 32) ^ Le32(header_ + 4) ^ (date << 8);
}

void SharedFile::SetShared(bool shared) {
  // Another family of this process already shares the file: what others
  // changed since its last check must reach its cache (and its indexes),
  // not be taken as seen.
  if (shared && shared_) return CheckCoherence();
  shared_ = shared;
  if (!shared) return;
  MapHeader();
  // The stamp is taken before the cache and the size are read again: what
  // was read before (the open reads the header and the size) may predate
  // another process's append, and a stamp taken after it would vouch for
  // that stale size, capping the record count below what the file holds.
  seen_ = Signature();
  cache_->DropClean();
}

void SharedFile::CheckCoherence() {
  if (!shared_) return;
  MapHeader();
  uint64_t now = Signature();
  if (now != seen_) {
    cache_->DropClean();
    seen_ = now;
    ++generation_;
  }
}

void SharedFile::PublishChanges() {
  cache_->Flush();
  MapHeader();
  if (!header_ || !writable_) return;
  // The stamp is bumped in the shared page itself, atomically: writers under
  // different locks (two records) never publish the same value. When the
  // value before ours is not the one we saw last, or another writer bumped
  // it again before we read it back, someone else changed the file
  // meanwhile and what we cache of it goes.
  auto *stamp = reinterpret_cast<uint32_t *>(const_cast<uint8_t *>(header_) + kStampOffset);
  uint32_t before = __atomic_fetch_add(stamp, 1, __ATOMIC_SEQ_CST);
  uint64_t now = Signature();
  if (before != uint32_t(seen_ >> 32) || uint32_t(now >> 32) != before + 1) {
    cache_->DropClean();
    ++generation_;
  }
  seen_ = now;
}

void SharedFile::DropCache() {
  if (!shared_) return cache_->DropClean();
  // Stamp first, as in CheckCoherence: a change landing while the cache
  // and the size are read again is then seen at the next check.
  MapHeader();
  uint64_t now = Signature();
  cache_->DropClean();
  if (now != seen_) ++generation_;
  seen_ = now;
}

std::shared_ptr<SharedFile> FileRegistry::Open(const std::string &linuxPath, bool writable, size_t blockSize,
                                               std::shared_ptr<const FileCipher> cipher) {
  std::shared_ptr<SharedFile> file = OpenPlain(linuxPath, writable, blockSize);
  if (cipher) file->Cache().SetCipher(std::move(cipher));
  return file;
}

std::shared_ptr<SharedFile> FileRegistry::OpenPlain(const std::string &linuxPath, bool writable, size_t blockSize) {
  struct stat st{};
  if (stat(linuxPath.c_str(), &st) != 0) {
    if (errno == ENOENT) FailWith(kEngFileNotFound, kContextFile, linuxPath);
    FailOs(errno, linuxPath);
  }
  auto key = std::make_pair(st.st_dev, st.st_ino);
  std::shared_ptr<SharedFile> existing = Entries()[key].lock();
  if (existing && (existing->writable_ || !writable)) return existing;
  int fd = open(linuxPath.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES || errno == EROFS) FailWith(writable ? kEngCannotOpenForWriting : kEngNoRight, kContextFile, linuxPath);
    FailOs(errno, linuxPath);
  }
  if (existing) {
    // Upgrade in place: the cache keeps its blocks and writes go through the
    // new descriptor (no lock lives on the old one).
    existing->cache_->Flush();
    dup3(fd, existing->descriptor_, O_CLOEXEC);
    close(fd);
    existing->writable_ = true;
    // Mapped again, writable, when next needed.
    if (existing->header_) munmap(const_cast<uint8_t *>(existing->header_), kHeaderBytes);
    existing->header_ = nullptr;
    return existing;
  }
  std::shared_ptr<SharedFile> file(new SharedFile(linuxPath, fd, writable, blockSize));
  Entries()[key] = file;
  return file;
}

size_t FileRegistry::OpenCount() {
  size_t n = 0;
  for (auto it = Entries().begin(); it != Entries().end();) {
    if (it->second.expired()) {
      it = Entries().erase(it);
    } else {
      ++n;
      ++it;
    }
  }
  return n;
}
