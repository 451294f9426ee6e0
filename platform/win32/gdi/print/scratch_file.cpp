// The spools' scratch files: created exclusively beside the output (mkstemp),
// renamed over it at the end, removed otherwise.
#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win32/gdi/print/print_spool.h"

PrintSpool::~PrintSpool() = default;

bool ScratchFile::Open(const std::string &target) {
  target_ = target;
  std::string pattern = target + ".XXXXXX";
  fd_ = mkstemp(pattern.data());
  if (fd_ < 0) return false;
  // mkstemp makes the file private; the output gets the mode any new file
  // of the user's gets.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd_, 0666 & ~mask);
  scratch_ = pattern;
  return true;
}

bool ScratchFile::Write(const void *data, size_t size) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  while (size && !failed_) {
    const ssize_t written = write(fd_, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      break;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return !failed_;
}

bool ScratchFile::Commit() {
  if (fd_ < 0) return false;
  const bool synced = !failed_ && fsync(fd_) == 0;
  close(fd_);
  fd_ = -1;
  if (!synced || rename(scratch_.c_str(), target_.c_str()) != 0) {
    unlink(scratch_.c_str());
    return false;
  }
  scratch_.clear();
  return true;
}

void ScratchFile::Discard() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (!scratch_.empty()) unlink(scratch_.c_str());
  scratch_.clear();
}
