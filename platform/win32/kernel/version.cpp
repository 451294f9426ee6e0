// GetVersionExA from the Windows family the environment names.
#include "platform/win32/kernel/version.h"

#include <cstdlib>
#include <cstring>

#include "platform/win32/kernel/last_error.h"

// ---- GetVersionExA ----
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  // The size must match exactly; a larger record is refused as well as a smaller one.
  if (!lpVersionInformation || lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // Read afresh on each call, so a changed variable shows in the next one. Unset or any text other
  // than exactly "95" means Windows NT.
  const char *family = getenv("VELMORA_WINDOWS_FAMILY");
  bool windows95 = family && strcmp(family, "95") == 0;
  lpVersionInformation->dwMajorVersion = 4;
  lpVersionInformation->dwMinorVersion = 0;
  lpVersionInformation->dwBuildNumber = windows95 ? 950 : 1381;
  lpVersionInformation->dwPlatformId = windows95 ? VER_PLATFORM_WIN32_WINDOWS : VER_PLATFORM_WIN32_NT;
  memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
  return TRUE;
}

// ---- GetVersion ----
DWORD GetVersion() {
  OSVERSIONINFOA info;
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExA(&info);
  // Bit 15 of the build is masked off to leave the top bit of the result to the family. Build 1381
  // on NT gives 0x05650004, build 950 on the 95 family 0x83B60004.
  DWORD build = info.dwBuildNumber & 0x7FFF;
  DWORD family = info.dwPlatformId == VER_PLATFORM_WIN32_NT ? 0 : 0x80000000u;
  return family | build << 16 | info.dwMinorVersion << 8 | info.dwMajorVersion;
}
