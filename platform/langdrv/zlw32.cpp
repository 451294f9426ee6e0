// ZLW32.DLL over ICU. Every character set is a single-byte code page table
// (code_page.h), so conversions, case tables and classes are lookups in
// 256-entry tables made when a locale or conversion opens, and work in place. The language drivers are a fixed catalogue of (table family, order,
// character set); the database engine builds its sort tables from the same
// drivers.
#include "platform/langdrv/zlw32.h"

#include <strings.h>
#include <unicode/uchar.h>
#include <unicode/uclean.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/langdrv/code_page.h"
#include "platform/win32/kernel/module_exports.h"

namespace {

// Serves the ZL_ and ZLN_ calls from one State, which holds the open locales and conversions in
// two vectors; a handle is a position in its vector. ZL_InitClient has to come first, since until
// then the calls that open something fail and no handle resolves; ZL_Exit drops everything at
// once. Opening does the work through CodePage, and the later calls find their entry by handle and
// index its tables. The lookups from a locale name or a driver id read only the constant driver
// table, so they need neither initialisation nor the lock.
struct DriverEntry {
  uint16_t id;
  const char *name;
  const char *description;  // at most 19 characters
  uint16_t family;          // 1 Koral, 2 Paradox
  const char *sortTag;      // 5 characters, first part of the locale name
  const char *characterSet;
  uint16_t order;
};

// The language drivers. Binary drivers keep byte order; the others order by
// language (the engine's collators).
const DriverEntry kDrivers[] = {
    {1, "KR1252BIN", "Koral 1252 binary", 1, "KRBIN", "WIN1252", ZL_ORDER_BINARY},
    {2, "KR1252US", "Koral 1252 English", 1, "KRENG", "WIN1252", ZL_ORDER_LINGUISTIC},
    {3, "KR1252WE", "Koral 1252 W.Europe", 1, "KRWEU", "WIN1252", ZL_ORDER_LINGUISTIC},
    {4, "KR437BIN", "Koral 437 binary", 1, "KRBIN", "DOS437", ZL_ORDER_BINARY},
    {5, "KR437US", "Koral 437 English", 1, "KRENG", "DOS437", ZL_ORDER_LINGUISTIC},
    {6, "KR850BIN", "Koral 850 binary", 1, "KRBIN", "DOS850", ZL_ORDER_BINARY},
    {7, "KR850WE", "Koral 850 W.Europe", 1, "KRWEU", "DOS850", ZL_ORDER_LINGUISTIC},
    {8, "PX437BIN", "Paradox 437 binary", 2, "PXBIN", "DOS437", ZL_ORDER_BINARY},
    {9, "PX437INT", "Paradox 437 intl", 2, "PXINT", "DOS437", ZL_ORDER_LINGUISTIC},
    {10, "PX850INT", "Paradox 850 intl", 2, "PXINT", "DOS850", ZL_ORDER_LINGUISTIC},
    {11, "PX1252INT", "Paradox 1252 intl", 2, "PXINT", "WIN1252", ZL_ORDER_LINGUISTIC},
};

// The set pointer is borrowed from CodePage::Find, whose pages live until the process ends, so
// closing a locale never frees it. Family is 0 for the system locale and the driver's own number
// otherwise.
struct Locale {
  uint16_t family;
  std::string localeName;
  const CodePage *set;
  uint16_t order;
  uint8_t lower[256];
  uint8_t upper[256];
  uint16_t classes[256];
};

// Both arrays are indexed by the source byte. The lost flag is kept apart from the table because a
// '?' there may be a real question mark or a substitute.
struct Conversion {
  uint8_t table[256];
  bool lost[256];
};

// Closing empties a slot but keeps it in the vector, so the other handles keep their meaning and a
// closed number is not given out again before ZL_Exit.
struct State {
  bool initialised = false;
  std::vector<std::unique_ptr<Locale>> locales;               // handle = index + 1
  std::vector<std::unique_ptr<Conversion>> conversions;
};

// Guards state and all it points to. It is not recursive: the exported functions and Convert take
// it, so the helpers they call under it must not take it again.
std::mutex lock;
// Made on first use and freed by ZL_Exit, never by the exit-time clean-up:
// a host may close its locales from its own static destructors, which can run
// after this library's would have.
State *state = nullptr;

// Callers hold the lock.
State &TheState() {
  if (!state) state = new State;
  return *state;
}

// Callers hold the lock.
ZLHLOCALE AddLocale(uint16_t family, std::string localeName, const CodePage *set, uint16_t order) {
  auto locale = std::make_unique<Locale>();
  locale->family = family;
  locale->localeName = std::move(localeName);
  locale->set = set;
  locale->order = order;
  for (int b = 0; b < 256; ++b) {
    char16_t u = set->ToUnicode(uint8_t(b));
    // Each byte starts as its own lower and upper case with no class, and a byte the page leaves
    // undefined stays that way.
    locale->lower[b] = locale->upper[b] = uint8_t(b);
    locale->classes[b] = 0;
    if (u == CodePage::kUndefined) continue;
    // A case mapping counts only if the page holds the result. In DOS437, byte 0x98 is U+00FF,
    // whose capital U+0178 the page lacks, so its upper case stays 0x98; in WIN1252, byte 0xFF
    // becomes 0x9F. The 0xFFFF test stops the cast from cutting a larger code point down to an
    // unrelated character.
    auto inSet = [set](UChar32 c, uint8_t fallback) {
      int mapped = c <= 0xFFFF ? set->FromUnicode(static_cast<char16_t>(c)) : -1;
      return mapped >= 0 ? uint8_t(mapped) : fallback;
    };
    locale->lower[b] = inSet(u_tolower(u), uint8_t(b));
    locale->upper[b] = inSet(u_toupper(u), uint8_t(b));
    uint16_t &k = locale->classes[b];
    if (u_isupper(u)) k |= ZL_CLASS_UPPER;
    if (u_islower(u)) k |= ZL_CLASS_LOWER;
    if (u_isdigit(u)) k |= ZL_CLASS_DIGIT;
    if (u_isspace(u)) k |= ZL_CLASS_SPACE;
    // ICU counts only the punctuation categories in u_ispunct, so a symbol such as '+' gets the
    // bit from the second half: printable, but neither alphanumeric nor space.
    if (u_ispunct(u) || (u_isprint(u) && !u_isalnum(u) && !u_isspace(u))) k |= ZL_CLASS_PUNCT;
    if (u_iscntrl(u)) k |= ZL_CLASS_CNTRL;
    if (u_isblank(u)) k |= ZL_CLASS_BLANK;
    // u_isxdigit also accepts decimal digits of other scripts, so the bound keeps this class to
    // ASCII 0-9, A-F and a-f.
    if (u_isxdigit(u) && u < 0x80) k |= ZL_CLASS_XDIGIT;
    if (u_isalpha(u)) k |= ZL_CLASS_ALPHA;
  }
  TheState().locales.push_back(std::move(locale));
  // The size after the push is the new entry's index plus one, so the first locale gets handle 1
  // and 0 is left to mean none.
  return ZLHLOCALE(TheState().locales.size());
}

// The open locale or conversion a handle names, or null. Callers hold the
// lock.
template <class T>
T *EntryOf(const std::vector<std::unique_ptr<T>> &entries, uint32_t handle) {
  // Zero is refused before the subtraction below, where it would wrap round. With three entries,
  // handle 3 reads index 2 and handle 4 is refused; a closed entry gives null from its empty slot.
  if (!TheState().initialised || handle == 0 || handle > entries.size()) return nullptr;
  return entries[handle - 1].get();
}

Locale *LocaleOf(ZLHLOCALE handle) { return EntryOf(TheState().locales, handle); }

Conversion *ConversionOf(ZLHCONV handle) { return EntryOf(TheState().conversions, handle); }

// The result of a call whose handle names nothing open. Callers hold the
// lock.
int UnknownHandle() { return TheState().initialised ? ZL_ERR_BAD_HANDLE : ZL_ERR_NOT_INITIALISED; }

// Case is ignored, and a null name matches no driver because it is tested before strcasecmp runs.
const DriverEntry *DriverByName(const char *name) {
  for (const auto &d : kDrivers)
    if (name && strcasecmp(d.name, name) == 0) return &d;
  return nullptr;
}

// Driver 2, for instance, gives "KRENG.WIN1252". The pairs of tag and set in kDrivers are all
// different, which lets ZL_GetLDIDFromLocaleName stop at the first match; a new driver must keep
// them so.
std::string LocaleNameOf(const char *sortTag, const char *setName) {
  return std::string(sortTag) + "." + setName;
}

// Room must be at least 1 and is the full size of the buffer: strncpy fills the unused part with
// zeros, and longer text is cut to room - 1 characters.
void CopyText(char *out, const std::string &text, size_t room) {
  std::strncpy(out, text.c_str(), room - 1);
  out[room - 1] = '\0';
}

// Each byte is read before the same position is written, so source and destination may be the same
// buffer. A NUL is converted like other bytes and does not stop the loop; only count does. Lost
// characters do not stop it either: the whole text is converted and the result reports them at the
// end.
int Convert(ZLHCONV handle, char *destination, const char *source, int count) {
  std::lock_guard<std::mutex> hold(lock);
  Conversion *conversion = ConversionOf(handle);
  if (!conversion) return UnknownHandle();
  if (!destination || !source || count < 0) return ZL_ERR_BAD_ARGUMENT;
  bool lost = false;
  for (int i = 0; i < count; ++i) {
    uint8_t b = static_cast<uint8_t>(source[i]);
    lost |= conversion->lost[b];
    destination[i] = static_cast<char>(conversion->table[b]);
  }
  return lost ? ZL_ERR_LOST_CHARACTERS : ZL_OK;
}

}  // namespace

