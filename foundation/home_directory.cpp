// The home directory and its start-up read.
#include "foundation/home_directory.h"

#include <string>

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/full_path.h"
#include "foundation/settings_store.h"
#include "platform/win32/kernel/module.h"

namespace {

constexpr int kHomeReadSize = 259;  // at most 258 characters of "_VELMOHOME"

CFileName &HomeDirectory() {
  static CFileName home = "\\KORALWIN\\";
  return home;
}

}  // namespace

const char *GetHomeDirectory() { return HomeDirectory(); }

void ReadHomeDirectorySetting() {
  char name[kHomeReadSize];
  GetProfileText("CommandSettings", "_VELMOHOME", "", name, sizeof name);
  if (DirectoryExists(name)) {
    HomeDirectory() = name;
    AppendBackslash(HomeDirectory());
    return;
  }
  // The program lives in a folder (BIN) of the installation: its parent.
  std::string program = ProgramDirectory();
  if (program.empty()) return;
  if (program.size() > 3) program.erase(program.rfind('\\', program.size() - 2) + 1);
  HomeDirectory() = program.c_str();
}
