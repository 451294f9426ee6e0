// String comparison in the user's default locale. The user's locale is
// English (United States) on every machine, so orders are reproducible; the
// environment setting VELMORA_LOCALE (an ICU locale name such as "de_DE")
// chooses another.
#pragma once

#include "platform/win32/types.h"

typedef DWORD LCID;

#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define NORM_IGNORECASE 0x00000001
#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// The ICU name of the user's default locale.
const char *UserLocaleName();

// ---- CompareStringA ----
// Texts are ANSI (1252); a count of -1 means up to the NUL. Differs from
// Windows: the order is ICU's collation of the user's locale, which does not
// skip hyphens and apostrophes as Windows' word sort does. Flags other than
// NORM_IGNORECASE are refused (ERROR_INVALID_FLAGS).
int CompareStringA(LCID locale, DWORD flags, LPCSTR text1, int count1, LPCSTR text2, int count2);
// ---- lstrcmpA ----
int lstrcmpA(LPCSTR text1, LPCSTR text2);
// ---- lstrcmpiA ----
int lstrcmpiA(LPCSTR text1, LPCSTR text2);

// Whether lstrcmpiA would find the texts equal, for callers that need no
// order. Texts of printable ASCII in a locale that collates them as the root
// collation does are answered letter by letter, without making the collator.
bool EqualStringsNoCaseA(LPCSTR text1, LPCSTR text2);
