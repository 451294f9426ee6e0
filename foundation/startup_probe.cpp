// A test helper that performs start-up steps from the directory it was copied
// to and reports what happened on standard output:
//   startup_probe resources [settings]   load the resource library
//   startup_probe locale [settings]      load it, then open the system locale
//   startup_probe bind                   the result of ZL_InitClient alone
#include <cstdio>
#include <string>

#include "foundation/language_library.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/system_locale.h"
#include "platform/win32/kernel/module.h"

int main(int argc, char **argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // keep the order of standard output and errors
  std::string mode = argc > 1 ? argv[1] : "";
  std::string settings = argc > 2 ? argv[2] : "";
  if (mode == "bind") {
    std::printf("%#x\n", unsigned(ZL_InitClient(1, 1, 1)));
    return 0;
  }
  LoadResourceLibraryAtStartup(settings);
  char path[1024];
  GetModuleFileNameA(ResourceModule(), path, sizeof path);
  std::printf("%s\n%s\n", path, LoadResString(20070));
  if (mode == "locale") {
    OpenSystemLocale();
    std::printf("%s %d\n", CurrentLocale().Descriptor()->name, CurrentLocale().Descriptor()->codePage);
  }
  return 0;
}
