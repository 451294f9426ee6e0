// What scripts and the shell ask of a top-level window of the program
// (interface 22): its handle, its caption, whether it shows and whether it
// is minimised or maximised.
#pragma once

#include <cstdint>

#include "platform/win32/user/user_types.h"

// Window states: shown normally, minimised, maximised.
constexpr int32_t kWindowStateNormal = 0;
constexpr int32_t kWindowStateMinimized = 1;
constexpr int32_t kWindowStateMaximized = 2;

class ICWndProps {
 public:
  virtual HWND WindowHandle() = 0;
  // Set: kept and shown; read: at most 255 characters of the window text.
  virtual const char *Caption(const char *text, int set) = 0;
  virtual int32_t Visible(int32_t value, int set) = 0;
  virtual int32_t WindowState(int32_t value, int set) = 0;

 protected:
  ~ICWndProps() = default;
};
