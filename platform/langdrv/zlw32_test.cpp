// The language-driver library through its C interface: drivers and their
// information, conversions between the ANSI and DOS code pages with lost
// characters reported, case mapping and classes per driver.
#include "platform/langdrv/zlw32.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test body runs between one ZL_InitClient and one ZL_Exit, so a handle from one test has no
// meaning in the next. The assertion in SetUp is fatal: when the library cannot start, the test
// body is skipped instead of failing on each call.
class Zlw32 : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZL_InitClient(1, 1, 1), ZL_OK); }
  void TearDown() override { ZL_Exit(); }

  // Reports a failed open with the driver's name but does not stop the test. The caller then goes
  // on with the handle as the library left it, and closing it is the caller's business.
  ZLHLOCALE Open(const char *driver) {
    ZLHLOCALE locale = 0;
    EXPECT_EQ(ZL_OpenLocaleWithLDName(&locale, ZL_OPEN_STANDARD, driver), ZL_OK) << driver;
    return locale;
  }

  // Converts text between two sets; returns the library's result.
  int Convert(const char *from, const char *to, std::string &text) {
    ZLHCONV conversion = 0;
    EXPECT_EQ(ZL_OpenConversion(&conversion, from, to, ZL_SUBSTITUTE_LATIN), ZL_OK);
    // Converts in place, which works because the sets are single-byte: one byte becomes one byte
    // and the string keeps its size. The added 1 counts the terminating NUL, so "plain" is passed
    // as 6.
    int result = ZL_StrConvert(conversion, text.data(), text.c_str(), int(text.size()) + 1);
    EXPECT_EQ(ZL_CloseConversion(conversion), ZL_OK);
    return result;
  }
};

TEST_F(Zlw32, DriversDescribeThemselves) {
  struct Case {
    const char *driver;
    uint16_t family;
    const char *localeName;
    const char *set;
    uint16_t id;
    const char *description;
    uint16_t order;
  } cases[] = {
      {"KR1252US", 1, "KRENG.WIN1252", "WIN1252", 2, "Koral 1252 English", ZL_ORDER_LINGUISTIC},
      {"kr437bin", 1, "KRBIN.DOS437", "DOS437", 4, "Koral 437 binary", ZL_ORDER_BINARY},
      {"PX850INT", 2, "PXINT.DOS850", "DOS850", 10, "Paradox 850 intl", ZL_ORDER_LINGUISTIC},
  };
  for (const auto &c : cases) {
    ZLHLOCALE locale = Open(c.driver);
    ZLLocaleInfo info{};
    ASSERT_EQ(ZL_GetHlocaleInfo(locale, &info), ZL_OK);
    EXPECT_EQ(info.family, c.family);
    EXPECT_STREQ(info.localeName, c.localeName);
    EXPECT_STREQ(info.characterSetName, c.set);
    uint16_t id = 0;
    // The information record holds no driver id, so the test follows the chain a caller would:
    // "KR1252US" opens a locale named "KRENG.WIN1252", that name gives id 2, and id 2 gives "Koral
    // 1252 English".
    ASSERT_EQ(ZL_GetLDIDFromLocaleName(info.localeName, &id), ZL_OK);
    EXPECT_EQ(id, c.id);
    // 20 bytes is the size the function type asks for. The longest description here has 18
    // characters and a NUL.
    char description[20];
    ASSERT_EQ(ZL_GetLDDescFromLDID(id, description), ZL_OK);
    EXPECT_STREQ(description, c.description);
    ZLCollationInfo collation{};
    ASSERT_EQ(ZL_CollationInfo(locale, ZL_COLLATION_KIND, &collation), ZL_OK);
    EXPECT_EQ(collation.value, c.order);
    char set[32];
    ASSERT_EQ(ZL_GetHlocaleCharacterSetName(locale, set), ZL_OK);
    EXPECT_STREQ(set, c.set);
    EXPECT_EQ(ZL_CloseLocale(locale), ZL_OK);
  }
}

