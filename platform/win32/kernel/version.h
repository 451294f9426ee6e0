// Which Windows the system believes it runs on. Some behaviour of the system
// depends on the Windows family: on the Windows 95 family, which has no named
// pipe server, the file-call layer serves pipes through its shared-memory
// emulation. The family is Windows NT unless the environment variable
// VELMORA_WINDOWS_FAMILY is "95"; every caller of GetVersionExA then sees the
// Windows 95 family.
#pragma once

#include "platform/win32/types.h"

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

struct OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
typedef OSVERSIONINFOA *LPOSVERSIONINFOA;

// ---- GetVersionExA ----
// Version 4.0 of the family in force: build 1381 for Windows NT, 950 for the
// Windows 95 family. The record's size must be filled in.
BOOL GetVersionExA(LPOSVERSIONINFOA lpVersionInformation);

// ---- GetVersion ----
// The same version packed in one word: the major number in the low byte, the
// minor in the next, the build in the high word, whose top bit is set for
// the Windows 95 family.
DWORD GetVersion();
