// Builds the code-page tables from ICU's converters, decoding each of the 256
// bytes alone; bytes the page leaves undefined map to kUndefined. Code page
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

char16_t BaseLetter(char16_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return CodePage::kUndefined;
  icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString(static_cast<UChar>(c)), status);
  return U_SUCCESS(status) && decomposed.length() > 1 ? decomposed.charAt(0) : CodePage::kUndefined;
}

}  // namespace

void CodePage::Define(uint8_t byte, char16_t c) {
  toUnicode_[byte] = c;
  if (c != kUndefined) fromUnicode_.emplace(c, byte);
}

std::unique_ptr<CodePage> CodePage::FromIcuConverter(const std::string &icuName) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *converter = icuName.empty() ? nullptr : ucnv_open(icuName.c_str(), &status);
  std::unique_ptr<CodePage> page;
  if (converter && U_SUCCESS(status) && ucnv_getMaxCharSize(converter) == 1) {
    page = std::make_unique<CodePage>();
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int b = 0; b < 256; ++b) {
      char byte = static_cast<char>(b);
      UChar unit[2];
      status = U_ZERO_ERROR;
      ucnv_reset(converter);
      int32_t n = ucnv_toUChars(converter, unit, 2, &byte, 1, &status);
      page->Define(uint8_t(b), U_SUCCESS(status) && n == 1 ? unit[0] : kUndefined);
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
  auto found = fromUnicode_.find(c);
  return c == kUndefined || found == fromUnicode_.end() ? -1 : found->second;
}

uint8_t CodePage::FromUnicodeLatin(char16_t c, uint8_t substitute, bool &lost) const {
  int b = FromUnicode(c);
  if (b >= 0) return uint8_t(b);
  lost = true;
  b = c == kUndefined ? -1 : FromUnicode(BaseLetter(c));
  return b >= 0 ? uint8_t(b) : substitute;
}
