// Helpers shared by the kernel layer's tests: Windows names for the files of
// a test's temporary folder, and environment variables set for one test.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/win32/kernel/drive_map.h"
#include "tests/support/temp_dir.h"

// The Windows name of a Linux path under the default drive map (C: is "/").
inline std::string WindowsName(const std::string &linuxPath) {
  std::optional<std::string> name = LinuxPathToWindowsName(linuxPath);
  return name ? *name : std::string("<unmapped ") + linuxPath + ">";
}

// Sets (or with nullptr removes) an environment variable until the end of
// the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_.c_str(), old_->c_str(), 1);
    else unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// A fresh drive map (C: at "/") for each test, and the process's working
// directory given back afterwards.
class DriveMapFixture {
 public:
  DriveMapFixture();
  ~DriveMapFixture();

 private:
  std::string cwd_;
};
