// The file-system routines over the kernel layer's Win32 functions.
#include "foundation/file_system.h"

#include <cstring>

#include "foundation/file_name.h"
#include "foundation/find_file.h"
#include "foundation/full_path.h"
#include "foundation/locale.h"
#include "foundation/volume_roots.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/volumes.h"

namespace {

void CopyCut(char *buffer, const char *text, int size) {
  if (size <= 0) return;
  size_t n = std::strlen(text);
  if (n > size_t(size - 1)) n = size_t(size - 1);
  std::memmove(buffer, text, n);
  buffer[n] = '\0';
}

}  // namespace

DWORD CreateDirectoryPath(const char *name) {
  return CreateDirectoryA(name, nullptr) ? ERROR_SUCCESS : GetLastError();
}

int RemoveFile(const char *name) {
  CFileName copy = name;
  return DeleteFileA(copy) ? 0 : -1;
}

// The platform's full-path function takes and gives the names of its file
// functions, which are ANSI here; the conversions to and from the locale's
// set are made on that side.
char *FullPathNative(char *buffer, const char *name, int size) {
  CFileName ansi = name;
  LocaleNativeToAnsi(ansi.Buffer());
  char full[MAX_PATH];
  DWORD length = GetFullPathNameA(ansi, sizeof full, full, nullptr);
  if (length == 0 || length >= sizeof full || int(length) >= size) return nullptr;
  LocaleAnsiToNative(buffer, full);
  return buffer;
}

char *GetShortFileName(char *buffer, const char *name, int size) {
  CFindFile finder;
  const char *shortName = name;
  if (finder.FindFirst(name, kFindNormal) == 0 && finder.FindData().cAlternateFileName[0])
    shortName = finder.FindData().cAlternateFileName;
  CopyCut(buffer, shortName, size);
  return buffer;
}

bool IsLongNameVolume(const char *path, DWORD *maximum) {
  CFileName root;
  if (path) {
    CopyVolumeRoot(root, path);
  } else {
    GetCurrentVolumeRoot(root);
  }
  AppendBackslash(root);
  DWORD length = 0;
  if (!GetVolumeInformationA(root, nullptr, 0, nullptr, &length, nullptr, nullptr, 0)) length = 12;
  if (maximum) *maximum = length;
  return length > 12;
}
