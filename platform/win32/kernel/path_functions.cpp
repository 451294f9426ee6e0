// Path functions over the path model and the drive map.
#include "platform/win32/kernel/path_functions.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/clock.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_times.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/kernel/string_result.h"

namespace {

// The 0 serves the callers both as an empty length and as FALSE, so one helper covers functions
// returning DWORD, UINT and BOOL.
DWORD FailWith(DWORD error) {
  SetLastError(error);
  return 0;
}

// Rewrites each component of an existing path as its long or its 8.3 form.
bool MapComponents(LPCSTR name, bool shortForm, std::string &out) {
  ResolvedPath path;
  if (!ResolvePath(name, path)) return false;
  if (path.full.kind != PathKind::File || !path.exists) {
    // ERROR_PATH_NOT_FOUND is kept for a file path whose parent directory is missing too; a
    // missing last component, or a name that is not a file path, gives ERROR_FILE_NOT_FOUND.
    SetLastError(path.full.kind != PathKind::File || path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::optional<VolumeInfo> volume = FindVolume(path.full.volume);
  // dir follows the path on the Linux side while out grows on the Windows side; both advance by
  // one component per pass.
  std::string dir = volume->linuxRoot;
  out = path.full.volume;
  for (const std::string &component : path.full.components) {
    std::vector<DirectoryEntry> entries;
    if (!ReadDirectoryEntries(dir, entries)) {
      SetLastError(Win32ErrorFromErrno(errno));
      return false;
    }
    // Linux may hold both "Readme" and "README" in one directory. The first match without regard
    // to case is taken, but an entry spelled exactly as asked replaces it. 8.3 names are tried
    // only when no long name matches.
    const DirectoryEntry *match = nullptr;
    for (const DirectoryEntry &entry : entries)
      if (AnsiEqualNoCase(entry.name, component) && (!match || entry.name == component)) match = &entry;
    if (!match)
      for (const DirectoryEntry &entry : entries)
        if (AnsiEqualNoCase(entry.alternateName, component)) match = &entry;
    if (!match) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return false;
    }
    // An entry without an 8.3 name keeps its long name even in the short form. The walk goes on
    // with the name on disk, whichever form was written out.
    out += "\\" + (shortForm && !match->alternateName.empty() ? match->alternateName : match->name);
    dir = JoinLinuxPath(dir, match->linuxName);
  }
  // A bare volume such as "C:" needs the backslash to mean its root; otherwise a separator is
  // added only if the caller's path ended in one.
  if (path.full.components.empty() || path.full.trailingSeparator) out += "\\";
  return true;
}

std::string CurrentDirectoryText() {
  std::string volume = CurrentVolume();
  std::string directory = DirectoryOnVolume(volume);
  return volume + directory;
}

// A directory named by the environment: a Linux path, or a Windows name.
std::optional<std::string> DirectoryFromEnvironment(const char *variable) {
  const char *value = getenv(variable);
  // An empty variable counts as unset, so the caller moves on to its next choice.
  if (!value || !*value) return std::nullopt;
  if (value[0] == '/') return LinuxPathToWindowsName(value);
  FullPath full;
  if (MakeFullPath(Utf8ToAnsi(value), full) != ERROR_SUCCESS || full.kind != PathKind::File) return std::nullopt;
  return full.text;
}

// The settings directory's Windows name, kept while neither the directory
// nor the drive map changes: every profile function with a bare file name
// asks for it, hundreds of times at start-up.
std::optional<std::string> WindowsDirectory() {
  // Each thread keeps its own copy, so no lock is needed.
  thread_local std::string keptFor;
  thread_local unsigned keptAt = 0;
  thread_local std::optional<std::string> kept;
  const std::string settings = SettingsDirectory();
  const unsigned changes = DriveMapChanges();
  // A failed conversion leaves kept empty, so it is tried again on the next call and not
  // remembered.
  if (!kept || settings != keptFor || changes != keptAt) {
    kept = LinuxPathToWindowsName(settings);
    keptFor = settings;
    keptAt = changes;
  }
  return kept;
}

}  // namespace

// The first variable that is set and not empty wins. VELMORA_SETTINGS_DIR is used as it stands,
// while the others get a subfolder: a HOME of /home/u gives /home/u/.config/velmora. Without HOME,
// the home directory comes from the user database.
std::string SettingsDirectory() {
  if (const char *dir = getenv("VELMORA_SETTINGS_DIR"); dir && *dir) return dir;
  if (const char *config = getenv("XDG_CONFIG_HOME"); config && *config) return std::string(config) + "/velmora";
  const char *home = getenv("HOME");
  if (!home || !*home) {
    passwd *pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/";
  }
  return std::string(home) + "/.config/velmora";
}

bool EnsureSettingsDirectory() {
  std::string dir = SettingsDirectory();
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return true;
  // Create the missing folders on the way, the last one private.
  for (size_t slash = dir.find('/', 1); slash != std::string::npos; slash = dir.find('/', slash + 1)) {
    // For /home/u/.config/velmora this makes /home, /home/u and /home/u/.config in turn. The
    // search starts at index 1 to pass over the leading slash, and folders that already exist are
    // no error.
    std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is accepted because another process may have made the directory since the stat above.
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// ---- GetFullPathNameA ----
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR *lpFilePart) {
  if (!lpFileName) return FailWith(ERROR_INVALID_PARAMETER);
  std::string_view name(lpFileName);
  if (name.empty()) return FailWith(ERROR_INVALID_NAME);
  if (name.size() >= MAX_PATH) return FailWith(ERROR_FILENAME_EXCED_RANGE);
  FullPath full;
  if (DWORD error = MakeFullPath(name, full)) return FailWith(error);
  DWORD result = ReturnString(full.text, lpBuffer, nBufferLength);
  // ReturnString gives a length below nBufferLength only when the text fitted, and only then may
  // the file part point into the buffer.
  if (lpFilePart && result < nBufferLength) {
    // In "C:\DATA\A.TXT" the last backslash is at index 7, so the file part starts at index 8;
    // "C:\DATA\" has nothing after it and gives null.
    size_t slash = full.text.find_last_of('\\');
    *lpFilePart = slash + 1 < full.text.size() ? lpBuffer + slash + 1 : nullptr;
  }
  return result;
}

// ---- GetCurrentDirectoryA ----
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  return ReturnString(CurrentDirectoryText(), lpBuffer, nBufferLength);
}

// ---- SetCurrentDirectoryA ----
BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
  ResolvedPath path;
  if (!ResolvePath(lpPathName, path)) return FALSE;
  if (path.full.kind != PathKind::File) return FailWith(ERROR_DIRECTORY);
  // Windows keeps the directory with a trailing backslash in MAX_PATH.
  if (path.full.text.size() + (path.full.text.back() == '\\' ? 0 : 1) >= MAX_PATH)
    return FailWith(ERROR_FILENAME_EXCED_RANGE);
  if (!path.exists) return FailWith(path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  if (!path.isDirectory) return FailWith(ERROR_DIRECTORY);
  // The drive map is updated only after chdir has succeeded, so a failure leaves both the Linux
  // directory and the recorded one as they were.
  if (chdir(path.linuxPath.c_str()) != 0) return FailWith(Win32ErrorFromErrno(errno));
  std::string directory;
  // Rebuilding the text from the components drops a trailing separator; with no components the
  // root is recorded as a single backslash.
  for (const std::string &component : path.full.components) directory += "\\" + component;
  SetCurrentDirectoryOf(path.full.volume, directory.empty() ? "\\" : directory);
  return TRUE;
}

// ---- GetShortPathNameA ----
DWORD GetShortPathNameA(LPCSTR lpszLongPath, LPSTR lpszShortPath, DWORD cchBuffer) {
  std::string text;
  if (!MapComponents(lpszLongPath, true, text)) return 0;
  return ReturnString(text, lpszShortPath, cchBuffer);
}

// ---- GetLongPathNameA ----
DWORD GetLongPathNameA(LPCSTR lpszShortPath, LPSTR lpszLongPath, DWORD cchBuffer) {
  std::string text;
  if (!MapComponents(lpszShortPath, false, text)) return 0;
  return ReturnString(text, lpszLongPath, cchBuffer);
}

// ---- GetTempPathA ----
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::optional<std::string> dir;
  // The first variable that yields a Windows name wins; one that is unset, empty or cannot be
  // expressed as such a name is passed over, and /tmp is the last resort.
  for (const char *variable : {"TMP", "TEMP", "TMPDIR"})
    if (!dir) dir = DirectoryFromEnvironment(variable);
  if (!dir) dir = LinuxPathToWindowsName("/tmp");
  if (!dir) return FailWith(ERROR_PATH_NOT_FOUND);
  if (dir->back() != '\\') *dir += '\\';
  return ReturnString(*dir, lpBuffer, nBufferLength);
}

