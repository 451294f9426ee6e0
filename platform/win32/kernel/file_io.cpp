// File handles over Linux file descriptors.
#include "platform/win32/kernel/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>

#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe_io.h"
#include "platform/win32/kernel/open_file_registry.h"
#include "platform/win32/kernel/path_model.h"

namespace {

// Implements the Windows file calls on Linux descriptors. CreateFileA resolves a name, opens it
// and wraps the descriptor in a FileObject behind a handle; later calls look that object up and
// hold a shared pointer while they use it. Disk files are also entered in OpenFileRegistry by
// device and inode, and the openId it returns is what sharing and range locks hang on. LockFile
// records a range there and repeats it as a Linux lock, and Transfer checks both before ReadFile
// or WriteFile moves bytes. Pipe handles are passed on to the pipe functions.
class FileObject : public KernelObject {
 public:
  FileObject(int fd, DWORD fileType, const OpenRights &rights) : KernelObject(KernelObjectKind::File), fd(fd), fileType(fileType), rights(rights) {}
  // Runs when the last shared pointer goes, so a call still using the object keeps the descriptor
  // open even after its handle has left the table.
  ~FileObject() override {
    if (deleteOnClose) {
      struct stat st;
      // The path may name another file by now; it is removed only if device and inode are still
      // those that were opened.
      if (stat(linuxPath.c_str(), &st) == 0 && st.st_dev == identity.device && st.st_ino == identity.inode)
        unlink(linuxPath.c_str());
    }
    close(fd);
    if (openId) OpenFileRegistry::Instance().Unregister(identity, openId);
  }
  int NativeDescriptor() const override { return fd; }

  int fd;
  DWORD fileType;
  OpenRights rights;
  // Device and inode, the registry's key for the file; left empty for devices.
  FileIdentity identity = {};
  uint64_t openId = 0;  // 0: not a disk file, no sharing or locks
  std::string linuxPath;
  // The name the hidden attribute is worked out from when facts are read through the descriptor.
  std::string linuxName;
  bool deleteOnClose = false;
};

// Gives null for a handle of another kind. Callers then return failure without setting an error of
// their own.
std::shared_ptr<FileObject> FindFile(HANDLE handle) {
  return FindKernelObjectOf<FileObject>(handle, KernelObjectKind::File);
}

// The pipe end a handle names, if it names one.
std::shared_ptr<KernelObject> FindPipeEnd(HANDLE handle) {
  std::shared_ptr<KernelObject> object = FindKernelObject(handle);
  return object && object->kind() == KernelObjectKind::Pipe ? object : nullptr;
}

// Must come straight after the failing call, before anything else can change errno.
BOOL FailWithErrno() {
  SetLastError(Win32ErrorFromErrno(errno));
  return FALSE;
}

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// CreateFileA signals failure with INVALID_HANDLE_VALUE, so a null handle from the table is turned
// into that.
HANDLE InsertFile(std::shared_ptr<FileObject> file) {
  HANDLE handle = InsertKernelObject(std::move(file));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

int OpenFlags(const OpenRights &rights, DWORD desiredAccess) {
  int flags = O_CLOEXEC;
  // A handle with neither right still needs a Linux access mode and gets O_RDONLY; Transfer checks
  // the rights themselves, so it cannot be read through.
  flags |= rights.read && rights.write ? O_RDWR : rights.write ? O_WRONLY : O_RDONLY;
  // Append access without general write access makes each write land at the end of the file,
  // wherever the position is.
  bool appendOnly = (desiredAccess & FILE_APPEND_DATA) &&
                    !(desiredAccess & (FILE_WRITE_DATA | GENERIC_WRITE | GENERIC_ALL));
  if (appendOnly) flags |= O_APPEND;
  return flags;
}

DWORD FileTypeOf(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode)) return FILE_TYPE_DISK;
  if (S_ISCHR(mode)) return FILE_TYPE_CHAR;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FILE_TYPE_PIPE;
  return FILE_TYPE_UNKNOWN;
}

