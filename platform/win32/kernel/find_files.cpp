// Directory searches: the matching entries are collected when the search
// starts and their facts read as each is handed out, so an entry deleted in
// between is skipped.
#include "platform/win32/kernel/find_files.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/short_name.h"
#include "platform/win32/kernel/wildcard.h"

namespace {

struct FoundEntry {
  std::string linuxPath;
  std::string name;
  std::string alternateName;
};

class FindSearch : public KernelObject {
 public:
  FindSearch() : KernelObject(KernelObjectKind::FindSearch) {}
  std::mutex mutex;
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

void CopyName(CHAR *to, size_t size, const std::string &name) {
  size_t n = std::min(name.size(), size - 1);
  memcpy(to, name.data(), n);
  to[n] = '\0';
}

// Hands out the next entry that still exists; false at the end.
bool NextEntry(FindSearch &search, WIN32_FIND_DATAA &data) {
  std::lock_guard<std::mutex> lock(search.mutex);
  while (search.next < search.entries.size()) {
    const FoundEntry &entry = search.entries[search.next++];
    FileFacts facts;
    if (!ReadFileFacts(entry.linuxPath, entry.name, facts)) continue;
    data = WIN32_FIND_DATAA{};
    data.dwFileAttributes = facts.attributes;
    data.ftCreationTime = facts.creationTime;
    data.ftLastAccessTime = facts.lastAccessTime;
    data.ftLastWriteTime = facts.lastWriteTime;
    data.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(facts.size);
    CopyName(data.cFileName, sizeof data.cFileName, entry.name);
    CopyName(data.cAlternateFileName, sizeof data.cAlternateFileName, entry.alternateName);
    return true;
  }
  return false;
}

// Splits a find name into the directory to search and the pattern.
void SplitPattern(const std::string &name, std::string &directory, std::string &pattern) {
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) {
    directory = name.substr(0, slash + 1);
    pattern = name.substr(slash + 1);
  } else if (name.size() >= 2 && name[1] == ':') {
    directory = name.substr(0, 2);
    pattern = name.substr(2);
  } else {
    directory = ".";
    pattern = name;
  }
}

}  // namespace

// ---- FindFirstFileA ----
HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string name(lpFileName);
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  std::string directoryName, pattern;
  SplitPattern(name, directoryName, pattern);
  if (pattern.empty() || HasInvalidNameCharacter(pattern, true)) {
    SetLastError(pattern.empty() ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  ResolvedPath directory;
  if (!ResolvePath(directoryName.c_str(), directory)) return INVALID_HANDLE_VALUE;
  if (directory.full.kind != PathKind::File || !directory.isDirectory) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // The short names are worked out over the whole directory, so they are
  // made only when they can matter: a pattern that may match one (a
  // wildcard or a tilde; every made short name has a tilde), or a match
  // whose own short name its find data carries (a name that is not 8.3).
  std::vector<DirectoryEntry> entries;
  if (!ReadDirectoryEntries(directory.linuxPath, entries, false)) {
    SetLastError(Win32ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  bool alternatesMatter = pattern.find_first_of("*?~") != std::string::npos;
  for (size_t i = 0; i < entries.size() && !alternatesMatter; ++i)
    alternatesMatter = MatchesFindPattern(pattern, entries[i].name) && !IsShortName(entries[i].name);
  if (alternatesMatter) AddAlternateNames(entries);
  auto search = std::make_shared<FindSearch>();
  for (const DirectoryEntry &entry : entries)
    if (MatchesFindPattern(pattern, entry.name) ||
        (!entry.alternateName.empty() && MatchesFindPattern(pattern, entry.alternateName)))
      search->entries.push_back({JoinLinuxPath(directory.linuxPath, entry.linuxName), entry.name, entry.alternateName});
  std::sort(search->entries.begin(), search->entries.end(), [](const FoundEntry &a, const FoundEntry &b) {
    int c = AnsiCompareNoCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  if (!directory.full.components.empty()) {
    std::vector<FoundEntry> dots;
    if (MatchesFindPattern(pattern, ".")) dots.push_back({directory.linuxPath, ".", ""});
    if (MatchesFindPattern(pattern, "..")) dots.push_back({JoinLinuxPath(directory.linuxPath, ".."), "..", ""});
    search->entries.insert(search->entries.begin(), dots.begin(), dots.end());
  }
  if (!NextEntry(*search, *lpFindFileData)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = InsertKernelObject(std::move(search));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

// ---- FindNextFileA ----
BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  std::shared_ptr<FindSearch> search = FindKernelObjectOf<FindSearch>(hFindFile, KernelObjectKind::FindSearch);
  if (!search) return FALSE;
  if (!NextEntry(*search, *lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

// ---- FindClose ----
BOOL FindClose(HANDLE hFindFile) {
  return RemoveKernelObject(hFindFile, KernelObjectKind::FindSearch) ? TRUE : FALSE;
}
