// The safe rewrite's two steps: the temporary twin, created exclusively so
// that no other file can be taken for it, and the replace, a rename over the
// target so that the target is never missing.
#include "foundation/safe_write.h"

#include <cstring>

#include "foundation/stream_pending.h"
#include "platform/mfc/file.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

// The prefix of the twins' names (the scratch-name prefix of the system).
constexpr const char *kTwinPrefix = "VLM";

// The size of an existing file, hidden ones included; -1 when there is none.
long long ExistingFileSize(LPCTSTR name) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(name, &data);
  if (find == INVALID_HANDLE_VALUE) return -1;
  FindClose(find);
  if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM)) return -1;
  return ((long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
}

bool IsSameFile(LPCTSTR a, LPCTSTR b) {
  HANDLE fa = CreateFileA(a, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (fa == INVALID_HANDLE_VALUE) return false;
  HANDLE fb = CreateFileA(b, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION ia = {}, ib = {};
  bool same = fb != INVALID_HANDLE_VALUE && GetFileInformationByHandle(fa, &ia) &&
              GetFileInformationByHandle(fb, &ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
              ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
  if (fb != INVALID_HANDLE_VALUE) CloseHandle(fb);
  CloseHandle(fa);
  return same;
}

// Under the development setting a rewritten source must be compiled again:
// its compiled twin goes (failures do not matter, a stale twin is only
// recompiled later).
void DeleteCompiledTwin(LPCTSTR target) {
  char compiled[MAX_PATH];
  if (std::strlen(target) + 4 >= sizeof compiled) return;
  std::strcpy(compiled, target);
  if (MakeCompiledFileName(compiled)) return;  // the target is a compiled file itself
  if (ExistingFileSize(compiled) >= 0 && !IsSameFile(compiled, target)) DeleteFileA(compiled);
}

[[noreturn]] void ThrowLastError(LPCTSTR name) {
  DWORD error = GetLastError();
  AfxThrowFileException(CFileException::OsErrorToException((LONG)error), (LONG)error, name);
}

}  // namespace

TwinResult CreateTwinFile(LPCTSTR target, CString &twinName, DWORD &osError) {
  char directory[MAX_PATH];
  std::strncpy(directory, target, sizeof directory - 1);
  directory[sizeof directory - 1] = 0;
  CutToDirectory(directory);
  if (std::strcmp(directory, target) == 0) std::strcpy(directory, ".");  // a name without a directory
  char name[MAX_PATH];
  if (GetTempFileNameA(directory, kTwinPrefix, 0, name)) {
    twinName = name;
    return TwinResult::kCreated;
  }
  osError = GetLastError();
  twinName = directory;
  return osError == ERROR_FILE_EXISTS ? TwinResult::kNoName : TwinResult::kCreateFailed;
}

void ReplaceWithTwin(BOOL keepBackup, LPCTSTR target, LPCTSTR twin) {
  if (keepBackup) {
    if (CompileOnChangeSetting()) DeleteCompiledTwin(target);
    char backup[MAX_PATH];
    std::strncpy(backup, target, sizeof backup - 1);
    backup[sizeof backup - 1] = 0;
    MakeBackupFileName(backup, nullptr);
    if (GetFileAttributesA(backup) != INVALID_FILE_ATTRIBUTES) CFile::Remove(backup);
    // The old contents become the backup as a copy, so that the target
    // itself is replaced by the rename below and never goes missing. An
    // empty target leaves no backup.
    if (ExistingFileSize(target) > 0 && !CopyFileA(target, backup, TRUE)) ThrowLastError(target);
  }
  if (!MoveFileExA(twin, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) ThrowLastError(twin);
}
