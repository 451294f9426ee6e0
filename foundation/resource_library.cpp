// Start-up of the resource library: its name from the settings or from the
// files beside the program, its loading, and the fatal message when that
// fails.
#include "foundation/resource_library.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "foundation/find_file.h"
#include "foundation/res_string.h"
#include "platform/mfc/resource_handle.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/profile.h"

namespace {

HMODULE resourceModule = nullptr;

bool AllHexDigits(const std::string &text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The first file (in the order the directory lists them) in the directory
// that matches the template with four hexadecimal digits in place of "????";
// empty when there is none.
std::string FindFileForTemplate(const std::string &directory, const std::string &fileTemplate, size_t marks) {
  CFindFile finder;
  std::string pattern = directory + fileTemplate;
  for (int result = finder.FindFirst(pattern.c_str(), kFindNormal); result == 0; result = finder.FindNext()) {
    std::string name = finder.FileName();
    if (name.size() == fileTemplate.size() && AllHexDigits(name.substr(marks, 4))) return name;
  }
  return std::string();
}

}  // namespace

std::string ResolveFileNameTemplate(const std::string &settingsPath, const char *section, const char *key,
                                    const char *fileTemplate) {
  std::string name = fileTemplate;
  size_t marks = name.find("????");
  if (marks == std::string::npos) return name;
  if (!settingsPath.empty()) {
    // Room for a fifth character tells a longer value, which is not a
    // language number, from one of four.
    char value[6];
    DWORD length = GetPrivateProfileStringA(section, key, "", value, sizeof value, settingsPath.c_str());
    if (length >= 1 && length <= 4 && AllHexDigits(value)) {
      name.replace(marks, 4, std::string(4 - length, '0') + value);
      return name;
    }
  }
  std::string directory = ProgramDirectory();
  std::string found = directory.empty() ? std::string() : FindFileForTemplate(directory, name, marks);
  return found.empty() ? name : found;
}
void LoadResourceLibraryAtStartup(const std::string &settingsPath) {
  std::string name = ResolveFileNameTemplate(settingsPath, "CommandSettings", "Language", "VELM????.DLL");
  HMODULE module = LoadLibraryA(name.c_str());
  if (!module) {
    char message[MAX_PATH + 96];
    std::snprintf(message, sizeof message, "Error (%d) loading resource file %s\nCannot start Velmora.",
                  int(GetLastError()), name.c_str());
    FatalStartupError(message, true);
  }
  SetResourceModule(module);
}

HMODULE ResourceModule() { return resourceModule; }

void SetResourceModule(HMODULE module) {
  resourceModule = module;
  // The class library finds the frames' menus, bitmaps and texts in the same
  // library.
  AfxSetResourceHandle(module);
}

void FatalStartupError(const char *text, bool end) {
  char caption[128];
  LoadResText(20070, caption, sizeof caption);
  std::fprintf(stderr, "%s%s%s\n", caption, *caption ? ": " : "", text);
  std::fflush(stderr);
  if (!end) return;
  if (resourceModule) FreeLibrary(resourceModule);
  resourceModule = nullptr;
  std::exit(1);
}
