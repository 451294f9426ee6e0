// Font descriptions and the "Fonts" section: faces, sizes, style letters and
// families, and the keys that are skipped.
#include "foundation/font_settings.h"

#include <gtest/gtest.h>

#include "foundation/settings_test_support.h"

namespace {

// Checks the description parser by itself and then the loading of the "Fonts" section into the
// font map. The first test runs a table of descriptions through ParseFontDescription and compares
// each field of the result. The second writes a settings file, calls LoadFontSettings and looks at
// the map, which outlives a test and so is emptied after each one.
TEST(ParseFontDescription, FacesSizesStylesAndFamilies) {
  struct Case {
    const char *text;
    const char *face;
    int16_t size;
    uint8_t flags;
    uint8_t family;
  } cases[] = {
      {"Arial,10,BU,SWISS", "Arial", 10, kFontBold | kFontUnderline, kFontFamilySwiss},
      {"Arial,10,SWISS", "Arial", 10, 0, kFontFamilySwiss},
      {"Arial,200", "Arial", 12, 0, kFontFamilyModern},
      {"Arial,10,BX,SWISS", "Arial", 10, 0, kFontFamilyModern},
      {"Arial,10,SWISS,B", "Arial", 10, 0, kFontFamilyModern},  // the family must be the last field
      {"  Courier New", "Courier New", 12, 0, kFontFamilyModern},
      {"Times,0,irls,roman", "Times", 12, kFontItalic | kFontRegular | kFontLight | kFontStrikeOut, kFontFamilyRoman},
      {"Symbol,-4,,script", "Symbol", 12, 0, kFontFamilyScript},  // no letters, then the family
      {"A face longer than thirty-one characters,9", "A face longer than thirty-one c", 9, 0, kFontFamilyModern},
  };
  for (const Case &c : cases) {
    // Each row needs a new font, because the parser adds to the flags and does not clear them.
    CFontInfo font;
    ASSERT_TRUE(ParseFontDescription(c.text, font)) << c.text;
    EXPECT_STREQ(font.face, c.face) << c.text;
    EXPECT_EQ(font.pointSize, c.size) << c.text;
    EXPECT_EQ(font.flags, c.flags) << c.text;
    EXPECT_EQ(font.family, c.family) << c.text;
  }
  CFontInfo font;
  EXPECT_FALSE(ParseFontDescription(" \t", font));
}

class FontSettingsTest : public SettingsFileTest {
 protected:
  void TearDown() override { GetFontMap().clear(); }
};

TEST_F(FontSettingsTest, NumberedKeysFillTheFontMap) {
  // Only 1 and 7 are kept: 0, -3 and x give no number above 0, and 9 has an empty value. The key
  // "7 big" counts by its leading digits.
  WriteFile("[Fonts]\n1=Arial,10,B\n0=Zero,8\n-3=Negative,8\n7 big=Times,14,roman\n9=\nx=NoNumber\n");
  LoadFontSettings();
  FontMap &fonts = GetFontMap();
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_STREQ(fonts.at(1)->face, "Arial");
  EXPECT_EQ(fonts.at(1)->flags, kFontFromSettings | kFontBold);
  EXPECT_EQ(fonts.at(1)->charSet, 1);
  EXPECT_STREQ(fonts.at(7)->face, "Times");
  EXPECT_EQ(fonts.at(7)->family, kFontFamilyRoman);
}

}  // namespace
