// A second process for the kernel layer's tests of objects shared between
// processes. Each command does one thing to a named object and exits with 0
// when it succeeded; commands that must stay alive until the test kills them
// first release the named semaphore the test waits on.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/kernel/atom.h"
#include "platform/win32/kernel/file_mapping.h"
#include "platform/win32/kernel/mutex.h"
#include "platform/win32/kernel/named_pipe.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/wait.h"

namespace {

// Tells the test that this process is ready, then waits to be killed.
int SignalAndWait(const char *semaphoreName) {
  HANDLE ready = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, semaphoreName);
  if (!ready || !ReleaseSemaphore(ready, 1, nullptr)) return 1;
  Sleep(INFINITE);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string command = argc > 1 ? argv[1] : "";
  if (command == "hold-mutex" && argc == 3) {
    // Ends holding the mutex, which abandons it.
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, argv[2]);
    return mutex && WaitForSingleObject(mutex, INFINITE) == WAIT_OBJECT_0 ? 0 : 1;
  }
  if (command == "release-semaphore" && argc == 4) {
    HANDLE semaphore = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, argv[2]);
    return semaphore && ReleaseSemaphore(semaphore, atoi(argv[3]), nullptr) ? 0 : 1;
  }
  if (command == "write-section" && argc == 4) {
    HANDLE section = OpenFileMappingA(FILE_MAP_WRITE, FALSE, argv[2]);
    void *view = section ? MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (!view) return 1;
    memcpy(view, argv[3], strlen(argv[3]) + 1);
    return 0;
  }
  if (command == "fill-section-and-wait" && argc == 4) {
    HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, argv[2]);
    void *view = section ? MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
    if (!view) return 1;
    memset(view, 'x', 65536);
    return SignalAndWait(argv[3]);
  }
  if (command == "find-atom" && argc == 4) {
    return GlobalFindAtomA(argv[2]) == static_cast<ATOM>(atoi(argv[3])) ? 0 : 1;
  }
  if (command == "serve-pipe" && argc == 4) {
    HANDLE pipe = CreateNamedPipeA(argv[2], PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) return 1;
    return SignalAndWait(argv[3]);
  }
  return 2;
}
