// Locked, atomic replacement of small text files.
#include "platform/win32/kernel/text_store_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/win32/kernel/last_error.h"

namespace {

bool ReadAll(int fd, std::string &contents) {
  contents.clear();
  char buffer[8192];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    contents.append(buffer, static_cast<size_t>(n));
  }
}

bool WriteAll(int fd, const std::string &contents) {
  size_t done = 0;
  while (done < contents.size()) {
    ssize_t n = write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens and locks the file that is at the path now: a writer that renamed a
// new file over it while we waited leaves us holding the old one, so look
// again until the locked file is the current one.
int LockCurrentFile(const std::string &path) {
  for (;;) {
    int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX) != 0) {
      int err = errno;
      close(fd);
      errno = err;
      return -1;
    }
    struct stat locked, current;
    if (fstat(fd, &locked) == 0 && stat(path.c_str(), &current) == 0 && locked.st_ino == current.st_ino &&
        locked.st_dev == current.st_dev)
      return fd;
    close(fd);
  }
}

}  // namespace

bool ReadTextStore(const std::string &path, std::string &contents) {
  contents.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  bool ok = ReadAll(fd, contents);
  int err = errno;
  close(fd);
  errno = err;
  return ok;
}

DWORD UpdateTextStore(const std::string &path, const std::function<bool(std::string &contents)> &change) {
  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed && !(st.st_mode & S_IWUSR)) return ERROR_ACCESS_DENIED;
  int fd = LockCurrentFile(path);
  if (fd < 0) return Win32ErrorFromErrno(errno);
  std::string contents;
  DWORD result = ERROR_SUCCESS;
  if (!ReadAll(fd, contents) || fstat(fd, &st) != 0) {
    result = Win32ErrorFromErrno(errno);
  } else if (std::string before = contents; !change(contents) || contents == before) {
    // Nothing to write: the file, its date and the disk are left alone (the
    // settings are rewritten at every exit, mostly unchanged), and no empty
    // file made for the lock stays behind.
    if (!existed && st.st_size == 0) unlink(path.c_str());
  } else {
    std::string twin = path + ".XXXXXX";
    int out = mkostemp(twin.data(), O_CLOEXEC);
    if (out < 0) {
      result = Win32ErrorFromErrno(errno);
    } else {
      bool ok = WriteAll(out, contents) && fchmod(out, st.st_mode & 07777) == 0 && fsync(out) == 0;
      int err = errno;
      close(out);
      if (ok && rename(twin.c_str(), path.c_str()) == 0) {
        result = ERROR_SUCCESS;
      } else {
        if (ok) err = errno;
        unlink(twin.c_str());
        result = Win32ErrorFromErrno(err);
      }
    }
  }
  close(fd);
  return result;
}
