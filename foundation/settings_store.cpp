// The typed readers and writers of the settings file, over the application
// object's profile functions.
#include "foundation/settings_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/setting_keys.h"
#include "platform/mfc/win_app.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Up to `count` numbers of the text into values; how many were there. Each
// number is an optional sign and digits (none reads as 0) kept modulo 2^32;
// whatever else follows it up to the next blank or tab is skipped.
int ParseNumbers(const char *text, uint32_t *values, int count) {
  const char *p = text;
  while (IsBlank(*p)) ++p;
  int found = 0;
  // Entries past the last number found are not written, so callers fill the array beforehand or
  // check the count.
  while (found < count && *p) {
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    uint32_t value = 0;
    // Unsigned arithmetic makes the wrap well defined: 4294967297 ends as 1. The same overflow in
    // an int would be undefined behaviour.
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10u + static_cast<uint32_t>(*p - '0');
    // A field without digits still takes a place, so "x -5" stores 0 and then -5. Subtracting from
    // 0u gives the bits of the negative number once cast to int.
    values[found++] = negative ? 0u - value : value;
    while (*p && !IsBlank(*p)) ++p;
    while (IsBlank(*p)) ++p;
  }
  return found;
}

// The key's whole value, or the default when the key (or the profile) is
// missing.
CString ReadValue(const char *section, const char *key, const char *defaultValue) {
  CWinApp *app = AfxGetApp();
  // Readers work without an application object and then see just their defaults.
  if (app == nullptr) return defaultValue;
  return app->GetProfileString(section, key, defaultValue);
}

BOOL WriteNumbers(const char *section, const char *key, const int *values, int count) {
  // Room for seven numbers: -2147483648 takes 11 characters and its blank one more, with a last
  // byte for the terminator. Writing more fields needs a larger buffer.
  char text[12 * 7 + 1];
  int length = 0;
  for (int i = 0; i < count; ++i)
    length += std::snprintf(text + length, sizeof text - length, i ? " %d" : "%d", values[i]);
  return WriteProfileText(section, key, text);
}

}  // namespace

BOOL SetProfileFileName(const char *path) {
  CWinApp *app = AfxGetApp();
  if (app == nullptr) return FALSE;
  char *copy = nullptr;
  // Copied before the old name is freed, so a failed allocation leaves the old name in place, and
  // passing the current name itself still works.
  if (path != nullptr && *path != '\0' && (copy = strdup(path)) == nullptr) return FALSE;
  // The old name is released with free, so code that sets this member must use malloc or strdup,
  // or leave it null.
  std::free(const_cast<char *>(app->m_pszProfileName));
  app->m_pszProfileName = copy;
  ClearSettingCaches();
  return TRUE;
}

int GetProfileText(const char *section, const char *key, const char *defaultValue, char *buffer, int size) {
  // With no room even for a terminator, the buffer is left untouched.
  if (size <= 0) return 0;
  CString value = ReadValue(section, key, defaultValue ? defaultValue : "");
  int length = value.GetLength() < size ? value.GetLength() : size - 1;
  std::memcpy(buffer, static_cast<const char *>(value), length);
  buffer[length] = '\0';
  return length;
}

BOOL WriteProfileText(const char *section, const char *key, const char *value) {
  CWinApp *app = AfxGetApp();
  if (app == nullptr) return FALSE;
  // A null value must not reach ProfileTextLine, whose strcspn needs a string; it is passed on as
  // null to delete the key.
  const BOOL written = value == nullptr ? app->WriteProfileString(section, key, nullptr)
                                        : app->WriteProfileString(section, key, ProfileTextLine(value));
  // Said once: the settings of this run are lost, not each of them.
  static bool told = false;
  // Having no profile name is a state SetProfileFileName allows, so it is not reported. The flag
  // lasts for the whole run, even when another file is chosen.
  if (!written && !told && app->m_pszProfileName) {
    told = true;
    std::fprintf(stderr, "velmo: the settings cannot be saved in %s\n", app->m_pszProfileName);
  }
  return written;
}

// Without a line break strcspn gives the whole length; "first\nsecond" gives 5.
CString ProfileTextLine(const char *value) { return CString(value, static_cast<int>(std::strcspn(value, "\r\n"))); }

int ReadIntSetting(const char *section, const char *key, int defaultValue) {
  char defaultText[12];
  // The default goes through the same parser as a stored value. A key that exists but has no
  // digits therefore gives 0, not the default.
  std::snprintf(defaultText, sizeof defaultText, "%d", defaultValue);
  uint32_t value = 0;
  ParseNumbers(ReadValue(section, key, defaultText), &value, 1);
  return static_cast<int>(value);
}

BOOL WriteIntSetting(const char *section, const char *key, int value) { return WriteNumbers(section, key, &value, 1); }

void ReadTwoIntSetting(SettingPair &pair, const char *section, const char *key) {
  uint32_t values[2] = {0, 0};
  ParseNumbers(ReadValue(section, key, "0 0"), values, 2);
  pair.first = static_cast<int>(values[0]);
  pair.second = static_cast<int>(values[1]);
}

BOOL WriteTwoIntSetting(const char *section, const char *key, int first, int second) {
  int values[2] = {first, second};
  return WriteNumbers(section, key, values, 2);
}

void ReadRectSetting(SettingRect &rect, const char *section, const char *key) {
  int values[4] = {0, 0, 0, 0};
  // The result can be ignored because the zeros above already stand for missing numbers.
  ParseFourIntegers(ReadValue(section, key, "0 0 0 0"), values);
  rect = {values[0], values[1], values[2], values[3]};
}

BOOL WriteRectSetting(const char *section, const char *key, int left, int top, int right, int bottom) {
  int values[4] = {left, top, right, bottom};
  return WriteNumbers(section, key, values, 4);
}

std::optional<ColorElement> ReadColorElementSetting(const char *section, const char *key) {
  // Left unset, since the values are used only when all seven were found.
  uint32_t values[7];
  if (ParseNumbers(ReadValue(section, key, "0"), values, 7) < 7) return std::nullopt;
  // The casts keep the low 8 bits, so 257 becomes 1; the two colours keep all 32.
  return ColorElement{static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1]),
                      static_cast<uint8_t>(values[2]), values[3],
                      values[4],                          static_cast<uint8_t>(values[5]),
                      static_cast<uint8_t>(values[6])};
}

BOOL WriteColorElementSetting(const char *section, const char *key, const ColorElement &element) {
  // A colour with its top bit set is written as a negative number, 0x80000000 as -2147483648.
  // Reading modulo 2^32 restores the same bits.
  int values[7] = {element.bold,
                   element.italic,
                   element.underline,
                   static_cast<int>(element.foreground),
                   static_cast<int>(element.background),
                   element.useSystemText,
                   element.useSystemWindow};
  return WriteNumbers(section, key, values, 7);
}

bool ParseFourIntegers(const char *text, int values[4]) {
  uint32_t found[4];
  int count = ParseNumbers(text, found, 4);
  // Only the numbers found are copied: "5 6" changes two entries and leaves the caller's other
  // two.
  for (int i = 0; i < count; ++i) values[i] = static_cast<int>(found[i]);
  return count == 4;
}
