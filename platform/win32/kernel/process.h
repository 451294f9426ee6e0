// Starting programs and waiting for them. A program is always started with an
// argument vector, never through a shell: CreateProcessA splits its command
// line by the C run time's rules (command_line.h), and StartProcess takes the
// vector directly. A program named without a path is looked for in the
// program's own directory and then along PATH; unlike Windows, the current
// directory is not searched, so a file planted there cannot stand in for a
// program. A name without an extension is also tried with ".exe".
#pragma once

#include <string>
#include <vector>

#include "platform/win32/types.h"

#define STILL_ACTIVE 259
#define STARTF_USESTDHANDLES 0x00000100
#define CREATE_SUSPENDED 0x00000004
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define CREATE_NO_WINDOW 0x08000000

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA *LPSTARTUPINFOA;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
typedef PROCESS_INFORMATION *LPPROCESS_INFORMATION;

// ---- CreateProcessA ----
// Window, console and priority flags have no meaning for a headless Linux
// child and are accepted; CREATE_SUSPENDED and CREATE_UNICODE_ENVIRONMENT
// fail with ERROR_NOT_SUPPORTED. With STARTF_USESTDHANDLES the child gets the
// given handles as its standard input, output and error. The thread handle
// returned stands for the child as a whole and is signalled when it ends.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES lpProcessAttributes,
                    LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags,
                    LPVOID lpEnvironment, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);
// ---- GetExitCodeProcess ----
// A child ended by a signal other than TerminateProcess's reports 128 plus
// the signal number, as a shell does.
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
// ---- TerminateProcess ----
BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode);
// ---- SearchPathA ----
// Without a path: the program's directory, the current directory, the Windows
// directory, then PATH. With one: its directories, separated by ";".
DWORD SearchPathA(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength, LPSTR lpBuffer,
                  LPSTR *lpFilePart);

// Starts a program with exactly these arguments (the first names the program)
// in the current directory or the one given, with the process's environment
// and standard handles.
BOOL StartProcess(const std::vector<std::string> &arguments, LPCSTR lpCurrentDirectory,
                  LPPROCESS_INFORMATION lpProcessInformation);
