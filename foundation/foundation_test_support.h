// Fixtures shared by the foundation's tests: the English resource library
// loaded as the program's, and a small file system of Windows volumes over a
// test's temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "foundation/resource_library.h"
#include "foundation/volume_roots.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/path_functions.h"

// Loads VELM0009.DLL (built beside the tests) as the resource library for the
// scope.
class ScopedResourceLibrary {
 public:
  ScopedResourceLibrary() : library_(LoadLibraryA("VELM0009.DLL")) { SetResourceModule(library_); }
  ~ScopedResourceLibrary() {
    SetResourceModule(nullptr);
    if (library_) FreeLibrary(library_);
  }
  ScopedResourceLibrary(const ScopedResourceLibrary &) = delete;
  ScopedResourceLibrary &operator=(const ScopedResourceLibrary &) = delete;

 private:
  HMODULE library_;
};

// D: is the folder "d" of a temporary directory, with D:\WORK current on it;
// C: (the Linux root) is current at the temporary folder itself, so C:'s
// directory is that folder's Windows name. D: is the default volume.
class VolumeFixture : public ::testing::Test, public DriveMapFixture {
 protected:
  void SetUp() override {
    d = tmp / "d";
    tmp.write("d/WORK/A.JS", "a");
    SetDriveRoot('D', d);
    c = WindowsName(tmp.path());
    ASSERT_TRUE(SetCurrentDirectoryA(c.c_str()));
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\WORK"));
    SetDefaultVolumeRoot("D:");
  }
  void TearDown() override { SetDefaultVolumeRoot(""); }

  TempDir tmp;
  std::string d;  // the Linux folder of D:
  std::string c;  // the Windows name of the temporary folder on C:
};
