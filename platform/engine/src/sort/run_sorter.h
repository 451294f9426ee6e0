// An external merge sort of fixed-size elements ordered by memcmp over their
// first bytes. Elements gather in memory up to a limit; each full buffer is
// sorted and spilled as a run to a scratch file that has no name (it
// disappears with its descriptor on every path, a crash included); the runs
// and the last buffer are then merged as the caller reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RunSorter {
 public:
  // element: bytes per element; keyBytes: the leading bytes that order them
  // (equal keys come out in the order they were added); scratchDirectory:
  // where runs go (a Linux path).
  RunSorter(size_t element, size_t keyBytes, size_t memoryBytes, std::string scratchDirectory);
  ~RunSorter();
  RunSorter(const RunSorter &) = delete;
  RunSorter &operator=(const RunSorter &) = delete;

  void Add(const uint8_t *element);
  // The next element in order, or null at the end; valid until the next call.
  const uint8_t *Next();
  size_t SpilledRuns() const { return runs_.size(); }

 private:
  struct Run;
  void SortBuffer();
  void Spill();
  // Source s's head element (runs first, the memory part last), or null.
  const uint8_t *Head(size_t source);
  bool Later(size_t a, size_t b);

  size_t element_, keyBytes_, limit_;
  std::string directory_;
  std::vector<uint8_t> buffer_;
  std::vector<uint32_t> order_;  // the buffer's elements in sorted order
  std::vector<std::unique_ptr<Run>> runs_;
  bool merging_ = false;
  size_t memoryAt_ = 0;
  std::vector<size_t> heap_;  // sources with elements left, by their head element
};

// An unnamed file in directory for scratch data, open for reading and
// writing; kEngOsErrorBase|errno when it cannot be made.
int OpenScratchFile(const std::string &directory);