TEST_F(Zlw32, FailuresAreReported) {
  // Starts at a value other than 0, so that the check below proves the failed open cleared the
  // handle.
  ZLHLOCALE locale = 7;
  EXPECT_EQ(ZL_OpenLocaleWithLDName(&locale, ZL_OPEN_STANDARD, "NOSUCH"), ZL_ERR_UNKNOWN_DRIVER);
  EXPECT_EQ(locale, 0u);
  ZLHCONV conversion = 0;
  // "DOS65000" has the right form but names no known page, while "UTF8" lacks both prefixes. The
  // two must end in the same result code.
  EXPECT_EQ(ZL_OpenConversion(&conversion, "WIN1252", "DOS65000", ZL_SUBSTITUTE_LATIN), ZL_ERR_UNKNOWN_CHARSET);
  EXPECT_EQ(ZL_OpenConversion(&conversion, "WIN1252", "UTF8", ZL_SUBSTITUTE_LATIN), ZL_ERR_UNKNOWN_CHARSET);
  locale = Open("KR437US");
  EXPECT_EQ(ZL_CloseLocale(locale), ZL_OK);
  // A closed handle must be refused and not closed twice.
  EXPECT_EQ(ZL_CloseLocale(locale), ZL_ERR_BAD_HANDLE);
  // Shuts the library down early to show that a driver which opened a moment ago is now refused.
  // TearDown calls ZL_Exit once more and ignores its result.
  ZL_Exit();
  EXPECT_EQ(ZL_OpenLocaleWithLDName(&locale, ZL_OPEN_STANDARD, "KR437US"), ZL_ERR_NOT_INITIALISED);
}

// Round trips between the ANSI page and the two DOS pages: letters that both
// sides hold come back unchanged; letters the target lacks become their
// unaccented letter and the conversion reports the loss.
TEST_F(Zlw32, ConversionsBetweenAnsiAndDosPages) {
  struct Case {
    const char *from;
    const char *to;
    std::string text;
    std::string converted;
    // One lost character decides the result of the whole text: in the row from DOS437 to DOS850,
    // 0xB0 is carried over intact, 0xE0 becomes "?", and the call still returns
    // ZL_ERR_LOST_CHARACTERS.
    int result;
  } cases[] = {
      {"WIN1252", "DOS437", "Caf\xE9 \xC4rger \xF1", "Caf\x82 \x8Erger \xA4", ZL_OK},
      {"DOS437", "WIN1252", "Caf\x82 \x8Erger \xA4", "Caf\xE9 \xC4rger \xF1", ZL_OK},
      {"WIN1252", "DOS850", "\xC0\xC1\xC2 \xF8", "\xB7\xB5\xB6 \x9B", ZL_OK},
      {"DOS850", "WIN1252", "\xB7\xB5\xB6 \x9B", "\xC0\xC1\xC2 \xF8", ZL_OK},
      {"WIN1252", "DOS437", "\xC0 \xC3", "A A", ZL_ERR_LOST_CHARACTERS},  // 437 has no accented capitals
      {"WIN1252", "DOS437", "\x80", "?", ZL_ERR_LOST_CHARACTERS},       // the euro sign
      {"DOS437", "DOS850", "\xB0\xE0", "\xB0?", ZL_ERR_LOST_CHARACTERS},  // alpha is not in 850
      {"WIN1252", "WIN1252", "plain", "plain", ZL_OK},
  };
  for (auto c : cases) {
    // Convert overwrites its argument, so it gets a copy and c.text stays as it was for the
    // failure message.
    std::string text = c.text;
    EXPECT_EQ(Convert(c.from, c.to, text), c.result) << c.from << " -> " << c.to << ": " << c.text;
    EXPECT_EQ(text, c.converted) << c.from << " -> " << c.to;
  }
}

