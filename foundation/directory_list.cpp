// The directory-list filler over CFindFile and the drive queries.
#include "foundation/directory_list.h"

#include <cstdio>
#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/find_file.h"
#include "foundation/full_path.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/setting_keys.h"
#include "platform/win32/kernel/volumes.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Adds the text in lower case; the list box's answer.
LRESULT AddLower(HWND listBox, const char *text) {
  CFileName lower = text;
  StringToLower(lower.Buffer());
  return SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lower.Text()));
}

bool IsListError(LRESULT result) { return result == LB_ERR || result == LB_ERRSPACE; }

// Whether the name begins with the backup prefix (resource text 34210),
// compared without regard to case.
bool IsBackupName(const char *name) {
  char prefix[128];
  int length = LoadResText(34210, prefix, sizeof prefix);
  return length > 0 && CompareStringsNoCaseN(name, prefix, length) == 0 && int(std::strlen(name)) >= length;
}

// Whether a drive is listed: one whose type is unknown, removable or a
// CD-ROM always (asking it could wait for a disk); any other when its root
// answers a search.
bool ListsDrive(char letter) {
  char root[4] = {letter, ':', '\\', '\0'};
  UINT type = GetDriveTypeA(root);
  if (type == DRIVE_UNKNOWN || type == DRIVE_REMOVABLE || type == DRIVE_CDROM) return true;
  if (type == DRIVE_NO_ROOT_DIR) return false;
  char pattern[8] = {letter, ':', '\\', '*', '.', '*', '\0'};
  CFindFile finder;
  return finder.FindFirst(pattern, 0xFF) == 0;
}

}  // namespace

LRESULT FillDirectoryList(HWND listBox, DWORD flags, const char *pattern) {
  if (flags == 0) flags = 0x80;
  CFileName previous;
  const char *namePart = pattern;
  bool changed = std::strpbrk(pattern, "\\/") != nullptr;
  if (changed) {
    GetCurrentDirectoryNoSlash(previous);
    CFileName directory = pattern;
    char *part = GetFileNamePart(directory.Buffer());
    namePart = pattern + (part - directory.Buffer());
    *part = '\0';
    RemoveTrailingSlash(directory.Buffer());
    if (ChangeCurrentDirectory(directory) != 0) return 0;
  }

  LRESULT result = 0;
  bool failed = false;
  CFindFile finder;
  bool showBackups = GetDesktopShowBackupFiles() != 0;
  for (int found = finder.FindFirst(namePart, flags); found == 0 && !failed; found = finder.FindNext()) {
    DWORD attributes = finder.Attributes();
    const char *name = finder.FileName();
    if (flags & kListExclusive) {
      if (attributes != 0 && !(attributes & flags)) continue;
      if (std::strcmp(name, ".") == 0) continue;
    }
    if (attributes & 0x10) {
      char text[MAX_PATH + 2];
      std::snprintf(text, sizeof text, "[%s]", name);
      result = AddLower(listBox, text);
    } else {
      if (!showBackups && IsBackupName(name)) continue;
      result = AddLower(listBox, name);
    }
    failed = IsListError(result);
  }

  if ((flags & kListDrives) && !failed) {
    for (char letter = 'a'; letter <= 'z' && !failed; ++letter) {
      if (!ListsDrive(letter)) continue;
      char text[8];
      std::snprintf(text, sizeof text, "[-%c-]", letter);
      result = AddLower(listBox, text);
      failed = IsListError(result);
    }
  }

  if (changed) ChangeCurrentDirectory(previous);
  return result;
}
