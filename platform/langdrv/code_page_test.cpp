// The code-page tables against ICU's converters: every byte of every page the
// language drivers and the OEM conversions use decodes as ICU decodes that
// byte alone, and every character maps back to the first byte that holds it.
#include "platform/langdrv/code_page.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>

#include <map>
#include <string>

namespace {

// ICU's answer for one byte decoded alone: its one UTF-16 unit, or
// kUndefined when the page leaves it undefined or it needs two units.
char16_t IcuByte(UConverter *converter, uint8_t b) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_reset(converter);
  char byte = static_cast<char>(b);
  UChar unit[2];
  int32_t n = ucnv_toUChars(converter, unit, 2, &byte, 1, &status);
  return U_SUCCESS(status) && n == 1 ? unit[0] : CodePage::kUndefined;
}

TEST(CodePage, EveryByteIsWhatIcuDecodesAndEveryCharacterMapsBackToItsFirstByte) {
  struct Case {
    const char *name, *icuName;
  };
  // The language drivers' DOS pages, a name in lower case, then pages with
  // bytes they leave undefined (1253).
  const Case cases[] = {{"DOS437", "ibm-437"},   {"DOS850", "ibm-850"},       {"dos852", "ibm-852"},
                        {"DOS866", "ibm-866"},   {"DOS737", "ibm-737"},       {"WIN1250", "windows-1250"},
                        {"WIN1251", "windows-1251"}, {"WIN1253", "windows-1253"}, {"WIN874", "windows-874"}};
  for (const Case &c : cases) {
    const CodePage *page = CodePage::Find(c.name);
    ASSERT_NE(page, nullptr) << c.name;
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(c.icuName, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << c.icuName;
    std::map<char16_t, int> first;
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
      char16_t expected = IcuByte(converter, uint8_t(b));
      EXPECT_EQ(page->ToUnicode(uint8_t(b)), expected) << c.name << " byte " << b;
      if (expected == CodePage::kUndefined) ++undefined;
      else first.emplace(expected, b);
    }
    ucnv_close(converter);
    for (int u = 0; u < 0x10000; ++u) {
      auto found = first.find(char16_t(u));
      EXPECT_EQ(page->FromUnicode(char16_t(u)), found == first.end() ? -1 : found->second) << c.name << " U+" << u;
    }
    if (std::string(c.name) == "WIN1253") {
      EXPECT_GT(undefined, 0) << c.name;
    }
  }
  EXPECT_EQ(CodePage::Find("DOS65000"), nullptr);
  EXPECT_EQ(CodePage::Find("UTF8"), nullptr);
}

// A character a page lacks becomes the byte of the first unit of its
// canonical decomposition (its letter without accents) when the page has
// that, as ICU's normalization of the character alone gives it; every
// character of the BMP on both DOS pages the drivers name.
TEST(CodePage, ACharacterThePageLacksBecomesItsUnaccentedLetter) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  for (const char *name : {"DOS437", "DOS850"}) {
    const CodePage *page = CodePage::Find(name);
    ASSERT_NE(page, nullptr);
    int substituted = 0;
    for (int u = 0; u < 0xFFFF; ++u) {
      const char16_t c = char16_t(u);
      int expected = page->FromUnicode(c);
      bool expectLost = expected < 0;
      if (expected < 0) {
        status = U_ZERO_ERROR;
        icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString(static_cast<UChar>(c)), status);
        int base = U_SUCCESS(status) && decomposed.length() > 1 ? page->FromUnicode(decomposed.charAt(0)) : -1;
        if (base >= 0) ++substituted;
        expected = base >= 0 ? base : '?';
      }
      bool lost = false;
      ASSERT_EQ(page->FromUnicodeLatin(c, '?', lost), expected) << name << " U+" << u;
      ASSERT_EQ(lost, expectLost) << name << " U+" << u;
    }
    EXPECT_GT(substituted, 100) << name;
  }
}

}  // namespace
