// The run-time error numbers that library and system failures stand for:
// file exceptions (by cause, and whether the file was being created),
// archive exceptions, OLE failures and libraries that fail to load.
#pragma once

#include <cstdint>

// The open flag that means the file is being created.
constexpr uint32_t kOpenFlagCreate = 0x1000;

int FileErrorToRuntimeError(int cause, uint32_t openFlags);
int ArchiveErrorToRuntimeError(int cause);
int OleErrorToRuntimeError(int32_t code);
// `code` is the loader's error: 0 and 8 (no memory) give 107, 2 and 3 (not
// found) give 7, 16 gives 304, anything else 305.
int LoadErrorToRuntimeError(uint32_t code);
