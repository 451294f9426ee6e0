// The system-locale step of start-up and its failure message: resource text
// 30057 filled with 30054 when the driver data are missing (code 774), else
// with 30053.
#include "foundation/system_locale.h"

#include <cstdio>

#include "foundation/language_library.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"

void OpenSystemLocale() {
  int result = ZL_InitClient(1, 1, 1);
  std::unique_ptr<CLocale> locale;
  if (result == 0) result = CLocale::NewLocale(locale, "");
  if (result == 0) {
    SetCurrentLocale(std::move(locale));
    return;
  }
  char format[256], detail[256], message[512];
  LoadResText(30057, format, sizeof format);
  LoadResText(result == ZL_ERR_NO_DATA ? 30054 : 30053, detail, sizeof detail);
  std::snprintf(message, sizeof message, format, detail);
  FatalStartupError(message, true);
}
