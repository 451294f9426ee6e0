// INI files read and edited as lists of lines.
#include "platform/win32/kernel/profile.h"

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/ini_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/profile_cache.h"
#include "platform/win32/kernel/string_result.h"
#include "platform/win32/kernel/text_store_file.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> SectionName(const std::string &line) {
  std::string_view text = Trim(line);
  if (text.empty() || text[0] != '[') return std::nullopt;
  text.remove_prefix(1);
  return std::string(Trim(text.substr(0, text.find(']'))));
}

bool IsEntry(const std::string &line) {
  std::string_view text = Trim(line);
  return !text.empty() && text[0] != ';' && text[0] != '[';
}

std::string KeyOf(const std::string &line) { return std::string(Trim(std::string_view(line).substr(0, line.find('=')))); }

std::string ValueOf(const std::string &line) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return {};
  std::string_view value = Trim(std::string_view(line).substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

// The lines of the first section of the name: its header and the line after
// its last line. Nothing when there is none.
struct SectionRange {
  size_t header, end;
};

std::optional<SectionRange> FindSection(const IniText &ini, std::string_view name) {
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    std::optional<std::string> section = SectionName(ini.lines[i]);
    if (!section || !AnsiEqualNoCase(*section, name)) continue;
    size_t end = i + 1;
    while (end < ini.lines.size() && !SectionName(ini.lines[end])) ++end;
    return SectionRange{i, end};
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const IniText &ini, const SectionRange &range, std::string_view key) {
  for (size_t i = range.header + 1; i < range.end; ++i)
    if (IsEntry(ini.lines[i]) && AnsiEqualNoCase(KeyOf(ini.lines[i]), key)) return i;
  return std::nullopt;
}

// The full form of a profile's name. A name from a drive's root or a UNC
// name depends on its text alone, so the last few are kept: start-up reads
// the settings file and the printers' profile, in turns, hundreds of times.
// Other names read the current directory and are worked out each time. The
// form found stays this thread's until its next call: a read that finds the
// file's lines kept needs only its text, not a copy of its components.
DWORD FullPathOfProfile(const std::string &name, const FullPath *&full) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  const bool rooted = name.size() >= 3 && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z') && name[1] == ':' &&
                      separator(name[2]);
  const bool unc = name.size() >= 2 && separator(name[0]) && separator(name[1]);
  if (!rooted && !unc) {
    thread_local FullPath made;
    full = &made;
    return MakeFullPath(name, made);
  }
  constexpr size_t kKeptProfileNames = 8;
  thread_local std::map<std::string, FullPath> kept;
  auto found = kept.find(name);
  if (found == kept.end()) {
    FullPath made;
    if (DWORD error = MakeFullPath(name, made)) return error;
    if (kept.size() >= kKeptProfileNames) kept.clear();
    found = kept.emplace(name, std::move(made)).first;
  }
  full = &found->second;
  return ERROR_SUCCESS;
}

// Whether a profile file given by its full name lies directly in the
// settings directory: the start-up names its settings file that way, and
// the directory may not exist yet.
bool NamesFileInSettings(LPCSTR fileName) {
  char settings[MAX_PATH];
  const size_t length = fileName ? GetWindowsDirectoryA(settings, sizeof settings) : 0;
  if (length == 0 || length >= sizeof settings) return false;
  const std::string name(fileName);
  return name.size() > length + 1 && strncasecmp(name.c_str(), settings, length) == 0 &&
         (name[length] == '\\' || name[length] == '/') && name.find_first_of("\\/", length + 1) == std::string::npos;
}

