// The program's binding to the language-driver library ZLW32.DLL. Each
// function below has the library function's name and signature; its first
// call loads the library and looks the function up by its number, later calls
// go straight to it. Binding is serialised by one lock. When the library
// cannot be loaded or lacks the function, the call returns
// ZL_LIBRARY_UNAVAILABLE.
#pragma once

#include "platform/langdrv/zlw32_types.h"

#define ZL_LIBRARY_UNAVAILABLE 0x400005

int ZL_InitClient(int major, int minor, int flags);
// Calls the library's exit function, then frees the library and returns every
// entry to its unbound state.
int ZL_Exit();
int ZLN_GetSysLocale(ZLHLOCALE *locale);
int ZL_OpenLocaleWithLDName(ZLHLOCALE *locale, int flags, const char *driverName);
int ZL_CloseLocale(ZLHLOCALE locale);
int ZL_GetHlocaleInfo(ZLHLOCALE locale, ZLLocaleInfo *info);
int ZL_GetHlocaleCharacterSetName(ZLHLOCALE locale, char *name);
int ZL_GetLDIDFromLocaleName(const char *localeName, uint16_t *id);
int ZL_GetLDDescFromLDID(uint16_t id, char *description);
int ZL_CollationInfo(ZLHLOCALE locale, int request, ZLCollationInfo *info);
int ZL_OpenConversion(ZLHCONV *conversion, const char *from, const char *to, const char *substitution);
int ZL_CloseConversion(ZLHCONV conversion);
int ZL_StrConvert(ZLHCONV conversion, char *destination, const char *source, int lengthWithNul);
int ZL_StrnConvert(ZLHCONV conversion, char *destination, const char *source, int count);
int ZL_BufferConvert(ZLHCONV conversion, char *buffer, int count);
int ZLN_ToLower(ZLHLOCALE locale, int character);
int ZLN_ToUpper(ZLHLOCALE locale, int character);
int ZLN_StrUpper(ZLHLOCALE locale, char *text);
int ZLN_IsClass(ZLHLOCALE locale, int character, int classes);
