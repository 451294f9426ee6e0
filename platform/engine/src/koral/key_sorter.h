// The sort of an index build: (key, record number) pairs are kept as their
// normalised bytes followed by the record number big-endian and the key as
// stored, so one memcmp over the front orders them (equal keys by record
// number). Beyond the memory allowed, sorted runs go to temporary files and
// are merged as the build reads them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/src/koral/btree.h"

class KeySorter {
 public:
  KeySorter(const KeyOrder &order, size_t memoryBytes);
  ~KeySorter();
  KeySorter(const KeySorter &) = delete;
  KeySorter &operator=(const KeySorter &) = delete;

  // Room for count entries at once (within the memory allowed), so that
  // adding them never re-copies the buffer.
  void Reserve(size_t count);
  void Add(const uint8_t *key, uint32_t record);
  // Entries in order; false at the end. The key stays valid until the next call.
  bool Next(TreeEntry &entry);
  // How many runs went to temporary files (for tests).
  size_t SpilledRuns() const { return runs_.size(); }

 private:
  struct Run {
    std::FILE *file = nullptr;
    std::vector<uint8_t> buffer;
    size_t at = 0, filled = 0;
    bool Load(size_t element);
  };
  void SortBuffer();
  void Spill();

  KeyOrder order_;
  size_t sortLength_;  // normalised key + record number
  size_t keyAt_;       // where the key's bytes lie in an element
  size_t element_;     // + the stored key, unless the normalised form holds it
  size_t limit_;
  // The sort moves small slots, each with the key's first 8 bytes read as
  // a big-endian number, so most comparisons touch neither the elements nor
  // memcmp; the elements themselves stay where Add put them.
  struct Slot {
    uint64_t prefix;
    uint32_t element;
  };
  std::vector<uint8_t> buffer_;
  std::vector<Slot> sorted_;  // the in-memory part in order, once sorted
  std::vector<std::unique_ptr<Run>> runs_;
  bool finished_ = false;
  size_t memoryAt_ = 0;  // next element of the in-memory part
  std::vector<uint8_t> current_;
};
