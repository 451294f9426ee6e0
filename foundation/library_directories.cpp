// Library directories from the registry, and the search along them.
#include "foundation/library_directories.h"

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/registry.h"

// Turns a semicolon-separated registry value into directory prefixes and tries a library name
// against each in list order. RegistryDirectoryList ends every entry with a backslash, which
// LoadLibraryFromDirectories relies on because it joins directory and file name directly.
std::vector<std::string> RegistryDirectoryList(const char *subKey, const char *valueName) {
  std::vector<std::string> directories;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return directories;
  char value[MAX_PATH + 1] = {};
  // The size offered is one less than the buffer, so the zeroed last byte ends the text even when
  // the stored data has no NUL.
  DWORD size = MAX_PATH, type = 0;
  const LONG result = RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<BYTE *>(value), &size);
  RegCloseKey(key);
  if (result != ERROR_SUCCESS || type != REG_SZ) return directories;
  const std::string list = value;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string directory = list.substr(start, end - start);
    start = end + 1;
    if (directory.empty()) continue;
    if (directory.back() != '\\') directory += '\\';
    directories.push_back(std::move(directory));
  }
  return directories;
}

HMODULE LoadLibraryFromDirectories(const char *fileName, const std::vector<std::string> &directories) {
  for (const std::string &directory : directories) {
    if (HMODULE module = LoadLibraryA((directory + fileName).c_str())) return module;
    if (GetLastError() != ERROR_MOD_NOT_FOUND) return nullptr;  // found, but it does not load
  }
  // An empty list makes no load attempt, so the error has to be set here for that case too.
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}
