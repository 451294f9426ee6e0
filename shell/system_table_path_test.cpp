// Where start-up finds the system database: the "DbSystem" folder when it
// exists, a relative one taken from the settings file's folder, else the
// program's folder.
#include "shell/system_table_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/platform/temp_dir.h"

namespace {

// The Windows name of a Linux path on the default drive.
std::string Windows(std::string path) {
  for (char &c : path)
    if (c == '/') c = '\\';
  return "C:" + path;
}

TEST(SystemTablePath, TheDbSystemFolderWinsWhenItExistsElseTheProgramsFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "settings/secure");
  std::filesystem::create_directories(dir / "shared");
  const std::string settingsFile = Windows(dir / "settings/VELMO.INI");
  const std::string program = Windows(dir / "bin") + "\\";
  struct Case {
    std::string dbSystem;
    std::string expected;
  } cases[] = {
      {Windows(dir / "shared"), Windows(dir / "shared/DBSYSTEM.DB")},
      {Windows(dir / "shared") + "\\", Windows(dir / "shared/DBSYSTEM.DB")},
      {"secure", Windows(dir / "settings/secure/DBSYSTEM.DB")},  // beside the settings file
      {"missing", program + "DBSYSTEM.DB"},
      {Windows(dir / "missing"), program + "DBSYSTEM.DB"},
      {"", program + "DBSYSTEM.DB"},
  };
  for (const Case &c : cases) EXPECT_EQ(FindSystemTablePath(c.dbSystem, settingsFile, program), c.expected) << c.dbSystem;
}

}  // namespace