// The full Windows name of a profile file: a bare name lives in the
// settings directory. Null, with the last error set, when it has none.
const FullPath *ProfileFullName(LPCSTR fileName, bool &inSettings) {
  std::string name = fileName ? fileName : "win.ini";
  inSettings = name.find_first_of("\\/:") == std::string::npos;
  if (inSettings) {
    char buffer[MAX_PATH];
    if (!GetWindowsDirectoryA(buffer, sizeof buffer)) return nullptr;
    name = std::string(buffer) + "\\" + name;
  }
  if (name.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  const FullPath *full = nullptr;
  if (DWORD error = FullPathOfProfile(name, full)) {
    SetLastError(error);
    return nullptr;
  }
  if (full->kind != PathKind::File) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return full;
}

// Whether every component was found under the very name given: only then does
// a later look-up surely give the same file while it exists (a name found by
// a case-blind match could be outranked by a file created with its exact case).
bool NamedExactly(const ResolvedPath &path) {
  std::string typed;
  for (const std::string &component : path.full.components) typed += "/" + AnsiToUtf8(component);
  return path.linuxPath.size() >= typed.size() &&
         path.linuxPath.compare(path.linuxPath.size() - typed.size(), typed.size(), typed) == 0;
}

// The file's lines; a missing or unreadable file reads as empty, as the
// profile functions report no read errors.
std::shared_ptr<const IniText> ReadIni(LPCSTR fileName) {
  bool inSettings;
  const FullPath *full = ProfileFullName(fileName, inSettings);
  if (!full) return std::make_shared<const IniText>(std::string());
  if (std::shared_ptr<const IniText> cached = FindCachedProfile(full->text)) return cached;
  ResolvedPath path;
  std::shared_ptr<const IniText> read;
  // A file the resolution found missing reads as empty without an open that
  // would fail the same way.
  if (!ResolveFullPath(*full, path)) return std::make_shared<const IniText>(std::string());
  if (!path.exists) return CacheMissingProfile(full->text, path.linuxPath, NamedExactly(path));
  read = ReadAndCacheProfile(full->text, path.linuxPath, NamedExactly(path));
  return read ? read : std::make_shared<const IniText>(std::string());
}

BOOL EditIni(LPCSTR fileName, const std::function<bool(IniText &)> &edit) {
  ResolvedPath path;
  bool inSettings;
  const FullPath *full = ProfileFullName(fileName, inSettings);
  if (!full) return FALSE;
  // An edit that leaves the file as a read would give it now changes nothing,
  // so it needs neither the file's lock nor its text again (the application
  // saves its unchanged settings at every close).
  bool settled = false;
  if (std::shared_ptr<const IniText> cached = FindCachedProfile(full->text, &settled); cached && settled) {
    IniText edited = *cached;
    if (!edit(edited) || edited.Text() == cached->Text()) return TRUE;
  }
  if (!ResolveFullPath(*full, path)) return FALSE;
  const std::string &linuxPath = path.linuxPath;
  ForgetCachedProfile(linuxPath);
  if ((inSettings || NamesFileInSettings(fileName)) && !EnsureSettingsDirectory()) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  DWORD error = UpdateTextStore(linuxPath, [&](std::string &contents) {
    IniText ini(contents);
    if (!edit(ini)) return false;
    contents = ini.Text();
    return true;
  });
  if (error != ERROR_SUCCESS) {
    SetLastError(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    return FALSE;
  }
  return TRUE;
}

DWORD ReturnList(const std::vector<std::string> &items, LPSTR buffer, DWORD size) {
  if (size == 0 || !buffer) return 0;
  std::string list;
  for (const std::string &item : items) list.append(item).push_back('\0');
  if (list.size() + 1 <= size) {
    memcpy(buffer, list.data(), list.size());
    buffer[list.size()] = '\0';
    if (list.empty() && size > 1) buffer[1] = '\0';
    return static_cast<DWORD>(list.size());
  }
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  memcpy(buffer, list.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

DWORD ReturnCut(const std::string &text, LPSTR buffer, DWORD size) {
  if (size == 0 || !buffer) return 0;
  size_t n = text.size() < size ? text.size() : size - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

std::vector<std::string> SectionNames(const IniText &ini) {
  std::vector<std::string> names;
  for (const std::string &line : ini.lines)
    if (std::optional<std::string> name = SectionName(line)) names.push_back(*name);
  return names;
}

void DeleteSections(IniText &ini, std::string_view name, bool &changed) {
  while (std::optional<SectionRange> range = FindSection(ini, name)) {
    ini.lines.erase(ini.lines.begin() + range->header, ini.lines.begin() + range->end);
    changed = true;
  }
}

// A new section at the end of the file, after a blank line.
SectionRange AppendSection(IniText &ini, std::string_view name) {
  if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.emplace_back();
  ini.lines.push_back("[" + std::string(name) + "]");
  return {ini.lines.size() - 1, ini.lines.size()};
}

// Where a new line of a section goes: after its last line that is not blank.
size_t InsertionPoint(const IniText &ini, const SectionRange &range) {
  size_t at = range.end;
  while (at > range.header + 1 && Trim(ini.lines[at - 1]).empty()) --at;
  return at;
}

}  // namespace

// ---- GetPrivateProfileStringA ----
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
  std::shared_ptr<const IniText> text = ReadIni(lpFileName);
  const IniText &ini = *text;
  if (!lpAppName) return ReturnList(SectionNames(ini), lpReturnedString, nSize);
  std::optional<SectionRange> range = FindSection(ini, lpAppName);
  if (!lpKeyName) {
    std::vector<std::string> keys;
    if (range)
      for (size_t i = range->header + 1; i < range->end; ++i)
        if (IsEntry(ini.lines[i])) keys.push_back(KeyOf(ini.lines[i]));
    return ReturnList(keys, lpReturnedString, nSize);
  }
  std::optional<size_t> line = range ? FindKey(ini, *range, lpKeyName) : std::nullopt;
  if (line) return ReturnCut(ValueOf(ini.lines[*line]), lpReturnedString, nSize);
  std::string_view fallback = lpDefault ? lpDefault : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  return ReturnCut(std::string(fallback), lpReturnedString, nSize);
}

// ---- GetPrivateProfileIntA ----
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  char buffer[64];
  if (GetPrivateProfileStringA(lpAppName, lpKeyName, "", buffer, sizeof buffer, lpFileName) == 0)
    return static_cast<UINT>(nDefault);
  const char *p = buffer;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  unsigned base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  UINT value = 0;
  for (;; ++p) {
    unsigned digit;
    if (*p >= '0' && *p <= '9') digit = static_cast<unsigned>(*p - '0');
    else if (base == 16 && *p >= 'a' && *p <= 'f') digit = static_cast<unsigned>(*p - 'a' + 10);
    else if (base == 16 && *p >= 'A' && *p <= 'F') digit = static_cast<unsigned>(*p - 'A' + 10);
    else break;
    value = value * base + digit;
  }
  return negative ? 0u - value : value;
}

// ---- GetPrivateProfileSectionA ----
DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName) {
  std::shared_ptr<const IniText> text = ReadIni(lpFileName);
  const IniText &ini = *text;
  std::vector<std::string> entries;
  if (std::optional<SectionRange> range = lpAppName ? FindSection(ini, lpAppName) : std::nullopt)
    for (size_t i = range->header + 1; i < range->end; ++i) {
      if (!IsEntry(ini.lines[i])) continue;
      const std::string &line = ini.lines[i];
      size_t eq = line.find('=');
      entries.push_back(eq == std::string::npos
                            ? std::string(Trim(line))
                            : KeyOf(line) + "=" + std::string(Trim(std::string_view(line).substr(eq + 1))));
    }
  return ReturnList(entries, lpReturnedString, nSize);
}

// ---- GetPrivateProfileSectionNamesA ----
DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName) {
  return ReturnList(SectionNames(*ReadIni(lpFileName)), lpszReturnBuffer, nSize);
}

