// The copy loop, its clean-up, and the identity test of source and target.
#include "script/vm/file_copy.h"

#include "foundation/message_format.h"
#include "platform/mfc/file.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "reports/output_text.h"
#include "script/compiler/compiler_messages.h"
#include "script/compiler/error_mappings.h"
#include "script/compiler/runtime_error.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {
constexpr UINT kBlockSize = 1024;
// The running count is written after each block, the last count as a line.
constexpr int kProgressFlags = 49;
constexpr int kFinalCountFlags = 17;
constexpr int kBytesCopiedMessage = 11;

constexpr UINT kReadFlags = CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary;
constexpr UINT kCreateFlags = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive | CFile::typeBinary;

// Whether `target` names the file that `source` has open. Names alone cannot
// tell: one file has many names that differ in case, in "." and ".." steps
// or by links, and opening such a target for writing would empty the source
// before it is read.
bool IsOpenFile(CFile &source, const char *target) {
  CFile other;
  if (!other.Open(target, kReadFlags)) return false;  // none there, so no other name of the source
  BY_HANDLE_FILE_INFORMATION a, b;
  const bool same = GetFileInformationByHandle(source.m_hFile, &a) && GetFileInformationByHandle(other.m_hFile, &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
                    a.nFileIndexLow == b.nFileIndexLow;
  other.Close();
  return same;
}

void ShowCount(long count, int flags) {
  OutputText(FormatMessageText(CompilerMessage(kBytesCopiedMessage), count), flags);
}

bool Exists(const char *name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

// The drive letter a name begins with, or 0.
char DriveOf(const char *name) {
  return std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':'
             ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])))
             : 0;
}
}  // namespace

void CopyFile(const char *source, const char *target, bool progress) {
  if (std::strcmp(source, target) == 0) {
    RaiseErrorText(9, source);
    return;
  }
  CFile from;
  CFile to;
  CFileException failure;
  if (!from.Open(source, kReadFlags, &failure)) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, kReadFlags), source);
    return;
  }
  if (IsOpenFile(from, target)) {
    from.Close();
    RaiseErrorText(9, source);
    return;
  }
  FILETIME created, accessed, written;
  const bool haveTimes = GetFileTime(from.m_hFile, &created, &accessed, &written);
  if (!to.Open(target, kCreateFlags, &failure)) {
    from.Close();
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, kCreateFlags), target);
    return;
  }
  // Closes both files and deletes the partial target.
  auto abandon = [&] {
    from.Abort();
    to.Abort();
    DeleteFileA(target);
  };
  std::vector<char> buffer(kBlockSize);
  long copied = 0;
  try {
    for (;;) {
      UINT read;
      try {
        read = from.Read(buffer.data(), kBlockSize);
      } catch (const CFileException &e) {
        abandon();
        RaiseErrorText(FileErrorToRuntimeError(e.m_cause, kReadFlags), source);
        return;
      }
      if (read == 0) break;
      try {
        to.Write(buffer.data(), read);
      } catch (const CFileException &e) {
        abandon();
        RaiseErrorText(FileErrorToRuntimeError(e.m_cause, kCreateFlags), target);
        return;
      }
      copied += static_cast<long>(read);
      if (progress) ShowCount(copied, kProgressFlags);
    }
  } catch (...) {
    abandon();  // an interrupt or another error: no partial target stays
    throw;
  }
  if (progress) ShowCount(copied, kFinalCountFlags);
  // Linux keeps no creation time that could be set: the access and write
  // times the source had before it was read are copied.
  if (haveTimes) SetFileTime(to.m_hFile, nullptr, &accessed, &written);
  from.Close();
  try {
    to.Close();
  } catch (const CFileException &e) {
    DeleteFileA(target);
    RaiseErrorText(FileErrorToRuntimeError(e.m_cause, kCreateFlags), target);
  }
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
