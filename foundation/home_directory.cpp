// The home directory from the settings file or the program's place.
#include "foundation/home_directory.h"

#include <string>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/settings_store.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/profile.h"

namespace {

void AppendBackslash(std::string &path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
}

// The program C:\APP\BIN\X.EXE has the home directory C:\APP\; a program in
// a volume's root has that root.
std::string ProgramParentDirectory() {
  char program[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, program, sizeof program);
  CutToDirectory(program);
  std::string directory = program;
  if (directory.size() > 3) {
    size_t last = directory.find_last_of('\\');
    directory = last == std::string::npos ? std::string() : directory.substr(0, last);
  }
  AppendBackslash(directory);
  return directory;
}

std::string ReadHomeDirectory() {
  char configured[259] = {};
  if (GetProfileFileName() && *GetProfileFileName())
    GetPrivateProfileStringA("CommandSettings", "_VELMOHOME", "", configured, sizeof configured, GetProfileFileName());
  std::string home = configured;
  if (home.empty() || !DirectoryExists(home.c_str())) return ProgramParentDirectory();
  AppendBackslash(home);
  return home;
}

}  // namespace

const char *GetHomeDirectory() {
  static std::string home;
  home = ReadHomeDirectory();
  return home.c_str();
}