TEST_F(Zlw32, CountedAndSingleCharacterForms) {
  ZLHCONV conversion = 0;
  ASSERT_EQ(ZL_OpenConversion(&conversion, "WIN1252", "DOS437", ZL_SUBSTITUTE_LATIN), ZL_OK);
  char text[] = "\xE9\xE9\xE9";
  EXPECT_EQ(ZL_StrnConvert(conversion, text, text, 2), ZL_OK);
  // Only the first two bytes change. The third being still there also shows that no NUL is written
  // after the counted part, since that would cut the string to two characters.
  EXPECT_EQ(std::string(text), "\x82\x82\xE9");
  char one = '\xC0';
  // The buffer form goes by its count alone, so a single char without a terminator will do. It
  // reports a lost accent just as the string forms do.
  EXPECT_EQ(ZL_BufferConvert(conversion, &one, 1), ZL_ERR_LOST_CHARACTERS);
  EXPECT_EQ(one, 'A');
}

TEST_F(Zlw32, CaseAndClassesFollowTheDriversSet) {
  struct Case {
    const char *driver;
    // Codes are held as int in the range 0-255. A plain char may be signed, and 0xE9 would then
    // reach the library as a negative number.
    int character;
    int lower;
    int upper;
    int classes;
  } cases[] = {
      {"KR1252US", 'A', 'a', 'A', ZL_CLASS_UPPER | ZL_CLASS_ALPHA | ZL_CLASS_XDIGIT},
      {"KR1252US", 0xC9, 0xE9, 0xC9, ZL_CLASS_UPPER | ZL_CLASS_ALPHA},  // E acute
      {"KR1252US", 0xE9, 0xE9, 0xC9, ZL_CLASS_LOWER | ZL_CLASS_ALPHA},
      {"KR1252US", 0xFF, 0xFF, 0x9F, ZL_CLASS_LOWER | ZL_CLASS_ALPHA},  // y diaeresis
      {"KR437US", 0x82, 0x82, 0x90, ZL_CLASS_LOWER | ZL_CLASS_ALPHA},   // e acute in 437
      {"KR437US", 0x87, 0x87, 0x80, ZL_CLASS_LOWER | ZL_CLASS_ALPHA},   // c cedilla
      {"KR437US", 0xA0, 0xA0, 0xA0, ZL_CLASS_LOWER | ZL_CLASS_ALPHA},   // a acute: 437 lacks its capital
      {"KR850WE", 0xA0, 0xA0, 0xB5, ZL_CLASS_LOWER | ZL_CLASS_ALPHA},   // 850 has it
      {"KR437US", '7', '7', '7', ZL_CLASS_DIGIT | ZL_CLASS_XDIGIT},
      {"KR437US", ' ', ' ', ' ', ZL_CLASS_SPACE | ZL_CLASS_BLANK},
      {"KR437US", ',', ',', ',', ZL_CLASS_PUNCT},
  };
  for (const auto &c : cases) {
    ZLHLOCALE locale = Open(c.driver);
    EXPECT_EQ(ZLN_ToLower(locale, c.character), c.lower) << c.driver << " " << c.character;
    EXPECT_EQ(ZLN_ToUpper(locale, c.character), c.upper) << c.driver << " " << c.character;
    // Asking for every class at once makes the result show exactly which ones the character has:
    // '7' must give 0x084, digit and hexadecimal digit. This is stricter than the non-zero answer
    // the interface promises.
    int all = ZL_CLASS_UPPER | ZL_CLASS_LOWER | ZL_CLASS_DIGIT | ZL_CLASS_SPACE | ZL_CLASS_PUNCT |
              ZL_CLASS_CNTRL | ZL_CLASS_BLANK | ZL_CLASS_XDIGIT | ZL_CLASS_ALPHA;
    EXPECT_EQ(ZLN_IsClass(locale, c.character, all), c.classes) << c.driver << " " << c.character;
  }
  ZLHLOCALE system = 0;
  ASSERT_EQ(ZLN_GetSysLocale(&system), ZL_OK);
  // The literal is split after \xDF because a hexadecimal escape takes in all the hex digits that
  // follow, and the "e" would become part of it.
  char text[] = "stra\xDF" "e \xE0 la";
  ASSERT_EQ(ZLN_StrUpper(system, text), ZL_OK);
  EXPECT_EQ(std::string(text), "STRA\xDF" "E \xC0 LA");  // sharp s has no one-letter capital
}

}  // namespace
