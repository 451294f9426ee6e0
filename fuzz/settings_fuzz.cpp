// Fuzz target: the settings file reader and writer on any file: section
// names, sections, keys read and a key written back, the way the start-up
// reads the settings and the shutdown writes the recent-file list.
#include "fuzz/fuzz_runtime.h"
#include "platform/win32/kernel/drive_map.h"
#include "platform/win32/kernel/profile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string path = FuzzFolder() + "/VELMO.INI";
  if (FILE *file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  const std::string name = LinuxPathToWindowsName(path).value_or(path);
  std::vector<char> sections(4096), section(4096), value(256);
  const DWORD n = GetPrivateProfileSectionNamesA(sections.data(), static_cast<DWORD>(sections.size()), name.c_str());
  for (const char *s = sections.data(); s < sections.data() + n && *s; s += std::strlen(s) + 1) {
    const DWORD m = GetPrivateProfileSectionA(s, section.data(), static_cast<DWORD>(section.size()), name.c_str());
    for (const char *line = section.data(); line < section.data() + m && *line; line += std::strlen(line) + 1) {
      const std::string key(line, std::strcspn(line, "="));
      GetPrivateProfileStringA(s, key.c_str(), "", value.data(), static_cast<DWORD>(value.size()), name.c_str());
      GetPrivateProfileIntA(s, key.c_str(), 0, name.c_str());
    }
  }
  WritePrivateProfileStringA("Recent Files", "File1", "C:\\A.JS", name.c_str());
  WritePrivateProfileStringA("CommandSettings", nullptr, nullptr, name.c_str());
  std::remove(path.c_str());
  return 0;
}
