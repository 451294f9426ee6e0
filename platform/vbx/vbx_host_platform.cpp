// Inside the host library: the program's kernel, window and drawing calls,
// each through the table the binding attached (vbx_platform_calls.h).
#include "platform/vbx/vbx_platform_calls.h"

namespace {
// Defines the platform functions under their usual names and passes each call on to the table that
// VbxHostAttach stored, so the rest of the host is written as ordinary Win32 code. The table
// pointer is the only state and is null until attached, so VbxHostAttach has to run before any
// other function here.
const VbxPlatformCalls *attachedVbxPlatform = nullptr;
const VbxPlatformCalls &Program() { return *attachedVbxPlatform; }
}  // namespace

// Keeps the address and not a copy, so the table must outlive the host's use of it; a second call
// replaces the first table. C linkage keeps the exported name unmangled, so it can be looked up by
// name.
extern "C" __attribute__((visibility("default"))) void VbxHostAttach(const VbxPlatformCalls *calls) {
  attachedVbxPlatform = calls;
}

HMODULE LoadLibraryA(LPCSTR name) { return Program().LoadLibraryA(name); }
FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return Program().GetProcAddress(module, name); }
BOOL FreeLibrary(HMODULE module) { return Program().FreeLibrary(module); }
// The error code is set on the program's side, where its own last-error query can find it.
void SetLastError(DWORD code) { Program().SetLastError(code); }
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
  return Program().CreateFileA(name, access, share, security, disposition, flags, templateFile);
}
DWORD GetFileSize(HANDLE file, LPDWORD high) { return Program().GetFileSize(file, high); }
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  return Program().ReadFile(file, buffer, count, read, overlapped);
}
BOOL CloseHandle(HANDLE handle) { return Program().CloseHandle(handle); }
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Program().SendMessageA(hwnd, message, wParam, lParam);
}
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Program().DefWindowProcA(hwnd, message, wParam, lParam);
}
// The class record holds the address of a window procedure inside this library, so the library
// must stay loaded as long as windows of that class can get messages.
ATOM RegisterClassA(const WNDCLASSA *cls) { return Program().RegisterClassA(cls); }
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  return Program().CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, menu, instance,
                                   parameter);
}
BOOL DestroyWindow(HWND hwnd) { return Program().DestroyWindow(hwnd); }
BOOL IsWindow(HWND hwnd) { return Program().IsWindow(hwnd); }
HWND GetParent(HWND hwnd) { return Program().GetParent(hwnd); }
BOOL ShowWindow(HWND hwnd, int show) { return Program().ShowWindow(hwnd, show); }
BOOL InvalidateRect(HWND hwnd, const RECT *rect, BOOL erase) { return Program().InvalidateRect(hwnd, rect, erase); }
BOOL WinHelpA(HWND hwnd, LPCSTR file, UINT command, ULONG_PTR data) {
  return Program().WinHelpA(hwnd, file, command, data);
}
BOOL DeleteObject(HGDIOBJ handle) { return Program().DeleteObject(handle); }
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info,
                       UINT usage) {
  return Program().CreateDIBitmap(hdc, header, init, bits, info, usage);
}
// Not a Win32 call: the result is a C++ object returned by value, so host and program must agree
// on the layout of DibFormat and std::optional.
std::optional<DibFormat> ParseDibHeader(const BITMAPINFO *info, UINT usage, const PaletteObject *palette) {
  return Program().ParseDibHeader(info, usage, palette);
}
