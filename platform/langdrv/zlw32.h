// The language-driver library ZLW32.DLL: locales opened by language-driver
// name, their information, character-set conversion, case mapping and
// character classes, over ICU. The program binds these functions at run time
// (foundation/language_library.h); this header gives them C linkage, and
// zlw32_types.h their signatures, the records they fill and their result
// codes. Every function returns 0 for success unless said otherwise.
#pragma once

#include "platform/langdrv/zlw32_types.h"

extern "C" {

ZLInitClientFunction ZL_InitClient;
ZLExitFunction ZL_Exit;

// The system locale: the Windows ANSI set, code page 1252.
ZLNGetSysLocaleFunction ZLN_GetSysLocale;
ZLOpenLocaleWithLDNameFunction ZL_OpenLocaleWithLDName;
ZLCloseLocaleFunction ZL_CloseLocale;
ZLGetHlocaleInfoFunction ZL_GetHlocaleInfo;
ZLGetHlocaleCharacterSetNameFunction ZL_GetHlocaleCharacterSetName;
ZLGetLDIDFromLocaleNameFunction ZL_GetLDIDFromLocaleName;
ZLGetLDDescFromLDIDFunction ZL_GetLDDescFromLDID;
ZLCollationInfoFunction ZL_CollationInfo;

// Conversions between single-byte character sets named "WINnnnn" (Windows
// code page nnnn) or "DOSnnn" (DOS code page nnn). With the substitution
// ZL_SUBSTITUTE_LATIN a character the target lacks becomes its unaccented
// letter when the target has that, else the target's substitute character;
// either way the conversion returns ZL_ERR_LOST_CHARACTERS after converting
// everything. Source and destination may be the same buffer.
ZLOpenConversionFunction ZL_OpenConversion;
ZLCloseConversionFunction ZL_CloseConversion;
ZLStrConvertFunction ZL_StrConvert;
ZLStrnConvertFunction ZL_StrnConvert;
ZLBufferConvertFunction ZL_BufferConvert;

// Case and classes of one character (0-255) in the locale's set; these return
// the character, or for ZLN_IsClass non-zero when it has any of the classes.
ZLNToLowerFunction ZLN_ToLower;
ZLNToUpperFunction ZLN_ToUpper;
ZLNStrUpperFunction ZLN_StrUpper;
ZLNIsClassFunction ZLN_IsClass;

}  // extern "C"