extern "C" {

// The three arguments are ignored. Calling it again only sets the flag again, so locales and
// conversions already open stay valid.
int ZL_InitClient(int, int, int) {
  std::lock_guard<std::mutex> hold(lock);
  UErrorCode status = U_ZERO_ERROR;
  u_init(&status);
  if (U_FAILURE(status)) return ZL_ERR_NO_DATA;
  TheState().initialised = true;
  return ZL_OK;
}

// Frees every open locale and conversion, so no earlier handle may be used afterwards. The next
// call that needs the state makes a new, uninitialised one. Without a state this does nothing and
// still succeeds.
int ZL_Exit(void) {
  std::lock_guard<std::mutex> hold(lock);
  delete state;
  state = nullptr;
  return ZL_OK;
}

// Each call adds a new locale with its own handle, to be closed separately.
int ZLN_GetSysLocale(ZLHLOCALE *locale) {
  std::lock_guard<std::mutex> hold(lock);
  if (!TheState().initialised) return ZL_ERR_NOT_INITIALISED;
  if (!locale) return ZL_ERR_BAD_ARGUMENT;
  const CodePage *set = CodePage::Find("WIN1252");
  if (!set) return ZL_ERR_UNKNOWN_CHARSET;
  *locale = AddLocale(0, LocaleNameOf("SYSTM", "WIN1252"), set, ZL_ORDER_LINGUISTIC);
  return ZL_OK;
}

int ZL_OpenLocaleWithLDName(ZLHLOCALE *locale, int, const char *driverName) {
  std::lock_guard<std::mutex> hold(lock);
  if (!TheState().initialised) return ZL_ERR_NOT_INITIALISED;
  if (!locale) return ZL_ERR_BAD_ARGUMENT;
  *locale = 0;
  // The handle was zeroed above, so a failure from here on leaves the caller with a value no call
  // accepts as open.
  const DriverEntry *driver = DriverByName(driverName);
  if (!driver) return ZL_ERR_UNKNOWN_DRIVER;
  const CodePage *set = CodePage::Find(driver->characterSet);
  if (!set) return ZL_ERR_UNKNOWN_CHARSET;
  *locale = AddLocale(driver->family, LocaleNameOf(driver->sortTag, driver->characterSet), set, driver->order);
  return ZL_OK;
}

int ZL_CloseLocale(ZLHLOCALE handle) {
  std::lock_guard<std::mutex> hold(lock);
  if (!LocaleOf(handle)) return UnknownHandle();
  TheState().locales[handle - 1].reset();
  return ZL_OK;
}

int ZL_GetHlocaleInfo(ZLHLOCALE handle, ZLLocaleInfo *info) {
  std::lock_guard<std::mutex> hold(lock);
  Locale *locale = LocaleOf(handle);
  if (!locale) return UnknownHandle();
  if (!info) return ZL_ERR_BAD_ARGUMENT;
  info->family = locale->family;
  CopyText(info->localeName, locale->localeName, sizeof info->localeName);
  // This is the upper-case name the page was found by, such as "WIN1252", not ICU's converter
  // name.
  CopyText(info->characterSetName, locale->set->Name(), sizeof info->characterSetName);
  return ZL_OK;
}

// The caller's buffer must hold 32 bytes, all of which are written.
int ZL_GetHlocaleCharacterSetName(ZLHLOCALE handle, char *name) {
  std::lock_guard<std::mutex> hold(lock);
  Locale *locale = LocaleOf(handle);
  if (!locale) return UnknownHandle();
  if (!name) return ZL_ERR_BAD_ARGUMENT;
  CopyText(name, locale->set->Name(), 32);
  return ZL_OK;
}

// The system locale's name, "SYSTM.WIN1252", belongs to no driver and so gives
// ZL_ERR_UNKNOWN_DRIVER.
int ZL_GetLDIDFromLocaleName(const char *localeName, uint16_t *id) {
  if (!localeName || !id) return ZL_ERR_BAD_ARGUMENT;
  for (const auto &d : kDrivers) {
    if (strcasecmp(LocaleNameOf(d.sortTag, d.characterSet).c_str(), localeName) == 0) {
      *id = d.id;
      return ZL_OK;
    }
  }
  return ZL_ERR_UNKNOWN_DRIVER;
}

// The buffer must hold 20 bytes: the 19 characters a description may have, and the NUL.
int ZL_GetLDDescFromLDID(uint16_t id, char *description) {
  if (!description) return ZL_ERR_BAD_ARGUMENT;
  for (const auto &d : kDrivers) {
    if (d.id == id) {
      CopyText(description, d.description, 20);
      return ZL_OK;
    }
  }
  return ZL_ERR_UNKNOWN_DRIVER;
}

int ZL_CollationInfo(ZLHLOCALE handle, int request, ZLCollationInfo *info) {
  std::lock_guard<std::mutex> hold(lock);
  Locale *locale = LocaleOf(handle);
  if (!locale) return UnknownHandle();
  if (!info || request != ZL_COLLATION_KIND) return ZL_ERR_BAD_ARGUMENT;
  *info = ZLCollationInfo{uint32_t(request), locale->order, 0};
  return ZL_OK;
}

int ZL_OpenConversion(ZLHCONV *handle, const char *from, const char *to, const char *substitution) {
  std::lock_guard<std::mutex> hold(lock);
  if (!TheState().initialised) return ZL_ERR_NOT_INITIALISED;
  if (!handle) return ZL_ERR_BAD_ARGUMENT;
  *handle = 0;
  // Find takes a std::string, which must not be built from a null pointer, so a null name is
  // treated as an unknown set here.
  const CodePage *source = from ? CodePage::Find(from) : nullptr;
  const CodePage *target = to ? CodePage::Find(to) : nullptr;
  if (!source || !target) return ZL_ERR_UNKNOWN_CHARSET;
  bool latin = substitution && strcasecmp(substitution, ZL_SUBSTITUTE_LATIN) == 0;
  auto conversion = std::make_unique<Conversion>();
  for (int b = 0; b < 256; ++b) {
    // From WIN1252 to DOS437, byte 0xE9 (U+00E9) becomes 0x82. Byte 0xC0 (U+00C0) is not in
    // DOS437: it becomes 'A' with the Latin substitution and '?' without, and is marked lost both
    // ways. An undefined source byte becomes a lost '?' on either path.
    char16_t u = source->ToUnicode(uint8_t(b));
    bool lost = false;
    if (latin) {
      conversion->table[b] = target->FromUnicodeLatin(u, '?', lost);
    } else {
      int mapped = target->FromUnicode(u);
      lost = mapped < 0;
      conversion->table[b] = lost ? uint8_t('?') : uint8_t(mapped);
    }
    conversion->lost[b] = lost;
  }
  TheState().conversions.push_back(std::move(conversion));
  *handle = ZLHCONV(TheState().conversions.size());
  return ZL_OK;
}

int ZL_CloseConversion(ZLHCONV handle) {
  std::lock_guard<std::mutex> hold(lock);
  if (!ConversionOf(handle)) return UnknownHandle();
  TheState().conversions[handle - 1].reset();
  return ZL_OK;
}

// The length decides how much is converted, so it must include the NUL if the destination is to be
// terminated.
int ZL_StrConvert(ZLHCONV conversion, char *destination, const char *source, int lengthWithNul) {
  return Convert(conversion, destination, source, lengthWithNul);
}

int ZL_StrnConvert(ZLHCONV conversion, char *destination, const char *source, int count) {
  return Convert(conversion, destination, source, count);
}

int ZL_BufferConvert(ZLHCONV conversion, char *buffer, int count) {
  return Convert(conversion, buffer, buffer, count);
}

// There is no error result: an unknown handle or a value outside 0 to 255 returns the character
// unchanged. A byte above 127 must therefore be passed as unsigned, since a negative value is not
// looked up.
int ZLN_ToLower(ZLHLOCALE handle, int character) {
  std::lock_guard<std::mutex> hold(lock);
  Locale *locale = LocaleOf(handle);
  return locale && character >= 0 && character < 256 ? locale->lower[character] : character;
}

int ZLN_ToUpper(ZLHLOCALE handle, int character) {
  std::lock_guard<std::mutex> hold(lock);
  Locale *locale = LocaleOf(handle);
  return locale && character >= 0 && character < 256 ? locale->upper[character] : character;
}

int ZLN_StrUpper(ZLHLOCALE handle, char *text) {
  std::lock_guard<std::mutex> hold(lock);
  Locale *locale = LocaleOf(handle);
  if (!locale) return UnknownHandle();
  if (!text) return ZL_ERR_BAD_ARGUMENT;
  // The cast matters where char is signed, as bytes above 127 would otherwise index before the
  // table. One byte replaces one byte, so the length stays the same.
  for (; *text; ++text) *text = static_cast<char>(locale->upper[static_cast<uint8_t>(*text)]);
  return ZL_OK;
}

// Returns the matching class bits themselves, so test for nonzero rather than for 1; several
// classes may be asked for at once.
int ZLN_IsClass(ZLHLOCALE handle, int character, int classes) {
  std::lock_guard<std::mutex> hold(lock);
  Locale *locale = LocaleOf(handle);
  return locale && character >= 0 && character < 256 ? (locale->classes[character] & classes) : 0;
}

// A const array is local to its file by default, so extern is needed to give it an outside name,
// and the attribute keeps that name visible when the build hides symbols. The zero row ends the
// table, so new exports go above it.
__attribute__((visibility("default"))) extern const ModuleOrdinalExport VelmoraOrdinalExports[] = {
    {kZLInitClient, ExportAddress(&ZL_InitClient)},
    {kZLExit, ExportAddress(&ZL_Exit)},
    {kZLNGetSysLocale, ExportAddress(&ZLN_GetSysLocale)},
    {kZLOpenLocaleWithLDName, ExportAddress(&ZL_OpenLocaleWithLDName)},
    {kZLCloseLocale, ExportAddress(&ZL_CloseLocale)},
    {kZLGetHlocaleInfo, ExportAddress(&ZL_GetHlocaleInfo)},
    {kZLGetHlocaleCharacterSetName, ExportAddress(&ZL_GetHlocaleCharacterSetName)},
    {kZLGetLDIDFromLocaleName, ExportAddress(&ZL_GetLDIDFromLocaleName)},
    {kZLGetLDDescFromLDID, ExportAddress(&ZL_GetLDDescFromLDID)},
    {kZLCollationInfo, ExportAddress(&ZL_CollationInfo)},
    {kZLOpenConversion, ExportAddress(&ZL_OpenConversion)},
    {kZLCloseConversion, ExportAddress(&ZL_CloseConversion)},
    {kZLStrConvert, ExportAddress(&ZL_StrConvert)},
    {kZLStrnConvert, ExportAddress(&ZL_StrnConvert)},
    {kZLBufferConvert, ExportAddress(&ZL_BufferConvert)},
    {kZLNToLower, ExportAddress(&ZLN_ToLower)},
    {kZLNToUpper, ExportAddress(&ZLN_ToUpper)},
    {kZLNStrUpper, ExportAddress(&ZLN_StrUpper)},
    {kZLNIsClass, ExportAddress(&ZLN_IsClass)},
    {0, nullptr},
};

}  // extern "C"
