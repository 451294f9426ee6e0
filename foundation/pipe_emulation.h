// The emulation of byte-mode named pipes in a shared section guarded by a named
// mutex (pipe_section.h), for Windows versions without a named-pipe server.
// Processes on both ends follow one protocol: every operation holds the mutex
// while it touches the section, and waits for the other side in steps of
// 100 ms with the mutex released. Data move through chains of 16 KB blocks:
// the server side writes chain A and reads chain B of a connection, the
// client side the reverse. Handles are 0x78000000 + instance slot for server
// instances and 0x77000000 + connection slot for clients.
//
// Where the protocol as first written goes wrong, this one does the sound
// thing and stays within the layout: a client open that no server links
// within the wait fails instead of returning a handle; the side of a call is
// that of its handle (instance or client) rather than of the process; a
// connect links only a connection no other instance holds; a closed
// instance handle unlinks its connection; a reader waiting on an empty chain
// also stops when the writer's end mark appears, and at once (with
// ERROR_BROKEN_PIPE) when the other side has gone; a read of 0 bytes
// succeeds.
#pragma once

#include <mutex>

#include "foundation/pipe_section.h"
#include "platform/win32/types.h"

class PipeEmulation {
 public:
  // waitLimit: the number of 100 ms waits after which a waiting read, flush
  // or client open gives up (600, one minute, in the system).
  explicit PipeEmulation(int waitLimit = 600);
  ~PipeEmulation();
  PipeEmulation(const PipeEmulation &) = delete;
  PipeEmulation &operator=(const PipeEmulation &) = delete;

  // Whether a handle value lies in the ranges of emulated handles.
  static bool IsEmulatedHandle(HANDLE handle);

  // Opens, and when this process creates it, initialises the section; false
  // when it cannot be opened and mapped. Only then are names emulated.
  bool OpenSection();

  // The client end of the pipe, once a server instance has linked it; with
  // none within the wait, INVALID_HANDLE_VALUE with ERROR_PIPE_BUSY when an
  // instance of the name exists and ERROR_FILE_NOT_FOUND otherwise.
  HANDLE OpenClient(LPCSTR name);
  // A new server instance; INVALID_HANDLE_VALUE with ERROR_PIPE_BUSY when
  // all 32 instance slots are in use.
  HANDLE CreateInstance(LPCSTR name);
  // Waits, without limit, for a client of the instance's name and links it.
  BOOL Connect(HANDLE instance);
  // Unlinks the instance's client; what the server wrote stays readable.
  BOOL Disconnect(HANDLE instance);
  BOOL Read(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD bytesRead);
  BOOL Write(HANDLE handle, LPCVOID data, DWORD count, LPDWORD bytesWritten);
  // Waits until the other side has read what this side wrote.
  BOOL Flush(HANDLE handle);
  BOOL Close(HANDLE handle);

  // The mapped section (for tests that check its bytes); null until opened.
  const PipeSection *section() const { return section_; }

 private:
  class Lock;
  struct Target;

  bool TakeMutex();
  void ReleaseMutex();
  void SleepUnlocked(DWORD milliseconds);
  bool Resolve(HANDLE handle, Target &target);
  // As Resolve, and fails with ERROR_PIPE_NOT_CONNECTED for an instance
  // without a client.
  bool ResolveConnected(HANDLE handle, Target &target);
  bool ResolveInstance(HANDLE handle, int &slot);
  void UnlinkClient(int instanceSlot);

  void InitialiseSection();
  void ResetConnection(int slot);
  void ResetInstance(int slot);
  int TakeBlock();
  void FreeBlock(int block);
  void FreeChain(int32_t &head);
  int TakeBuffer();
  void FreeBuffer(int buffer);
  uint8_t *DataOf(PipeBlock &block);

  const int waitLimit_;
  std::mutex openMutex_;  // guards the handles below between this process's threads
  HANDLE mutex_ = nullptr;
  HANDLE sectionHandle_ = nullptr;
  PipeSection *section_ = nullptr;
};

// The emulation that the file-call layer serves emulated pipes with (the one
// of the process's run directory).
PipeEmulation &ProcessPipeEmulation();
