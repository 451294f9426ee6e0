// Registration and removal of a test's window class.
#include "platform/win32/user/testing/test_window_class.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/last_error.h"
#include "platform/win32/user/window_class.h"

// Ties a window class registration to an object's lifetime, reporting failures at either end as
// test failures. The name is kept because the destructor unregisters by it.
TestWindowClass::TestWindowClass(std::string name, WNDPROC procedure, int windowExtraBytes, int classExtraBytes)
    : name_(std::move(name)) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = procedure;
  wc.cbWndExtra = windowExtraBytes;
  wc.cbClsExtra = classExtraBytes;
  wc.lpszClassName = name_.c_str();
  atom_ = RegisterClassA(&wc);
  EXPECT_NE(atom_, 0) << "registering " << name_ << " failed with error " << GetLastError();
}

TestWindowClass::~TestWindowClass() {
  // Unregistering fails while a window of the class exists, so windows must be destroyed before
  // this object.
  EXPECT_TRUE(UnregisterClassA(name_.c_str(), nullptr))
      << "unregistering " << name_ << " failed with error " << GetLastError();
}