HANDLE OpenDevice(const FullPath &full, DWORD desiredAccess) {
  OpenRights rights = RightsOf(desiredAccess, FILE_SHARE_READ | FILE_SHARE_WRITE);
  int fd = -1;
  if (full.device == "NUL") {
    fd = open("/dev/null", OpenFlags(rights, desiredAccess));
  } else if (full.device == "CON" || full.device == "CONIN$" || full.device == "CONOUT$") {
    // "CON" names both directions: opened just for reading it is standard input, otherwise
    // standard output.
    bool input = full.device == "CONIN$" || (full.device == "CON" && rights.read && !rights.write);
    // A duplicate is taken so that closing the handle leaves the process's own standard stream
    // open.
    fd = fcntl(input ? STDIN_FILENO : STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  } else {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (fd < 0) {
    FailWithErrno();
    return INVALID_HANDLE_VALUE;
  }
  // The console may be redirected to a file or a pipe.
  struct stat st;
  DWORD type = fstat(fd, &st) == 0 ? FileTypeOf(st.st_mode) : FILE_TYPE_CHAR;
  return InsertFile(std::make_shared<FileObject>(fd, type, rights));
}

// Linux locks take signed offsets; a range past their reach is cut there.
bool LinuxRange(ULONGLONG offset, ULONGLONG length, struct flock &fl) {
  if (length == 0 || offset > static_cast<ULONGLONG>(INT64_MAX)) return false;
  ULONGLONG room = static_cast<ULONGLONG>(INT64_MAX) - offset;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length < room ? length : room);
  // Open-file-description locks require a zero pid.
  fl.l_pid = 0;
  // At offset INT64_MAX the room is 0, and Linux would read a length of 0 as "to the end of the
  // file", so such a range is refused.
  return fl.l_len > 0;
}

// Whether another handle, here or in another process, has locked part of the
// range that a read or write is about to touch.
bool RangeLockedElsewhere(const FileObject &file, ULONGLONG offset, ULONGLONG length) {
  if (!file.openId || length == 0) return false;
  // The registry is asked first; the Linux query after it finds locks held through other open file
  // descriptions, including those of other processes.
  if (OpenFileRegistry::Instance().LockedByOther(file.identity, file.openId, offset, length)) return true;
  struct flock fl = {};
  if (!LinuxRange(offset, length, fl)) return false;
  // Asking for a write lock makes both shared and exclusive locks count as conflicts. The kernel
  // sets the type to F_UNLCK when nothing is in the way, and a failed query counts as not locked.
  fl.l_type = F_WRLCK;
  if (fcntl(file.fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// False for a descriptor that cannot seek, in which case Transfer skips the lock check.
bool CurrentPosition(const FileObject &file, ULONGLONG &position) {
  off_t pos = lseek(file.fd, 0, SEEK_CUR);
  if (pos < 0) return false;
  position = static_cast<ULONGLONG>(pos);
  return true;
}

// Moves to the position an OVERLAPPED record names, if one is given.
bool SeekOverlapped(const FileObject &file, const OVERLAPPED *overlapped) {
  if (!overlapped) return true;
  // OffsetHigh 1 with Offset 5 gives 4294967301. The seek moves the handle's own position, which
  // then advances from there with the transfer.
  off_t offset = static_cast<off_t>((static_cast<ULONGLONG>(overlapped->OffsetHigh) << 32) | overlapped->Offset);
  return lseek(file.fd, offset, SEEK_SET) >= 0;
}

// What ReadFile and WriteFile share around moving the bytes: a pipe (which
// has no position), the checks, the OVERLAPPED position, the range locks and
// the counts reported. `pipeTransfer(pipe, &moved)` moves a pipe's bytes;
// `fileTransfer(file, moved)` a file's, false with errno set when it fails
// (the bytes moved until then are still reported).
template <class PipeTransfer, class FileTransfer>
BOOL Transfer(HANDLE hFile, DWORD count, LPDWORD lpMoved, LPOVERLAPPED lpOverlapped, bool OpenRights::*right,
              PipeTransfer pipeTransfer, FileTransfer fileTransfer) {
  // Cleared first so that the early failures below report 0 bytes.
  if (lpMoved) *lpMoved = 0;
  auto report = [&](DWORD moved) {
    if (lpMoved) *lpMoved = moved;
    if (lpOverlapped) lpOverlapped->InternalHigh = moved;
  };
  // An OVERLAPPED record of a pipe only receives the count.
  if (std::shared_ptr<KernelObject> pipe = FindPipeEnd(hFile)) {
    // The caller needs at least one place to receive the count.
    if (!lpMoved && !lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
    DWORD moved = 0;
    BOOL ok = pipeTransfer(*pipe, &moved);
    report(moved);
    return ok;
  }
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  if (!lpMoved && !lpOverlapped) return Fail(ERROR_INVALID_PARAMETER);
  // The member pointer selects the right to check: read for ReadFile, write for WriteFile.
  if (!(file->rights.*right)) return Fail(ERROR_ACCESS_DENIED);
  if (!SeekOverlapped(*file, lpOverlapped)) return FailWithErrno();
  ULONGLONG position = 0;
  // Checked after the seek, so the position is where the transfer will start. Objects without an
  // openId skip it.
  if (file->openId && CurrentPosition(*file, position) && RangeLockedElsewhere(*file, position, count))
    return Fail(ERROR_LOCK_VIOLATION);
  DWORD moved = 0;
  if (!fileTransfer(*file, moved)) {
    // A transfer that fails midway still tells the caller how many bytes went through.
    if (lpMoved) *lpMoved = moved;
    return FailWithErrno();
  }
  report(moved);
  return TRUE;
}

}  // namespace

// ---- CreateFileA ----
HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  // The five dispositions are consecutive, from CREATE_NEW as 1 to TRUNCATE_EXISTING as 5, so two
  // comparisons cover them.
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  OpenRights rights = RightsOf(dwDesiredAccess, dwShareMode);
  // Truncating needs a descriptor open for writing, so this is refused before anything is opened.
  if (dwCreationDisposition == TRUNCATE_EXISTING && !rights.write) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (dwFlagsAndAttributes & FILE_FLAG_OVERLAPPED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  ResolvedPath path;
  if (!ResolvePath(lpFileName, path)) return INVALID_HANDLE_VALUE;
  if (path.full.kind == PathKind::Device) return OpenDevice(path.full, dwDesiredAccess);
  if (path.full.kind == PathKind::Pipe) return OpenPipeClient(path.full, dwDesiredAccess);
  // A missing directory is reported as a path error, unlike a missing file in an existing
  // directory.
  if (!path.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  int flags = OpenFlags(rights, dwDesiredAccess);
  if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  bool existed = path.exists;
  int fd = -1;
  // The file may appear or vanish between the lookup and the open. Either one flips `existed` and
  // uses the second attempt; a second flip ends the loop with fd still negative.
  for (int attempt = 0; fd < 0 && attempt < 2; ++attempt) {
    if (existed) {
      struct stat st;
      if (stat(path.linuxPath.c_str(), &st) != 0) {
        if (errno != ENOENT) {
          FailWithErrno();
          return INVALID_HANDLE_VALUE;
        }
        existed = false;  // gone since it was looked up
        continue;
      }
      if (dwCreationDisposition == CREATE_NEW) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
      if (S_ISDIR(st.st_mode)) {
        // Directories can be opened only with backup semantics, and then just for reading,
        // whatever access was asked.
        if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS)) {
          SetLastError(ERROR_ACCESS_DENIED);
          return INVALID_HANDLE_VALUE;
        }
        flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
      }
      bool overwrite = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
      // The read-only attribute binds every user, root included.
      if (!(st.st_mode & S_IWUSR) && (rights.write || rights.del || overwrite)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      bool hidden = !path.linuxName.empty() && path.linuxName[0] == '.';
      // Overwriting a hidden file requires the caller to pass the hidden attribute too, as on
      // Windows.
      if (dwCreationDisposition == CREATE_ALWAYS && hidden && !(dwFlagsAndAttributes & FILE_ATTRIBUTE_HIDDEN)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      fd = open(path.linuxPath.c_str(), flags);
      if (fd < 0 && errno == ENOENT) {
        existed = false;
        continue;
      }
    } else {
      if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      // The new file's own handle may write even when it is made read-only;
      // a temporary file is its creator's alone.
      mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY)    ? 0444
                    : (dwFlagsAndAttributes & FILE_ATTRIBUTE_TEMPORARY) ? 0600
                                                                        : 0666;
      // O_EXCL makes creation fail if the name has appeared meanwhile, so `existed` stays truthful
      // for the truncation and the last error below.
      fd = open(path.linuxPath.c_str(), flags | O_CREAT | O_EXCL, mode);
      if (fd < 0 && errno == EEXIST && dwCreationDisposition != CREATE_NEW) {
        existed = true;  // created by someone else meanwhile
        continue;
      }
      if (fd < 0 && errno == EEXIST) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
      }
    }
    if (fd < 0) {
      FailWithErrno();
      return INVALID_HANDLE_VALUE;
    }
  }
  // Both attempts ended in a flip, so the file kept appearing and vanishing.
  if (fd < 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  struct stat st;
  fstat(fd, &st);
  // From here on the object owns the descriptor, and each early return below closes it by dropping
  // the object.
  auto file = std::make_shared<FileObject>(fd, FileTypeOf(st.st_mode), rights);
  file->identity = {st.st_dev, st.st_ino};
  file->linuxPath = path.linuxPath;
  file->linuxName = path.linuxName;
  file->deleteOnClose = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
  if (file->fileType == FILE_TYPE_DISK) {
    // Registration decides whether the access and share modes fit the handles already open on the
    // same file; 0 means they do not.
    file->openId = OpenFileRegistry::Instance().Register(file->identity, rights);
    if (!file->openId) {
      // A refused open must not delete the file when the object goes away.
      file->deleteOnClose = false;
      return INVALID_HANDLE_VALUE;  // sharing violation, set by the registry
    }
  }
  // Truncation waits until the registry has accepted the open. With O_TRUNC in the open call, an
  // attempt refused for sharing would already have emptied the file.
  if (existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING)) {
    if (ftruncate(fd, 0) != 0) {
      FailWithErrno();
      return INVALID_HANDLE_VALUE;
    }
    // Clears the three write bits, so 0644 becomes 0444. The descriptor is already open and can
    // still write.
    if (dwCreationDisposition == CREATE_ALWAYS && (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY))
      fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
  }
  HANDLE handle = InsertFile(std::move(file));
  if (handle == INVALID_HANDLE_VALUE) return handle;
  // These two dispositions succeed on an existing file and tell the caller so through the last
  // error; other successful opens reset it to ERROR_SUCCESS.
  bool reportExisting = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(reportExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// ---- ReadFile ----
BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped) {
  auto readPipe = [&](KernelObject &pipe, LPDWORD count) {
    return ReadPipe(pipe, lpBuffer, nNumberOfBytesToRead, count);
  };
  auto readFile = [&](const FileObject &file, DWORD &total) {
    char *out = static_cast<char *>(lpBuffer);
    // read may return less than asked, so a disk file is read until the count is full or the file
    // ends.
    while (total < nNumberOfBytesToRead) {
      ssize_t n = read(file.fd, out + total, nNumberOfBytesToRead - total);
      if (n < 0) {
        // A signal interrupted the call before any byte was read, so it is simply repeated.
        if (errno == EINTR) continue;
        return false;
      }
      // The end of the file is a success with a smaller count, possibly 0.
      if (n == 0) break;
      total += static_cast<DWORD>(n);
      if (file.fileType != FILE_TYPE_DISK) break;  // a device gives what it has
    }
    return true;
  };
  return Transfer(hFile, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped, &OpenRights::read, readPipe,
                  readFile);
}

// ---- WriteFile ----
BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped) {
  auto writePipe = [&](KernelObject &pipe, LPDWORD count) {
    return WritePipe(pipe, lpBuffer, nNumberOfBytesToWrite, count);
  };
  auto writeFile = [&](const FileObject &file, DWORD &total) {
    const char *in = static_cast<const char *>(lpBuffer);
    // write may take part of the buffer; the loop sends the rest. On an error `total` keeps what
    // was written, and Transfer reports it.
    while (total < nNumberOfBytesToWrite) {
      ssize_t n = write(file.fd, in + total, nNumberOfBytesToWrite - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      total += static_cast<DWORD>(n);
    }
    return true;
  };
  return Transfer(hFile, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped, &OpenRights::write,
                  writePipe, writeFile);
}

// ---- SetFilePointer ----
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  // With a high part both halves form one signed 64-bit distance: high -1 and low 0xFFFFFFFB make
  // -5. Without it the low part alone is signed.
  LONGLONG distance = lpDistanceToMoveHigh
                          ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*lpDistanceToMoveHigh)) << 32) |
                                                  static_cast<DWORD>(lDistanceToMove))
                          : lDistanceToMove;
  LONGLONG base;
  switch (dwMoveMethod) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st;
      // -1 marks failure, the same value lseek returns, so one check below covers both.
      base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
      break;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    FailWithErrno();
    return INVALID_SET_FILE_POINTER;
  }
  LONGLONG target = base + distance;
  // Checked before the seek, so a refused move leaves the position where it was.
  if (target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  // Without a place for the high half, a position such as 0x100000000 could not be returned whole,
  // so it is refused before moving.
  if (!lpDistanceToMoveHigh && target > 0xFFFFFFFFLL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
    FailWithErrno();
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
  DWORD low = static_cast<DWORD>(target);
  // A real position whose low half is 0xFFFFFFFF reads as a failure unless
  // the last error says otherwise.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return low;
}

// ---- SetEndOfFile ----
BOOL SetEndOfFile(HANDLE hFile) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  if (!file->rights.write) return Fail(ERROR_ACCESS_DENIED);
  // Cuts or extends the file to the current position, which itself does not move; bytes added read
  // as zero.
  off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd, position) != 0) return FailWithErrno();
  return TRUE;
}