// ---- GetTempFileNameA ----
UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) return FailWith(ERROR_INVALID_PARAMETER);
  ResolvedPath dir;
  if (!ResolvePath(lpPathName, dir)) return 0;
  if (dir.full.kind != PathKind::File || !dir.isDirectory) return FailWith(ERROR_DIRECTORY);
  std::string base(lpPathName);
  if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
  // At most the first three characters of the prefix are used; a null prefix counts as empty.
  base += std::string(lpPrefixString ? lpPrefixString : "").substr(0, 3);
  // The 8 stands for four hex digits and ".TMP". A base of 251 characters gives 259 and passes;
  // 252 gives 260 and is refused.
  if (base.size() + 8 >= MAX_PATH) return FailWith(ERROR_BUFFER_OVERFLOW);
  auto nameOf = [&](UINT number) {
    char tail[16];
    snprintf(tail, sizeof tail, "%04X.TMP", number & 0xFFFF);
    return base + tail;
  };
  // A number chosen by the caller only forms the name: no file is created, and none is looked for.
  if (uUnique != 0) {
    std::string name = nameOf(uUnique);
    memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return uUnique & 0xFFFF;
  }
  UINT start = GetTickCount() & 0xFFFF;
  // 0 is skipped here and when the count wraps, because a return value of 0 means failure.
  if (start == 0) start = 1;
  UINT number = start;
  do {
    std::string name = nameOf(number);
    // CREATE_NEW tests for the name and claims it in one step, so two callers cannot get the same
    // file. The empty file stays behind for the caller.
    HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      memcpy(lpTempFileName, name.c_str(), name.size() + 1);
      return number;
    }
    DWORD error = GetLastError();
    // Only a name already in use is worth another number. Any other error ends the search, with
    // the last error still set by CreateFileA.
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_SHARING_VIOLATION) return 0;
    // After 0xFFFF comes 1, so at most 65535 names are tried before the loop is back at its start
    // and gives up.
    number = number == 0xFFFF ? 1 : number + 1;
  } while (number != start);
  return FailWith(ERROR_FILE_EXISTS);
}

// ---- GetWindowsDirectoryA ----
UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::optional<std::string> dir = WindowsDirectory();
  if (!dir) return FailWith(ERROR_PATH_NOT_FOUND);
  return ReturnString(*dir, lpBuffer, uSize);
}

// ---- GetSystemDirectoryA ----
UINT GetSystemDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::optional<std::string> dir = WindowsDirectory();
  if (!dir) return FailWith(ERROR_PATH_NOT_FOUND);
  // This changes the caller's own copy; the text kept by WindowsDirectory stays without the added
  // backslash.
  if (dir->back() != '\\') *dir += '\\';
  return ReturnString(*dir + "SYSTEM32", lpBuffer, uSize);
}
