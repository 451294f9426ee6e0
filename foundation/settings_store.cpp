// The settings file through the kernel's profile functions.
#include "foundation/settings_store.h"

#include <cstdint>
#include <cstdio>

#include "foundation/file_name.h"
#include "platform/win32/kernel/profile.h"

namespace {

CFileName &ProfileFile() {
  static CFileName path;
  return path;
}

}  // namespace

void SetProfileFileName(const char *path) { ProfileFile() = path; }

const char *GetProfileFileName() { return ProfileFile(); }

int ReadIntSetting(const char *section, const char *key, int defaultValue) {
  if (ProfileFile().IsEmpty()) return defaultValue;
  // A value that cannot be there tells a missing key from every stored one.
  const char kMissing[] = "\x01";
  char value[64];
  GetPrivateProfileStringA(section, key, kMissing, value, sizeof value, ProfileFile());
  if (value[0] == kMissing[0] && value[1] == '\0') return defaultValue;
  const char *p = value;
  bool negative = *p == '-';
  if (negative) ++p;
  uint32_t number = 0;  // too many digits wrap around, as a 32-bit reader's do
  for (; *p >= '0' && *p <= '9'; ++p) number = number * 10 + uint32_t(*p - '0');
  return int(negative ? 0u - number : number);
}

void WriteIntSetting(const char *section, const char *key, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  if (!ProfileFile().IsEmpty()) WritePrivateProfileStringA(section, key, text, ProfileFile());
}

namespace {
struct CachedInt {
  bool cached = false;
  int value = 0;
};
CachedInt showBackupFiles;
}  // namespace

int GetDesktopShowBackupFiles() {
  if (!showBackupFiles.cached) {
    showBackupFiles.value = ReadIntSetting("Desktop", "ShowBackupFiles", 0);
    showBackupFiles.cached = true;
  }
  return showBackupFiles.value;
}

void SetDesktopShowBackupFiles(int value) {
  showBackupFiles.value = value;
  WriteIntSetting("Desktop", "ShowBackupFiles", value);
}
