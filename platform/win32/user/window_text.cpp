// Window text through its messages, and the property list of a window.
#include "platform/win32/user/window_text.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_record.h"
#include "platform/win32/user/window_thread.h"

namespace {

// Moves window text through window messages and keeps each window's list of named handles. The
// public text calls check the handle and then send a message, so the window's own procedure may
// answer; the Default functions are the fallback that reads and writes the text in the window
// record. The property calls skip messages and work on the record's vector directly: validate the
// key, search linearly, then change or read the entry. The public calls first require the window
// thread, since the records are used here without a lock.
bool SameNameIgnoringCase(const std::string &a, LPCSTR b) {
  return std::equal(a.begin(), a.end(), b, b + std::strlen(b), [](char x, char y) {
    auto fold = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; };
    return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
  });
}

// An entry is keyed either by atom, with an empty name, or by name, with atom 0. The two kinds
// never match each other: atom key 5 finds only a nameless entry whose atom is 5.
std::vector<Window::Property>::iterator FindProperty(Window &window, LPCSTR key) {
  return std::find_if(window.properties.begin(), window.properties.end(), [&](const Window::Property &p) {
    if (IS_INTRESOURCE(key)) return p.name.empty() && p.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(key));
    return !p.name.empty() && SameNameIgnoringCase(p.name, key);
  });
}

bool ValidKey(LPCSTR key) {
  // The atom test must come before *key, because an atom key is a small number in pointer form and
  // cannot be dereferenced.
  if (key && (IS_INTRESOURCE(key) ? reinterpret_cast<ULONG_PTR>(key) != 0 : *key != '\0')) return true;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

// ---- SetWindowTextA ----
BOOL SetWindowTextA(HWND hWnd, LPCSTR lpString) {
  RequireWindowThread("SetWindowTextA");
  if (!WindowOrError(hWnd)) return FALSE;
  return SendMessageA(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : "")) ? TRUE : FALSE;
}

// ---- GetWindowTextA ----
int GetWindowTextA(HWND hWnd, LPSTR lpString, int nMaxCount) {
  RequireWindowThread("GetWindowTextA");
  // Cleared before the handle check, so a failed call leaves an empty string rather than old
  // contents.
  if (lpString && nMaxCount > 0) *lpString = '\0';
  if (!WindowOrError(hWnd) || !lpString || nMaxCount <= 0) return 0;
  return static_cast<int>(SendMessageA(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                       reinterpret_cast<LPARAM>(lpString)));
}

// ---- GetWindowTextLengthA ----
int GetWindowTextLengthA(HWND hWnd) {
  RequireWindowThread("GetWindowTextLengthA");
  if (!WindowOrError(hWnd)) return 0;
  return static_cast<int>(SendMessageA(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

LRESULT DefaultSetText(HWND hwnd, LPCSTR text) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window) return FALSE;
  window->text = text ? text : "";
  return TRUE;
}

LRESULT DefaultGetText(HWND hwnd, WPARAM capacity, LPSTR buffer) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  if (!window || !buffer || capacity == 0) return 0;
  // Capacity counts the NUL, and the zero check above keeps the subtraction from wrapping. A
  // 12-character text with capacity 8 copies 7 characters, puts the NUL at index 7 and returns 7.
  size_t n = std::min<size_t>(window->text.size(), capacity - 1);
  std::memcpy(buffer, window->text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT DefaultGetTextLength(HWND hwnd) {
  std::shared_ptr<Window> window = FindWindowRecord(hwnd);
  return window ? static_cast<LRESULT>(window->text.size()) : 0;
}

// ---- SetPropA ----
BOOL SetPropA(HWND hWnd, LPCSTR lpString, HANDLE hData) {
  RequireWindowThread("SetPropA");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !ValidKey(lpString)) return FALSE;
  auto found = FindProperty(*window, lpString);
  if (found != window->properties.end()) {
    found->value = hData;
  } else if (IS_INTRESOURCE(lpString)) {
    window->properties.push_back({"", static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(lpString)), hData});
  } else {
    window->properties.push_back({lpString, 0, hData});
  }
  return TRUE;
}

// ---- GetPropA ----
HANDLE GetPropA(HWND hWnd, LPCSTR lpString) {
  RequireWindowThread("GetPropA");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !ValidKey(lpString)) return nullptr;
  auto found = FindProperty(*window, lpString);
  // A property stored with a null value gives the same answer as a missing one.
  return found == window->properties.end() ? nullptr : found->value;
}

// ---- RemovePropA ----
HANDLE RemovePropA(HWND hWnd, LPCSTR lpString) {
  RequireWindowThread("RemovePropA");
  std::shared_ptr<Window> window = WindowOrError(hWnd);
  if (!window || !ValidKey(lpString)) return nullptr;
  auto found = FindProperty(*window, lpString);
  if (found == window->properties.end()) return nullptr;
  // Read before erase, which invalidates the iterator.
  HANDLE value = found->value;
  window->properties.erase(found);
  return value;
}
