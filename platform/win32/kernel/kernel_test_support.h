// Helpers shared by the kernel layer's tests: Windows names for the files of
// a test's temporary folder, environment variables set for one test, a run
// directory of its own, and helper programs run as second processes.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/process.h"
#include "platform/win32/kernel/wait.h"
#include "tests/support/platform/temp_dir.h"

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

// A run directory of the test's own, so that its pipes and named objects meet
// no other test's.
class RunDirFixture {
 public:
  RunDirFixture() : env_("VELMORA_RUN_DIR", dir_.path().c_str()) {}
  const TempDir &runDir() const { return dir_; }

 private:
  TempDir dir_;
  ScopedEnv env_;
};

// Starts a helper program of the test suite (built beside the tests) with
// the arguments after its name; the child inherits the environment.
inline PROCESS_INFORMATION StartHelper(const std::vector<std::string> &arguments) {
  PROCESS_INFORMATION info = {};
  EXPECT_TRUE(StartProcess(arguments, nullptr, &info)) << arguments[0] << ": " << GetLastError();
  return info;
}

// Waits for a started helper to end (killing it first when asked) and
// returns its exit code.
inline DWORD EndHelper(PROCESS_INFORMATION &info, bool kill = false) {
  if (kill) TerminateProcess(info.hProcess, 99);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 12345;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

// Runs a helper program to its end and returns its exit code.
inline DWORD RunHelper(const std::vector<std::string> &arguments) {
  PROCESS_INFORMATION info = StartHelper(arguments);
  return EndHelper(info);
}
