// One web front per pipe number of a run directory. Agents of two fronts on
// the same numbers would share their pipes, and one front's requests would
// reach the other's application; so a front holds, while it runs, an
// exclusive lock on a file per pipe number it drives, holding its process id
// and application directory, and a second front names the holder and stops.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PipeRangeLock {
 public:
  PipeRangeLock() = default;
  ~PipeRangeLock();
  PipeRangeLock(const PipeRangeLock &) = delete;
  PipeRangeLock &operator=(const PipeRangeLock &) = delete;

  // Locks the pipe numbers first to first + count - 1 of the run directory;
  // false, holding none, with a message that names the front holding one.
  bool Take(uint32_t first, unsigned count, const std::string &applicationDirectory, std::string &error);

 private:
  void Release();

  std::vector<int> files_;
};
