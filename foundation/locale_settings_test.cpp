// The settings that start from the user's locale: English (United States)
// as Windows gives it, and a locale whose conventions differ in every field.
#include "foundation/locale_settings.h"

#include <gtest/gtest.h>

#include "foundation/runtime_settings.h"
#include "platform/win32/kernel/kernel_test_support.h"

namespace {

// Checks how ReadLocaleSettings fills the run-time settings for en_US and for de_DE. Each test
// names its locale in VELMORA_LOCALE before reading, and the fixture resets the shared settings
// record afterwards so that no value carries over.
class LocaleSettings : public ::testing::Test {
 protected:
  void TearDown() override { GetRuntimeSettings() = RuntimeSettings{}; }
};

TEST_F(LocaleSettings, EnglishUnitedStates) {
  ScopedEnv locale("VELMORA_LOCALE", "en_US");
  GetRuntimeSettings() = RuntimeSettings{};
  ReadLocaleSettings();
  const RuntimeSettings &s = GetRuntimeSettings();
  EXPECT_STREQ(s.currencySymbol, "$");
  EXPECT_TRUE(s.currencyLeft);
  EXPECT_EQ(s.decimals, 2);
  EXPECT_EQ(s.dateSeparator, '/');
  // The United States order is month first, LOCALE_IDATE "0", which falls through to format 9.
  EXPECT_EQ(s.dateFormat, 9);
  EXPECT_TRUE(s.century);
  EXPECT_EQ(s.decimalPoint, '.');
  EXPECT_EQ(s.thousandsSeparator, ',');
  EXPECT_EQ(s.timeSeparator, ':');
  EXPECT_STREQ(s.amText, "AM");
  EXPECT_STREQ(s.pmText, "PM");
  EXPECT_FALSE(s.hours24);
  EXPECT_FALSE(s.hourLeadingZero);
}

TEST_F(LocaleSettings, GermanPutsTheCurrencyAfterTheAmountWithABlank) {
  ScopedEnv locale("VELMORA_LOCALE", "de_DE");
  ReadLocaleSettings();
  const RuntimeSettings &s = GetRuntimeSettings();
  // German uses currency form 3: odd puts the symbol on the right, and 2 or more adds the blank on
  // the amount's side. Byte 0x80 is the euro sign in code page 1252.
  EXPECT_STREQ(s.currencySymbol, " \x80");
  EXPECT_FALSE(s.currencyLeft);
  EXPECT_EQ(s.dateSeparator, '.');
  EXPECT_EQ(s.dateFormat, 10);
  EXPECT_EQ(s.decimalPoint, ',');
  EXPECT_EQ(s.thousandsSeparator, '.');
  EXPECT_TRUE(s.hours24);
  EXPECT_TRUE(s.hourLeadingZero);
}

}  // namespace
