// Environment variables over the C library's environment.
#include "platform/win32/kernel/environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/string_result.h"

// Reads and changes environment variables under Windows rules on top of getenv, setenv and
// unsetenv. Both calls check the name, convert it to UTF-8 and let FindName pick the spelling
// already in use, so that names match without regard to case. Values are converted between the
// code page and UTF-8 on the way.
extern char **environ;

namespace {

// The Linux name of a variable: the exact name when it is set, else the first
// set name that differs only in case.
std::optional<std::string> FindName(const std::string &name) {
  // The exact spelling goes first because Linux can hold both "Path" and "PATH" at once.
  if (getenv(name.c_str())) return name;
  for (char **entry = environ; entry && *entry; ++entry) {
    const char *eq = strchr(*entry, '=');
    if (eq && AnsiEqualNoCase(std::string_view(*entry, eq - *entry), name)) return std::string(*entry, eq - *entry);
  }
  return std::nullopt;
}

// "=" separates name from value in the environment, so a name cannot contain it.
bool ValidName(LPCSTR name) { return name && *name && !strchr(name, '='); }

}  // namespace

// ---- GetEnvironmentVariableA ----
DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (!ValidName(lpName)) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  std::optional<std::string> name = FindName(AnsiToUtf8(lpName));
  if (!name) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  return ReturnString(Utf8ToAnsi(getenv(name->c_str())), lpBuffer, nSize);
}

// ---- SetEnvironmentVariableA ----
BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue) {
  if (!ValidName(lpName)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string typed = AnsiToUtf8(lpName);
  std::optional<std::string> existing = FindName(typed);
  if (!lpValue) {
    if (!existing) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return FALSE;
    }
    unsetenv(existing->c_str());
    return TRUE;
  }
  // An existing spelling is reused: setting "path" while "PATH" exists changes "PATH" and adds no
  // second variable.
  if (setenv(existing ? existing->c_str() : typed.c_str(), AnsiToUtf8(lpValue).c_str(), 1) != 0) {
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}
