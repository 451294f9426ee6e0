// TEMPORARY until the error and date work lands on main.
#include "foundation/stream_pending.h"
// The create bit 0x1000 matters only for causes 2, 3, 8 and unlisted ones: cause 2 gives 1 with
// flags 0x1012 but 7 with 0x40.
int FileErrorToRuntimeError(int cause, UINT openFlags) {
  bool create = (openFlags & 0x1000) != 0;
  switch (cause) {
    case 2: return create ? 1 : 7;
    case 3: return create ? 1 : 138;
    case 4: return 209;
    case 5: return 248;
    case 6: return 185;
    case 8: return create ? 1 : 29;
    case 9: return 6;
    case 11: case 12: return 108;
    case 13: case 14: return 29;
    default: return create ? 1 : 2;
  }
}
// Years run from March, which puts the leap day last: 2000-01-01 has a = 1, y = 6799, m = 10 and
// gives 2451545.
int32_t DayNumberFromParts(int32_t year, int month, int day, bool) {
  int a = (14 - month) / 12, y = year + 4800 - a, m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}
#include <algorithm>
#include <cstdio>
#include <cstring>
bool CompileOnChangeSetting() { return false; }
