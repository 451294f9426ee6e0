// The table of file calls that CFile goes through, and its default.
#include "platform/mfc/file_call_table.h"

#include "platform/mfc/exception.h"
#include "platform/win32/kernel/handle_table.h"

namespace {
// Holds the one table that CFile's calls go through, starting as a copy of the kernel layer's;
// installing another replaces all five entries for the whole program.
const FileCallTable kernelCalls = {CreateFileA, ReadFile, WriteFile, FlushFileBuffers, CloseHandle};
FileCallTable currentCalls = kernelCalls;
}  // namespace

const FileCallTable &KernelFileCalls() { return kernelCalls; }

const FileCallTable &CurrentFileCalls() { return currentCalls; }

void InstallFileCallTable(const FileCallTable &table) {
  // The check comes before the assignment, so a refused table leaves the old one in use.
  if (table.pfnCreateFile == nullptr || table.pfnReadFile == nullptr || table.pfnWriteFile == nullptr ||
      table.pfnFlushFileBuffers == nullptr || table.pfnCloseHandle == nullptr)
    AfxThrowInvalidArgException();
  currentCalls = table;
}
