// File and directory operations by name over the path model.
#include "platform/win32/kernel/file_management.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/open_file_registry.h"
#include "platform/win32/kernel/path_model.h"

namespace {

// Returns FALSE so that a caller can record the error and leave in one statement.
BOOL FileManagementFail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Reads errno as it stands, so it must be called straight after the failed system call, before
// another call can change it.
BOOL FileManagementFailWithErrno() { return FileManagementFail(Win32ErrorFromErrno(errno)); }

// Resolves a name that must exist: FALSE with the Windows error otherwise.
bool ResolveExisting(LPCSTR name, ResolvedPath &path) {
  if (!ResolvePath(name, path)) return false;
  if (path.full.kind != PathKind::File) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!path.exists) {
    // Tells a missing last name from a missing directory: with no "nodir" directory, "nodir/a"
    // gives ERROR_PATH_NOT_FOUND, while "a" missing from a directory that exists gives
    // ERROR_FILE_NOT_FOUND.
    SetLastError(path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// Resolves a name about to be created: its directory must exist.
bool ResolveNew(LPCSTR name, ResolvedPath &path) {
  if (!ResolvePath(name, path)) return false;
  if (path.full.kind != PathKind::File) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (!path.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// Compares device and inode rather than text, so two spellings that lead to one file count as the
// same. If either name cannot be looked up the answer is false.
bool SameFile(const std::string &a, const std::string &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool DeletionShared(const std::string &linuxPath) {
  struct stat st;
  // A file that is gone counts as shared, so that the unlink or rename that follows reports the
  // real error.
  if (stat(linuxPath.c_str(), &st) != 0) return true;
  return OpenFileRegistry::Instance().DeletionAllowed({st.st_dev, st.st_ino});
}

bool IsProcessDirectory(const std::string &linuxPath) {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) && SameFile(cwd, linuxPath);
}

}  // namespace

// ---- GetFileAttributesA ----
DWORD GetFileAttributesA(LPCSTR lpFileName) {
  ResolvedPath path;
  if (!ResolveExisting(lpFileName, path)) return INVALID_FILE_ATTRIBUTES;
  FileFacts facts;
  if (!ReadFileFacts(path.linuxPath, path.linuxName, facts)) {
    // Called only to set the last error: failure here is INVALID_FILE_ATTRIBUTES, not FALSE.
    FileManagementFailWithErrno();
    return INVALID_FILE_ATTRIBUTES;
  }
  return facts.attributes;
}

// ---- SetFileAttributesA ----
BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  ResolvedPath path;
  if (!ResolveExisting(lpFileName, path)) return FALSE;
  bool hiddenName = !path.linuxName.empty() && path.linuxName[0] == '.';
  if ((dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !hiddenName) return FileManagementFail(ERROR_ACCESS_DENIED);
  struct stat st;
  if (stat(path.linuxPath.c_str(), &st) != 0) return FileManagementFailWithErrno();
  // Keeps the permission bits and drops the file type. Going read-only and back does not restore
  // everything: 0664 becomes 0444, then 0644, since only the owner's write bit returns.
  mode_t mode = st.st_mode & 07777;
  mode = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  // An unchanged mode skips chmod, so a call with nothing to change succeeds even where this
  // process may not change the mode.
  if (mode != (st.st_mode & 07777) && chmod(path.linuxPath.c_str(), mode) != 0) return FileManagementFailWithErrno();
  return TRUE;
}

// ---- DeleteFileA ----
BOOL DeleteFileA(LPCSTR lpFileName) {
  ResolvedPath path;
  if (!ResolveExisting(lpFileName, path)) return FALSE;
  struct stat st;
  if (stat(path.linuxPath.c_str(), &st) != 0) return FileManagementFailWithErrno();
  // unlink asks for write permission on the directory, not on the file, so the read-only rule has
  // to be enforced here.
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return FileManagementFail(ERROR_ACCESS_DENIED);
  // Linux would remove the name of an open file without complaint; the registry supplies the
  // Windows sharing rule.
  if (!DeletionShared(path.linuxPath)) return FileManagementFail(ERROR_SHARING_VIOLATION);
  if (unlink(path.linuxPath.c_str()) != 0) return FileManagementFailWithErrno();
  return TRUE;
}

// ---- MoveFileExA ----
namespace {
// How often a replacing move looks again at a target that appeared after it
// looked: another process putting its own file in place under the name.
constexpr int kMoveLooks = 4;
}  // namespace

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (dwFlags & ~(DWORD)(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) return FileManagementFail(ERROR_INVALID_PARAMETER);
  // Each pass resolves both names afresh, because the answers of the last pass are out of date
  // once the target has appeared. Only an EEXIST from the rename leads to another pass.
  for (int look = 1;; ++look) {
    ResolvedPath from, to;
    if (!ResolveExisting(lpExistingFileName, from) || !ResolveNew(lpNewFileName, to)) return FALSE;
    std::string target = to.linuxPath;
    bool replace = false;
    if (to.exists) {
      // Needs no MOVEFILE_REPLACE_EXISTING, as no other file is lost. The directory part is kept
      // and the last name swapped: moving "sub/moved" to "sub/MOVED" finds "sub/moved" on disk,
      // and the target becomes "sub/MOVED".
      if (SameFile(from.linuxPath, to.linuxPath)) {
        // The same file under another case: rename to the name as typed.
        target = to.linuxPath.substr(0, to.linuxPath.size() - to.linuxName.size()) + AnsiToUtf8(to.full.components.back());
      } else {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) return FileManagementFail(ERROR_ALREADY_EXISTS);
        FileFacts facts;
        if (!ReadFileFacts(to.linuxPath, to.linuxName, facts)) return FileManagementFailWithErrno();
        if (from.isDirectory || to.isDirectory || (facts.attributes & FILE_ATTRIBUTE_READONLY))
          return FileManagementFail(ERROR_ACCESS_DENIED);
        if (!DeletionShared(to.linuxPath)) return FileManagementFail(ERROR_SHARING_VIOLATION);
        replace = true;
      }
    }
    // The source loses its name too, so it needs delete sharing as much as a replaced target does;
    // this also covers a change of case.
    if (!DeletionShared(from.linuxPath)) return FileManagementFail(ERROR_SHARING_VIOLATION);
    // rename replaces the target in one step: no moment without a file there.
    if (renameat2(AT_FDCWD, from.linuxPath.c_str(), AT_FDCWD, target.c_str(), to.exists ? 0 : RENAME_NOREPLACE) == 0)
      return TRUE;
    // When nothing was found at the target, RENAME_NOREPLACE makes the kernel refuse a name taken
    // in the meantime, and that refusal arrives here.
    if (errno == EEXIST) {
      // The target appeared since it was looked at. A replacing move takes
      // it as one that was there all along: the checks are made again on
      // it, and the move does not fail for another process having been
      // first.
      if ((dwFlags & MOVEFILE_REPLACE_EXISTING) && look < kMoveLooks) continue;
      return FileManagementFail(ERROR_ALREADY_EXISTS);
    }
    if (errno != EXDEV) return FileManagementFailWithErrno();
    // Another file system: files are copied and the original deleted;
    // directories cannot move there, as between Windows volumes.
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || from.isDirectory) return FileManagementFail(ERROR_NOT_SAME_DEVICE);
    // Without a replacement agreed above, the copy must create the target itself, so a file that
    // appears meanwhile is not overwritten.
    if (!CopyFileA(lpExistingFileName, lpNewFileName, !replace)) return FALSE;
    if (unlink(from.linuxPath.c_str()) != 0) {
      // Saved first, because the unlink below may change errno. A newly made copy is taken away so
      // that the failed move does not leave two files; a replaced target stays, since its old
      // content is already gone.
      DWORD error = Win32ErrorFromErrno(errno);
      if (!replace) unlink(target.c_str());
      return FileManagementFail(error);
    }
    return TRUE;
  }
}

// ---- MoveFileA ----
BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  // Leaving out MOVEFILE_REPLACE_EXISTING is what makes a taken name fail; the copy flag lets a
  // file cross file systems.
  return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

// ---- CopyFileA ----
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
  // The source is opened before the target, so a missing source fails before CREATE_ALWAYS can
  // empty an existing target.
  HANDLE source = CreateFileA(lpExistingFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (source == INVALID_HANDLE_VALUE) return FALSE;
  ResolvedPath from;
  ResolvePath(lpExistingFileName, from);
  struct stat st = {};
  stat(from.linuxPath.c_str(), &st);
  // Share mode 0 asks for the target alone. When both names mean one file, the source handle above
  // conflicts with that and the open fails before anything is cut off.
  HANDLE target = CreateFileA(lpNewFileName, GENERIC_WRITE, 0, nullptr, bFailIfExists ? CREATE_NEW : CREATE_ALWAYS,
                              0, nullptr);
  if (target == INVALID_HANDLE_VALUE) {
    // Taken before CloseHandle, which may set an error of its own.
    DWORD error = GetLastError();
    CloseHandle(source);
    return FileManagementFail(error);
  }
  std::vector<char> buffer(1 << 16);
  DWORD error = ERROR_SUCCESS;
  for (;;) {
    DWORD got = 0, put = 0;
    if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      error = GetLastError();
      break;
    }
    // A successful read of zero bytes is the end of the file.
    if (got == 0) break;
    if (!WriteFile(target, buffer.data(), got, &put, nullptr)) {
      error = GetLastError();
      break;
    }
  }
  if (error == ERROR_SUCCESS) {
    // Set after the last write, since a later write would move the time forward again.
    FILETIME written = LinuxTimeToFileTime(st.st_mtim);
    if (!SetFileTime(target, nullptr, nullptr, &written)) error = GetLastError();
  }
  CloseHandle(target);
  CloseHandle(source);
  ResolvedPath to;
  // unlink and chmod below take Linux paths, so the new name is resolved here, once the file is in
  // place.
  ResolvePath(lpNewFileName, to);
  if (error != ERROR_SUCCESS) {
    unlink(to.linuxPath.c_str());
    return FileManagementFail(error);
  }
  // The mode is passed on only when the source lacks the owner's write bit; otherwise the target
  // keeps the mode it has.
  if (!(st.st_mode & S_IWUSR)) chmod(to.linuxPath.c_str(), st.st_mode & 07777);
  return TRUE;
}

// ---- CreateDirectoryA ----
BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  ResolvedPath path;
  if (!ResolveNew(lpPathName, path)) return FALSE;
  // Room must stay for an 8.3 name inside the new directory.
  if (path.full.text.size() > MAX_PATH - 12) return FileManagementFail(ERROR_FILENAME_EXCED_RANGE);
  if (path.exists) return FileManagementFail(ERROR_ALREADY_EXISTS);
  // EEXIST means the name was taken after the check above, and it gets the same answer as that
  // check.
  if (mkdir(path.linuxPath.c_str(), lpSecurityAttributes ? 0700 : 0777) != 0) return errno == EEXIST ? FileManagementFail(ERROR_ALREADY_EXISTS) : FileManagementFailWithErrno();
  return TRUE;
}

// ---- RemoveDirectoryA ----
BOOL RemoveDirectoryA(LPCSTR lpPathName) {
  ResolvedPath path;
  if (!ResolveExisting(lpPathName, path)) return FALSE;
  if (!path.isDirectory) return FileManagementFail(ERROR_DIRECTORY);
  // A path without components is a root, which is not removed.
  if (path.full.components.empty()) return FileManagementFail(ERROR_ACCESS_DENIED);
  struct stat st;
  // rmdir looks at the parent's permissions only, so the directory's own read-only state is
  // checked here. A failed stat is passed over and left for rmdir to report.
  if (stat(path.linuxPath.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR)) return FileManagementFail(ERROR_ACCESS_DENIED);
  // Linux would let the current directory be removed.
  if (IsProcessDirectory(path.linuxPath)) return FileManagementFail(ERROR_SHARING_VIOLATION);
  // POSIX lets rmdir report a directory with entries as EEXIST or ENOTEMPTY; the first is
  // translated here because elsewhere it means a name already taken.
  if (rmdir(path.linuxPath.c_str()) != 0) return errno == EEXIST ? FileManagementFail(ERROR_DIR_NOT_EMPTY) : FileManagementFailWithErrno();
  return TRUE;
}
