// The locale layer. Table data and the program's texts live in the character
// set of a language driver, a DOS (OEM) or Windows (ANSI) code page, while
// Windows takes ANSI text. A CLocale describes one such locale (the system
// locale, a driver opened by name, or an engine table's driver) and converts
// between its own ("native") set, ANSI and OEM. One CLocale is current for the
// whole program; the Locale* functions below act on it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/langdrv/zlw32_types.h"

// The locale descriptor: 186 bytes, laid out like the engine's language-driver
// descriptor so that one obtained from the engine reads the same way.
#pragma pack(push, 1)
struct LocaleDescriptor {
  uint16_t id;             // language-driver id, 0 for the system locale
  char name[52];           // "SYSLOCALE" for the system locale
  char description[20];
  uint32_t localeHandle;   // the language library's locale handle
  uint16_t reserved78;
  uint16_t info;           // the value from the library's locale information
  uint16_t collation;      // 1 for the system locale
  uint16_t reserved84;
  uint16_t platform;       // 1 DOS, 2 Windows
  uint16_t codePage;
  uint8_t reserved90[96];
};
#pragma pack(pop)
static_assert(sizeof(LocaleDescriptor) == 186);

constexpr uint16_t kPlatformDos = 1;
constexpr uint16_t kPlatformWindows = 2;

class CLocale {
 public:
  CLocale() = default;
  ~CLocale();
  CLocale(const CLocale &) = delete;
  CLocale &operator=(const CLocale &) = delete;

  // An empty name opens the system locale, any other name that language
  // driver through the language library. 0 for success, the library's result
  // when the locale cannot be opened, 1 when the descriptor cannot be had.
  int OpenLocale(const char *name);
  // Constructs a locale and opens it; on failure stores null.
  static int NewLocale(std::unique_ptr<CLocale> &out, const char *name);
  // Opens the language driver through the database engine; returns the
  // engine's result.
  int OpenDriver(const char *name);
  void CloseDriver();
  // Takes the language driver of an engine table cursor (nothing is owned).
  int AttachFromEngine(uint32_t cursor);

  const LocaleDescriptor *Descriptor() const { return descriptor_; }
  const char *CharacterSetName() const { return characterSetName_; }

  // Conversions; destination and source may be the same buffer. The text forms
  // convert up to and including the NUL, the counted forms exactly count bytes
  // (nothing for a count of 0 or less). They return 1 when a character the
  // target lacks was replaced, else 0.
#define VELMORA_LOCALE_CONVERSION(Name)                        \
  int Name(char *destination, const char *source);            \
  int Name(char *destination, const char *source, int count); \
  char Name(char c);
  VELMORA_LOCALE_CONVERSION(NativeToAnsi)
  VELMORA_LOCALE_CONVERSION(AnsiToNative)
  VELMORA_LOCALE_CONVERSION(NativeToOem)
  VELMORA_LOCALE_CONVERSION(OemToNative)
  // Windows to internal: AnsiToNative, then NativeToOem; internal to Windows
  // the reverse path.
  VELMORA_LOCALE_CONVERSION(WindowsToInternal)
  VELMORA_LOCALE_CONVERSION(InternalToWindows)
#undef VELMORA_LOCALE_CONVERSION

 private:
  enum Direction { kNativeToAnsi, kAnsiToNative, kOemToNative };
  uint16_t Platform() const;
  // The library conversion of a direction, opened on first use; 0 when it
  // cannot be opened.
  ZLHCONV Conversion(Direction direction);
  int LibraryOrEngine(Direction direction, char *destination, const char *source, int count);

  LocaleDescriptor *descriptor_ = nullptr;
  int32_t engineOpened_ = 0;
  int32_t owned_ = 0;
  char characterSetName_[32] = {};
  ZLHCONV conversions_[3] = {};
};

// The current locale of the program (a locale without a descriptor until
// start-up opens the system locale).
CLocale &CurrentLocale();
// Makes the locale current, destroying the previous one.
void SetCurrentLocale(std::unique_ptr<CLocale> locale);

// The character-set names of the ANSI and OEM code pages ("WIN1252",
// "DOS437" by default); start-up may set others.
const char *AnsiCharacterSetName();
const char *OemCharacterSetName();
void SetCharacterSetNames(const char *ansi, const char *oem);

// The current locale's conversions, in text, in-place, counted and
// single-character forms.
#define VELMORA_LOCALE_FUNCTION(Name)                              \
  int Name(char *destination, const char *source);                \
  int Name(char *text);                                            \
  int Name(char *destination, const char *source, int count);     \
  char Name(char c);
VELMORA_LOCALE_FUNCTION(LocaleAnsiToOem)
VELMORA_LOCALE_FUNCTION(LocaleOemToAnsi)
VELMORA_LOCALE_FUNCTION(LocaleNativeToAnsi)
VELMORA_LOCALE_FUNCTION(LocaleAnsiToNative)
VELMORA_LOCALE_FUNCTION(LocaleWindowsToInternal)
VELMORA_LOCALE_FUNCTION(LocaleInternalToWindows)
#undef VELMORA_LOCALE_FUNCTION

// Character tests and case changes on ANSI characters.
bool CharIsAlpha(char c);
bool CharIsLower(char c);
bool CharIsUpper(char c);
bool CharIsAlphaNumeric(char c);
char CharToUpper(char c);
char CharToLower(char c);
void StringToUpper(char *text);
void StringToLower(char *text);
// Nothing happens for a length of 0 or less; these also serve as the case
// callbacks handed to other code.
void BufferToUpper(char *text, int length);
void BufferToLower(char *text, int length);

int CompareStrings(const char *a, const char *b);
int CompareStringsNoCase(const char *a, const char *b);
// CompareStringsNoCase(a, b) == 0, for callers that need no order (cheaper
// for plain ASCII texts).
bool EqualStringsNoCase(const char *a, const char *b);
// In the user's locale: -1 or +1, or when the texts collate equal the second
// count minus the first.
int CompareStringsLocale(const char *a, int countA, const char *b, int countB);
// At most n characters of each, ignoring case: -1, 0 or +1. A text shorter
// than n ends at its NUL.
int CompareStringsNoCaseN(const char *a, const char *b, int n);
// Character by character, each lowered by the current locale's driver.
bool EqualsNoCaseLocale(const char *a, const char *b);
bool EqualsNoCaseLocale(const char *a, const char *b, int n);

void AnsiToOemBuffer(char *text, int length);
void OemToAnsiBuffer(char *text, int length);

// The run-time environment variable of that name, as ANSI text valid until
// the next call; null when it is not set.
const char *GetEnvironmentValue(const char *name);
