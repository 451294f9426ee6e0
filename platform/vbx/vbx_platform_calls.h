// The program's kernel, window and drawing calls that the host library
// makes. The host is a library of its own but must reach the program's
// windows, modules, files and drawing objects, not copies of those layers:
// the binding hands it this table right after loading it (`VbxHostAttach`),
// and the host's own definitions of these functions call through it.
#pragma once

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_class.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"

#define VBX_PLATFORM_CALLS(X) \
  X(LoadLibraryA)             \
  X(GetProcAddress)           \
  X(FreeLibrary)              \
  X(SetLastError)             \
  X(CreateFileA)              \
  X(GetFileSize)              \
  X(ReadFile)                 \
  X(CloseHandle)              \
  X(SendMessageA)             \
  X(DefWindowProcA)           \
  X(RegisterClassA)           \
  X(CreateWindowExA)          \
  X(DestroyWindow)            \
  X(IsWindow)                 \
  X(GetParent)                \
  X(ShowWindow)               \
  X(InvalidateRect)           \
  X(WinHelpA)                 \
  X(DeleteObject)             \
  X(CreateDIBitmap)           \
  X(ParseDibHeader)

struct VbxPlatformCalls {
#define VBX_PLATFORM_FIELD(name) decltype(&::name) name;
  VBX_PLATFORM_CALLS(VBX_PLATFORM_FIELD)
#undef VBX_PLATFORM_FIELD
};

// The host library's export that takes the table.
#define VBX_HOST_ATTACH_EXPORT "VbxHostAttach"
typedef void (*VBXHOSTATTACH)(const VbxPlatformCalls *calls);
