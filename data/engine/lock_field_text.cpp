// Lock-field bytes as texts: the time, the date and the holder's name.
#include "data/engine/lock_field_text.h"

#include <cstdio>
#include <cstring>

#include "foundation/dates.h"

std::string LockFieldText(const uint8_t *field, int kind) {
  switch (kind % 3) {
    case 0: {
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", field[2] % 100, field[3] % 100, field[4] % 100);
      return text;
    }
    case 1: {
      // The year byte counts the years since 1900, for every year.
      const int32_t year = 1900 + field[5];
      if (field[6] < 1 || field[6] > 12 || field[7] < 1 || field[7] > 31) return "";
      return FormatDate(JulianDayOfMonth(year, field[6], field[7]) + JulianDayOfYear(year));
    }
    default: {
      const char *name = reinterpret_cast<const char *>(field + 8);
      std::string user(name, strnlen(name, kLockFieldBytes - 8));
      user.erase(user.find_last_not_of(' ') + 1);
      return user;
    }
  }
}
