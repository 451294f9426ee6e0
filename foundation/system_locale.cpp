// The system-locale step of start-up and its failure message: resource text
// 30057 filled with 30054 when the driver data are missing (code 774), else
// with 30053.
#include "foundation/system_locale.h"

#include <cstdio>
#include <string>

#include "foundation/language_library.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/registry.h"

namespace {

// A string value of an open key, at most 31 characters; empty when missing.
std::string ReadStringValue(HKEY key, const char *name) {
  char value[32] = {};
  // One byte is held back from the query, so the zeroed last byte ends the text even when the
  // stored value carries no NUL.
  DWORD size = sizeof value - 1, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::string();
  return value;
}

}  // namespace

void ReadCodePageNames() {
  std::string ansi = AnsiCharacterSetName(), oem = OemCharacterSetName();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Nls\\Codepage", 0, KEY_QUERY_VALUE,
                    &key) == ERROR_SUCCESS) {
    std::string oemValue = ReadStringValue(key, "OEMCP");
    std::string ansiValue = ReadStringValue(key, "ACP");
    RegCloseKey(key);
    if (!oemValue.empty()) oem = (oemValue.size() > 1 && oemValue[1] == '9' ? "WIN" : "DOS") + oemValue;
    if (!ansiValue.empty()) ansi = "WIN" + ansiValue;
  }
  SetCharacterSetNames(ansi.c_str(), oem.c_str());
}

void OpenSystemLocale() {
  ReadCodePageNames();
  int result = ZL_InitClient(1, 1, 1);
  std::unique_ptr<CLocale> locale;
  // The locale is opened only once the client runs; whichever call fails first leaves its code in
  // the result, and that code later picks the detail text.
  if (result == 0) result = CLocale::NewLocale(locale, "");
  if (result == 0) {
    SetCurrentLocale(std::move(locale));
    return;
  }
  char format[256], detail[256], message[512];
  LoadResText(30057, format, sizeof format);
  LoadResText(result == ZL_ERR_NO_DATA ? 30054 : 30053, detail, sizeof detail);
  // The loaded text itself is the format, so resource 30057 may hold one %s and no other
  // conversion. A longer message is cut to 511 characters.
  std::snprintf(message, sizeof message, format, detail);
  FatalStartupError(message, true);
}

void CloseSystemLocale() {
  // The old locale is replaced first because its handles must be closed while the driver library
  // is still loaded; ZL_Exit then frees that library.
  SetCurrentLocale(std::make_unique<CLocale>());
  ZL_Exit();
}
