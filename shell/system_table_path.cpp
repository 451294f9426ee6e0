// The system database's path.
#include "shell/system_table_path.h"

#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"

namespace {

constexpr const char *kSystemTable = "DBSYSTEM.DB";

// A drive ("C:"), a UNC name or a leading backslash roots a name; anything
// else is relative.
bool IsRooted(const std::string &name) {
  return (name.size() >= 2 && name[1] == ':') || name[0] == '\\' || name[0] == '/';
}

bool IsDirectory(const std::string &name) {
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string FindSystemTablePath(const std::string &dbSystem, const std::string &settingsFile,
                                const std::string &programDirectory) {
  if (!dbSystem.empty()) {
    std::string folder = dbSystem;
    if (!IsRooted(folder)) folder = settingsFile.substr(0, settingsFile.find_last_of('\\') + 1) + folder;
    if (IsDirectory(folder)) {
      if (folder.back() != '\\') folder += '\\';
      return folder + kSystemTable;
    }
  }
  return programDirectory + kSystemTable;
}
