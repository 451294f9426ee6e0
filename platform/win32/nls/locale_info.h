// Locale information: the day and month names and the order of the parts of
// a short date, of the user's default locale (ICU's data for the locale that
// compare_string.h names) or of English (United States), asked for by its
// Windows number 1033. Texts come back in the ANSI code page (1252).
#pragma once

#include "platform/win32/nls/compare_string.h"
#include "platform/win32/types.h"

typedef DWORD LCTYPE;

#define LANG_ENGLISH_US 1033

#define LOCALE_IDATE 0x00000021           // "0" month-day-year, "1" day-month-year, "2" year-month-day
#define LOCALE_SDAYNAME1 0x0000002A       // Monday; 1 to 7 run Monday to Sunday
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SMONTHNAME1 0x00000038     // January; 1 to 12
#define LOCALE_SABBREVMONTHNAME1 0x00000044

// ---- GetLocaleInfoA ----
// Answers the kinds above for LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT
// (both the user's locale) and 1033; others fail with
// ERROR_INVALID_PARAMETER. With cchData 0 it answers the size needed.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
