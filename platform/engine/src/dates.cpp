// Civil-date arithmetic in 400-year eras (each era has the same 146,097
// days), which keeps every year from 0 to 9999 exact without tables.
#include "platform/engine/src/dates.h"

namespace {

constexpr int kMaxYear = 9999;

// Days from 0000-03-01 to the date, eras counted from year 0.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

const int64_t kDayOne = DaysFromCivil(1, 1, 1) - 1;  // so that 0001-01-01 is 1

}  // namespace

bool EncodeDate(int month, int day, int year, int32_t &date) {
  if (year < 0 || year > kMaxYear || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  date = int32_t(DaysFromCivil(year, month, day) - kDayOne);
  return true;
}

bool DecodeDate(int32_t date, int &month, int &day, int &year) {
  int64_t z = int64_t(date) + kDayOne;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int d = int(doy - (153 * mp + 2) / 5 + 1);
  int m = int(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
  if (y < 0 || y > kMaxYear) return false;
  month = m;
  day = d;
  year = int(y);
  return true;
}
