// The file-call layer: the thirteen wrappers through which every file and pipe
// call of the program passes (the class library's file class, the thread
// class's handle closing, the run-time library's file functions, the server
// agent's request pipe, the RUN command). Each takes the arguments and gives
// the results of the kernel function it stands for.
//
// On Windows NT they pass every call to the kernel, where "\\.\pipe\NAME" is a
// real named pipe. On the Windows 95 family (GetVersionExA, version.h: the
// environment variable VELMORA_WINDOWS_FAMILY=95 chooses it) a name that
// begins with exactly "\\.\pipe\" is served by the shared-memory emulation
// (pipe_emulation.h) once its section can be opened and mapped, and the
// emulation's handles (0x77xxxxxx, 0x78xxxxxx) go to it.
//
// The kernel functions are linked into the program, so the wrappers call them
// directly where the system looks them up in KERNEL32 by name on first use.
#pragma once

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/types.h"

HANDLE PipeLayerCreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                            LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                            DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Wide pipe names are not emulated: the call fails with ERROR_NOT_SUPPORTED.
HANDLE PipeLayerCreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                            LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                            DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL PipeLayerReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                       LPOVERLAPPED lpOverlapped);
BOOL PipeLayerWriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                        LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
BOOL PipeLayerFlushFileBuffers(HANDLE hFile);
BOOL PipeLayerCloseHandle(HANDLE hObject);
// An emulated instance ignores the open and pipe modes, the instance count,
// the buffer sizes, the time-out and the security attributes.
HANDLE PipeLayerCreateNamedPipeA(LPCSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                 DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                 LPSECURITY_ATTRIBUTES lpSecurityAttributes);
HANDLE PipeLayerCreateNamedPipeW(LPCWSTR lpName, DWORD dwOpenMode, DWORD dwPipeMode, DWORD nMaxInstances,
                                 DWORD nOutBufferSize, DWORD nInBufferSize, DWORD nDefaultTimeOut,
                                 LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL PipeLayerConnectNamedPipe(HANDLE hNamedPipe, LPOVERLAPPED lpOverlapped);
// Does nothing for an emulated pipe.
BOOL PipeLayerSetNamedPipeHandleState(HANDLE hNamedPipe, LPDWORD lpMode, LPDWORD lpMaxCollectionCount,
                                      LPDWORD lpCollectDataTimeout);
BOOL PipeLayerDisconnectNamedPipe(HANDLE hNamedPipe);
// FALSE for an emulated pipe (ERROR_NOT_SUPPORTED): its clients wait in the
// open instead.
BOOL PipeLayerWaitNamedPipeA(LPCSTR lpNamedPipeName, DWORD nTimeOut);
BOOL PipeLayerWaitNamedPipeW(LPCWSTR lpNamedPipeName, DWORD nTimeOut);

// Called once at start-up, before any other thread runs: from then on the
// class library's file class opens, reads, writes, flushes and closes its
// files through the wrappers above.
void ResolvePipeLayerEntryPoints();
