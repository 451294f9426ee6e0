// Values through pictures as a user's template and codes show them: numbers
// merged into digit positions with separators, fill and currency, overflow
// as stars, the display marks of negative numbers, logical letters, date
// texts read back into digits, the default templates and the splitting of a
// picture clause.
#include "foundation/picture_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/compiler_messages.h"
#include "foundation/foundation_test_support.h"
#include "foundation/picture_dates.h"
#include "foundation/picture_template.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"

namespace {

class PictureFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetRuntimeSettings();
    LoadCompilerMessages([](int id) { return std::string(LoadResString(id)); });
  }
  void TearDown() override {
    LoadCompilerMessages([](int) { return std::string(); });
    GetRuntimeSettings() = saved_;
  }

  static std::string Number(long double x, const char *pictureTemplate, const char *codes,
                            int mode = kPictureDisplay) {
    ScopedCell value;
    CVar::SetFloat(*value, x);
    return FormatNumberPicture(pictureTemplate, codes, mode, *value);
  }
  static std::string Integer(int32_t n, const char *pictureTemplate, const char *codes) {
    ScopedCell value;
    CVar::SetInt(*value, n);
    return FormatNumberPicture(pictureTemplate, codes, kPictureDisplay, *value);
  }

  RuntimeSettings saved_;
  ScopedResourceLibrary library_;
};

