// The text display's measures on a memory device context with the pinned
// Liberation Mono: fixed cells, alignment, and the glyph cells of BLOB kinds.
#include "controls/text_display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/gdi/gdi.h"

namespace {

// Measuring text needs only a memory device context with a font selected, so these tests create no
// window.
class TextDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    font_ = CreateFont(-13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    previous_ = SelectObject(dc_, font_);
  }
  void TearDown() override {
    // The font must be deselected before it can be deleted.
    SelectObject(dc_, previous_);
    DeleteObject(font_);
    DeleteDC(dc_);
  }
  HDC dc_ = nullptr;
  HFONT font_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

TEST_F(TextDisplayTest, FixedCellsMeasureABlankAsADigit) {
  std::string text = "1 1";
  CTextDisplay display(&text);
  display.m_bFixedCells = 1;
  EXPECT_EQ(display.TextExtent(dc_, "1 1", 3).cx, display.TextExtent(dc_, "111", 3).cx);
  // The blank is measured as "8", so both equalities also rely on the font giving "1" and "8" the
  // same width.
  EXPECT_EQ(display.TextExtent(dc_, "1 1", 3).cx, display.TextExtent(dc_, "888", 3).cx);
  display.m_bFixedCells = 0;
  // In a proportional font a blank is narrower than a digit.
  EXPECT_LT(display.TextExtent(dc_, "1 1", 3).cx, display.TextExtent(dc_, "888", 3).cx);
}

TEST_F(TextDisplayTest, AlignmentNeverGoesBelowZero) {
  std::string text = "a text far wider than the small rectangle it is drawn into";
  CTextDisplay display(&text);
  display.m_bCentred = 1;
  RECT narrow{0, 0, 40, 20};
  EXPECT_EQ(display.AlignmentOffset(dc_, narrow), 0);
  std::string shortText = "ab";
  CTextDisplay right(&shortText);
  right.m_bRightJustified = 1;
  RECT wide{0, 0, 200, 20};
  const int extent = right.TextExtent(dc_, "ab", 2).cx;
  // The 3 is the default right margin and the 1 is the extra pixel that AlignmentOffset takes off;
  // the centred case halves the same remainder.
  EXPECT_EQ(right.AlignmentOffset(dc_, wide), 200 - extent - 3 - 1);
  right.m_bRightJustified = 0;
  right.m_bCentred = 1;
  EXPECT_EQ(right.AlignmentOffset(dc_, wide), (200 - extent - 3 - 1) / 2);
}

TEST_F(TextDisplayTest, EachBlobKindHasItsGlyphCell) {
  struct Case {
    int kind, cell;
  } cases[] = {{1, 1}, {2, 0}, {3, 2}, {4, 4}, {5, 3}, {129, 7}, {130, 7}, {132, 7}, {133, 6}, {131, 5}, {0, 5}, {7, 5}};
  // The cases 131, 0 and 7 have no entry of their own and check the default cell.
  for (const Case &c : cases) EXPECT_EQ(CTextDisplay::BlobGlyphCell(c.kind), c.cell) << c.kind;
}

TEST_F(TextDisplayTest, TheCaretScrollsTheTextOnlyAsFarAsNeeded) {
  std::string text = "0123456789";
  CTextDisplay display(&text);
  const int digit = display.TextExtent(dc_, "0", 1).cx;
  // Caret 9 with room for four digits leaves "5678" in view before it, so the start is 5.
  display.ScrollToCaret(dc_, 4 * digit, 9);
  EXPECT_EQ(display.m_nFirstVisible, 5);
  // Caret 2 lies left of the start at 5, so the start jumps straight to it without any measuring.
  display.ScrollToCaret(dc_, 4 * digit, 2);
  EXPECT_EQ(display.m_nFirstVisible, 2);
}

}  // namespace
