// The headless screen's system colours are the classic scheme on every
// machine; drawing and the colour names of scripts depend on these values.
#include "platform/win32/user/system_colors.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemColors, ClassicSchemeIsPinned) {
  const COLORREF expected[] = {
      0xC0C0C0,  // COLOR_SCROLLBAR
      0x808000,  // COLOR_BACKGROUND: teal
      0x800000,  // COLOR_ACTIVECAPTION: navy
      0x808080,  // COLOR_INACTIVECAPTION
      0xC0C0C0,  // COLOR_MENU
      0xFFFFFF,  // COLOR_WINDOW
      0x000000,  // COLOR_WINDOWFRAME
      0x000000,  // COLOR_MENUTEXT
      0x000000,  // COLOR_WINDOWTEXT
      0xFFFFFF,  // COLOR_CAPTIONTEXT
      0xC0C0C0,  // COLOR_ACTIVEBORDER
      0xC0C0C0,  // COLOR_INACTIVEBORDER
      0x808080,  // COLOR_APPWORKSPACE
      0x800000,  // COLOR_HIGHLIGHT
      0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
      0xC0C0C0,  // COLOR_BTNFACE
      0x808080,  // COLOR_BTNSHADOW
      0x808080,  // COLOR_GRAYTEXT
      0x000000,  // COLOR_BTNTEXT
      0xC0C0C0,  // COLOR_INACTIVECAPTIONTEXT
      0xFFFFFF,  // COLOR_BTNHIGHLIGHT
      0x000000,  // COLOR_3DDKSHADOW
      0xC0C0C0,  // COLOR_3DLIGHT
      0x000000,  // COLOR_INFOTEXT
      0xE1FFFF,  // COLOR_INFOBK: pale yellow
  };
  for (int index = 0; index <= COLOR_INFOBK; ++index)
    EXPECT_EQ(GetSysColor(index), expected[index]) << "index " << index;
  EXPECT_EQ(GetSysColor(-1), 0u);
  EXPECT_EQ(GetSysColor(COLOR_INFOBK + 1), 0u);
  EXPECT_EQ(GetRValue(GetSysColor(COLOR_INFOBK)), 255);
  EXPECT_EQ(GetBValue(GetSysColor(COLOR_INFOBK)), 225);
}

}  // namespace
