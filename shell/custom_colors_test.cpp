// The custom colours of the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "foundation/settings_test_support.h"
#include "shell/custom_colors.h"

namespace {

// Checks that entries fill the colours by position, and that a slot keeps its colour when its
// entry is no number or the list has ended.
class CustomColorsTest : public SettingsFileTest {};

TEST_F(CustomColorsTest, CommaSeparatedNumbersFillTheSixteenColours) {
  // The array outlives each test, so it starts from a known value.
  std::fill(std::begin(CustomColors()), std::end(CustomColors()), 0xFFFFFF);
  WriteFile("[CustomColors]\nColors=255, 65280,x,16711680\n");
  ReadCustomColors();
  EXPECT_EQ(CustomColors()[0], 255u);
  EXPECT_EQ(CustomColors()[1], 65280u);
  EXPECT_EQ(CustomColors()[2], 0xFFFFFFu) << "not a number: kept";
  EXPECT_EQ(CustomColors()[3], 16711680u);
  EXPECT_EQ(CustomColors()[15], 0xFFFFFFu);
}

}  // namespace
