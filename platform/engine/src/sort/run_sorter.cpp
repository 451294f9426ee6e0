// The external merge sort: in-memory runs ordered through an index array
// (the elements themselves never move), spilled in order through large
// writes, merged with a heap of the runs' head elements.
#include "platform/engine/src/sort/run_sorter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/engine/src/engine_error.h"

namespace {

constexpr size_t kRunReadBytes = 64 * 1024;

void WriteAll(int fd, const uint8_t *data, size_t size, const std::string &where) {
  while (size) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC || errno == EDQUOT) Fail(kEngDiskFull, "No room for the sort's scratch file.");
      FailOs(errno, where);
    }
    data += n;
    size -= size_t(n);
  }
}

}  // namespace

int OpenScratchFile(const std::string &directory) {
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) FailOs(errno, directory);
  // File systems without unnamed files: a new name made exclusively and
  // removed at once, so nothing is left behind on any later path.
  std::string name = directory + "/.velmora-sort-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) FailOs(errno, directory);
  ::unlink(name.c_str());
  return fd;
}

struct RunSorter::Run {
  int fd = -1;
  uint64_t size = 0, readAt = 0;
  std::vector<uint8_t> buffer;
  size_t at = 0, filled = 0;
  ~Run() {
    if (fd >= 0) ::close(fd);
  }
  // The head element, reading the next piece when the buffer is spent; null at the end.
  const uint8_t *Head(size_t element) {
    if (at < filled) return buffer.data() + at;
    if (readAt >= size) return nullptr;
    size_t want = size_t(std::min<uint64_t>(buffer.size(), size - readAt));
    size_t got = 0;
    while (got < want) {
      ssize_t n = ::pread(fd, buffer.data() + got, want - got, off_t(readAt + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) FailOs(n < 0 ? errno : EIO, "sort run");
      got += size_t(n);
    }
    readAt += got;
    at = 0;
    filled = got / element * element;
    return buffer.data();
  }
};

RunSorter::RunSorter(size_t element, size_t keyBytes, size_t memoryBytes, std::string scratchDirectory)
    : element_(element), keyBytes_(keyBytes), limit_(std::max(memoryBytes, element * 2)),
      directory_(std::move(scratchDirectory)) {}

RunSorter::~RunSorter() = default;

void RunSorter::Add(const uint8_t *element) {
  if (buffer_.size() + element_ > limit_) Spill();
  buffer_.insert(buffer_.end(), element, element + element_);
}

void RunSorter::SortBuffer() {
  size_t count = buffer_.size() / element_;
  order_.resize(count);
  for (size_t i = 0; i < count; ++i) order_[i] = uint32_t(i);
  const uint8_t *base = buffer_.data();
  std::stable_sort(order_.begin(), order_.end(), [&](uint32_t a, uint32_t b) {
    return std::memcmp(base + size_t(a) * element_, base + size_t(b) * element_, keyBytes_) < 0;
  });
}

void RunSorter::Spill() {
  SortBuffer();
  auto run = std::make_unique<Run>();
  run->fd = OpenScratchFile(directory_);
  std::vector<uint8_t> out;
  out.reserve(kRunReadBytes + element_);
  for (uint32_t i : order_) {
    const uint8_t *e = buffer_.data() + size_t(i) * element_;
    out.insert(out.end(), e, e + element_);
    if (out.size() >= kRunReadBytes) {
      WriteAll(run->fd, out.data(), out.size(), directory_);
      out.clear();
    }
  }
  WriteAll(run->fd, out.data(), out.size(), directory_);
  run->size = buffer_.size();
  run->buffer.resize(std::max(kRunReadBytes / element_, size_t(1)) * element_);
  runs_.push_back(std::move(run));
  buffer_.clear();
  order_.clear();
}

const uint8_t *RunSorter::Head(size_t source) {
  if (source < runs_.size()) return runs_[source]->Head(element_);
  return memoryAt_ < order_.size() ? buffer_.data() + size_t(order_[memoryAt_]) * element_ : nullptr;
}

bool RunSorter::Later(size_t a, size_t b) {
  int c = std::memcmp(Head(a), Head(b), keyBytes_);
  return c != 0 ? c > 0 : a > b;  // earlier sources first among equals
}

const uint8_t *RunSorter::Next() {
  auto later = [this](size_t a, size_t b) { return Later(a, b); };
  auto head = [this](size_t s) { return Head(s); };
  if (!merging_) {
    merging_ = true;
    SortBuffer();
    for (size_t s = 0; s <= runs_.size(); ++s)
      if (head(s)) heap_.push_back(s);
    std::make_heap(heap_.begin(), heap_.end(), later);
  } else if (!heap_.empty()) {
    // The element handed out last is consumed now that the caller is done with it.
    std::pop_heap(heap_.begin(), heap_.end(), later);
    size_t s = heap_.back();
    if (s < runs_.size()) runs_[s]->at += element_;
    else ++memoryAt_;
    if (head(s)) std::push_heap(heap_.begin(), heap_.end(), later);
    else heap_.pop_back();
  }
  return heap_.empty() ? nullptr : head(heap_.front());
}
