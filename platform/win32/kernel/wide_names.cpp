// Wide names to code page 1252, exactly or not at all.
#include "platform/win32/kernel/wide_names.h"

#include <string>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"

namespace {

// The name in code page 1252; false with ERROR_INVALID_NAME when it has a
// character the code page lacks or is not valid UTF-16.
bool WideNameToAnsi(LPCWSTR wide, std::string &ansi) {
  // Goes through UTF-8, because the code page conversions work on that. The output is assigned
  // only after the whole name has been read as valid UTF-16.
  if (!wide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::string utf8;
  for (const WCHAR *p = wide; *p; ++p) {
    char32_t c = *p;
    // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. Looking at p[1] stays inside the string, since at worst it is the terminating NUL,
    // which fails the range test. A surrogate without its partner falls to the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    AppendUtf8(utf8, c);
  }
  ansi = Utf8ToAnsi(utf8);
  // Converting back exposes a character that was replaced on the way, because the text then
  // differs from the original. Characters above U+FFFF always end here, as code page 1252 has
  // none.
  if (AnsiToUtf8(ansi) != utf8) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  return true;
}

}  // namespace

// ---- CreateFileW ----
HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  // The local string owns the converted bytes and lives until CreateFileA has returned.
  std::string name;
  if (!WideNameToAnsi(lpFileName, name)) return INVALID_HANDLE_VALUE;
  return CreateFileA(name.c_str(), dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes, hTemplateFile);
}

// ---- CreateNamedPipeW ----
HANDLE CreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                        DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::string name;
  // Handle-returning calls report a bad name as INVALID_HANDLE_VALUE, not as null.
  if (!WideNameToAnsi(lpName, name)) return INVALID_HANDLE_VALUE;
  return CreateNamedPipeA(name.c_str(), dwOpenMode, dwPipeMode, nMaxInstances, nOutBufferSize, nInBufferSize,
                          nDefaultTimeOut, lpSecurityAttributes);
}

// ---- WaitNamedPipeW ----
BOOL WaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) {
  std::string name;
  // The conversion has already set the last error, so only the result is left to return.
  if (!WideNameToAnsi(lpNamedPipeName, name)) return FALSE;
  return WaitNamedPipeA(name.c_str(), nTimeOut);
}
