// A fixture for the settings store's tests: an application object whose
// profile file is "VELMO.INI" in a fresh temporary folder (not created until
// something writes it), and helpers to look at the file or change it behind
// the store's back.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "foundation/settings_store.h"
#include "platform/mfc/win_app.h"
#include "platform/win32/kernel/profile.h"
#include "tests/support/platform/temp_dir.h"

class SettingsFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  CWinApp app;
  std::string ini = dir / "VELMO.INI";

  void SetUp() override { ASSERT_TRUE(SetProfileFileName(ini.c_str())); }

  // Writes a whole settings file and makes it the profile again, so every
  // cached setting is forgotten.
  void WriteFile(const std::string &text) {
    dir.write("VELMO.INI", text);
    ASSERT_TRUE(SetProfileFileName(ini.c_str()));
  }
  // Changes one key without the store knowing.
  void WriteBehind(const char *section, const char *key, const char *value) {
    ASSERT_TRUE(WritePrivateProfileStringA(section, key, value, ini.c_str()));
  }
  // The key's value in the file, or "<none>".
  std::string FileValue(const char *section, const char *key) {
    char buffer[1024];
    GetPrivateProfileStringA(section, key, "<none>", buffer, sizeof buffer, ini.c_str());
    return buffer;
  }
};
