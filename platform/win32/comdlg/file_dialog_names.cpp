// The file dialog's names over the kernel layer's path model and find
// functions.
#include "platform/win32/comdlg/file_dialog_names.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/wildcard.h"

namespace {

std::string TrimBlanks(const std::string &text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Used for comparison only; the names listed keep their own case. The cast to unsigned char
// matters because std::toupper is undefined for the negative values a plain char may hold.
std::string UpperName(const std::string &name) {
  std::string upper = name;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool IsRootFolder(const std::string &folder) { return folder.size() == 3 && folder[1] == ':' && folder[2] == '\\'; }

// GetFullPathNameA answers the size it needs when the buffer is too small, so a result at or above
// the buffer's size counts as failure, and both failures give an empty string.
std::string FullName(const std::string &name) {
  char full[MAX_PATH * 2];
  DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  return n && n < sizeof full ? std::string(full, n) : std::string();
}

// A dot counts only in the last path component and with something after it: "D:\a.b\c" and "D:\c."
// both have no extension.
bool HasExtension(const std::string &path) {
  size_t slash = path.find_last_of("\\/:");
  size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size();
}

}  // namespace

std::vector<std::string> SplitFilePatterns(const std::string &text) {
  std::vector<std::string> patterns;
  size_t from = 0;
  // The end of the text acts as a last separator: "*.txt;*.prg" (11 characters) cuts at 5 and 11,
  // then from becomes 12 and the loop ends. Empty pieces are dropped.
  while (from <= text.size()) {
    size_t end = text.find(';', from);
    if (end == std::string::npos) end = text.size();
    std::string pattern = TrimBlanks(text.substr(from, end - from));
    if (!pattern.empty()) patterns.push_back(pattern);
    from = end + 1;
  }
  return patterns;
}

std::vector<FileDialogFilter> ParseFileDialogFilters(const char *filter) {
  std::vector<FileDialogFilter> filters;
  if (!filter) return filters;
  // Each step skips two NUL-terminated strings, so the block must end with an extra NUL for the
  // loop to stop on.
  for (const char *at = filter; *at;) {
    const char *patterns = at + std::strlen(at) + 1;
    if (!*patterns) break;
    filters.push_back({at, SplitFilePatterns(patterns)});
    at = patterns + std::strlen(patterns) + 1;
  }
  return filters;
}

bool ListFileDialogFolder(const std::string &folder, const std::vector<std::string> &patterns,
                          std::vector<FileDialogEntry> &out) {
  out.clear();
  std::string search = folder;
  if (search.empty() || search.back() != '\\') search += '\\';
  search += '*';
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(search.c_str(), &data);
  // A folder without a single entry is a successful, empty listing; any other error means it could
  // not be read.
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  std::vector<FileDialogEntry> folders, files;
  do {
    std::string name = data.cFileName;
    // In this do-while, continue still runs FindNextFileA, so skipping an entry moves on to the
    // next.
    if (name == "." || name == ".." || (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folders.push_back({name, true});
      continue;
    }
    // Stops at the first match, so a file that fits two patterns is listed once. With no patterns
    // only folders are listed.
    for (const std::string &pattern : patterns)
      if (MatchesFindPattern(pattern, name)) {
        files.push_back({name, false});
        break;
      }
  } while (FindNextFileA(find, &data));
  FindClose(find);
  auto byUpperName = [](const FileDialogEntry &a, const FileDialogEntry &b) {
    return UpperName(a.name) < UpperName(b.name);
  };
  // Names that differ only in case compare equal and stay in the order they were found.
  std::stable_sort(folders.begin(), folders.end(), byUpperName);
  std::stable_sort(files.begin(), files.end(), byUpperName);
  out = std::move(folders);
  out.insert(out.end(), files.begin(), files.end());
  return true;
}

std::string FileDialogFolderOf(const std::string &path) {
  std::string folder = FullName(path);
  if (folder.empty()) return path;
  while (folder.size() > 3 && folder.back() == '\\') folder.pop_back();
  if (folder.size() == 2 && folder[1] == ':') folder += '\\';
  return folder;
}

std::string ParentFileDialogFolder(const std::string &folder) {
  if (IsRootFolder(folder)) return folder;
  size_t slash = folder.find_last_of('\\');
  if (slash == std::string::npos) return folder;
  // A UNC share's root has no folder above it.
  if (folder.compare(0, 2, "\\\\") == 0 && std::count(folder.begin(), folder.end(), '\\') <= 3) return folder;
  // The cut keeps the backslash, so "D:\sub" gives "D:\" and not "D:", which would mean the
  // drive's current directory. FileDialogFolderOf drops it again below the root.
  return FileDialogFolderOf(folder.substr(0, slash + 1));
}

std::vector<std::string> LookInFolders(const std::string &folder) {
  std::vector<std::string> chain;
  // Climbs until a folder is its own parent, inserting at the front, so "D:\sub" gives "D:\",
  // "D:\sub". With drives C and D the entries become "C:\", "D:\", "D:\sub".
  for (std::string at = folder;; at = ParentFileDialogFolder(at)) {
    chain.insert(chain.begin(), at);
    if (ParentFileDialogFolder(at) == at) break;
  }
  std::vector<std::string> entries;
  const DWORD drives = LogicalDriveMask();
  bool chainPlaced = false;
  for (int letter = 0; letter < 26; ++letter) {
    if (!(drives & (1u << letter))) continue;
    std::string root = std::string(1, static_cast<char>('A' + letter)) + ":\\";
    if (!chain.empty() && UpperName(chain.front()) == root) {
      entries.insert(entries.end(), chain.begin(), chain.end());
      chainPlaced = true;
    } else {
      entries.push_back(root);
    }
  }
  // A folder whose root is not among the drives, such as one on a UNC share, goes at the end so
  // that it is still offered.
  if (!chainPlaced) entries.insert(entries.end(), chain.begin(), chain.end());
  return entries;
}

TypedName InterpretTypedName(const std::string &folder, const std::string &typed, const std::string &defaultExtension,
                             bool addAlways) {
  TypedName result;
  std::string text = TrimBlanks(typed);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  if (text.empty()) return result;
  // Tested before any path is resolved, so a pattern comes back as typed, not joined to the
  // folder.
  if (HasWildcards(text)) {
    result.kind = TypedNameKind::Pattern;
    result.path = text;
    return result;
  }
  const bool full = (text.size() >= 2 && text[1] == ':') || text[0] == '\\' || text[0] == '/';
  std::string joined = full ? text : folder + (folder.back() == '\\' ? "" : "\\") + text;
  ResolvedPath resolved;
  if (joined.size() >= MAX_PATH || !ResolvePath(joined.c_str(), resolved) || resolved.full.kind != PathKind::File) {
    const DWORD error = GetLastError();
    result.kind = error == ERROR_PATH_NOT_FOUND || error == ERROR_BAD_NETPATH || error == ERROR_BAD_NET_NAME
                      ? TypedNameKind::PathMissing
                      : TypedNameKind::Invalid;
    result.path = text;
    return result;
  }
  result.path = resolved.full.text;
  // An existing folder is settled first, so it never gets the default extension.
  if (resolved.exists && resolved.isDirectory) {
    result.kind = TypedNameKind::Folder;
    result.path = FileDialogFolderOf(result.path);
    return result;
  }
  if (!resolved.parentExists) {
    result.kind = TypedNameKind::PathMissing;
    return result;
  }
  result.kind = TypedNameKind::File;
  result.exists = resolved.exists;
  // With "dbf", a typed "orders" that does not exist becomes "D:\orders.dbf"; with addAlways the
  // extension is added even if "D:\orders" exists. If the longer name does not resolve, the name
  // without it stays.
  if (!defaultExtension.empty() && !HasExtension(result.path) && (addAlways || !resolved.exists)) {
    ResolvedPath withExtension;
    if (ResolvePath((result.path + "." + defaultExtension).c_str(), withExtension)) {
      result.path = withExtension.full.text;
      // A directory bearing the extended name does not count as an existing file.
      result.exists = withExtension.exists && !withExtension.isDirectory;
    }
  }
  return result;
}
