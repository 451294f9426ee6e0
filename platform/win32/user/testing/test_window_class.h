// A window class registered for one test and unregistered when the test ends
// (which fails the test if windows of the class were left alive). Test-only.
#pragma once

#include <string>

#include "platform/win32/user/user_types.h"

class TestWindowClass {
 public:
  TestWindowClass(std::string name, WNDPROC procedure, int windowExtraBytes = 0, int classExtraBytes = 0);
  ~TestWindowClass();
  TestWindowClass(const TestWindowClass &) = delete;
  TestWindowClass &operator=(const TestWindowClass &) = delete;

  LPCSTR name() const { return name_.c_str(); }
  ATOM atom() const { return atom_; }

 private:
  std::string name_;
  ATOM atom_;
};
