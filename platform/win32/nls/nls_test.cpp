// The ANSI text functions and comparison in the user's locale: English
// (United States) order on every machine, accented letters in their place,
// and the OEM round trip of code page 437.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstring>
#include <string>

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/nls/ansi_text.h"
#include "platform/win32/nls/compare_string.h"
#include "platform/win32/nls/locale_info.h"
#include "platform/win32/nls/multi_byte.h"

namespace {

TEST(CompareString, UserLocaleIsEnglishUnitedStates) {
  EXPECT_STREQ(UserLocaleName(), "en_US");
  struct Case {
    const char *a;
    const char *b;
    int exact;     // lstrcmpA
    int noCase;    // lstrcmpiA
  } cases[] = {
      {"apple", "Banana", -1, -1},          // letters before case
      {"a", "A", -1, 0},                    // small before capital, equal without case
      {"cote", "c\xF4te", -1, -1},          // an accent sorts after the plain letter
      {"c\xF4te", "cotf", -1, -1},          // ...but before the next letter
      {"\xC9t\xE9", "\xE9t\xE9", 1, 0},
      {"abc", "abc", 0, 0},
      {"ab", "abc", -1, -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(lstrcmpA(c.a, c.b), c.exact) << c.a << " / " << c.b;
    EXPECT_EQ(lstrcmpiA(c.a, c.b), c.noCase) << c.a << " / " << c.b;
  }
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, "abcX", 3, "abcY", 3), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0x10, "a", -1, "b", -1), 0);
}

// The equality-only question answers as lstrcmpiA does for every pair of
// printable ASCII characters and for texts at the edges of its own path:
// control characters (which the collator ignores), spaces, lengths and
// letters beyond ASCII, in the default locale and in locales that collate
// ASCII otherwise.
TEST(CompareString, EqualityWithoutCaseIsTheCollatorsAnswer) {
  for (int x = 0x20; x < 0x7F; ++x)
    for (int y = 0x20; y < 0x7F; ++y) {
      const char a[] = {char(x), 0}, b[] = {char(y), 0};
      ASSERT_EQ(EqualStringsNoCaseA(a, b), lstrcmpiA(a, b) == 0) << x << " / " << y;
    }
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"PRN", "prn", true},
      {"C:\\TMP\\Report.TXT", "c:\\tmp\\report.txt", true},
      {"a\x01" "b", "ab", true},        // a control character is ignorable
      {"lpt1\t", "LPT1", false},         // a tab is not
      {"a b", "ab", false},
      {"abc", "abc ", false},
      {"", "", true},
      {"", "a", false},
      {"\xC9T\xC9", "\xE9t\xE9", true},  // beyond ASCII
      {"\xC9T\xC9", "ete", false},
      {"Stra\xDF" "e", "STRASSE", false},
      {"I", "i", true},
  };
  for (const char *locale : {"en_US", "de_DE", "en_US_POSIX", "tr_TR"}) {
    ScopedEnv chosen("VELMORA_LOCALE", locale);
    for (const Case &c : cases) {
      EXPECT_EQ(lstrcmpiA(c.a, c.b) == 0, c.equal) << locale << ": " << c.a << " / " << c.b;
      EXPECT_EQ(EqualStringsNoCaseA(c.a, c.b), c.equal) << locale << ": " << c.a << " / " << c.b;
    }
  }
  EXPECT_TRUE(EqualStringsNoCaseA(nullptr, ""));
}

TEST(AnsiText, CaseAndClassesOfAnsiLetters) {
  char text[] = "\xE9t\xE9 \xFF stra\xDF" "e 1";
  CharUpperBuffA(text, sizeof text - 1);
  EXPECT_EQ(std::string(text), "\xC9T\xC9 \x9F STRA\xDF" "E 1");
  CharLowerBuffA(text, sizeof text - 1);
  EXPECT_EQ(std::string(text), "\xE9t\xE9 \xFF stra\xDF" "e 1");
  EXPECT_TRUE(IsCharAlphaA('\xE9'));
  EXPECT_TRUE(IsCharLowerA('\xE9'));
  EXPECT_TRUE(IsCharUpperA('\xC9'));
  EXPECT_FALSE(IsCharAlphaA('1'));
  EXPECT_TRUE(IsCharAlphaNumericA('1'));
  EXPECT_FALSE(IsCharAlphaNumericA('\xA7'));  // section sign
}

