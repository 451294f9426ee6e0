// Volume queries: roots parsed the Windows way, facts read with statfs.
#include "platform/win32/kernel/volumes.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/string_result.h"

namespace {

// Lets a caller set the error and return FALSE in one statement.
BOOL VolumesFail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The volume a root names: "X:\" or "\\SERVER\SHARE\" (NULL for the current
// volume); the trailing backslash is required unless allowBare is set.
bool VolumeOfRoot(LPCSTR root, bool allowBare, VolumeInfo &out) {
  // The backslash added to the current volume makes a NULL root pass the trailing-backslash test
  // below.
  std::string text = root ? root : CurrentVolume() + "\\";
  for (char &c : text)
    if (c == '/') c = '\\';
  bool slash = !text.empty() && text.back() == '\\';
  // One backslash is taken off here and put back for MakeFullPath, so "X:" and "X:\" are parsed as
  // the same text when bare roots are allowed.
  if (slash) text.pop_back();
  if (!slash && !allowBare) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  FullPath full;
  // The empty test catches both "" and a lone "\", which has just lost its only character.
  if (text.empty() || MakeFullPath(text + "\\", full) != ERROR_SUCCESS || full.kind != PathKind::File) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  // Anything left after the volume names a directory below the root, as in "C:\DIR\", and gets an
  // error of its own.
  if (!full.components.empty()) {
    SetLastError(ERROR_DIR_NOT_ROOT);
    return false;
  }
  // The resolved path itself is not used afterwards; the call is here for its failure, which ends
  // the query.
  ResolvedPath path;
  if (!ResolveFullPath(full, path)) return false;
  std::optional<VolumeInfo> volume = FindVolume(full.volume);
  if (!volume) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  out = *volume;
  return true;
}

// A limit of 12 is the length of an 8.3 name (8 + 1 + 3), and such a volume is called FAT whatever
// lies underneath. Otherwise the type number from statfs picks the name, and a number not listed
// is returned as hexadecimal text.
std::string FileSystemName(const VolumeInfo &volume) {
  if (volume.maxComponentLength <= 12) return "FAT";
  struct statfs fs;
  if (statfs(volume.linuxRoot.c_str(), &fs) != 0) return "unknown";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x794C7630: return "overlay";
    case 0x6969: return "nfs";
    case 0xFF534D42: return "cifs";
    case 0x4D44: return "FAT";
    default: {
      char text[16];
      snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(fs.f_type));
      return text;
    }
  }
}

// A null buffer means the caller does not want the string and counts as success. The size has to
// cover the NUL too: "ext4" needs 5, and even the empty label needs 1.
bool CopyOut(const std::string &text, LPSTR buffer, DWORD size) {
  if (!buffer) return true;
  if (size <= text.size()) return false;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

// ---- GetVolumeInformationA ----
BOOL GetVolumeInformationA(LPCSTR lpRootPathName, LPSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  VolumeInfo volume;
  if (!VolumeOfRoot(lpRootPathName, false, volume)) return FALSE;
  struct stat st;
  // The device number from stat is what the serial number is derived from.
  if (stat(volume.linuxRoot.c_str(), &st) != 0) return VolumesFail(ERROR_PATH_NOT_FOUND);
  bool longNames = volume.maxComponentLength > 12;
  // Both strings are copied before the numbers are stored, so a short buffer leaves the numeric
  // outputs untouched. The label may already have been written when the second copy fails.
  if (!CopyOut("", lpVolumeNameBuffer, nVolumeNameSize) ||
      !CopyOut(FileSystemName(volume), lpFileSystemNameBuffer, nFileSystemNameSize))
    return VolumesFail(ERROR_BAD_LENGTH);
  if (lpVolumeSerialNumber) *lpVolumeSerialNumber = VolumeSerialOf(st.st_dev);
  if (lpMaximumComponentLength) *lpMaximumComponentLength = volume.maxComponentLength;
  if (lpFileSystemFlags) *lpFileSystemFlags = longNames ? FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK : 0;
  return TRUE;
}

// ---- GetDiskFreeSpaceA ----
BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  VolumeInfo volume;
  if (!VolumeOfRoot(lpRootPathName, false, volume)) return FALSE;
  struct statvfs vfs;
  if (statvfs(volume.linuxRoot.c_str(), &vfs) != 0) return VolumesFail(Win32ErrorFromErrno(errno));
  ULONGLONG bytesPerSector = 512;
  // Sectors are reported as 512 bytes, so a 4096-byte fragment becomes a cluster of 8 sectors. A
  // fragment below 512 would divide to 0 and is given one sector per cluster instead; the counts
  // are then converted through bytes.
  ULONGLONG sectorsPerCluster = vfs.f_frsize / bytesPerSector ? vfs.f_frsize / bytesPerSector : 1;
  ULONGLONG clusterBytes = bytesPerSector * sectorsPerCluster;
  ULONGLONG total = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize / clusterBytes;
  ULONGLONG free = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize / clusterBytes;
  // Doubling the cluster while halving both counts keeps the sizes the same, apart from rounding
  // down. With 4096-byte clusters, 16 TiB is 2^32 clusters, one too many for a DWORD, and becomes
  // 2^31 clusters of 16 sectors.
  while (total > 0xFFFFFFFFULL) {
    sectorsPerCluster *= 2;
    total /= 2;
    free /= 2;
  }
  if (lpSectorsPerCluster) *lpSectorsPerCluster = static_cast<DWORD>(sectorsPerCluster);
  if (lpBytesPerSector) *lpBytesPerSector = static_cast<DWORD>(bytesPerSector);
  if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = static_cast<DWORD>(free);
  if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = static_cast<DWORD>(total);
  return TRUE;
}

// ---- GetDiskFreeSpaceExA ----
BOOL GetDiskFreeSpaceExA(LPCSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  // Unlike the root queries, this accepts any directory; NULL stands for the current one.
  ResolvedPath path;
  if (!ResolvePath(lpDirectoryName ? lpDirectoryName : ".", path)) return FALSE;
  // Something that exists but is not a directory gives ERROR_DIRECTORY, a missing path
  // ERROR_PATH_NOT_FOUND.
  if (path.full.kind != PathKind::File || !path.isDirectory)
    return VolumesFail(path.exists ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND);
  struct statvfs vfs;
  if (statvfs(path.linuxPath.c_str(), &vfs) != 0) return VolumesFail(Win32ErrorFromErrno(errno));
  // f_bavail leaves out the blocks reserved for privileged users, while f_bfree below counts them,
  // so the total free figure can be the larger one.
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
  return TRUE;
}

// ---- GetDriveTypeA ----
UINT GetDriveTypeA(LPCSTR lpRootPathName) {
  VolumeInfo volume;
  // A bare "X:" is accepted here. Every failure to find the volume, a malformed root included,
  // comes back as DRIVE_NO_ROOT_DIR.
  if (!VolumeOfRoot(lpRootPathName, true, volume)) return DRIVE_NO_ROOT_DIR;
  return volume.remote ? DRIVE_REMOTE : DRIVE_FIXED;
}

// ---- GetLogicalDrives ----
DWORD GetLogicalDrives() { return LogicalDriveMask(); }
