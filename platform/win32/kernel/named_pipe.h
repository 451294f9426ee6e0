// Named pipes "\\.\pipe\NAME" as Unix-domain stream sockets named NAME in the
// run directory (run_directory.h). Names are compared without regard to case,
// as Windows compares them. Pipes are byte pipes with blocking handles; every
// peer is checked to be a process of the same user. The server side of a name
// belongs to one process: its instances share one listening socket, and
// clients that arrive while every instance is busy wait in its queue.
// Clients open a pipe with CreateFileA; ReadFile, WriteFile, FlushFileBuffers,
// GetFileType and CloseHandle work on both ends.
//
// Differs from Windows, where the system relies on it:
// - ReadFile waits until all the bytes asked for have come or the other end
//   has gone, so a request read with one call arrives whole.
// - Bytes written before a disconnect stay readable by the client; after
//   them it sees ERROR_BROKEN_PIPE on reading and ERROR_NO_DATA on writing,
//   as after the server closes its handle (Windows drops unread bytes at a
//   disconnect and reports ERROR_PIPE_NOT_CONNECTED).
// - A client that finds every instance busy is queued and served when one is
//   free; it gets ERROR_PIPE_BUSY only when that queue is full.
#pragma once

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/types.h"

#define PIPE_ACCESS_INBOUND 0x00000001
#define PIPE_ACCESS_OUTBOUND 0x00000002
#define PIPE_ACCESS_DUPLEX 0x00000003
#define FILE_FLAG_FIRST_PIPE_INSTANCE 0x00080000
#define PIPE_TYPE_BYTE 0x00000000
#define PIPE_TYPE_MESSAGE 0x00000004
#define PIPE_READMODE_BYTE 0x00000000
#define PIPE_READMODE_MESSAGE 0x00000002
#define PIPE_WAIT 0x00000000
#define PIPE_NOWAIT 0x00000001
#define PIPE_UNLIMITED_INSTANCES 255
#define NMPWAIT_USE_DEFAULT_WAIT 0x00000000
#define NMPWAIT_NOWAIT 0x00000001
#define NMPWAIT_WAIT_FOREVER 0xffffffff

// ---- CreateNamedPipeA ----
// Message pipes, PIPE_NOWAIT and FILE_FLAG_OVERLAPPED fail with
// ERROR_NOT_SUPPORTED. Buffer sizes and the default time-out are taken as
// hints. A name that another process serves fails with ERROR_PIPE_BUSY; so
// does an instance beyond the first instance's maximum count.
HANDLE CreateNamedPipeA(LPCSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                        DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// ---- ConnectNamedPipe ----
// Waits for a client. A client that was already waiting is taken at once and
// reported as on Windows: FALSE with ERROR_PIPE_CONNECTED. An overlapped
// record fails with ERROR_NOT_SUPPORTED.
BOOL ConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped);
// ---- DisconnectNamedPipe ----
BOOL DisconnectNamedPipe(HANDLE hNamedPipe);
// ---- WaitNamedPipeA ----
// TRUE at once when a server of the name runs (a client is queued until an
// instance is free); FALSE with ERROR_FILE_NOT_FOUND when none does, without
// waiting, as on Windows when no instance exists.
BOOL WaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD nTimeOut);
// ---- SetNamedPipeHandleState ----
// Byte read mode and blocking are all there is: PIPE_READMODE_MESSAGE fails
// with ERROR_INVALID_PARAMETER as on a byte pipe, PIPE_NOWAIT with
// ERROR_NOT_SUPPORTED; collection settings, meant for remote pipes, fail with
// ERROR_INVALID_PARAMETER.
BOOL SetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                             LPDWORD lpCollectDataTimeout);
// ---- PeekNamedPipe ----
// Never waits.
BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                   LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage);
