// Lines, shapes and fills pixel by pixel: cosmetic lines in every octant with
// the last pixel left out, the dotted pen's phase, XOR drawing that erases
// itself, exclusive right and bottom edges, and the sixteen binary raster
// operations.
#include <gtest/gtest.h>

#include "platform/win32/gdi/gdi_test_support.h"

namespace {

// Eight lines from the centre, one into each octant: the start pixel is
// drawn, the end pixel (on the border) is not.
TEST(CosmeticLines, EveryOctantDrawsItsStartAndLeavesOutItsEnd) {
  Canvas canvas(11, 11);
  const POINT ends[] = {{10, 7}, {7, 10}, {3, 10}, {0, 7}, {0, 3}, {3, 0}, {7, 0}, {10, 3}};
  for (const POINT &end : ends) {
    MoveToEx(canvas.dc(), 5, 5, nullptr);
    LineTo(canvas.dc(), end.x, end.y);
  }
  EXPECT_EQ(canvas.Art(), Rows({
                              "...........",
                              "...#...#...",
                              "....#.#....",
                              ".#..#.#..#.",
                              "..##.#.##..",
                              "....###....",
                              "..##.#.##..",
                              ".#..#.#..#.",
                              "....#.#....",
                              "...#...#...",
                              "...........",
                          }));
}

// Lines between the same two points cover the same pixels either way round
// (an exact half steps towards larger coordinates in both directions).
TEST(CosmeticLines, ALineAndItsReverseCoverTheSamePixelsBetweenTheirEnds) {
  Canvas forward(6, 4), reverse(6, 4);
  MoveToEx(forward.dc(), 0, 0, nullptr);
  LineTo(forward.dc(), 4, 2);
  SetPixel(forward.dc(), 0, 0, RGB(255, 255, 255));
  MoveToEx(reverse.dc(), 4, 2, nullptr);
  LineTo(reverse.dc(), 0, 0);
  SetPixel(reverse.dc(), 4, 2, RGB(255, 255, 255));
  EXPECT_EQ(forward.Art(), reverse.Art());
  EXPECT_EQ(forward.Art(), Rows({"......", ".##...", "...#..", "......"}));
}

// PS_DOT is three on, three off; its phase runs on across a polyline's
// corners, and the gaps take the background colour only in OPAQUE mode.
TEST(CosmeticLines, DottedPenKeepsItsPhaseAcrossCornersAndFillsGapsWhenOpaque) {
  Canvas canvas(10, 4);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(canvas.dc(), dot);
  SetBkMode(canvas.dc(), TRANSPARENT);
  const POINT corner[] = {{0, 0}, {5, 0}, {5, 3}};
  Polyline(canvas.dc(), corner, 3);
  SetBkMode(canvas.dc(), OPAQUE);
  SetBkColor(canvas.dc(), RGB(255, 0, 0));
  MoveToEx(canvas.dc(), 6, 3, nullptr);
  LineTo(canvas.dc(), 10, 3);
  EXPECT_EQ(canvas.Art(), Rows({
                              "###.......",
                              ".....#....",
                              ".....#....",
                              "......###o",
                          }));
  SelectObject(canvas.dc(), old);
  DeleteObject(dot);
}

TEST(CosmeticLines, AnXorLineDrawnTwiceRestoresTheBackground) {
  Canvas canvas(16, 16);
  HBRUSH pattern = CreateHatchBrush(HS_DIAGCROSS, RGB(10, 200, 30));
  RECT all{0, 0, 16, 16};
  FillRect(canvas.dc(), &all, pattern);
  std::string before = canvas.Art();
  SetROP2(canvas.dc(), R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(200, 100, 50));
  HGDIOBJ old = SelectObject(canvas.dc(), pen);
  for (int pass = 0; pass < 2; ++pass) {
    MoveToEx(canvas.dc(), 1, 14, nullptr);
    LineTo(canvas.dc(), 15, 2);
    if (pass == 0) {
      EXPECT_NE(canvas.Art(), before);
    }
  }
  EXPECT_EQ(canvas.Art(), before);
  SelectObject(canvas.dc(), old);
  DeleteObject(pen);
  DeleteObject(pattern);
}

// Right and bottom edges are exclusive for every rectangle call.
TEST(Rectangles, RightAndBottomEdgesAreExclusive) {
  Canvas canvas(8, 6);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  RECT fill{1, 1, 3, 3};
  FillRect(canvas.dc(), &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT frame{4, 0, 8, 4};
  FrameRect(canvas.dc(), &frame, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(canvas.dc(), 0, 4, 4, 6);
  EXPECT_EQ(canvas.Art(), Rows({
                              "....####",
                              ".##.#..#",
                              ".##.#..#",
                              "....####",
                              "####....",
                              "####....",
                          }));
}

TEST(Rectangles, EllipseStaysInsideItsBox) {
  Canvas canvas(9, 9);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  Ellipse(canvas.dc(), 1, 1, 8, 8);
  std::string art = canvas.Art();
  // Row and column 0 and 8 are outside the box; the middle row is full.
  EXPECT_EQ(art.substr(0, 10), ".........\n");
  EXPECT_EQ(art.substr(80, 10), ".........\n");
  EXPECT_EQ(art.substr(40, 10), ".#######.\n");
  for (int y = 0; y < 9; ++y) EXPECT_EQ(art[y * 10 + 8], '.');
}

// Arcs run counterclockwise from the start radial to the end radial: a pie
// from the right-hand radial to the top one is the upper right quarter, a
// chord across the middle from left to right the lower half, an arc from the
// top round to the right three quarters of the outline.
TEST(Arcs, RunCounterclockwiseFromTheStartRadial) {
  Canvas canvas(41, 41);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  SelectObject(canvas.dc(), GetStockObject(NULL_PEN));
  Pie(canvas.dc(), 0, 0, 40, 40, 40, 20, 20, 0);
  auto black = [&](int x, int y) { return GetPixel(canvas.dc(), x, y) == RGB(0, 0, 0); };
  EXPECT_TRUE(black(28, 12));
  EXPECT_FALSE(black(12, 12));
  EXPECT_FALSE(black(12, 28));
  EXPECT_FALSE(black(28, 28));

  RECT all{0, 0, 41, 41};
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Chord(canvas.dc(), 0, 0, 40, 40, 0, 20, 40, 20);
  EXPECT_TRUE(black(20, 30));
  EXPECT_TRUE(black(5, 24));
  EXPECT_FALSE(black(20, 10));

  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  MoveToEx(canvas.dc(), 3, 3, nullptr);
  Arc(canvas.dc(), 0, 0, 40, 40, 20, 0, 40, 20);
  auto anyBlack = [&](int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if (black(x, y)) return true;
    return false;
  };
  EXPECT_TRUE(anyBlack(0, 0, 20, 20));  // through the left, the bottom and back up
  EXPECT_TRUE(anyBlack(0, 21, 20, 41));
  EXPECT_TRUE(anyBlack(21, 21, 41, 41));
  EXPECT_FALSE(anyBlack(22, 0, 41, 18));  // the quarter left out
  EXPECT_FALSE(black(20, 20));  // an arc is not filled
  POINT position;
  GetCurrentPositionEx(canvas.dc(), &position);
  EXPECT_EQ(position.x, 3);

  // One radial for both ends: the whole outline.
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  Arc(canvas.dc(), 0, 0, 40, 40, 40, 20, 40, 20);
  EXPECT_TRUE(anyBlack(22, 0, 41, 18));
  EXPECT_TRUE(anyBlack(0, 22, 18, 41));
}

// A wide PS_INSIDEFRAME pen keeps the whole frame inside the box.
TEST(Rectangles, InsideFramePenStaysInsideTheBox) {
  Canvas canvas(10, 10);
  HPEN pen = CreatePen(PS_INSIDEFRAME, 3, RGB(0, 0, 0));
  SelectObject(canvas.dc(), pen);
  SelectObject(canvas.dc(), GetStockObject(WHITE_BRUSH));
  Rectangle(canvas.dc(), 1, 1, 9, 9);
  EXPECT_EQ(canvas.Art(), Rows({
                              "..........",
                              ".########.",
                              ".########.",
                              ".########.",
                              ".###..###.",
                              ".###..###.",
                              ".########.",
                              ".########.",
                              ".########.",
                              "..........",
                          }));
  SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

// All sixteen R2 codes over the four (pen, destination) pairs: pen black or
// white drawn over black or white pixels.
TEST(RasterOperations, SixteenBinaryOperationsFollowTheirTruthTables) {
  // Expected results for (P=0,D=0) (P=0,D=1) (P=1,D=0) (P=1,D=1), 1 = white.
  const struct {
    int rop2;
    const char *results;
  } cases[] = {
      {R2_BLACK, "0000"},   {R2_NOTMERGEPEN, "1000"}, {R2_MASKNOTPEN, "0100"}, {R2_NOTCOPYPEN, "1100"},
      {R2_MASKPENNOT, "0010"}, {R2_NOT, "1010"},       {R2_XORPEN, "0110"},     {R2_NOTMASKPEN, "1110"},
      {R2_MASKPEN, "0001"},  {R2_NOTXORPEN, "1001"},   {R2_NOP, "0101"},        {R2_MERGENOTPEN, "1101"},
      {R2_COPYPEN, "0011"},  {R2_MERGEPENNOT, "1011"}, {R2_MERGEPEN, "0111"},   {R2_WHITE, "1111"},
  };
  for (const auto &c : cases) {
    Canvas canvas(4, 1);
    SetPixel(canvas.dc(), 0, 0, RGB(0, 0, 0));
    SetPixel(canvas.dc(), 2, 0, RGB(0, 0, 0));
    SetROP2(canvas.dc(), c.rop2);
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    SelectObject(canvas.dc(), black);
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    LineTo(canvas.dc(), 2, 0);
    SelectObject(canvas.dc(), white);
    LineTo(canvas.dc(), 4, 0);
    SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
    DeleteObject(black);
    DeleteObject(white);
    std::string got;
    for (int x = 0; x < 4; ++x) got += GetPixel(canvas.dc(), x, 0) == RGB(255, 255, 255) ? '1' : '0';
    EXPECT_EQ(got, c.results) << "R2 code " << c.rop2;
  }
}

// The focus rectangle is an inverting dotted frame: twice is nothing.
TEST(Rectangles, FocusRectangleDrawnTwiceDisappears) {
  Canvas canvas(6, 5);
  RECT r{0, 0, 6, 5};
  DrawFocusRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.Art(), Rows({"#.#.#.", ".....#", "#.....", ".....#", "#.#.#."}));
  DrawFocusRect(canvas.dc(), &r);
  EXPECT_EQ(canvas.Art(), Rows({"......", "......", "......", "......", "......"}));
}

// Hatches line up with the brush origin, not with the shape.
TEST(Brushes, HatchesFollowTheBrushOrigin) {
  Canvas canvas(8, 2);
  HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(0, 0, 0));
  RECT r{0, 0, 8, 1};
  FillRect(canvas.dc(), &r, hatch);
  SetBrushOrgEx(canvas.dc(), 2, 0, nullptr);
  RECT second{0, 1, 8, 2};
  FillRect(canvas.dc(), &second, hatch);
  EXPECT_EQ(canvas.Art(), Rows({"....#...", "......#."}));
  DeleteObject(hatch);
}

TEST(Fills, FloodFillStopsAtTheBorderColour) {
  Canvas canvas(6, 5);
  SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(canvas.dc(), 1, 0, 5, 5);
  SelectObject(canvas.dc(), GetStockObject(BLACK_BRUSH));
  EXPECT_TRUE(FloodFill(canvas.dc(), 2, 2, RGB(0, 0, 0)));
  EXPECT_EQ(canvas.Art(), Rows({".####.", ".####.", ".####.", ".####.", ".####."}));
  EXPECT_FALSE(FloodFill(canvas.dc(), 2, 2, RGB(0, 0, 0)));  // now on the border colour itself
}

}  // namespace
