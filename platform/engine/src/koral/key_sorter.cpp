// Sorting index entries for bulk builds, in memory or through spilled runs
// merged on the way out.
#include "platform/engine/src/koral/key_sorter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/src/engine_error.h"

namespace {

constexpr size_t kRunBuffer = 64 * 1024;

}  // namespace

KeySorter::KeySorter(const KeyOrder &order, size_t memoryBytes)
    : order_(order),
      sortLength_(order.NormalisedLength() + 4),
      // A character key's bytes stand in its normalised form: stored once.
      keyAt_(order.KeyBytesInNormalised() >= 0 ? size_t(order.KeyBytesInNormalised()) : sortLength_),
      element_(keyAt_ < sortLength_ ? sortLength_ : sortLength_ + order.length),
      limit_(std::max(memoryBytes, element_ * 16)) {}

KeySorter::~KeySorter() {
  for (auto &r : runs_)
    if (r->file) std::fclose(r->file);
}

void KeySorter::Reserve(size_t count) { buffer_.reserve(std::min(count, limit_ / element_) * element_); }

void KeySorter::Add(const uint8_t *key, uint32_t record) {
  size_t at = buffer_.size();
  buffer_.resize(at + element_);
  uint8_t *e = buffer_.data() + at;
  order_.Normalise(key, e);
  size_t n = order_.NormalisedLength();
  for (int i = 0; i < 4; ++i) e[n + i] = uint8_t(record >> (24 - 8 * i));
  if (keyAt_ == sortLength_) std::memcpy(e + sortLength_, key, order_.length);
  if (buffer_.size() + element_ > limit_) Spill();
}

namespace {

uint64_t KeySorterPrefix(const uint8_t *element, size_t length) {
  uint64_t prefix = 0;
  for (size_t i = 0; i < 8; ++i) prefix = prefix << 8 | (i < length ? element[i] : 0);
  return prefix;
}

}  // namespace

void KeySorter::SortBuffer() {
  const size_t count = buffer_.size() / element_;
  const uint8_t *base = buffer_.data();
  const size_t length = sortLength_, size = element_;
  sorted_.resize(count);
  for (size_t i = 0; i < count; ++i) sorted_[i] = {KeySorterPrefix(base + i * size, length), uint32_t(i)};
  // Equal prefixes cover the first 8 bytes; the rest decides.
  const size_t rest = length > 8 ? length - 8 : 0;
  std::sort(sorted_.begin(), sorted_.end(), [&](const Slot &a, const Slot &b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return rest && std::memcmp(base + a.element * size + 8, base + b.element * size + 8, rest) < 0;
  });
}

void KeySorter::Spill() {
  SortBuffer();
  auto run = std::make_unique<Run>();
  run->file = std::tmpfile();
  if (!run->file) FailOs(errno, "a temporary sort file");
  std::vector<uint8_t> out;
  out.reserve(kRunBuffer / element_ * element_ + element_);
  auto write = [&] {
    if (std::fwrite(out.data(), 1, out.size(), run->file) != out.size()) Fail(kEngDiskFull);
    out.clear();
  };
  for (const Slot &slot : sorted_) {
    const uint8_t *e = buffer_.data() + size_t(slot.element) * element_;
    out.insert(out.end(), e, e + element_);
    if (out.size() + element_ > out.capacity()) write();
  }
  write();
  std::rewind(run->file);
  sorted_.clear();
  buffer_.clear();
  runs_.push_back(std::move(run));
}

bool KeySorter::Run::Load(size_t element) {
  if (at < filled) return true;
  buffer.resize(kRunBuffer / element * element + element);
  filled = std::fread(buffer.data(), 1, buffer.size() / element * element, file);
  at = 0;
  return filled >= element;
}

bool KeySorter::Next(TreeEntry &entry) {
  if (!finished_) {
    finished_ = true;
    SortBuffer();
    for (auto &r : runs_) r->Load(element_);
  }
  // The smallest head among the in-memory part and the runs.
  const uint8_t *best = nullptr;
  Run *from = nullptr;
  if (memoryAt_ < sorted_.size()) best = buffer_.data() + size_t(sorted_[memoryAt_].element) * element_;
  for (auto &r : runs_) {
    if (r->at >= r->filled) continue;
    const uint8_t *head = r->buffer.data() + r->at;
    if (!best || std::memcmp(head, best, sortLength_) < 0) best = head, from = r.get();
  }
  if (!best) return false;
  current_.assign(best, best + element_);
  if (from) {
    from->at += element_;
    from->Load(element_);
  } else {
    ++memoryAt_;
  }
  size_t n = order_.NormalisedLength();
  entry.record = uint32_t(current_[n]) << 24 | uint32_t(current_[n + 1]) << 16 | uint32_t(current_[n + 2]) << 8 |
                 current_[n + 3];
  entry.key = current_.data() + keyAt_;
  return true;
}
