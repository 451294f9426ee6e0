// The thirteen wrappers: each decides whether its name or handle belongs to the
// pipe emulation and passes the call on.
#include "foundation/pipe_layer.h"

#include <cstring>

#include "foundation/pipe_emulation.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"
#include "platform/win32/kernel/version.h"
#include "platform/win32/kernel/wide_names.h"

namespace {

// The version is asked for on every call and not cached, so a changed family setting takes effect
// with the very next wrapper call; the tests switch families inside one process this way. If
// GetVersionExA fails the answer is false, and the emulation is considered.
bool IsWindowsNT() {
  OSVERSIONINFOA info = {};
  // GetVersionExA tells the structure's layout from this size and fails without it.
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// The prefix is compared exactly: "\\.\PIPE\" in capitals is no emulated name.
bool HasPipePrefix(LPCSTR name) { return name && strncmp(name, "\\\\.\\pipe\\", 9) == 0; }

// The loop stops at the first difference, and a terminator differs from every prefix character, so
// a shorter name is not read past its end: for "\\.\p" the loop ends at index 5, where the
// terminator meets 'i'.
bool HasPipePrefix(LPCWSTR name) {
  static const char prefix[] = "\\\\.\\pipe\\";
  if (!name) return false;
  for (int i = 0; i < 9; ++i)
    if (name[i] != static_cast<WCHAR>(prefix[i])) return false;
  return true;
}

// Serves both character types by picking the matching HasPipePrefix overload. The order of the
// tests matters: OpenSection has a side effect, so it runs only off NT and only for a name with
// the prefix. When it fails, the name counts as not emulated and the wrapper hands it to the
// kernel.
template <class Name>
bool IsEmulatedName(Name name) {
  return !IsWindowsNT() && HasPipePrefix(name) && ProcessPipeEmulation().OpenSection();
}

// Goes by the handle's value alone and does not open the section. On NT the range has no special
// meaning, so a value such as 0x78000000 reaches the kernel like any other handle.
bool IsEmulatedHandle(HANDLE handle) { return !IsWindowsNT() && PipeEmulation::IsEmulatedHandle(handle); }

}  // namespace

HANDLE PipeLayerCreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                            LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                            DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  // Only the name reaches the emulation; access, sharing, disposition and flags have no effect on
  // an emulated client.
  if (IsEmulatedName(lpFileName)) return ProcessPipeEmulation().OpenClient(lpFileName);
  return CreateFileA(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes, hTemplateFile);
}

HANDLE PipeLayerCreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                            LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                            DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  // The refusal depends on OpenSection as well: a wide pipe name opens the section as a side
  // effect, and if that fails the kernel gets the name instead of this error.
  if (IsEmulatedName(lpFileName)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(lpFileName, dwDesiredAccess, dwShareMode, lpSecurityAttributes, dwCreationDisposition,
                     dwFlagsAndAttributes, hTemplateFile);
}

// For an emulated handle lpOverlapped is dropped, so a caller can't rely on it to learn of
// completion; the result and the byte count are the whole answer. PipeLayerWriteFile and
// PipeLayerConnectNamedPipe do the same.
BOOL PipeLayerReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                       LPOVERLAPPED lpOverlapped) {
  if (IsEmulatedHandle(hFile))
    return ProcessPipeEmulation().Read(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
  return ReadFile(hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL PipeLayerWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                        LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  if (IsEmulatedHandle(hFile))
    return ProcessPipeEmulation().Write(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
  return WriteFile(hFile, lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten, lpOverlapped);
}

BOOL PipeLayerFlushFileBuffers(HANDLE hFile) {
  if (IsEmulatedHandle(hFile)) return ProcessPipeEmulation().Flush(hFile);
  return FlushFileBuffers(hFile);
}

// Emulated handles are not kernel objects, so whoever holds a handle from this layer must close it
// here and not with CloseHandle directly.
BOOL PipeLayerCloseHandle(HANDLE hObject) {
  if (IsEmulatedHandle(hObject)) return ProcessPipeEmulation().Close(hObject);
  return CloseHandle(hObject);
}

HANDLE PipeLayerCreateNamedPipeA(LPCSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                 DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                 LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  if (IsEmulatedName(lpName)) return ProcessPipeEmulation().CreateInstance(lpName);
  return CreateNamedPipeA(lpName, dwOpenMode, dwPipeMode, nMaxInstances, nOutBufferSize, nInBufferSize,
                          nDefaultTimeOut, lpSecurityAttributes);
}

HANDLE PipeLayerCreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                 DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                 LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  if (IsEmulatedName(lpName)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  return CreateNamedPipeW(lpName, dwOpenMode, dwPipeMode, nMaxInstances, nOutBufferSize, nInBufferSize,
                          nDefaultTimeOut, lpSecurityAttributes);
}

BOOL PipeLayerConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped) {
  if (IsEmulatedHandle(hNamedPipe)) return ProcessPipeEmulation().Connect(hNamedPipe);
  return ConnectNamedPipe(hNamedPipe, lpOverlapped);
}

BOOL PipeLayerSetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                                      LPDWORD lpCollectDataTimeout) {
  // Reports success without looking at the three pointers, so a caller that sets a mode after
  // opening carries on the same way on both transports.
  if (IsEmulatedHandle(hNamedPipe)) return TRUE;
  return SetNamedPipeHandleState(hNamedPipe, lpMode, lpMaxCollectionCount, lpCollectDataTimeout);
}

BOOL PipeLayerDisconnectNamedPipe(HANDLE hNamedPipe) {
  if (IsEmulatedHandle(hNamedPipe)) return ProcessPipeEmulation().Disconnect(hNamedPipe);
  return DisconnectNamedPipe(hNamedPipe);
}

BOOL PipeLayerWaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD nTimeOut) {
  if (IsEmulatedName(lpNamedPipeName)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return WaitNamedPipeA(lpNamedPipeName, nTimeOut);
}

BOOL PipeLayerWaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut) {
  if (IsEmulatedName(lpNamedPipeName)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  return WaitNamedPipeW(lpNamedPipeName, nTimeOut);
}

// The table's entries are given by position: open, read, write, flush, close. The table applies to
// the whole process, so files that have nothing to do with pipes pass through the wrappers too,
// and each call decides anew where it goes.
void ResolvePipeLayerEntryPoints() {
  InstallFileCallTable({PipeLayerCreateFileA, PipeLayerReadFile, PipeLayerWriteFile, PipeLayerFlushFileBuffers,
                        PipeLayerCloseHandle});
}
