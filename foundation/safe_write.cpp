// The safe rewrite's two steps: the temporary twin, a scratch file created
// exclusively so that no other file can be taken for it, and the replace, a
// rename over the target so that the target is never missing.
#include "foundation/safe_write.h"

#include <cstring>

#include "foundation/error_mappings.h"
#include "foundation/file_name.h"
#include "foundation/find_file.h"
#include "foundation/locale.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/scratch_files.h"
#include "platform/mfc/file.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

// The size of an existing file, hidden ones included; -1 when there is none.
long long ExistingFileSize(LPCTSTR name) {
  CFindFile find;
  if (find.FindFirst(name, kFindExisting) != 0) return -1;
  return ((long long)find.FindData().nFileSizeHigh << 32) | find.FindData().nFileSizeLow;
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
  CFileName compiled = target;
  if (MakeCompiledFileName(compiled)) return;  // the target is a compiled file itself
  if (ExistingFileSize(compiled) >= 0 && !IsSameFile(compiled, target)) DeleteFileA(compiled);
}

[[noreturn]] void ThrowLastError(LPCTSTR name) {
  DWORD error = GetLastError();
  AfxThrowFileException(CFileException::OsErrorToException((LONG)error), (LONG)error, name);
}

}  // namespace

bool CreateTwinFile(LPCTSTR target, CString &twinName) {
  CFileName directory = target;
  CutToDirectory(directory.Buffer());
  if (std::strcmp(directory, target) == 0) directory = "";  // a name without a directory: the current one
  std::string name;
  if (!MakeScratchFileName(&name, directory)) {
    twinName = directory;
    return false;
  }
  twinName = name.c_str();
  return true;
}

void ReplaceWithTwin(BOOL keepBackup, LPCTSTR target, LPCTSTR twin) {
  bool newBackup = false;
  if (keepBackup) {
    if (GetRuntimeSettings().compileOnChange) DeleteCompiledTwin(target);
    CFileName backup = target;
    MakeBackupFileName(backup, nullptr);
    // A backup name that is the target's own (no backup prefix to be had)
    // would take the target with it: then there is no backup.
    if (CompareStringsNoCase(backup, target) != 0) {
      const bool existed = GetFileAttributesA(backup) != INVALID_FILE_ATTRIBUTES;
      if (existed) CFile::Remove(backup);
      // The old contents become the backup as a copy, so that the target
      // itself is replaced by the rename below and never goes missing. An
      // empty target leaves no backup.
      if (ExistingFileSize(target) > 0) {
        if (!CopyFileA(target, backup, TRUE)) ThrowLastError(target);
        newBackup = !existed;
      }
    }
  }
  if (!MoveFileExA(twin, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) ThrowLastError(twin);
  // A backup file the folder did not hold before shows in the navigator.
  if (newBackup) RuntimeHost().RefreshNavigator();
}

std::unique_ptr<CFile> OpenTwinFile(LPCTSTR twinName, CFileException &error) {
  constexpr UINT kCreateExclusive = CFile::modeCreate | CFile::shareExclusive | CFile::modeReadWrite;  // 0x1012
  auto file = std::make_unique<CFile>();
  if (file->Open(twinName, kCreateExclusive, &error)) return file;
  DeleteFileA(twinName);
  return nullptr;
}

bool DiscardTwin(CFile &twinFile, CString &twinName) {
  if (twinName.IsEmpty()) return false;
  twinFile.Abort();
  DeleteFileA(twinName);
  twinName.Empty();
  return true;
}

void ReplaceFileContents(LPCTSTR fileName, const std::string &bytes) {
  constexpr UINT kCreateFlags = CFile::modeCreate | CFile::modeWrite;
  CString twin;
  if (!CreateTwinFile(fileName, twin)) {
    RaiseErrorText(1, twin);
    return;
  }
  CFileException error;
  std::unique_ptr<CFile> file = OpenTwinFile(twin, error);
  if (!file) {
    RaiseErrorText(FileErrorToRuntimeError(error.m_cause, kCreateFlags), twin);
    return;
  }
  try {
    file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file->Close();
    ReplaceWithTwin(FALSE, fileName, twin);
  } catch (CFileException &e) {
    const int cause = e.m_cause;
    DiscardTwin(*file, twin);
    RaiseErrorText(FileErrorToRuntimeError(cause, kCreateFlags), fileName);
  }
}
