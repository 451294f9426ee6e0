// Builds the per-driver tables. The character sets come from
// platform/langdrv's code-page tables, so the engine and the language-driver
// library agree on every byte; orders come from ICU collators.
#include "platform/engine/src/language_driver.h"

#include <strings.h>
#include <unicode/coll.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>

#include "platform/langdrv/code_page.h"

namespace {

// Names shared with the language-driver library (ZLW32.DLL); .dbf language
// ids from the public .dbf description (1 code page 437, 2 code page 850,
// 3 Windows ANSI).
const LanguageDriverEntry kCatalogue[] = {
    {"KR1252BIN", 1252, 2, 0x03, nullptr},
    {"KR1252US", 1252, 2, 0x03, "en_US"},
    {"KR1252WE", 1252, 2, 0x03, "root"},
    {"KR437BIN", 437, 1, 0x01, nullptr},
    {"KR437US", 437, 1, 0x01, "en_US"},
    {"KR850BIN", 850, 1, 0x02, nullptr},
    {"KR850WE", 850, 1, 0x02, "root"},
    {"PX437BIN", 437, 1, 0x01, nullptr},
    {"PX437INT", 437, 1, 0x01, "root"},
    {"PX850INT", 850, 1, 0x02, "root"},
    {"PX1252INT", 1252, 2, 0x03, "root"},
};

const CodePage &PageOf(const LanguageDriverEntry &e) {
  std::string name = (e.platform == 1 ? "DOS" : "WIN") + std::to_string(e.codePage);
  const CodePage *page = CodePage::Find(name);
  if (!page) std::abort();  // the catalogue names only pages ICU always has
  return *page;
}

void BuildTranslation(const CodePage &from, const CodePage &to, Translation &out) {
  for (int b = 0; b < 256; ++b) {
    bool lost = false;
    out.to[b] = to.FromUnicodeLatin(from.ToUnicode(uint8_t(b)), '?', lost);
    out.lost[b] = lost;
  }
}

}  // namespace

LanguageDriver::LanguageDriver(const LanguageDriverEntry &entry) : entry_(entry) {
  const CodePage &page = PageOf(entry);
  const CodePage &ansi = *CodePage::Find("WIN1252");
  BuildTranslation(page, ansi, toAnsi_);
  BuildTranslation(ansi, page, fromAnsi_);
  for (int b = 0; b < 256; ++b) {
    char16_t u = page.ToUnicode(uint8_t(b));
    upper_[b] = lower_[b] = uint8_t(b);
    letter_[b] = false;
    if (u == CodePage::kUndefined) continue;
    letter_[b] = u_isalpha(u);
    int up = page.FromUnicode(char16_t(u_toupper(u)));
    int low = page.FromUnicode(char16_t(u_tolower(u)));
    if (up >= 0) upper_[b] = uint8_t(up);
    if (low >= 0) lower_[b] = uint8_t(low);
  }
  uint8_t order[256];
  std::iota(order, order + 256, 0);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(
      entry.collationLocale ? icu::Collator::createInstance(icu::Locale(entry.collationLocale), status) : nullptr);
  if (collator && U_SUCCESS(status)) {
    collator->setStrength(icu::Collator::TERTIARY);
    // Bytes the set leaves undefined sort after every character.
    std::stable_sort(order, order + 256, [&](uint8_t a, uint8_t b) {
      char16_t ua = page.ToUnicode(a), ub = page.ToUnicode(b);
      if ((ua == CodePage::kUndefined) != (ub == CodePage::kUndefined)) return ub == CodePage::kUndefined;
      if (ua == CodePage::kUndefined) return false;
      UErrorCode s = U_ZERO_ERROR;
      return collator->compare(icu::UnicodeString(UChar(ua)), icu::UnicodeString(UChar(ub)), s) == UCOL_LESS;
    });
  }
  for (int rank = 0; rank < 256; ++rank) weight_[order[rank]] = uint8_t(rank);
}

const LanguageDriver *LanguageDriver::Find(const std::string &name) {
  // Never destroyed, as cursors torn down at exit still read their drivers.
  static auto *built = new std::map<const LanguageDriverEntry *, std::unique_ptr<LanguageDriver>>;
  for (const auto &e : kCatalogue) {
    if (strcasecmp(e.name, name.c_str()) != 0) continue;
    auto &driver = (*built)[&e];
    if (!driver) driver.reset(new LanguageDriver(e));
    return driver.get();
  }
  return nullptr;
}

std::string LanguageDriver::UpperText(std::string text) const {
  for (char &c : text) c = char(upper_[uint8_t(c)]);
  return text;
}

int LanguageDriver::Compare(const uint8_t *a, const uint8_t *b, size_t length) const {
  for (size_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return weight_[a[i]] < weight_[b[i]] ? -1 : 1;
  return 0;
}

size_t Translate(const Translation &t, uint8_t *destination, const uint8_t *source, size_t length) {
  size_t lost = 0;
  for (size_t i = 0; i < length; ++i) {
    lost += t.lost[source[i]];
    destination[i] = t.to[source[i]];
  }
  return lost;
}
