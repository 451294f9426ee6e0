// The xBase colour table: its start-up contents and how new colours take
// entries until the last one is reused.
#include "script/vm/color_table.h"

#include <gtest/gtest.h>

namespace {

class ColorTableTest : public testing::Test {
 protected:
  void SetUp() override { InitColorTable(); }
  void TearDown() override { InitColorTable(); }
};

TEST_F(ColorTableTest, StartsWithTheBasicColoursAndTheButtonColours) {
  const COLORREF expected[kStartupColorCount] = {
      0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,  // N B G BG R RB GR W
      0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,  // the same with "+"
      0xC0C0C0, 0x000000,  // the classic button face and button text
  };
  EXPECT_EQ(ColorTableCount(), kStartupColorCount);
  for (int i = 0; i < kStartupColorCount; ++i) EXPECT_EQ(ColorTableColor(uint8_t(i)), expected[i]) << i;
}

TEST_F(ColorTableTest, NewColoursTakeTheNextEntryAndTheLastEntryIsReused) {
  EXPECT_EQ(ColorIndex(0x0000FF), 12) << "red is a basic colour";
  EXPECT_EQ(ColorIndex(0xAB0000FF), 12) << "only the colour's 24 bits count";
  EXPECT_EQ(ColorIndex(0xC0C0C0), 7) << "the first entry that holds it";
  EXPECT_EQ(ColorIndex(0x123456), 18);
  EXPECT_EQ(ColorIndex(0x123456), 18);
  EXPECT_EQ(ColorTableCount(), 19);

  for (COLORREF color = 0x010000; ColorTableCount() < 255; color += 0x010000) ColorIndex(color);
  EXPECT_EQ(ColorIndex(0x000001), 255) << "the 256th colour";
  EXPECT_EQ(ColorTableColor(255), 0x000001u);
  EXPECT_EQ(ColorIndex(0x000002), 255) << "and every one after it";
  EXPECT_EQ(ColorTableColor(255), 0x000002u);
  EXPECT_EQ(ColorIndex(0x000002), 255) << "entry 255 is never found, only replaced";
  EXPECT_EQ(ColorTableCount(), 255);

  InitColorTable();
  EXPECT_EQ(ColorTableCount(), kStartupColorCount);
  EXPECT_EQ(ColorIndex(0x000001), 18);
}

}  // namespace
