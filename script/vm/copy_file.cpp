// The file copy. Files are told apart by what they are (the volume and the
// file's index), not by their names: names are case-insensitive and may be
// 8.3 forms or links, and creating the target truncates the file it names,
// so a copy onto a differently spelt source would destroy the source before
// reading it.
#include "script/vm/copy_file.h"

#include "foundation/message_format.h"
#include "foundation/runtime_host.h"
#include "platform/mfc/file.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "foundation/compiler_messages.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"

#include <cctype>
#include <cstring>
#include <new>
#include <vector>

namespace {
constexpr UINT kCopyBlock = 1024;
// The compiler message with the running count, and the output flags of the
// running count and of the final one.
constexpr int kBytesCopiedMessage = 11;
constexpr int kOutputRunningCount = 49;
constexpr int kOutputFinalCount = 17;

// Whether the file `name` exists and is the file open in `file`.
bool IsSameFile(CFile &file, const char *name) {
  CFile other;
  if (!other.Open(name, CFile::modeRead | CFile::shareDenyNone)) return false;
  BY_HANDLE_FILE_INFORMATION a, b;
  const bool same = GetFileInformationByHandle(file.m_hFile, &a) && GetFileInformationByHandle(other.m_hFile, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  other.Close();
  return same;
}

// Deletes the target on every way out of the copy unless it was kept.
class CTargetGuard {
 public:
  CTargetGuard(CFile &target, const char *name) : m_target(target), m_name(name) {}
  ~CTargetGuard() {
    if (m_kept) return;
    m_target.Abort();
    DeleteFileA(m_name);
  }
  CTargetGuard(const CTargetGuard &) = delete;
  CTargetGuard &operator=(const CTargetGuard &) = delete;
  void Keep() { m_kept = true; }

 private:
  CFile &m_target;
  const char *m_name;
  bool m_kept = false;
};

bool Exists(const char *name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

// The drive letter a name begins with, or 0.
char DriveOf(const char *name) {
  return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'
             ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))
             : 0;
}

void ShowCount(long count, int flags) {
  RuntimeHost().OutputText(FormatMessageText(CompilerMessage(kBytesCopiedMessage), count), flags, 0);
}

// Copies the blocks and the source's times; file errors throw.
void CopyContents(CFile &in, CFile &out, std::vector<char> &buffer, bool progress) {
  // The times the source had before it was read: reading may change its
  // access time. The creation time stays the copy's own: Linux cannot set it.
  FILETIME accessed, written;
  const bool haveTimes = GetFileTime(in.m_hFile, nullptr, &accessed, &written);
  long copied = 0;
  while (UINT n = in.Read(buffer.data(), static_cast<UINT>(buffer.size()))) {
    out.Write(buffer.data(), n);
    copied += static_cast<long>(n);
    if (progress) ShowCount(copied, kOutputRunningCount);
  }
  if (progress) ShowCount(copied, kOutputFinalCount);
  if (haveTimes) SetFileTime(out.m_hFile, nullptr, &accessed, &written);
  out.Close();
}
}  // namespace

void CopyFile(const char *source, const char *target, bool progress) {
  if (std::strcmp(source, target) == 0) {
    RaiseErrorText(9, source);
    return;
  }
  std::vector<char> buffer;
  try {
    buffer.resize(kCopyBlock);
  } catch (const std::bad_alloc &) {
    RaiseError(107);
    return;
  }
  CFile in;
  CFileException failure;
  if (!in.Open(source, CFile::modeRead | CFile::shareDenyNone, &failure)) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, CFile::modeRead), source);
    return;
  }
  if (IsSameFile(in, target)) {
    RaiseErrorText(9, target);
    return;
  }
  CFile out;
  const UINT createFlags = CFile::modeCreate | CFile::modeWrite;
  if (!out.Open(target, createFlags, &failure)) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, createFlags), target);
    return;
  }
  try {
    CTargetGuard guard(out, target);
    CopyContents(in, out, buffer, progress);
    guard.Keep();
  } catch (const CFileException &e) {
    in.Abort();  // the guard has deleted the target
    RaiseErrorText(FileErrorToRuntimeError(e.m_cause, 0), e.m_strFileName.IsEmpty() ? source : static_cast<const char *>(e.m_strFileName));
    return;
  }
  in.Close();
}

int CopyFileIfExists(const char *source, const char *target) {
  if (!Exists(source)) return 0;
  CopyFile(source, target, false);
  return 1;
}

int MoveOrCopyFile(const char *source, const char *target) {
  if (!Exists(source) || Exists(target)) return 0;
  const char targetDrive = DriveOf(target);
  // One drive letter may still span two Linux file systems, where only a
  // copy moves the file.
  if ((!targetDrive || targetDrive == DriveOf(source)) && MoveFileA(source, target)) return 1;
  CopyFile(source, target, false);
  DeleteFileA(source);
  return 1;
}
