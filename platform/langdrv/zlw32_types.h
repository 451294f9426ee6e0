// The records, result codes, function types and binding numbers of the
// language-driver library ZLW32.DLL, shared by the library (zlw32.h) and the
// program's binder (foundation/language_library.h).
#pragma once

#include <cstdint>

typedef uint32_t ZLHLOCALE;  // 0 is never a valid handle
typedef uint32_t ZLHCONV;

// Result codes. 0xB0F is the one the program tells apart: a conversion that
// had to substitute characters the target set lacks.
#define ZL_OK 0
#define ZL_ERR_NO_DATA 774             // ZL_InitClient: the character data cannot be loaded
#define ZL_ERR_UNKNOWN_DRIVER 0xB01
#define ZL_ERR_NOT_INITIALISED 0xB02
#define ZL_ERR_BAD_HANDLE 0xB03
#define ZL_ERR_UNKNOWN_CHARSET 0xB04
#define ZL_ERR_BAD_ARGUMENT 0xB05
#define ZL_ERR_LOST_CHARACTERS 0xB0F

// Character classes of ZLN_IsClass, with the Windows C1_ values.
#define ZL_CLASS_UPPER 0x001
#define ZL_CLASS_LOWER 0x002
#define ZL_CLASS_DIGIT 0x004
#define ZL_CLASS_SPACE 0x008
#define ZL_CLASS_PUNCT 0x010
#define ZL_CLASS_CNTRL 0x020
#define ZL_CLASS_BLANK 0x040
#define ZL_CLASS_XDIGIT 0x080
#define ZL_CLASS_ALPHA 0x100

// The open flags the program passes to ZL_OpenLocaleWithLDName; 0x43 asks for
// the case tables, the character classes and the collation together, which
// every locale of this library always has.
#define ZL_OPEN_STANDARD 0x43

// Collation request of ZL_CollationInfo: the kind of order.
#define ZL_COLLATION_KIND 2
#define ZL_ORDER_BINARY 0      // byte order
#define ZL_ORDER_LINGUISTIC 1  // the driver's language order

#define ZL_SUBSTITUTE_LATIN "SUBLATIN"

struct ZLLocaleInfo {
  uint16_t family;              // 0 the system locale, 1 Koral (.dbf) tables, 2 Paradox tables
  char localeName[52];          // sort tag (5 characters), ".", character-set name
  char characterSetName[32];    // "WIN1252", "DOS437", ...
};

struct ZLCollationInfo {
  uint32_t request;  // the request asked
  uint16_t value;    // for ZL_COLLATION_KIND: ZL_ORDER_BINARY or ZL_ORDER_LINGUISTIC
  uint16_t reserved;
};
static_assert(sizeof(ZLCollationInfo) == 8);

// The numbers by which the program binds the functions (the library's ordinal
// table); the binder looks each function up by this number.
enum ZLOrdinal : uint16_t {
  kZLInitClient = 1,
  kZLExit,
  kZLNGetSysLocale,
  kZLOpenLocaleWithLDName,
  kZLCloseLocale,
  kZLGetHlocaleInfo,
  kZLGetHlocaleCharacterSetName,
  kZLGetLDIDFromLocaleName,
  kZLGetLDDescFromLDID,
  kZLCollationInfo,
  kZLOpenConversion,
  kZLCloseConversion,
  kZLStrConvert,
  kZLStrnConvert,
  kZLBufferConvert,
  kZLNToLower,
  kZLNToUpper,
  kZLNStrUpper,
  kZLNIsClass,
};

// The type of each function of the library. The library declares its
// functions with them, and the binder both its own entries and the types it
// calls the bound addresses as, so the three cannot disagree.
typedef int ZLInitClientFunction(int major, int minor, int flags);
typedef int ZLExitFunction();
typedef int ZLNGetSysLocaleFunction(ZLHLOCALE *locale);
typedef int ZLOpenLocaleWithLDNameFunction(ZLHLOCALE *locale, int flags, const char *driverName);
typedef int ZLCloseLocaleFunction(ZLHLOCALE locale);
typedef int ZLGetHlocaleInfoFunction(ZLHLOCALE locale, ZLLocaleInfo *info);
typedef int ZLGetHlocaleCharacterSetNameFunction(ZLHLOCALE locale, char *name /* 32 */);
typedef int ZLGetLDIDFromLocaleNameFunction(const char *localeName, uint16_t *id);
typedef int ZLGetLDDescFromLDIDFunction(uint16_t id, char *description /* 20 */);
typedef int ZLCollationInfoFunction(ZLHLOCALE locale, int request, ZLCollationInfo *info);
typedef int ZLOpenConversionFunction(ZLHCONV *conversion, const char *from, const char *to,
                                     const char *substitution);
typedef int ZLCloseConversionFunction(ZLHCONV conversion);
typedef int ZLStrConvertFunction(ZLHCONV conversion, char *destination, const char *source, int lengthWithNul);
typedef int ZLStrnConvertFunction(ZLHCONV conversion, char *destination, const char *source, int count);
typedef int ZLBufferConvertFunction(ZLHCONV conversion, char *buffer, int count);
typedef int ZLNToLowerFunction(ZLHLOCALE locale, int character);
typedef int ZLNToUpperFunction(ZLHLOCALE locale, int character);
typedef int ZLNStrUpperFunction(ZLHLOCALE locale, char *text);
typedef int ZLNIsClassFunction(ZLHLOCALE locale, int character, int classes);
