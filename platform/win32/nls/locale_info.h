// Locale information: the day and month names, the date, time, number and
// currency conventions of the user's default locale (ICU's data for the
// locale that compare_string.h names) or of English (United States), asked
// for by its Windows number 1033. Texts come back in the ANSI code page
// (1252).
#pragma once

#include "platform/win32/nls/compare_string.h"
#include "platform/win32/types.h"

typedef DWORD LCTYPE;

#define LANG_ENGLISH_US 1033

#define LOCALE_SDECIMAL 0x0000000E        // the decimal point
#define LOCALE_STHOUSAND 0x0000000F       // the thousands separator
#define LOCALE_IDIGITS 0x00000011         // the number of fractional digits
#define LOCALE_SCURRENCY 0x00000014       // the currency symbol
#define LOCALE_ICURRENCY 0x0000001B       // "0" $1, "1" 1$, "2" $ 1, "3" 1 $
#define LOCALE_SDATE 0x0000001D           // the date separator
#define LOCALE_STIME 0x0000001E           // the time separator
#define LOCALE_IDATE 0x00000021           // "0" month-day-year, "1" day-month-year, "2" year-month-day
#define LOCALE_ITIME 0x00000023           // "1" the 24-hour clock
#define LOCALE_ICENTURY 0x00000024        // "1" four-digit years
#define LOCALE_ITLZERO 0x00000025         // "1" hours with a leading zero
#define LOCALE_S1159 0x00000028           // the text after a morning time
#define LOCALE_S2359 0x00000029           // the text after an afternoon time
#define LOCALE_SDAYNAME1 0x0000002A       // Monday; 1 to 7 run Monday to Sunday
#define LOCALE_SABBREVDAYNAME1 0x00000031
#define LOCALE_SMONTHNAME1 0x00000038     // January; 1 to 12
#define LOCALE_SABBREVMONTHNAME1 0x00000044

// ---- GetLocaleInfoA ----
// Answers the kinds above for LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT
// (both the user's locale) and 1033; others fail with
// ERROR_INVALID_PARAMETER. With cchData 0 it answers the size needed.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