// The template's digit positions take the digits from the right; commas
// facing digits become the separator setting, those in front of the number
// the fill; an integer part longer than the template turns every digit
// position into a star.
TEST_F(PictureFormatTest, NumbersFillTheirTemplates) {
  const struct {
    long double x;
    const char *pictureTemplate, *codes, *text;
  } cases[] = {
      {1234.5, "9,999.99", nullptr, "1,234.50"},
      {34.5, "9,999.99", nullptr, "   34.50"},
      {12345.5, "9,999.99", nullptr, "*,***.**"},
      {999.999, "999.99", nullptr, "***.**"},  // the rounding carries past the template
      {0.5, "9.99", nullptr, "0.50"},
      {-12.3, "999.99", nullptr, "-12.30"},
      {-12.3, "999.99", "(", "( 12.30)"},
      {12.3, "999.99", "(", "  12.30 "},
      {-12.3, "999.99", "X", " 12.30 DB"},
      {12.3, "999.99", "C", " 12.30 CR"},
      {0, "999.99", "C", "  0.00"},
      {-5, "9999", "L", "-005"},
      {42, "***9", nullptr, "**42"},
      {42, "99-99", nullptr, "  -42"},  // a literal stays in its place
      {0, "999.99", "Z", "      "},
      {7, "9999", "B", "7   "},
      {7, "9999", "BT", "7"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(Number(c.x, c.pictureTemplate, c.codes), c.text) << static_cast<double>(c.x) << " " << c.pictureTemplate;
}

TEST_F(PictureFormatTest, TheSeparatorAndThePointAreTheSettings) {
  GetRuntimeSettings().thousandsSeparator = '.';
  GetRuntimeSettings().decimalPoint = ',';
  EXPECT_EQ(Number(1234.5, "9,999.99", nullptr), "1.234,50");
}

// "$" in the template fills in front of the number with the currency
// symbol, from its last character leftwards and its first repeated; with
// the symbol on the right, or with too few fill positions, it fills blanks.
TEST_F(PictureFormatTest, CurrencyFillsTheFrontOfTheNumber) {
  EXPECT_EQ(Integer(5, "$$$9", nullptr), "$$$5");
  std::strcpy(GetRuntimeSettings().currencySymbol, "DM");
  EXPECT_EQ(Integer(5, "$$$9", nullptr), "DDM5");
  EXPECT_EQ(Integer(5, "$9", nullptr), " 5");
  // The "$" code writes the symbol just before the first digit.
  EXPECT_EQ(Integer(5, "9999", "$"), " DM5");
  GetRuntimeSettings().currencyLeft = false;
  EXPECT_EQ(Integer(5, "$$$9", nullptr), "   5");
  EXPECT_EQ(Integer(5, "9999", "$"), "   5DM");
}

TEST_F(PictureFormatTest, NumbersWithoutTemplateKeepTheirWidth) {
  EXPECT_EQ(Integer(42, nullptr, nullptr), "        42");
  EXPECT_EQ(Integer(42, nullptr, "L"), "0000000042");
  EXPECT_EQ(Integer(-42, nullptr, "L"), "-000000042");
  EXPECT_EQ(Integer(42, nullptr, "T"), "42");
  EXPECT_EQ(Number(2.5, nullptr, "T"), "2.50");  // the decimals setting
  // "E" is a date code: a number keeps its text.
  EXPECT_EQ(Integer(12345, nullptr, "E"), "     12345");
  ScopedCell blank;
  CVar::SetBlank(*blank, TAG_BLANK_INT, 0);
  EXPECT_EQ(FormatNumberPicture(nullptr, nullptr, kPictureDisplay, *blank), std::string(10, ' '));
}

TEST_F(PictureFormatTest, ScientificKeepsTheWidth) {
  EXPECT_EQ(Number(1234.5, nullptr, "^"), " .12345000E+4");
  EXPECT_EQ(Number(-0.05, nullptr, "^"), "-.50000000E-1");
  EXPECT_EQ(Number(0, nullptr, "^"), " .00000000E+0");
}

TEST_F(PictureFormatTest, DisplayMarksOnlyInDisplayMode) {
  EXPECT_EQ(Number(-12.3, "999.99", "(", kPictureEditBuffer), "-12.30");
  EXPECT_EQ(Number(7, "9999", "B", kPictureDisplay | kPictureKeepJustification), "   7");
}

// Character texts: the template merge, then the codes; "S" cuts a display
// at its width or at the value's own length.
TEST_F(PictureFormatTest, CharacterTextsTakeTemplateAndCodes) {
  const struct {
    const char *text, *pictureTemplate, *codes;
    int mode;
    const char *shown;
  } cases[] = {
      {"abc", "!!!", nullptr, kPictureDisplay, "ABC"},
      {"1234567", "999-9999", "R", kPictureDisplay, "123-4567"},
      {"1234567", "999-9999", nullptr, kPictureDisplay, "123-567"},
      {"abcdef", nullptr, "S3", kPictureDisplay, "abc"},
      {"abcdef", nullptr, "S3", kPictureEditBuffer, "abcdef"},
      {"ab", nullptr, "S5", kPictureDisplay, "ab"},
      {"  ab  ", nullptr, "T!", kPictureDisplay, "AB"},
      {"ab  ", nullptr, "J", kPictureDisplay, "  ab"},
  };
  for (const auto &c : cases) {
    ScopedCell value;
    CVar::SetStringRef(*value, c.text, static_cast<int32_t>(std::strlen(c.text)));
    EXPECT_EQ(FormatCharacterPicture(c.pictureTemplate, c.codes, c.mode, *value), c.shown) << c.text;
  }
}

TEST_F(PictureFormatTest, LogicalsShowLettersOfTheirValue) {
  ScopedCell truth, falsity, blank;
  CVar::SetLogical(*truth, 1);
  CVar::SetLogical(*falsity, 0);
  CVar::SetBlank(*blank, TAG_BLANK_LOGICAL, 0);
  EXPECT_EQ(FormatLogicalPicture(nullptr, nullptr, kPictureDisplay, *truth), "true");
  EXPECT_EQ(FormatLogicalPicture("Y", nullptr, kPictureDisplay, *truth), "Y");  // the English yes letter
  EXPECT_EQ(FormatLogicalPicture("L", nullptr, kPictureDisplay, *falsity), "f");
  EXPECT_EQ(FormatLogicalPicture("(Y)", nullptr, kPictureDisplay, *falsity), "(N)");
  EXPECT_EQ(FormatLogicalPicture(nullptr, nullptr, kPictureDisplay, *blank), " ");
}

TEST_F(PictureFormatTest, DatesUnderRTakeTheTemplatesNines) {
  GetRuntimeSettings().dateFormat = 9;  // month, day, year
  GetRuntimeSettings().century = true;
  ScopedCell date;
  CVar::SetDateConst(*date, DayNumberFromParts(2024, 1, 15, false));
  EXPECT_EQ(FormatDatePicture(nullptr, nullptr, kPictureDisplay, *date), "01/15/2024");
  // Longer than eleven characters: the whole template is laid.
  EXPECT_EQ(FormatDatePicture("[9999999999] <<", "R", kPictureDisplay, *date), "[01/15/2024] <<");
  EXPECT_EQ(FormatDatePicture("99-99", "R", kPictureDisplay, *date), "01-/1");
}

TEST_F(PictureFormatTest, DefaultTemplatesFollowTheSettings) {
  RuntimeSettings &settings = GetRuntimeSettings();
  settings.dateFormat = 9;
  settings.century = true;
  settings.dateSeparator = '/';
  settings.timeSeparator = ':';
  EXPECT_EQ(BuildDateTemplateFromFormat(), "99/99/9999");
  EXPECT_EQ(BuildTimeTemplate(), "99:99:99");
  EXPECT_EQ(BuildDateTimeTemplate(), "99/99/9999 99:99:99");
  settings.century = false;
  settings.dateSeparator = '.';
  settings.timeSeparator = '.';
  EXPECT_EQ(BuildDateTemplateFromFormat(), "99.99.99");
  EXPECT_EQ(BuildDateTimeTemplate(), "99.99.99 99.99.99");
}

// A date text read back into YYYYMMDD: blank parts become zeros, a
// two-digit year takes its century from the reference date (19 without),
// and a text with nothing in it answers that it is empty.
TEST_F(PictureFormatTest, DateTextsReadBackIntoDigits) {
  RuntimeSettings &settings = GetRuntimeSettings();
  settings.dateFormat = 9;  // month, day, year
  settings.century = false;
  ScopedCell reference, blank;
  CVar::SetDateConst(*reference, DayNumberFromParts(2031, 5, 5, false));
  CVar::SetDateConst(*blank, kBlankDay);
  const struct {
    const char *text;
    const CVar *reference;
    bool empty;
    const char *digits;
  } cases[] = {
      {"  /  /  ", nullptr, true, "19000000"},
      {"03/  /  ", nullptr, false, "19000300"},
      {"3 /4 /7 ", nullptr, false, "19070304"},  // trailing blanks cut, right-aligned
      {"12/31/99", &*reference, false, "20991231"},
      {"12/31/99", &*blank, false, "19991231"},
      {"12/31/99 BC", nullptr, false, "19991231B"},
  };
  for (const auto &c : cases) {
    std::string digits;
    EXPECT_EQ(DateTextToDigits(c.text, digits, c.reference), c.empty) << c.text;
    EXPECT_EQ(digits, c.digits) << c.text;
  }
  settings.century = true;
  settings.dateFormat = 3;  // day, month, year
  std::string digits;
  EXPECT_TRUE(DateTextToDigits("  /  /    ", digits, nullptr));
  EXPECT_EQ(digits.substr(2), "000000");
  EXPECT_FALSE(DateTextToDigits("31/12/1999", digits, nullptr));
  EXPECT_EQ(digits, "19991231");
  // A four-digit year typed as two: the current century goes in front.
  EXPECT_FALSE(DateTextToDigits("31/12/07  ", digits, nullptr));
  EXPECT_EQ(digits.substr(2), "071231");
  EXPECT_NE(digits.substr(0, 2), "07");
}

TEST_F(PictureFormatTest, PictureClausesSplitIntoCodesAndTemplate) {
  const struct {
    const char *picture, *prefix;
    bool hasCodes;
    const char *codes;
    bool hasTemplate;
    const char *pictureTemplate;
  } cases[] = {
      {"@!", nullptr, true, "!", false, ""},
      {"@r! 999-9999", nullptr, true, "R!", true, "999-9999"},
      {"@!    AAA", nullptr, true, "!", true, "AAA"},
      {"999.99", nullptr, false, "", true, "999.99"},
      {"999.99", "$", true, "$", true, "999.99"},
      {"@zm Yes,No", nullptr, true, "ZM Yes,No", false, ""},
      {"999", "R (", true, "R", true, "( 999"},
      {"", nullptr, false, "", false, ""},
  };
  for (const auto &c : cases) {
    const PictureClause clause = SplitPictureClause(c.picture, c.prefix);
    EXPECT_EQ(clause.hasCodes, c.hasCodes) << c.picture;
    EXPECT_EQ(clause.codes, c.codes) << c.picture;
    EXPECT_EQ(clause.hasTemplate, c.hasTemplate) << c.picture;
    EXPECT_EQ(clause.pictureTemplate, c.pictureTemplate) << c.picture;
  }
  EXPECT_EQ(FunctionWidth("!S12T"), 12);
  EXPECT_EQ(FunctionWidth("!MS12"), 0);
}

}  // namespace
