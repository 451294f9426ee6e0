// Start-up of the resource library: its name from the settings or from the
// files beside the program, its loading, and the fatal message when that
// fails. The settings key is read with a small reader of the settings file's
// "[section]" and "key=value" lines until the kernel layer's profile functions
// take its place.
#include "foundation/resource_library.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "foundation/res_string.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"

namespace {

HMODULE resourceModule = nullptr;

std::string Trimmed(const std::string &text) {
  size_t first = text.find_first_not_of(" \t\r");
  size_t last = text.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The key's value in the settings file, at most maxLength characters; empty
// when the file, the section or the key is missing.
std::string ReadSetting(const std::string &path, const char *section, const char *key, size_t maxLength) {
  std::ifstream in(path);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    std::string text = Trimmed(line);
    if (!text.empty() && text.front() == '[') {
      size_t close = text.find(']');
      inSection = close != std::string::npos && strcasecmp(text.substr(1, close - 1).c_str(), section) == 0;
    } else if (inSection) {
      size_t equals = text.find('=');
      if (equals != std::string::npos && strcasecmp(Trimmed(text.substr(0, equals)).c_str(), key) == 0)
        return Trimmed(text.substr(equals + 1)).substr(0, maxLength);
    }
  }
  return std::string();
}

bool AllHexDigits(const std::string &text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string ProgramDirectory() {
  char path[MAX_PATH * 4];
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string program(path, length);
  size_t slash = program.rfind('/');
  return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

// The first file name (in name order) in the directory that matches the
// template with four hexadecimal digits in place of "????".
std::string FindFileForTemplate(const std::string &directory, const std::string &fileTemplate, size_t marks) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(directory, ec)) {
    std::string name = entry.path().filename().string();
    if (name.size() != fileTemplate.size() || !entry.is_regular_file(ec)) continue;
    bool fits = AllHexDigits(name.substr(marks, 4));
    for (size_t i = 0; fits && i < name.size(); ++i)
      if (i < marks || i >= marks + 4)
        fits = std::toupper(static_cast<unsigned char>(name[i])) ==
               std::toupper(static_cast<unsigned char>(fileTemplate[i]));
    if (fits) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names.empty() ? std::string() : names.front();
}

}  // namespace

std::string ResolveFileNameTemplate(const std::string &settingsPath, const char *section, const char *key,
                                    const char *fileTemplate) {
  std::string name = fileTemplate;
  size_t marks = name.find("????");
  if (marks == std::string::npos) return name;
  if (!settingsPath.empty()) {
    std::string value = ReadSetting(settingsPath, section, key, 5);
    if (!value.empty() && value.size() <= 4 && AllHexDigits(value)) {
      name.replace(marks, 4, std::string(4 - value.size(), '0') + value);
      return name;
    }
  }
  std::string found = FindFileForTemplate(ProgramDirectory(), name, marks);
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

void SetResourceModule(HMODULE module) { resourceModule = module; }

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
