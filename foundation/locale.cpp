// CLocale and the current-locale helpers. A Windows-platform locale holds
// ANSI text already, so its native/ANSI conversions copy and its OEM
// conversions are the Windows ones; a DOS-platform locale converts native/ANSI
// through the language library (or the engine, for an engine's driver) and
// its native text is already OEM.
#include "foundation/locale.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/engine_language_driver.h"
#include "foundation/language_library.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/nls/compare_string.h"

namespace {

// Holds the program's one current locale and converts text between its character set, ANSI and
// OEM. The Locale* functions forward to the CLocale in this slot, which is built on first use and
// so exists before start-up sets another. A locale gets its descriptor from the language library
// (OpenLocale) or from the engine (OpenDriver, AttachFromEngine); owned_ records which, and the
// conversions and the destructor choose their route by it. The descriptor's platform decides
// whether a conversion step copies or translates. Set the character-set names before opening the
// system locale, which reads its code page from them.
std::unique_ptr<CLocale> &CurrentSlot() {
  static std::unique_ptr<CLocale> current = std::make_unique<CLocale>();
  return current;
}

// The ANSI name needs a three-character prefix before its number, because OpenLocale takes the
// code page from the fourth character on.
char ansiName[32] = "WIN1252";
char oemName[32] = "DOS437";

// Cuts the text to room - 1 bytes and always adds the NUL, so room must be at least 1; a 32-byte
// field keeps 31 characters.
void CopyText(char *out, const char *text, size_t room) {
  size_t length = strnlen(text, room - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

// Copies exactly count bytes and does not stop at a NUL. memmove allows overlapping buffers, and
// the result 0 means that no character was lost.
int CopyOrKeep(char *destination, const char *source, int count) {
  if (destination != source) std::memmove(destination, source, size_t(count));
  return 0;
}

// The code page of a driver's locale name: the first run of digits after its
// sixth character, 0 when an at sign comes first.
uint16_t CodePageOfLocaleName(const char *name) {
  size_t length = std::strlen(name);
  for (size_t i = 6; i < length; ++i) {
    if (name[i] == '@') return 0;
    // atoi stops at the first non-digit, so a name whose seventh character starts "850XY" gives
    // 850. A name of six characters or fewer never enters the loop and gives 0.
    if (std::isdigit(static_cast<unsigned char>(name[i]))) return uint16_t(std::atoi(name + i));
  }
  return 0;
}

}  // namespace

// An owned descriptor was allocated by OpenLocale and its handle came from the language library,
// so both are released here. Any other descriptor belongs to the engine and must not be deleted;
// CloseDriver hands it back only if OpenDriver obtained it.
CLocale::~CLocale() {
  if (owned_) {
    ZL_CloseLocale(descriptor_->localeHandle);
    delete descriptor_;
  } else {
    CloseDriver();
  }
  for (ZLHCONV conversion : conversions_)
    if (conversion) ZL_CloseConversion(conversion);
}

int CLocale::OpenLocale(const char *name) {
  ZLHLOCALE handle = 0;
  bool system = !name || !*name;
  int result = system ? ZLN_GetSysLocale(&handle) : ZL_OpenLocaleWithLDName(&handle, ZL_OPEN_STANDARD, name);
  if (result != 0) return result;
  auto *descriptor = new (std::nothrow) LocaleDescriptor{};
  if (!descriptor) {
    // No descriptor will carry the handle to the destructor, so it has to be closed before
    // returning.
    ZL_CloseLocale(handle);
    return 1;
  }
  descriptor->localeHandle = handle;
  if (system) {
    descriptor->id = 0;
    descriptor->platform = kPlatformWindows;
    // Skips the "WIN" prefix: "WIN1252" gives 1252.
    descriptor->codePage = uint16_t(std::atoi(AnsiCharacterSetName() + 3));
    descriptor->collation = 1;
    CopyText(descriptor->name, "SYSLOCALE", sizeof descriptor->name);
    CopyText(characterSetName_, AnsiCharacterSetName(), sizeof characterSetName_);
  } else {
    // Both records start zeroed, so a field that a query does not fill reads as 0 or as empty
    // text.
    ZLLocaleInfo info{};
    ZLCollationInfo collation{};
    ZL_GetHlocaleInfo(handle, &info);
    ZL_GetLDIDFromLocaleName(info.localeName, &descriptor->id);
    ZL_GetLDDescFromLDID(descriptor->id, descriptor->description);
    ZL_CollationInfo(handle, ZL_COLLATION_KIND, &collation);
    descriptor->info = info.family;
    // This choice steers every later conversion: a DOS locale translates between native and ANSI
    // and copies between native and OEM, a Windows locale the other way round.
    descriptor->platform = std::strstr(info.localeName, "DOS") ? kPlatformDos : kPlatformWindows;
    descriptor->codePage = CodePageOfLocaleName(info.localeName);
    descriptor->collation = collation.value;
    CopyText(descriptor->name, name, sizeof descriptor->name);
    CopyText(characterSetName_, info.characterSetName, sizeof characterSetName_);
  }
  // Both failure returns come before any member is written, so a failed open leaves the object as
  // it was. Setting owned_ passes the handle and the descriptor to the destructor.
  descriptor_ = descriptor;
  owned_ = 1;
  return 0;
}

int CLocale::NewLocale(std::unique_ptr<CLocale> &out, const char *name) {
  auto locale = std::make_unique<CLocale>();
  int result = locale->OpenLocale(name);
  // Whatever out held before is destroyed in either case, on failure as well.
  out = result == 0 ? std::move(locale) : nullptr;
  return result;
}

int CLocale::OpenDriver(const char *name) {
  LocaleDescriptor *descriptor = nullptr;
  int result = EngineOpenLanguageDriver(name, &descriptor);
  if (result != 0) return result;
  // owned_ stays 0, so conversions with this descriptor go through the engine and the destructor
  // releases it through CloseDriver.
  descriptor_ = descriptor;
  ZL_GetHlocaleCharacterSetName(descriptor->localeHandle, characterSetName_);
  engineOpened_ = 1;
  return 0;
}

void CLocale::CloseDriver() {
  // Makes a second call harmless and leaves alone a descriptor that came from AttachFromEngine,
  // which does not set the flag.
  if (!engineOpened_) return;
  EngineCloseLanguageDriver(&descriptor_);
  descriptor_ = nullptr;
  engineOpened_ = 0;
}

int CLocale::AttachFromEngine(uint32_t cursor) {
  LocaleDescriptor *descriptor = nullptr;
  int result = EngineGetCursorLanguageDriver(cursor, &descriptor);
  // On failure the earlier descriptor stays in place. characterSetName_ is not touched, and the
  // engine route does not need it.
  if (result == 0) descriptor_ = descriptor;
  return result;
}

// A locale without a descriptor (before start-up) holds ANSI text, like the
// system locale.
uint16_t CLocale::Platform() const { return descriptor_ ? descriptor_->platform : kPlatformWindows; }

// Opens each direction at most once while it succeeds; a failed open leaves the slot 0, so the
// next call tries again. The names are read only at opening, so a later SetCharacterSetNames does
// not affect a conversion already open.
ZLHCONV CLocale::Conversion(Direction direction) {
  if (!conversions_[direction]) {
    const char *from = direction == kNativeToAnsi ? characterSetName_ : AnsiCharacterSetName();
    const char *to = direction == kNativeToAnsi ? AnsiCharacterSetName() : characterSetName_;
    ZLHCONV opened = 0;
    if (ZL_OpenConversion(&opened, from, to, ZL_SUBSTITUTE_LATIN) == 0) conversions_[direction] = opened;
  }
  return conversions_[direction];
}

// Callers come here only after Platform() has answered something other than Windows, which it does
// only with a descriptor, so descriptor_ is not null here.
int CLocale::LibraryOrEngine(Direction direction, char *destination, const char *source, int count) {
  if (!owned_) {
    uint32_t lost = 0;
    if (direction == kAnsiToNative)
      EngineConvertCharactersWithLanguageDriver(descriptor_, destination, source, uint32_t(count), &lost);
    else
      EngineConvertCharactersFromLanguageDriver(descriptor_, destination, source, uint32_t(count), &lost);
    return lost ? 1 : 0;
  }
  ZLHCONV conversion = Conversion(direction);
  // Without a conversion the bytes pass through unchanged and count as not lost.
  if (!conversion) return CopyOrKeep(destination, source, count);
  return ZL_StrnConvert(conversion, destination, source, count) == ZL_ERR_LOST_CHARACTERS ? 1 : 0;
}

int CLocale::NativeToAnsi(char *destination, const char *source, int count) {
  if (count <= 0) return 0;
  if (Platform() == kPlatformWindows) return CopyOrKeep(destination, source, count);
  return LibraryOrEngine(kNativeToAnsi, destination, source, count);
}

int CLocale::AnsiToNative(char *destination, const char *source, int count) {
  if (count <= 0) return 0;
  if (Platform() == kPlatformWindows) return CopyOrKeep(destination, source, count);
  return LibraryOrEngine(kAnsiToNative, destination, source, count);
}

int CLocale::NativeToOem(char *destination, const char *source, int count) {
  if (count <= 0) return 0;
  if (Platform() == kPlatformDos) return CopyOrKeep(destination, source, count);
  CharToOemBuffA(source, destination, DWORD(count));
  return 0;
}

int CLocale::OemToNative(char *destination, const char *source, int count) {
  if (count <= 0) return 0;
  if (Platform() == kPlatformDos) return CopyOrKeep(destination, source, count);
  OemToCharBuffA(source, destination, DWORD(count));
  return 0;
}

// For a positive count just one of the two steps translates. With a Windows locale the first
// copies and the second goes from ANSI to OEM; with a DOS locale the first translates and the
// second finds the text already OEM. The second step works in place on destination, and a loss in
// either is reported.
int CLocale::WindowsToInternal(char *destination, const char *source, int count) {
  int lost = AnsiToNative(destination, source, count);
  return NativeToOem(destination, destination, count) | lost;
}

int CLocale::InternalToWindows(char *destination, const char *source, int count) {
  int lost = OemToNative(destination, source, count);
  return NativeToAnsi(destination, destination, count) | lost;
}

// The text and single-character forms of each conversion: the text form
// converts the NUL with it, the single-character form a one-byte buffer.
#define VELMORA_TEXT_AND_CHAR_FORMS(Name)                                       \
  int CLocale::Name(char *destination, const char *source) {                    \
    return Name(destination, source, int(std::strlen(source)) + 1);             \
  }                                                                             \
  char CLocale::Name(char c) {                                                  \
    Name(&c, &c, 1);                                                            \
    return c;                                                                   \
  }
// The text forms pass the NUL along: "abc" is converted with a count of 4, so destination needs at
// least four bytes. The single-character forms drop the loss result.
VELMORA_TEXT_AND_CHAR_FORMS(NativeToAnsi)
VELMORA_TEXT_AND_CHAR_FORMS(AnsiToNative)
VELMORA_TEXT_AND_CHAR_FORMS(NativeToOem)
VELMORA_TEXT_AND_CHAR_FORMS(OemToNative)
VELMORA_TEXT_AND_CHAR_FORMS(WindowsToInternal)
VELMORA_TEXT_AND_CHAR_FORMS(InternalToWindows)
#undef VELMORA_TEXT_AND_CHAR_FORMS

CLocale &CurrentLocale() { return *CurrentSlot(); }

// The locale must not be null, because CurrentLocale() dereferences the slot without a test.
// References taken from CurrentLocale() earlier dangle after this call.
void SetCurrentLocale(std::unique_ptr<CLocale> locale) { CurrentSlot() = std::move(locale); }

const char *AnsiCharacterSetName() { return ansiName; }
const char *OemCharacterSetName() { return oemName; }

void SetCharacterSetNames(const char *ansi, const char *oem) {
  CopyText(ansiName, ansi, sizeof ansiName);
  CopyText(oemName, oem, sizeof oemName);
}

#define VELMORA_LOCALE_FUNCTION(Name, Method)                                                            \
  int Name(char *destination, const char *source) { return CurrentLocale().Method(destination, source); } \
  int Name(char *text) { return CurrentLocale().Method(text, text); }                                    \
  int Name(char *destination, const char *source, int count) {                                           \
    return CurrentLocale().Method(destination, source, count);                                           \
  }                                                                                                      \
  char Name(char c) { return CurrentLocale().Method(c); }
// Despite its name this starts from the locale's native set: with a DOS locale current the text is
// copied unchanged, and LocaleOemToAnsi behaves likewise.
VELMORA_LOCALE_FUNCTION(LocaleAnsiToOem, NativeToOem)
VELMORA_LOCALE_FUNCTION(LocaleOemToAnsi, OemToNative)
VELMORA_LOCALE_FUNCTION(LocaleNativeToAnsi, NativeToAnsi)
VELMORA_LOCALE_FUNCTION(LocaleAnsiToNative, AnsiToNative)
VELMORA_LOCALE_FUNCTION(LocaleWindowsToInternal, WindowsToInternal)
VELMORA_LOCALE_FUNCTION(LocaleInternalToWindows, InternalToWindows)
#undef VELMORA_LOCALE_FUNCTION

bool CharIsAlpha(char c) { return IsCharAlphaA(c); }
bool CharIsLower(char c) { return IsCharLowerA(c); }
bool CharIsUpper(char c) { return IsCharUpperA(c); }
bool CharIsAlphaNumeric(char c) { return IsCharAlphaNumericA(c); }

char CharToUpper(char c) {
  // The buffer form takes a length, so the lone character needs no NUL after it.
  CharUpperBuffA(&c, 1);
  return c;
}

char CharToLower(char c) {
  CharLowerBuffA(&c, 1);
  return c;
}

void StringToUpper(char *text) { CharUpperBuffA(text, DWORD(std::strlen(text))); }
void StringToLower(char *text) { CharLowerBuffA(text, DWORD(std::strlen(text))); }

void BufferToUpper(char *text, int length) {
  // The test must come before the cast: a length of -1 would become 4294967295 as a DWORD.
  if (length > 0) CharUpperBuffA(text, DWORD(length));
}

void BufferToLower(char *text, int length) {
  if (length > 0) CharLowerBuffA(text, DWORD(length));
}

int CompareStrings(const char *a, const char *b) { return lstrcmpA(a, b); }
int CompareStringsNoCase(const char *a, const char *b) { return lstrcmpiA(a, b); }
bool EqualStringsNoCase(const char *a, const char *b) { return EqualStringsNoCaseA(a, b); }

int CompareStringsLocale(const char *a, int countA, const char *b, int countB) {
  int result = CompareStringA(LOCALE_USER_DEFAULT, 0, a, countA, b, countB);
  // The result is therefore not limited to -1, 0 and 1: texts that collate equal with counts 3 and
  // 5 give 2.
  if (result == CSTR_EQUAL) return countB - countA;
  return result == CSTR_GREATER_THAN ? 1 : -1;
}

int CompareStringsNoCaseN(const char *a, const char *b, int n) {
  if (n <= 0) return 0;
  // Stops at the NUL or after n bytes, so neither text needs a NUL within its first n bytes. With
  // n = 5, "abc" is compared by its 3 characters.
  int lengthA = int(strnlen(a, size_t(n)));
  int lengthB = int(strnlen(b, size_t(n)));
  // CompareStringA answers 1, 2 or 3 for less, equal or greater; taking away CSTR_EQUAL, which is
  // 2, gives -1, 0 or 1.
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, lengthA, b, lengthB) - CSTR_EQUAL;
}

namespace {

// Compares at most limit pairs (negative: no limit); true when no pair
// differed and both texts ended together or the limit was reached.
bool EqualsLowered(const char *a, const char *b, int limit) {
  const LocaleDescriptor *descriptor = CurrentLocale().Descriptor();
  ZLHLOCALE handle = descriptor ? descriptor->localeHandle : 0;
  for (int i = 0; limit < 0 || i < limit; ++i) {
    if (!a[i] || !b[i]) return !a[i] && !b[i];
    // The casts keep characters above 127 positive: 0xE4 is passed as 228, where a signed char
    // would give -28.
    if (ZLN_ToLower(handle, static_cast<unsigned char>(a[i])) != ZLN_ToLower(handle, static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

bool EqualsNoCaseLocale(const char *a, const char *b) { return EqualsLowered(a, b, -1); }
// A negative n becomes 0 because EqualsLowered takes a negative limit as no limit. With 0 the
// result is true and neither text is read.
bool EqualsNoCaseLocale(const char *a, const char *b, int n) { return EqualsLowered(a, b, n < 0 ? 0 : n); }

void AnsiToOemBuffer(char *text, int length) {
  if (length > 0) CharToOemBuffA(text, text, DWORD(length));
}

void OemToAnsiBuffer(char *text, int length) {
  if (length > 0) OemToCharBuffA(text, text, DWORD(length));
}

const char *GetEnvironmentValue(const char *name) {
  // Static so that the returned pointer outlives the call; each variable found overwrites the text
  // handed out before.
  static std::string value;
  std::string oemName(name);
  // The lookup uses the converted copy, so the caller's name stays unchanged. The local oemName
  // hides the file's character-set name here.
  LocaleAnsiToOem(oemName.data());
  const char *found = std::getenv(oemName.c_str());
  if (!found) return nullptr;
  value = found;
  LocaleOemToAnsi(value.data());
  return value.c_str();
}
