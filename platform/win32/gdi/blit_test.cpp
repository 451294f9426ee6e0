// Block transfers: the ternary raster operations the system uses against
// their truth tables over all eight (pattern, source, destination) inputs,
// the colour/monochrome rules, stretch modes, palettes and icons.
#include <gtest/gtest.h>

#include "platform/win32/gdi/gdi_test_support.h"

namespace {

// Pixel i of a 4 x 2 fixture (i = y * 4 + x) holds input combination i:
// pattern bit i >> 2, source bit (i >> 1) & 1, destination bit i & 1.
bool Bit(int i, int shift) { return (i >> shift) & 1; }

TEST(Rop3, UsedCodesFollowTheirTruthTablesOverAllEightInputs) {
  const DWORD codes[] = {SRCCOPY,  SRCAND,   SRCPAINT, SRCINVERT, DSTINVERT, PATCOPY,
                         PATINVERT, 0x00E20746 /* DSPDxax */, 0x00220326 /* DSna */, BLACKNESS, WHITENESS};
  // The pattern: an 8 x 8 monochrome brush, 0 drawn in the text colour
  // (black) and 1 in the background colour (white).
  uint8_t rows[16] = {};
  for (int i = 0; i < 8; ++i)
    if (Bit(i, 2)) rows[(i / 4) * 2] |= static_cast<uint8_t>(0x80 >> (i % 4));
  HBITMAP patternBits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH pattern = CreatePatternBrush(patternBits);
  for (DWORD rop : codes) {
    Canvas source(4, 2), target(4, 2);
    for (int i = 0; i < 8; ++i) {
      SetPixel(source.dc(), i % 4, i / 4, Bit(i, 1) ? RGB(255, 255, 255) : RGB(0, 0, 0));
      SetPixel(target.dc(), i % 4, i / 4, Bit(i, 0) ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
    SelectObject(target.dc(), pattern);
    ASSERT_TRUE(BitBlt(target.dc(), 0, 0, 4, 2, source.dc(), 0, 0, rop));
    for (int i = 0; i < 8; ++i) {
      COLORREF expected = ((rop >> 16) >> i) & 1 ? RGB(255, 255, 255) : RGB(0, 0, 0);
      EXPECT_EQ(GetPixel(target.dc(), i % 4, i / 4), expected) << std::hex << rop << " input " << i;
    }
    SelectObject(target.dc(), GetStockObject(WHITE_BRUSH));
  }
  DeleteObject(pattern);
  DeleteObject(patternBits);
}

// Colour to monochrome: the source's background colour becomes 1 (white)
// and every other colour 0. Monochrome to colour: 0 takes the destination's
// text colour and 1 its background colour.
TEST(Rop3, ColourAndMonochromeFollowTheBackgroundColourRule) {
  Canvas colour(3, 1), mono(3, 1, true), back(3, 1);
  SetPixel(colour.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(colour.dc(), 1, 0, RGB(0, 0, 255));
  SetBkColor(colour.dc(), RGB(255, 0, 0));
  BitBlt(mono.dc(), 0, 0, 3, 1, colour.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(mono.Art(), ".##\n");  // red became white; blue and white (not the background) black
  SetTextColor(back.dc(), RGB(0, 0, 255));
  SetBkColor(back.dc(), RGB(255, 255, 0));
  BitBlt(back.dc(), 0, 0, 3, 1, mono.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(back.dc(), 0, 0), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(back.dc(), 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(back.dc(), 2, 0), RGB(0, 0, 255));
}

// The transparent-bitmap recipe of the window helpers: a mask made by a
// colour-to-mono copy with the transparent colour as the source background,
// then 0xE20746 (source ? pattern : destination) with black text on white.
TEST(Rop3, TransparentColourIsReplacedThroughAMaskAndDSPDxax) {
  Canvas source(3, 1), mask(3, 1, true), work(3, 1);
  SetPixel(source.dc(), 0, 0, RGB(255, 0, 0));
  SetPixel(source.dc(), 1, 0, RGB(0, 255, 0));
  SetPixel(source.dc(), 2, 0, RGB(255, 0, 0));
  SetBkColor(source.dc(), RGB(255, 0, 0));
  BitBlt(mask.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
  BitBlt(work.dc(), 0, 0, 3, 1, source.dc(), 0, 0, SRCCOPY);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(work.dc(), blue);
  SetTextColor(work.dc(), RGB(0, 0, 0));
  SetBkColor(work.dc(), RGB(255, 255, 255));
  BitBlt(work.dc(), 0, 0, 3, 1, mask.dc(), 0, 0, 0x00E20746);
  EXPECT_EQ(GetPixel(work.dc(), 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(work.dc(), 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(work.dc(), 2, 0), RGB(0, 0, 255));
  SelectObject(work.dc(), old);
  DeleteObject(blue);
}

TEST(Stretching, ShrinkingAndsOrsOrDropsPixelsByMode) {
  const struct {
    int mode;
    const char *art;
  } cases[] = {{BLACKONWHITE, "#.\n"}, {WHITEONBLACK, "..\n"}, {COLORONCOLOR, "#.\n"}};
  for (const auto &c : cases) {
    Canvas source(4, 1), target(2, 1);
    SetPixel(source.dc(), 0, 0, RGB(0, 0, 0));
    SetStretchBltMode(target.dc(), c.mode);
    StretchBlt(target.dc(), 0, 0, 2, 1, source.dc(), 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(target.Art(), c.art) << c.mode;
  }
  // Growing repeats pixels; a negative width mirrors.
  Canvas source(2, 1), target(4, 1);
  SetPixel(source.dc(), 0, 0, RGB(0, 0, 0));
  StretchBlt(target.dc(), 0, 0, 4, 1, source.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(target.Art(), "##..\n");
  StretchBlt(target.dc(), 4, 0, -4, 1, source.dc(), 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(target.Art(), "..##\n");
}

TEST(Blits, OverlappingCopiesWithinOneSurfaceReadTheSourceFirst) {
  Canvas canvas(5, 1);
  SetPixel(canvas.dc(), 0, 0, RGB(0, 0, 0));
  SetPixel(canvas.dc(), 1, 0, RGB(255, 0, 0));
  BitBlt(canvas.dc(), 1, 0, 4, 1, canvas.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(canvas.Art(), "##o..\n");
}

TEST(Palettes, PaletteIndexColoursResolveThroughTheSelectedPalette) {
  Canvas canvas(2, 1);
  SetPixel(canvas.dc(), 0, 0, PALETTEINDEX(12));  // the default palette's grey
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(128, 128, 128));
  struct {
    LOGPALETTE log;
    PALETTEENTRY more[2];
  } three{{0x300, 3, {{10, 20, 30, 0}}}, {{40, 50, 60, 0}, {10, 20, 30, 0}}};
  HPALETTE palette = CreatePalette(&three.log);
  ASSERT_NE(palette, nullptr);
  HPALETTE old = SelectPalette(canvas.dc(), palette, FALSE);
  EXPECT_EQ(RealizePalette(canvas.dc()), 0u);
  SetPixel(canvas.dc(), 1, 0, PALETTEINDEX(1));
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 0), RGB(40, 50, 60));
  EXPECT_EQ(GetNearestPaletteIndex(palette, RGB(12, 20, 30)), 0u);  // entries 0 and 2 tie: lowest wins
  EXPECT_EQ(GetNearestColor(canvas.dc(), RGB(1, 2, 3)), RGB(1, 2, 3));  // true colour: unchanged
  three.log.palVersion = 0x200;
  EXPECT_EQ(CreatePalette(&three.log), nullptr);
  SelectPalette(canvas.dc(), old, FALSE);
  DeleteObject(palette);
}

// Mask 1 with image 0 keeps the background, mask 0 paints the image, and
// mask 1 with a white image inverts the background.
TEST(Icons, DrawIconAndsTheMaskAndXorsTheImage) {
  const BYTE mask[] = {0xA0, 0x00};  // 1 0 1
  const uint32_t image[] = {0x000000, 0x0000FF, 0xFFFFFF};
  HICON icon = CreateIcon(nullptr, 3, 1, 1, 32, mask, reinterpret_cast<const BYTE *>(image));
  ASSERT_NE(icon, nullptr);
  Canvas canvas(3, 1);
  SetPixel(canvas.dc(), 2, 0, RGB(0, 0, 0));
  EXPECT_TRUE(DrawIcon(canvas.dc(), 0, 0, icon));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 0), RGB(255, 255, 255));
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIcon(canvas.dc(), 0, 0, icon));
}

}  // namespace
