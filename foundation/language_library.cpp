// Lazy binding of ZLW32.DLL. Entries are bound on first call under one lock
// and all unbound again by ZL_Exit.
#include "foundation/language_library.h"

#include <mutex>

#include "foundation/library_directories.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"

namespace {

std::mutex bindingLock;
HMODULE library = nullptr;
FARPROC entries[kZLNIsClass + 1] = {};

constexpr const char *kLibraryName = "ZLW32.DLL";

// The library: a module already loaded or the file in the program's
// directory (the module loader's search), else the first directory of
// HKLM "Software\Tessaly\Zlw32" "ZLAPIPATH" that holds the file. Differs
// from the platform's search for the library: the current directory, the
// per-user value of ZLAPIPATH, the system and Windows directories (the
// user's settings directory here) and the search path are never searched,
// so a library planted in any of them is not loaded.
HMODULE LoadLanguageLibrary() {
  if (HMODULE loaded = LoadLibraryA(kLibraryName)) return loaded;
  return LoadLibraryFromDirectories(kLibraryName, RegistryDirectoryList("Software\\Tessaly\\Zlw32", "ZLAPIPATH"));
}

// The bound address of the function with that number, or null when the
// library or the function is missing.
template <typename F>
F *Bound(ZLOrdinal ordinal) {
  std::lock_guard<std::mutex> hold(bindingLock);
  if (!entries[ordinal]) {
    if (!library) library = LoadLanguageLibrary();
    if (library) entries[ordinal] = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
  }
  return reinterpret_cast<F *>(entries[ordinal]);
}

template <typename F, typename... Args>
int Call(ZLOrdinal ordinal, Args... args) {
  F *function = Bound<F>(ordinal);
  return function ? function(args...) : ZL_LIBRARY_UNAVAILABLE;
}

}  // namespace

int ZL_InitClient(int major, int minor, int flags) {
  return Call<ZLInitClientFunction>(kZLInitClient, major, minor, flags);
}

int ZL_Exit() {
  int result = Call<ZLExitFunction>(kZLExit);
  std::lock_guard<std::mutex> hold(bindingLock);
  if (library) FreeLibrary(library);
  library = nullptr;
  for (FARPROC &entry : entries) entry = nullptr;
  return result;
}

int ZLN_GetSysLocale(ZLHLOCALE *locale) { return Call<ZLNGetSysLocaleFunction>(kZLNGetSysLocale, locale); }

int ZL_OpenLocaleWithLDName(ZLHLOCALE *locale, int flags, const char *driverName) {
  return Call<ZLOpenLocaleWithLDNameFunction>(kZLOpenLocaleWithLDName, locale, flags, driverName);
}

int ZL_CloseLocale(ZLHLOCALE locale) { return Call<ZLCloseLocaleFunction>(kZLCloseLocale, locale); }

int ZL_GetHlocaleInfo(ZLHLOCALE locale, ZLLocaleInfo *info) {
  return Call<ZLGetHlocaleInfoFunction>(kZLGetHlocaleInfo, locale, info);
}

int ZL_GetHlocaleCharacterSetName(ZLHLOCALE locale, char *name) {
  return Call<ZLGetHlocaleCharacterSetNameFunction>(kZLGetHlocaleCharacterSetName, locale, name);
}

int ZL_GetLDIDFromLocaleName(const char *localeName, uint16_t *id) {
  return Call<ZLGetLDIDFromLocaleNameFunction>(kZLGetLDIDFromLocaleName, localeName, id);
}

int ZL_GetLDDescFromLDID(uint16_t id, char *description) {
  return Call<ZLGetLDDescFromLDIDFunction>(kZLGetLDDescFromLDID, id, description);
}

int ZL_CollationInfo(ZLHLOCALE locale, int request, ZLCollationInfo *info) {
  return Call<ZLCollationInfoFunction>(kZLCollationInfo, locale, request, info);
}

int ZL_OpenConversion(ZLHCONV *conversion, const char *from, const char *to, const char *substitution) {
  return Call<ZLOpenConversionFunction>(kZLOpenConversion, conversion, from, to, substitution);
}

int ZL_CloseConversion(ZLHCONV conversion) {
  return Call<ZLCloseConversionFunction>(kZLCloseConversion, conversion);
}

int ZL_StrConvert(ZLHCONV conversion, char *destination, const char *source, int lengthWithNul) {
  return Call<ZLStrConvertFunction>(kZLStrConvert, conversion, destination, source, lengthWithNul);
}

int ZL_StrnConvert(ZLHCONV conversion, char *destination, const char *source, int count) {
  return Call<ZLStrnConvertFunction>(kZLStrnConvert, conversion, destination, source, count);
}

int ZL_BufferConvert(ZLHCONV conversion, char *buffer, int count) {
  return Call<ZLBufferConvertFunction>(kZLBufferConvert, conversion, buffer, count);
}

int ZLN_ToLower(ZLHLOCALE locale, int character) { return Call<ZLNToLowerFunction>(kZLNToLower, locale, character); }

int ZLN_ToUpper(ZLHLOCALE locale, int character) { return Call<ZLNToUpperFunction>(kZLNToUpper, locale, character); }

int ZLN_StrUpper(ZLHLOCALE locale, char *text) { return Call<ZLNStrUpperFunction>(kZLNStrUpper, locale, text); }

int ZLN_IsClass(ZLHLOCALE locale, int character, int classes) {
  return Call<ZLNIsClassFunction>(kZLNIsClass, locale, character, classes);
}
