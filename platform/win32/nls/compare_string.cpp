// Collation through ICU: one collator of the user's locale per strength,
// made on first use, for the one main thread that compares (a lock keeps a
// second thread safe all the same).
#include "platform/win32/nls/compare_string.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/last_error.h"

#define ERROR_INVALID_FLAGS 1004L

namespace {

std::mutex lock;

icu::Collator *CollatorFor(bool ignoreCase) {
  static std::unique_ptr<icu::Collator> collators[2];
  std::unique_ptr<icu::Collator> &slot = collators[ignoreCase ? 1 : 0];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Collator::createInstance(icu::Locale(UserLocaleName()), status));
    if (U_FAILURE(status)) {
      slot.reset();
      return nullptr;
    }
    // Secondary strength tells accents apart and ignores case.
    slot->setStrength(ignoreCase ? icu::Collator::SECONDARY : icu::Collator::TERTIARY);
  }
  return slot.get();
}

// Printable ASCII only: control characters are ignorable to the collator,
// so "a\x01b" collates equal to "ab".
bool IsPrintableAscii(const char *text) {
  for (; *text; ++text)
    if (*text < 0x20 || *text > 0x7E) return false;
  return true;
}

// Locales whose collation of printable ASCII is the root collation's, where
// each character but a letter's other case has a primary weight of its own
// and no two characters contract. Others (en_US_POSIX, which orders capitals
// apart; th, which ignores punctuation; any with keywords) ask the collator.
bool CollatesAsciiAsRoot(const char *locale) {
  return std::strcmp(locale, "en_US") == 0 || std::strcmp(locale, "en") == 0 || std::strcmp(locale, "root") == 0;
}

// ASCII letters folded by hand: the C library's case-blind comparison
// follows the process's C locale, whose upper-case I need not be ASCII's.
bool EqualAsciiNoCase(const char *a, const char *b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (; *a && lower(*a) == lower(*b); ++a, ++b) {
  }
  return !*a && !*b;
}

icu::UnicodeString FromAnsi(LPCSTR text, int count) {
  size_t n = count < 0 ? std::strlen(text) : size_t(count);
  icu::UnicodeString out;
  for (size_t i = 0; i < n; ++i) out.append(static_cast<UChar>(AnsiToUnicode(text[i])));
  return out;
}

}  // namespace

const char *UserLocaleName() {
  const char *chosen = std::getenv("VELMORA_LOCALE");
  return chosen && *chosen ? chosen : "en_US";
}

// ---- CompareStringA ----
int CompareStringA(LCID, DWORD flags, LPCSTR text1, int count1, LPCSTR text2, int count2) {
  if (!text1 || !text2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~DWORD(NORM_IGNORECASE)) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::lock_guard<std::mutex> hold(lock);
  icu::Collator *collator = CollatorFor(flags & NORM_IGNORECASE);
  if (!collator) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = collator->compare(FromAnsi(text1, count1), FromAnsi(text2, count2), status);
  return r == UCOL_LESS ? CSTR_LESS_THAN : r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

// ---- lstrcmpA ----
int lstrcmpA(LPCSTR text1, LPCSTR text2) {
  return CompareStringA(LOCALE_USER_DEFAULT, 0, text1 ? text1 : "", -1, text2 ? text2 : "", -1) - 2;
}

// ---- lstrcmpiA ----
int lstrcmpiA(LPCSTR text1, LPCSTR text2) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text1 ? text1 : "", -1, text2 ? text2 : "", -1) - 2;
}

bool EqualStringsNoCaseA(LPCSTR text1, LPCSTR text2) {
  const char *a = text1 ? text1 : "", *b = text2 ? text2 : "";
  if (IsPrintableAscii(a) && IsPrintableAscii(b) && CollatesAsciiAsRoot(UserLocaleName()))
    return EqualAsciiNoCase(a, b);
  return lstrcmpiA(a, b) == 0;
}

// The next sources of a unity build share this translation unit.
#undef ERROR_INVALID_FLAGS