// The kernel's 1252 case rules, which these functions use, are the Unicode
// simple case mappings of every byte that has its partner in the code page.
TEST(AnsiText, CaseOfEveryByteIsTheUnicodeMapping) {
  for (int b = 0; b < 256; ++b) {
    WCHAR wide = 0;
    char c = static_cast<char>(b);
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, &c, 1, &wide, 1), 1);
    for (bool upper : {true, false}) {
      WCHAR mapped = WCHAR(upper ? u_toupper(wide) : u_tolower(wide));
      char expected = c;
      BOOL lost = FALSE;
      char back = 0;
      if (WideCharToMultiByte(CP_ACP, 0, &mapped, 1, &back, 1, nullptr, &lost) == 1 && !lost) expected = back;
      char actual = c;
      upper ? CharUpperBuffA(&actual, 1) : CharLowerBuffA(&actual, 1);
      EXPECT_EQ(actual, expected) << std::hex << b << (upper ? " upper" : " lower");
    }
  }
}

TEST(AnsiText, OemRoundTripAndBestFit) {
  char oem[16];
  ASSERT_TRUE(CharToOemA("Caf\xE9 \xC0 \x80", oem));
  EXPECT_EQ(std::string(oem), "Caf\x82 A ?");
  char ansi[16];
  ASSERT_TRUE(OemToCharA("Caf\x82 \xB0", ansi));
  EXPECT_EQ(std::string(ansi), "Caf\xE9 ?");  // a shade block has no ANSI character
  char buffer[] = "\xE9\xE9";
  ASSERT_TRUE(CharToOemBuffA(buffer, buffer, 1));
  EXPECT_EQ(std::string(buffer), "\x82\xE9");
}


std::string Through(UINT from, UINT to, const std::string &text, BOOL *lost = nullptr) {
  WCHAR wide[64];
  int n = MultiByteToWideChar(from, 0, text.data(), int(text.size()), wide, 64);
  char out[128];
  int m = WideCharToMultiByte(to, 0, wide, n, out, sizeof out, nullptr, lost);
  return std::string(out, size_t(m));
}

// Text of the program's code pages round-trips through UTF-8 at the edges,
// and between the ANSI and DOS pages where both hold the letter.
TEST(MultiByte, CodePagesAndUtf8AtTheEdges) {
  struct Case {
    UINT from, to;
    std::string text, converted;
    BOOL lost;
  } cases[] = {
      {1252, CP_UTF8, "Caf\xE9 \x80", "Caf\xC3\xA9 \xE2\x82\xAC", FALSE},
      {CP_UTF8, 1252, "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80", FALSE},
      {437, CP_UTF8, "\x82\xE1\xB0", "\xC3\xA9\xC3\x9F\xE2\x96\x91", FALSE},
      {CP_UTF8, 850, "\xC3\x80 \xC3\xB8", "\xB7 \x9B", FALSE},
      {850, 437, "\x82\x9B", "\x82?", TRUE},    // o slash is not in 437
      {CP_UTF8, CP_ACP, "\xE4\xB8\xAD", "?", TRUE},
      {CP_OEMCP, CP_ACP, "\x8E", "\xC4", FALSE},
  };
  for (const auto &c : cases) {
    BOOL lost = 2;
    EXPECT_EQ(Through(c.from, c.to, c.text, &lost), c.converted) << c.from << " -> " << c.to;
    EXPECT_EQ(lost, c.lost) << c.from << " -> " << c.to;
  }
  WCHAR wide[4];
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);  // measuring, NUL included
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3", 1, wide, 4), 0);     // cut UTF-8
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abcdef", 6, wide, 4), 0);   // no room
}