// ---- FlushFileBuffers ----
BOOL FlushFileBuffers(HANDLE hFile) {
  if (std::shared_ptr<KernelObject> pipe = FindPipeEnd(hFile)) return FlushPipe(*pipe);
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  if (!file->rights.write) return Fail(ERROR_ACCESS_DENIED);
  // EINVAL and EROFS mean the descriptor does not support syncing, so there is nothing to flush
  // and the call succeeds.
  if (fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) return FailWithErrno();
  return TRUE;
}

// ---- GetFileSize ----
DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st;
  if (fstat(file->fd, &st) != 0) {
    FailWithErrno();
    return INVALID_FILE_SIZE;
  }
  // Directories and devices report 0.
  ULONGLONG size = S_ISREG(st.st_mode) ? static_cast<ULONGLONG>(st.st_size) : 0;
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  // A file of 4294967295 bytes returns the same low half as a failure; the cleared error tells
  // them apart.
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
  return static_cast<DWORD>(size);
}

// ---- GetFileType ----
DWORD GetFileType(HANDLE hFile) {
  if (FindPipeEnd(hFile)) {
    SetLastError(NO_ERROR);
    return FILE_TYPE_PIPE;
  }
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FILE_TYPE_UNKNOWN;
  // FILE_TYPE_UNKNOWN can also be a valid answer, so the error is cleared to set it apart from a
  // failed lookup.
  SetLastError(NO_ERROR);
  return file->fileType;
}

