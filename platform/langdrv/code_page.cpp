// Builds the code-page tables from ICU's converters, decoding the 256 bytes in
// one pass that skips the bytes the page leaves undefined (the offsets say
// which byte each character came from); those bytes map to kUndefined. Code page
// 1252, the program's own, comes from the kernel layer's table instead, so
// that every layer reads the same characters for it. Unaccented letters come
// from the canonical decomposition (NFD) of a character.
#include "platform/langdrv/code_page.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>

#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/kernel/ansi_text.h"

namespace {

std::mutex lock;
std::map<std::string, std::unique_ptr<CodePage>> pages;  // by upper-case name, null when unknown

std::string IcuConverterName(const std::string &name) {
  std::string prefix = name.substr(0, 3);
  std::string digits = name.size() > 3 ? name.substr(3) : std::string();
  for (char c : digits)
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::string();
  if (digits.empty()) return std::string();
  if (prefix == "WIN") return "windows-" + digits;
  if (prefix == "DOS") return "ibm-" + digits;
  return std::string();
}

// The first unit of the character's canonical decomposition when it has one
// longer than itself (a letter with its accents); the decomposition is
// looked up, not the character's text normalized.
char16_t BaseLetter(char16_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return CodePage::kUndefined;
  icu::UnicodeString decomposed;
  return nfd->getDecomposition(c, decomposed) && decomposed.length() > 1 ? decomposed.charAt(0) : CodePage::kUndefined;
}

}  // namespace

void CodePage::Define(uint8_t byte, char16_t c) {
  toUnicode_[byte] = c;
  if (c == kUndefined) return;
  std::unique_ptr<ReverseRow> &row = fromUnicode_[c >> 8];
  if (!row) {
    row = std::make_unique<ReverseRow>();
    row->fill(-1);
  }
  // The first byte defined for a character is its byte.
  if ((*row)[c & 0xFF] < 0) (*row)[c & 0xFF] = byte;
}

std::unique_ptr<CodePage> CodePage::FromIcuConverter(const std::string &icuName) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *converter = icuName.empty() ? nullptr : ucnv_open(icuName.c_str(), &status);
  std::unique_ptr<CodePage> page;
  if (converter && U_SUCCESS(status) && ucnv_getMaxCharSize(converter) == 1) {
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
    char bytes[256];
    for (int b = 0; b < 256; ++b) bytes[b] = static_cast<char>(b);
    // Room for two units a byte: a byte decoding to more than one unit
    // (a character beyond the BMP) is one the page cannot hold in a char16_t.
    UChar units[512];
    int32_t offsets[512];
    UChar *end = units;
    const char *source = bytes;
    ucnv_toUnicode(converter, &end, units + 512, &source, bytes + 256, offsets, true, &status);
    if (U_SUCCESS(status)) {
      page = std::make_unique<CodePage>();
      int count[256] = {};
      char16_t decoded[256];
      for (const UChar *unit = units; unit < end; ++unit) {
        int32_t b = offsets[unit - units];
        if (b >= 0 && b < 256 && count[b]++ == 0) decoded[b] = *unit;
      }
      for (int b = 0; b < 256; ++b) page->Define(uint8_t(b), count[b] == 1 ? decoded[b] : kUndefined);
    }
  }
  if (converter) ucnv_close(converter);
  return page;
}

const CodePage *CodePage::Find(const std::string &requested) {
  std::string name = requested;
  for (char &c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::lock_guard<std::mutex> hold(lock);
  auto found = pages.find(name);
  if (found != pages.end()) return found->second.get();
  std::unique_ptr<CodePage> page;
  if (name == "WIN1252") {
    page = std::make_unique<CodePage>();
    for (int b = 0; b < 256; ++b) page->Define(uint8_t(b), AnsiToUnicode(static_cast<char>(b)));
  } else {
    page = FromIcuConverter(IcuConverterName(name));
  }
  if (page) page->name_ = name;
  return pages.emplace(name, std::move(page)).first->second.get();
}

int CodePage::FromUnicode(char16_t c) const {
  const ReverseRow *row = fromUnicode_[c >> 8].get();
  return c == kUndefined || !row ? -1 : (*row)[c & 0xFF];
}

uint8_t CodePage::FromUnicodeLatin(char16_t c, uint8_t substitute, bool &lost) const {
  int b = FromUnicode(c);
  if (b >= 0) return uint8_t(b);
  lost = true;
  b = c == kUndefined ? -1 : FromUnicode(BaseLetter(c));
  return b >= 0 ? uint8_t(b) : substitute;
}