// Day and month names and the date order, of the user's locale and of 1033.
TEST(LocaleInfo, NamesAndDateOrder) {
  struct Case {
    LCID locale;
    LCTYPE type;
    const char *text;
  } cases[] = {
      {LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, "Mon"},
      {LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1 + 6, "Sun"},
      {LANG_ENGLISH_US, LOCALE_SDAYNAME1 + 2, "Wednesday"},
      {LANG_ENGLISH_US, LOCALE_SABBREVMONTHNAME1 + 11, "Dec"},
      {LOCALE_SYSTEM_DEFAULT, LOCALE_SMONTHNAME1, "January"},
      {LANG_ENGLISH_US, LOCALE_IDATE, "0"},
  };
  for (const auto &c : cases) {
    char text[80] = {};
    EXPECT_EQ(GetLocaleInfoA(c.locale, c.type, text, sizeof text), int(std::strlen(c.text)) + 1) << c.type;
    EXPECT_STREQ(text, c.text);
  }
  EXPECT_EQ(GetLocaleInfoA(LANG_ENGLISH_US, LOCALE_SMONTHNAME1 + 8, nullptr, 0), 10);  // "September" and the NUL
  char small[3];
  EXPECT_EQ(GetLocaleInfoA(LANG_ENGLISH_US, LOCALE_SMONTHNAME1, small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetLocaleInfoA(1031, LOCALE_SMONTHNAME1, small, sizeof small), 0);
  EXPECT_EQ(GetLocaleInfoA(LANG_ENGLISH_US, 0x9999, small, sizeof small), 0);
}

// Another user locale gives its own names (in the ANSI code page) and order.
TEST(LocaleInfo, AnotherUserLocale) {
  ScopedEnv locale("VELMORA_LOCALE", "de_DE");
  char text[80] = {};
  EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 2, text, sizeof text), 0);
  EXPECT_STREQ(text, "M\xE4rz");
  EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, text, sizeof text), 0);
  EXPECT_STREQ(text, "1");
  EXPECT_GT(GetLocaleInfoA(LANG_ENGLISH_US, LOCALE_SMONTHNAME1 + 2, text, sizeof text), 0);
  EXPECT_STREQ(text, "March");
}

// A locale's day and month names are made on their first request, after
// its other texts, and come out the same.
TEST(LocaleInfo, NamesAskedAfterTheOtherTexts) {
  ScopedEnv locale("VELMORA_LOCALE", "fr_FR");
  char text[80] = {};
  EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDATE, text, sizeof text), 0);
  EXPECT_STREQ(text, "1");
  EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 1, text, sizeof text), 0);
  EXPECT_STREQ(text, "f\xE9vrier");
  EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVDAYNAME1, text, sizeof text), 0);
  EXPECT_STREQ(text, "lun.");
  EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_S1159, text, sizeof text), 0);
  EXPECT_STREQ(text, "AM");
}

// The number, currency, date and time conventions, for English (United
// States) as Windows gives them and for another locale from its own data.
TEST(LocaleInfo, NumberCurrencyDateAndTimeConventions) {
  struct Case {
    const char *locale;
    LCTYPE type;
    const char *text;
  } cases[] = {
      {"en_US", LOCALE_SDECIMAL, "."},  {"en_US", LOCALE_STHOUSAND, ","}, {"en_US", LOCALE_IDIGITS, "2"},
      {"en_US", LOCALE_SCURRENCY, "$"}, {"en_US", LOCALE_ICURRENCY, "0"}, {"en_US", LOCALE_SDATE, "/"},
      {"en_US", LOCALE_ICENTURY, "1"},  {"en_US", LOCALE_STIME, ":"},     {"en_US", LOCALE_ITIME, "0"},
      {"en_US", LOCALE_ITLZERO, "0"},   {"en_US", LOCALE_S1159, "AM"},    {"en_US", LOCALE_S2359, "PM"},
      {"de_DE", LOCALE_SDECIMAL, ","},  {"de_DE", LOCALE_STHOUSAND, "."}, {"de_DE", LOCALE_SCURRENCY, "\x80"},
      {"de_DE", LOCALE_ICURRENCY, "3"}, {"de_DE", LOCALE_SDATE, "."},     {"de_DE", LOCALE_ITIME, "1"},
      {"de_DE", LOCALE_ITLZERO, "1"},   {"ja_JP", LOCALE_IDIGITS, "0"},   {"ja_JP", LOCALE_IDATE, "2"},
  };
  for (const Case &c : cases) {
    ScopedEnv locale("VELMORA_LOCALE", c.locale);
    char text[80] = {};
    EXPECT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, c.type, text, sizeof text), 0) << c.locale << " " << c.type;
    EXPECT_STREQ(text, c.text) << c.locale << " " << c.type;
  }
}

}  // namespace