// ---- GetFileTime ----
BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  FileFacts facts;
  if (!ReadDescriptorFacts(file->fd, file->linuxName, facts)) return FailWithErrno();
  if (lpCreationTime) *lpCreationTime = facts.creationTime;
  if (lpLastAccessTime) *lpLastAccessTime = facts.lastAccessTime;
  if (lpLastWriteTime) *lpLastWriteTime = facts.lastWriteTime;
  return TRUE;
}

// ---- SetFileTime ----
BOOL SetFileTime(HANDLE hFile, const FILETIME *lpCreationTime, const FILETIME *lpLastAccessTime,
                 const FILETIME *lpLastWriteTime) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  if (!file->rights.write) return Fail(ERROR_ACCESS_DENIED);
  // A null pointer and a zero time both mean "leave this one alone".
  auto given = [](const FILETIME *ft) { return ft && FileTimeToQuad(*ft) != 0; };
  if (given(lpCreationTime)) {
    FileFacts facts;
    if (!ReadDescriptorFacts(file->fd, file->linuxName, facts)) return FailWithErrno();
    // futimens cannot set a birth time, so a creation time is accepted only when it equals the one
    // the file has.
    if (FileTimeToQuad(facts.creationTime) != FileTimeToQuad(*lpCreationTime)) return Fail(ERROR_NOT_SUPPORTED);
  }
  LinuxTime times[2];
  // Both times start as "do not change"; only those given replace the marker. Slot 0 is the access
  // time and slot 1 the write time.
  times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
  if (given(lpLastAccessTime)) times[0] = FileTimeToLinuxTime(*lpLastAccessTime);
  if (given(lpLastWriteTime)) times[1] = FileTimeToLinuxTime(*lpLastWriteTime);
  if (futimens(file->fd, times) != 0) return FailWithErrno();
  return TRUE;
}