// ---- WritePrivateProfileStringA ----
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    if (!lpKeyName && !lpString) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string section(Trim(lpAppName));
  return EditIni(lpFileName, [&](IniText &ini) {
    bool changed = false;
    if (!lpKeyName) {
      DeleteSections(ini, section, changed);
      return changed;
    }
    std::optional<SectionRange> range = FindSection(ini, section);
    if (!lpString) {
      if (!range) return false;
      while (std::optional<size_t> line = FindKey(ini, *range, lpKeyName)) {
        ini.lines.erase(ini.lines.begin() + *line);
        --range->end;
        changed = true;
      }
      return changed;
    }
    std::string entry = std::string(lpKeyName) + "=" + lpString;
    if (!range) range = AppendSection(ini, section);
    if (std::optional<size_t> line = FindKey(ini, *range, lpKeyName)) {
      ini.lines[*line] = entry;
    } else {
      ini.lines.insert(ini.lines.begin() + InsertionPoint(ini, *range), entry);
    }
    return true;
  });
}

// ---- WritePrivateProfileSectionA ----
BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string section(Trim(lpAppName));
  return EditIni(lpFileName, [&](IniText &ini) {
    bool changed = false;
    if (!lpString) {
      DeleteSections(ini, section, changed);
      return changed;
    }
    std::vector<std::string> entries;
    for (const char *entry = lpString; *entry; entry += strlen(entry) + 1) entries.emplace_back(entry);
    std::optional<SectionRange> range = FindSection(ini, section);
    if (!range) range = AppendSection(ini, section);
    size_t end = InsertionPoint(ini, *range);
    ini.lines.erase(ini.lines.begin() + range->header + 1, ini.lines.begin() + end);
    ini.lines.insert(ini.lines.begin() + range->header + 1, entries.begin(), entries.end());
    return true;
  });
}
