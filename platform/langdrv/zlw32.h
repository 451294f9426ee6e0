// The language-driver library ZLW32.DLL: locales opened by language-driver
// name, their information, character-set conversion, case mapping and
// character classes, over ICU. The program binds these functions at run time
// (foundation/language_library.h); this header gives their C signatures, the
// records they fill and their result codes. Every function returns 0 for
// success unless said otherwise.
#pragma once

#include "platform/langdrv/zlw32_types.h"

extern "C" {

int ZL_InitClient(int major, int minor, int flags);
int ZL_Exit(void);

// The system locale: the Windows ANSI set, code page 1252.
int ZLN_GetSysLocale(ZLHLOCALE *locale);
int ZL_OpenLocaleWithLDName(ZLHLOCALE *locale, int flags, const char *driverName);
int ZL_CloseLocale(ZLHLOCALE locale);
int ZL_GetHlocaleInfo(ZLHLOCALE locale, ZLLocaleInfo *info);
int ZL_GetHlocaleCharacterSetName(ZLHLOCALE locale, char *name /* 32 */);
int ZL_GetLDIDFromLocaleName(const char *localeName, uint16_t *id);
int ZL_GetLDDescFromLDID(uint16_t id, char *description /* 20 */);
int ZL_CollationInfo(ZLHLOCALE locale, int request, ZLCollationInfo *info);

// Conversions between single-byte character sets named "WINnnnn" (Windows
// code page nnnn) or "DOSnnn" (DOS code page nnn). With the substitution
// ZL_SUBSTITUTE_LATIN a character the target lacks becomes its unaccented
// letter when the target has that, else the target's substitute character;
// either way the conversion returns ZL_ERR_LOST_CHARACTERS after converting
// everything. Source and destination may be the same buffer.
int ZL_OpenConversion(ZLHCONV *conversion, const char *from, const char *to, const char *substitution);
int ZL_CloseConversion(ZLHCONV conversion);
int ZL_StrConvert(ZLHCONV conversion, char *destination, const char *source, int lengthWithNul);
int ZL_StrnConvert(ZLHCONV conversion, char *destination, const char *source, int count);
int ZL_BufferConvert(ZLHCONV conversion, char *buffer, int count);

// Case and classes of one character (0-255) in the locale's set; these return
// the character, or for ZLN_IsClass non-zero when it has any of the classes.
int ZLN_ToLower(ZLHLOCALE locale, int character);
int ZLN_ToUpper(ZLHLOCALE locale, int character);
int ZLN_StrUpper(ZLHLOCALE locale, char *text);
int ZLN_IsClass(ZLHLOCALE locale, int character, int classes);

}  // extern "C"