// ---- GetFileInformationByHandle ----
BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  FileFacts facts;
  if (!ReadDescriptorFacts(file->fd, file->linuxName, facts)) return FailWithErrno();
  BY_HANDLE_FILE_INFORMATION info = {};
  info.dwFileAttributes = facts.attributes;
  info.ftCreationTime = facts.creationTime;
  info.ftLastAccessTime = facts.lastAccessTime;
  info.ftLastWriteTime = facts.lastWriteTime;
  info.dwVolumeSerialNumber = VolumeSerialOf(facts.device);
  info.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  info.nFileSizeLow = static_cast<DWORD>(facts.size);
  info.nNumberOfLinks = static_cast<DWORD>(facts.links);
  // The inode is split into two 32-bit halves; together with the volume serial it lets callers
  // compare two handles for the same file.
  info.nFileIndexHigh = static_cast<DWORD>(static_cast<ULONGLONG>(facts.inode) >> 32);
  info.nFileIndexLow = static_cast<DWORD>(facts.inode);
  *lpFileInformation = info;
  return TRUE;
}

// ---- LockFile ----
BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  if (!file->openId) return Fail(ERROR_INVALID_FUNCTION);
  ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  ULONGLONG length = (static_cast<ULONGLONG>(nNumberOfBytesToLockHigh) << 32) | nNumberOfBytesToLockLow;
  OpenFileRegistry &registry = OpenFileRegistry::Instance();
  // Held across the registry entry and the Linux lock, so that other users of this mutex do not
  // see one without the other.
  std::lock_guard<std::mutex> guard(registry.LockMutex());
  if (!registry.AddLock(file->identity, file->openId, offset, length)) return Fail(ERROR_LOCK_VIOLATION);
  struct flock fl = {};
  // A range that Linux cannot express is kept in the registry alone.
  if (LinuxRange(offset, length, fl)) {
    // Linux grants a write lock only on a descriptor open for writing, so a read-only handle takes
    // a shared one.
    fl.l_type = file->rights.write ? F_WRLCK : F_RDLCK;
    if (fcntl(file->fd, F_OFD_SETLK, &fl) != 0) {
      // Saved because removing the registry entry could change errno. The entry has to go, or the
      // range would stay locked after a failed call.
      int err = errno;
      registry.RemoveLock(file->identity, file->openId, offset, length);
      return Fail(err == EAGAIN || err == EACCES ? ERROR_LOCK_VIOLATION : Win32ErrorFromErrno(err));
    }
  }
  return TRUE;
}

// ---- UnlockFile ----
BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh) {
  std::shared_ptr<FileObject> file = FindFile(hFile);
  if (!file) return FALSE;
  if (!file->openId) return Fail(ERROR_INVALID_FUNCTION);
  ULONGLONG offset = (static_cast<ULONGLONG>(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  ULONGLONG length = (static_cast<ULONGLONG>(nNumberOfBytesToUnlockHigh) << 32) | nNumberOfBytesToUnlockLow;
  OpenFileRegistry &registry = OpenFileRegistry::Instance();
  std::lock_guard<std::mutex> guard(registry.LockMutex());
  // The registry decides whether this handle holds the lock; the Linux lock is released only after
  // that.
  if (!registry.RemoveLock(file->identity, file->openId, offset, length)) return Fail(ERROR_NOT_LOCKED);
  struct flock fl = {};
  if (LinuxRange(offset, length, fl)) {
    fl.l_type = F_UNLCK;
    if (fcntl(file->fd, F_OFD_SETLK, &fl) != 0) return FailWithErrno();
  }
  return TRUE;
}
