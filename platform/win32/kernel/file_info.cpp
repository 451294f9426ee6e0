// Reading Windows file facts through statx, which also gives the birth time.
#include "platform/win32/kernel/file_info.h"

#include <fcntl.h>
#include <sys/sysmacros.h>

#include <cerrno>

#include "platform/win32/kernel/file_times.h"

namespace {

// Turns the result of statx into the file facts Windows callers expect. The path and descriptor
// readers differ in how they call statx, then share FillFacts, which uses this conversion for the
// times and AttributesOf for the attributes.
FILETIME ToFileTime(const statx_timestamp &ts) {
  LinuxTime t;
  t.tv_sec = ts.tv_sec;
  t.tv_nsec = ts.tv_nsec;
  return LinuxTimeToFileTime(t);
}

void FillFacts(const struct statx &sx, std::string_view name, FileFacts &out) {
  out.attributes = AttributesOf(sx.stx_mode, name);
  // A file system without birth times leaves this bit clear, and the field must not be read then.
  out.creationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : FILETIME{0, 0};
  out.lastAccessTime = ToFileTime(sx.stx_atime);
  out.lastWriteTime = ToFileTime(sx.stx_mtime);
  out.size = S_ISDIR(sx.stx_mode) ? 0 : sx.stx_size;
  out.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  out.inode = sx.stx_ino;
  out.links = sx.stx_nlink;
}

}  // namespace

DWORD AttributesOf(mode_t mode, std::string_view name) {
  DWORD attributes = S_ISDIR(mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  // "." and ".." are directory entries, not hidden names. A file ".x" of mode 0444 gets archive,
  // read-only and hidden, 0x23.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  return attributes;
}

bool ReadFileFacts(const std::string &linuxPath, std::string_view name, FileFacts &out) {
  struct statx sx;
  unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  if (statx(AT_FDCWD, linuxPath.c_str(), 0, mask, &sx) != 0) {
    // ENOENT may mean a link whose target is gone, so the link itself is tried; errno then comes
    // from this second call.
    if (errno != ENOENT || statx(AT_FDCWD, linuxPath.c_str(), AT_SYMLINK_NOFOLLOW, mask, &sx) != 0) return false;
  }
  FillFacts(sx, name, out);
  return true;
}

bool ReadDescriptorFacts(int fd, std::string_view name, FileFacts &out) {
  struct statx sx;
  // The empty path with AT_EMPTY_PATH asks about the descriptor itself, so a rename since the open
  // does not matter.
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  FillFacts(sx, name, out);
  return true;
}

DWORD VolumeSerialOf(dev_t device) {
  ULONGLONG d = static_cast<ULONGLONG>(device);
  // Folds both halves of the device number into 32 bits; the multiplication wraps, and as the
  // factor is odd, different folded values stay different.
  return static_cast<DWORD>(d ^ (d >> 32)) * 2654435761u;
}
