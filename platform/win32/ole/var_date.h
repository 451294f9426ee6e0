// OLE automation dates: the DATE type (days since 30 December 1899, the
// fraction the time of day) and the reading of date texts into it in the
// forms of a locale. Our own reader: it takes a date in the locale's order
// of month, day and year (or year first when the first number can only be a
// year), month names and abbreviations, weekday names (which it skips), and
// a time of hours, minutes and seconds with an AM or PM mark.
#pragma once

#include "platform/win32/kernel/file_times.h"
#include "platform/win32/nls/compare_string.h"
#include "platform/win32/types.h"

typedef double DATE;
typedef WCHAR OLECHAR;
typedef const OLECHAR *LPCOLESTR;
typedef LONG HRESULT;

#define S_OK ((HRESULT)0L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// ---- VarDateFromStr ----
// lcid 1033 reads English (United States) forms, LOCALE_USER_DEFAULT those
// of the user's locale; other locales give E_INVALIDARG. A text that is no
// date gives DISP_E_TYPEMISMATCH. Two-digit years 0 to 29 are 2000 to 2029,
// 30 to 99 are 1930 to 1999; a date without a year is in the current year,
// a time without a date on 30 December 1899. dwFlags is not read.
HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE *pdateOut);
// ---- VariantTimeToSystemTime ----
// Rounded to the second; FALSE outside the years 100 to 9999.
INT VariantTimeToSystemTime(DATE vtime, LPSYSTEMTIME lpSystemTime);
