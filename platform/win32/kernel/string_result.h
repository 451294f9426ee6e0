// How Windows functions hand a string back in the caller's buffer: when it
// fits, the string and its NUL, and the length without the NUL; when it does
// not, nothing but the size needed, NUL included.
#pragma once

#include <cstring>
#include <string>

#include "platform/win32/types.h"

inline DWORD ReturnString(const std::string &text, LPSTR buffer, DWORD size) {
  if (!buffer || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
  memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}
