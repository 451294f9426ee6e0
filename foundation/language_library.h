// The program's binding to the language-driver library ZLW32.DLL. Each
// function below has the library function's name and signature; its first
// call loads the library and looks the function up by its number, later calls
// go straight to it. Binding is serialised by one lock. When the library
// cannot be loaded or lacks the function, the call returns
// ZL_LIBRARY_UNAVAILABLE.
#pragma once

#include "platform/langdrv/zlw32_types.h"

#define ZL_LIBRARY_UNAVAILABLE 0x400005

ZLInitClientFunction ZL_InitClient;
// Calls the library's exit function, then frees the library and returns every
// entry to its unbound state.
ZLExitFunction ZL_Exit;
ZLNGetSysLocaleFunction ZLN_GetSysLocale;
ZLOpenLocaleWithLDNameFunction ZL_OpenLocaleWithLDName;
ZLCloseLocaleFunction ZL_CloseLocale;
ZLGetHlocaleInfoFunction ZL_GetHlocaleInfo;
ZLGetHlocaleCharacterSetNameFunction ZL_GetHlocaleCharacterSetName;
ZLGetLDIDFromLocaleNameFunction ZL_GetLDIDFromLocaleName;
ZLGetLDDescFromLDIDFunction ZL_GetLDDescFromLDID;
ZLCollationInfoFunction ZL_CollationInfo;
ZLOpenConversionFunction ZL_OpenConversion;
ZLCloseConversionFunction ZL_CloseConversion;
ZLStrConvertFunction ZL_StrConvert;
ZLStrnConvertFunction ZL_StrnConvert;
ZLBufferConvertFunction ZL_BufferConvert;
ZLNToLowerFunction ZLN_ToLower;
ZLNToUpperFunction ZLN_ToUpper;
ZLNStrUpperFunction ZLN_StrUpper;
ZLNIsClassFunction ZLN_IsClass;
