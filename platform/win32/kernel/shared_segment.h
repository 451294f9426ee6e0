// Memory that named kernel objects share between processes: POSIX shared
// memory under names of this user and run directory. A segment lives as Windows
// keeps a named object: while any process holds it (each holder keeps a shared
// file lock on it); the last one to let go removes the name, and a segment that
// a dead process left behind is found unheld and made new. Creation, opening
// and removal take turns through a lock file in the run directory, so a new
// segment is whole before anyone else can open it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/win32/types.h"

class SharedSegment {
 public:
  SharedSegment(std::string runDir, std::string sharedName, int fd, size_t size, void *mapping, bool keepMapped);
  ~SharedSegment();
  SharedSegment(const SharedSegment &) = delete;
  SharedSegment &operator=(const SharedSegment &) = delete;

  // The whole segment, read and write; null when it was opened unmapped.
  void *data() const { return mapping_; }
  size_t size() const { return size_; }
  // The shared-memory descriptor, for mapping further views of it.
  int descriptor() const { return fd_; }

 private:
  std::string runDir_;      // where its creation lock is
  std::string sharedName_;  // empty for a segment without a name
  int fd_;
  size_t size_;
  void *mapping_;
  bool keepMapped_;
};

struct SegmentRequest {
  const char *kind = "";       // the object kind, its own name space ("mutex")
  const char *name = nullptr;  // the object's name; null for an unnamed segment
  size_t size = 0;             // the size of a new segment
  bool create = true;          // false: only open an existing one
  bool mapWhole = true;        // map the whole segment at data()
  // Leaves the memory mapped when the segment is let go. A robust mutex that
  // a thread holds is linked into that thread's list of held mutexes, which
  // must stay readable until the thread ends, even after the handle is closed.
  bool keepMapped = false;
  // Runs on a new segment, mapped, before any other holder can reach it.
  std::function<void(void *)> initialise;
};

// Opens the named segment, or creates it. `created` tells whether it is new.
// Null with the last error set: ERROR_FILE_NOT_FOUND when only opening and
// there is none, ERROR_ACCESS_DENIED when the name is held by another user,
// ERROR_FILENAME_EXCED_RANGE when the name is too long, or the error of the
// failed system call.
std::shared_ptr<SharedSegment> OpenSharedSegment(const SegmentRequest &request, bool &created);

// The segment behind a Create...A or Open...A call for a named kernel object.
// The name as Windows takes it: null or empty is no name; a "Global\" or
// "Local\" prefix is dropped (there is one name space here); any other
// backslash fails with ERROR_PATH_NOT_FOUND, more than MAX_PATH characters
// with ERROR_FILENAME_EXCED_RANGE. Each kind of object has names of its own,
// where Windows shares one name space among mutexes, semaphores and
// mappings. On success the last error is ERROR_ALREADY_EXISTS when a create
// found the object existing, else 0, as the Create functions report.
std::shared_ptr<SharedSegment> OpenObjectSegment(SegmentRequest request, LPCSTR name, bool &created);
