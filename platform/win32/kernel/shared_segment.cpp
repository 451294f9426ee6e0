// Named shared memory over shm_open, with Windows' lifetime for named objects.
#include "platform/win32/kernel/shared_segment.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/run_directory.h"

namespace {

// Guards the registry below; taken before the creation lock.
std::mutex registryMutex;
// The named segments this process holds, so that every handle of one object
// shares one segment (and one file lock).
std::map<std::string, std::weak_ptr<SharedSegment>> registry;

// Orders creation, opening and removal of named segments between all
// processes of the run directory (and, through the mutex, between this
// process's threads, since a file lock is shared by all of them).
class CreationLock {
 public:
  explicit CreationLock(const std::string &runDir) : hold_(mutex_) {
    fd_ = open((runDir + "/.objects.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~CreationLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
  }
  bool held() const { return fd_ >= 0; }

 private:
  static inline std::mutex mutex_;
  std::lock_guard<std::mutex> hold_;
  int fd_ = -1;
};

std::shared_ptr<SharedSegment> SharedSegmentFail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

std::shared_ptr<SharedSegment> SharedSegmentFailWithErrno() { return SharedSegmentFail(Win32ErrorFromErrno(errno)); }

void *MapWhole(int fd, size_t size) {
  void *mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return mapping == MAP_FAILED ? nullptr : mapping;
}

std::shared_ptr<SharedSegment> OpenUnnamed(const SegmentRequest &request) {
  int fd = memfd_create(request.kind, MFD_CLOEXEC);
  if (fd < 0) return SharedSegmentFailWithErrno();
  if (ftruncate(fd, static_cast<off_t>(request.size)) != 0) {
    int err = errno;
    close(fd);
    return SharedSegmentFail(Win32ErrorFromErrno(err));
  }
  void *mapping = nullptr;
  if (request.mapWhole && !(mapping = MapWhole(fd, request.size))) {
    int err = errno;
    close(fd);
    return SharedSegmentFail(Win32ErrorFromErrno(err));
  }
  if (mapping && request.initialise) request.initialise(mapping);
  return std::make_shared<SharedSegment>(std::string(), std::string(), fd, request.size, mapping, request.keepMapped);
}

}  // namespace

SharedSegment::SharedSegment(std::string runDir, std::string sharedName, int fd, size_t size, void *mapping,
                             bool keepMapped)
    : runDir_(std::move(runDir)),
      sharedName_(std::move(sharedName)), fd_(fd), size_(size), mapping_(mapping), keepMapped_(keepMapped) {}

SharedSegment::~SharedSegment() {
  if (mapping_ && !keepMapped_) munmap(mapping_, size_);
  if (!sharedName_.empty()) {
    // When the run directory has gone (and its lock file with it), nobody
    // can open the segment any more, and it is removed without the lock.
    CreationLock lock(runDir_);
    // Nobody else holds it: the name goes with its last holder.
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) shm_unlink(sharedName_.c_str());
  }
  close(fd_);
}

std::shared_ptr<SharedSegment> OpenSharedSegment(const SegmentRequest &request, bool &created) {
  created = false;
  if (!request.name) {
    created = true;
    return OpenUnnamed(request);
  }
  std::string runDir;
  if (!RunDirectory(runDir)) return nullptr;
  std::string sharedName = "/velmora." + std::to_string(geteuid()) + "." + RunDirectoryKey(runDir) + "." +
                           request.kind + "." + EncodeRunName(request.name);
  if (sharedName.size() > NAME_MAX) return SharedSegmentFail(ERROR_FILENAME_EXCED_RANGE);

  std::lock_guard<std::mutex> hold(registryMutex);
  auto known = registry.find(sharedName);
  if (known != registry.end()) {
    if (std::shared_ptr<SharedSegment> segment = known->second.lock()) return segment;
    registry.erase(known);
  }

  CreationLock lock(runDir);
  if (!lock.held()) return SharedSegmentFailWithErrno();
  int fd = -1;
  if (request.create) {
    fd = shm_open(sharedName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) created = true;
    else if (errno != EEXIST) return SharedSegmentFailWithErrno();
  }
  if (fd < 0) {
    fd = shm_open(sharedName.c_str(), O_RDWR, 0);
    if (fd < 0) return errno == ENOENT ? SharedSegmentFail(ERROR_FILE_NOT_FOUND) : SharedSegmentFailWithErrno();
  }
  auto closeAndFail = [fd](DWORD error) {
    close(fd);
    return SharedSegmentFail(error);
  };
  struct stat st;
  if (fstat(fd, &st) != 0) return closeAndFail(Win32ErrorFromErrno(errno));
  if (st.st_uid != geteuid() || (st.st_mode & 077) != 0) return closeAndFail(ERROR_ACCESS_DENIED);
  if (!created && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // Left behind by processes that ended without letting go: as on
    // Windows, the object died with its last holder.
    if (!request.create) {
      shm_unlink(sharedName.c_str());
      return closeAndFail(ERROR_FILE_NOT_FOUND);
    }
    if (ftruncate(fd, 0) != 0) return closeAndFail(Win32ErrorFromErrno(errno));
    created = true;
  }
  if (flock(fd, LOCK_SH) != 0) return closeAndFail(Win32ErrorFromErrno(errno));
  size_t size = created ? request.size : static_cast<size_t>(st.st_size);
  if (created && ftruncate(fd, static_cast<off_t>(size)) != 0) return closeAndFail(Win32ErrorFromErrno(errno));
  void *mapping = nullptr;
  if (request.mapWhole && !(mapping = MapWhole(fd, size))) return closeAndFail(Win32ErrorFromErrno(errno));
  if (created && mapping && request.initialise) request.initialise(mapping);
  auto segment = std::make_shared<SharedSegment>(runDir, sharedName, fd, size, mapping, request.keepMapped);
  registry[sharedName] = segment;
  return segment;
}

std::shared_ptr<SharedSegment> OpenObjectSegment(SegmentRequest request, LPCSTR name, bool &created) {
  std::string text = name ? name : "";
  for (const char *prefix : {"Global\\", "Local\\"}) {
    std::string_view p(prefix);
    if (text.compare(0, p.size(), p) == 0) {
      text.erase(0, p.size());
      break;
    }
  }
  if (text.find('\\') != std::string::npos) return SharedSegmentFail(ERROR_PATH_NOT_FOUND);
  if (text.size() > MAX_PATH) return SharedSegmentFail(ERROR_FILENAME_EXCED_RANGE);
  request.name = name && *name ? text.c_str() : nullptr;
  std::shared_ptr<SharedSegment> segment = OpenSharedSegment(request, created);
  if (segment) SetLastError(request.create && !created ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return segment;
}
