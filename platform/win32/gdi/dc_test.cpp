// Device contexts and the object table: saving and restoring state, stock
// objects, leak counts and stale handles, the virtual screen's capabilities,
// clipping, and the PNG dump.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "platform/win32/gdi/gdi_test_support.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// Exercises device contexts, regions, the object table, rectangle helpers and edge drawing through
// the public calls, checking returned values and single pixels. Most drawing tests work on a small
// Canvas, while the screen tests use display DCs that share one surface. Live-object counts are
// compared with a count taken at the start of the test, since other objects may already exist. The
// last group checks that drawing calls from a second thread end the process.
TEST(DeviceContexts, RestoreDCBringsBackObjectsMappingAndClip) {
  Canvas canvas(6, 2);
  HDC dc = canvas.dc();
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  int first = SaveDC(dc);
  SelectObject(dc, red);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetBkColor(dc, RGB(1, 2, 3));
  IntersectClipRect(dc, 0, 0, 2, 2);
  int second = SaveDC(dc);
  EXPECT_EQ(second, first + 1);
  // Set after the second save, so restoring that level must undo this and nothing else.
  SetROP2(dc, R2_XORPEN);

  // The latest level is the second save, which already held the red pen; only the raster operation
  // goes back.
  EXPECT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), red);
  EXPECT_TRUE(RestoreDC(dc, first));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetBkColor(dc), RGB(255, 255, 255));
  RECT box;
  GetClipBox(dc, &box);
  // The clip set after the first save ended at x = 2. A right edge of 6 shows that it is gone and
  // the whole canvas is open again.
  EXPECT_EQ(box.right, 6);
  // Restoring a level removes it along with the later ones, so the same number cannot be used
  // twice.
  EXPECT_FALSE(RestoreDC(dc, first));  // that level is gone now
  DeleteObject(red);
}

// The region opens columns 1 to 4 of all three rows, and the excluded rectangle takes columns 2
// and 3 out of row 1. Filling the whole canvas must therefore leave a ring.
TEST(DeviceContexts, ClipRegionsLimitDrawingAndExcludeCutsHoles) {
  Canvas canvas(6, 3);
  HRGN region = CreateRectRgn(1, 0, 5, 3);
  SelectClipRgn(canvas.dc(), region);
  DeleteObject(region);  // the DC keeps its own copy
  ExcludeClipRect(canvas.dc(), 2, 1, 4, 2);
  RECT all{0, 0, 6, 3};
  FillRect(canvas.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Column 0 lies left of the region, so the call reports failure instead of a colour.
  EXPECT_EQ(SetPixel(canvas.dc(), 0, 0, RGB(0, 0, 0)), CLR_INVALID);
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 1), CLR_INVALID);
  // Reading a clipped pixel answers CLR_INVALID, as just seen, so the clip comes off before the
  // picture is compared.
  SelectClipRgn(canvas.dc(), nullptr);
  EXPECT_EQ(canvas.Art(), Rows({".####.", ".#..#.", ".####."}));
}

TEST(Regions, CombineAndQuery) {
  // The third region starts empty and only receives results. The first two overlap in the square
  // from 5 to 10.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), r = CreateRectRgn(0, 0, 0, 0);
  // The overlap alone is one rectangle, so only RGN_AND is simple. RGN_DIFF leaves an L whose box
  // is still the whole first square, which is why complexity is checked as well as the box.
  const struct {
    int mode;
    int complexity;
    RECT box;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.complexity) << c.mode;
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
  }
  CombineRgn(r, a, b, RGN_XOR);
  // The point (7, 7) lies in both squares, so XOR drops it, while (12, 12) lies in the second one
  // only.
  EXPECT_FALSE(PtInRegion(r, 7, 7));
  EXPECT_TRUE(PtInRegion(r, 12, 12));
  EXPECT_FALSE(PtInRegion(r, 15, 15));  // right and bottom are outside
  for (HRGN h : {a, b, r}) DeleteObject(h);
}

TEST(Objects, StockObjectsAreSharedAndNeverDeletedOrCounted) {
  int pens = GdiLiveObjectCount(OBJ_PEN);
  HGDIOBJ black = GetStockObject(BLACK_PEN);
  EXPECT_EQ(black, GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_PEN));
  // Deleting a stock object reports success but does nothing: the handle still answers as a pen on
  // the next line.
  EXPECT_TRUE(DeleteObject(black));
  EXPECT_EQ(GetObjectType(black), static_cast<DWORD>(OBJ_PEN));
  EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), pens);
  EXPECT_EQ(GetStockObject(STOCK_LAST + 1), nullptr);
}

TEST(Objects, LiveCountsShowLeaksAndDeletedHandlesGoStale) {
  int brushes = GdiLiveObjectCount(OBJ_BRUSH), dcs = GdiLiveObjectCount(OBJ_MEMDC);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_BRUSH), brushes + 1);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_MEMDC), dcs + 1);
  SelectObject(dc, brush);
  EXPECT_TRUE(DeleteObject(brush));  // still selected: the DC keeps it alive
  // The handle dies at once even though the DC still holds the brush, so a second delete and a new
  // selection both fail.
  EXPECT_EQ(GetObjectType(brush), 0u);
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(dc, brush), nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  // Checked only after the DC is deleted, when its hold on the brush has ended too.
  EXPECT_EQ(GdiLiveObjectCount(OBJ_BRUSH), brushes);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_MEMDC), dcs);
}

TEST(Objects, ABitmapCanBeSelectedIntoOneDCAtATime) {
  HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
  // The old handle is the default bitmap. Selecting it again below is what frees the new bitmap
  // for another DC.
  HGDIOBJ old = SelectObject(first, bitmap);
  EXPECT_NE(old, nullptr);
  // Refused while the first DC holds the bitmap; the same call succeeds once that DC has let go.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  SelectObject(first, old);
  EXPECT_NE(SelectObject(second, bitmap), nullptr);
  DeleteDC(second);
  DeleteDC(first);
  DeleteObject(bitmap);
}

TEST(DeviceContexts, TheVirtualScreenIsTrueColourAt96Dpi) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const struct {
    int index;
    int value;
  } caps[] = {{HORZRES, 1024}, {VERTRES, 768},   {LOGPIXELSX, 96}, {LOGPIXELSY, 96}, {BITSPIXEL, 24},
              {PLANES, 1},     {NUMCOLORS, -1},  {SIZEPALETTE, 0}, {TECHNOLOGY, DT_RASDISPLAY},
              {HORZSIZE, 271}, {VERTSIZE, 203}};
  for (const auto &c : caps) EXPECT_EQ(GetDeviceCaps(screen, c.index), c.value) << c.index;
  // A screen without a hardware palette must not claim RC_PALETTE, in line with the SIZEPALETTE of
  // 0 above.
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  DeleteDC(screen);
  // With no device given, the driver's name is looked up as a printer, and none is found under
  // this one.
  EXPECT_EQ(CreateDC("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
}

// The screen's pixels are made only when first drawn on: the DC that draws
// them later must still land on the one screen every display DC shares.
TEST(DeviceContexts, DisplayDcsDrawOnTheOneScreenMadeWhenFirstDrawnOn) {
  HDC asked = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  // Asking for a capability does not touch the surface, so this DC has none of its own yet when
  // the next one draws.
  EXPECT_EQ(GetDeviceCaps(asked, BITSPIXEL), 24);
  HDC drawer = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_NE(SetPixel(drawer, 1000, 700, RGB(12, 34, 56)), CLR_INVALID);
  EXPECT_EQ(GetPixel(asked, 1000, 700), RGB(12, 34, 56)) << "a DC made before the first drawing";
  DeleteDC(drawer);
  // Made after the drawing DC was deleted: the pixels must outlive the DC that first needed them.
  HDC later = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetPixel(later, 1000, 700), RGB(12, 34, 56)) << "a DC made after it";
  RECT r{1000, 700, 1001, 701};
  EXPECT_TRUE(FillRect(later, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  // Checks the sharing the other way round: the newest DC draws and the oldest one reads.
  EXPECT_EQ(GetPixel(asked, 1000, 700), RGB(0, 0, 0));
  DeleteDC(later);
  DeleteDC(asked);
}

TEST(DeviceContexts, AnInformationContextMeasuresButCannotDraw) {
  HDC ic = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
  // Measuring works because the capabilities do not depend on a surface; the two drawing calls
  // below fail for want of one.
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), 96);
  RECT r{0, 0, 2, 2};
  EXPECT_FALSE(FillRect(ic, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
  EXPECT_FALSE(LineTo(ic, 5, 5));
  DeleteDC(ic);
}

TEST(DeviceContexts, ThePngDumpWritesTheSurface) {
  TempDir dir;
  Canvas canvas(3, 2);
  std::string path = dir / "dump.png";
  ASSERT_TRUE(GdiWritePng(canvas.dc(), path.c_str()));
  std::string bytes = TempDir::read(path);
  // A fatal check, as the substring below needs a file long enough to hold it.
  ASSERT_GT(bytes.size(), 8u);
  // A PNG file begins with a byte that is not text, followed by these three letters, hence the
  // start at 1.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // The folder does not exist, so the file cannot be opened and the failure must reach the caller.
  EXPECT_FALSE(GdiWritePng(canvas.dc(), (dir / "missing/dump.png").c_str()));
}

TEST(RectangleHelpers, EmptyRectanglesNeitherIntersectNorWiden) {
  // The second rectangle has height but no width, 5 to 5, which is enough to make it empty.
  RECT a{0, 0, 10, 10}, empty{5, 5, 5, 20}, out;
  EXPECT_FALSE(IntersectRect(&out, &a, &empty));
  EXPECT_TRUE(IsRectEmpty(&out));
  EXPECT_TRUE(UnionRect(&out, &a, &empty));
  EXPECT_TRUE(EqualRect(&out, &a));
  // The right edge is outside, so x = 10 misses a rectangle that ends at 10, while x = 0 on the
  // left edge is inside.
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
  EXPECT_TRUE(PtInRect(&a, POINT{0, 9}));
}

TEST(Edges, SunkenEdgeIsShadowOverHighlight) {
  Canvas canvas(4, 4);
  RECT r{0, 0, 4, 4};
  // The edge is two lines thick: the outer one runs through pixels 0 and 3, the inner one through
  // 1 and 2.
  DrawEdge(canvas.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(canvas.dc(), 3, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 2, 2), RGB(223, 223, 223));
  // BF_ADJUST moves each side in by the two lines: 0 + 2 and 4 - 2 meet at 2, leaving an empty
  // rectangle.
  RECT adjusted{2, 2, 2, 2};
  EXPECT_TRUE(EqualRect(&r, &adjusted));
}

TEST(Edges, ASoftEdgeTradesTheTopLeftColoursOfItsLines) {
  struct Case {
    UINT edge, flags;
    COLORREF outer, inner;  // the top-left pixel of each line
  };
  // Each soft row holds the same two colours as the row above it with outer and inner exchanged,
  // which is the whole effect being tested.
  const Case cases[] = {
      {EDGE_RAISED, BF_RECT, RGB(223, 223, 223), RGB(255, 255, 255)},
      {EDGE_RAISED, BF_RECT | BF_SOFT, RGB(255, 255, 255), RGB(223, 223, 223)},
      {EDGE_SUNKEN, BF_RECT, RGB(128, 128, 128), RGB(0, 0, 0)},
      {EDGE_SUNKEN, BF_RECT | BF_SOFT, RGB(0, 0, 0), RGB(128, 128, 128)},
  };
  for (const Case &c : cases) {
    // A fresh canvas for each case, so no pixel can be left over from the one before.
    Canvas canvas(6, 6);
    RECT r{0, 0, 6, 6};
    DrawEdge(canvas.dc(), &r, c.edge, c.flags);
    EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), c.outer) << c.edge << " " << c.flags;
    EXPECT_EQ(GetPixel(canvas.dc(), 1, 1), c.inner) << c.edge << " " << c.flags;
  }
  // A push button is a soft raised edge: white outside, light grey inside.
  Canvas button(20, 10);
  RECT face{0, 0, 20, 10};
  DrawFrameControl(button.dc(), &face, DFC_BUTTON, DFCS_BUTTONPUSH);
  EXPECT_EQ(GetPixel(button.dc(), 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(button.dc(), 1, 1), RGB(223, 223, 223));
  // The bottom right corner of a 20 by 10 face is pixel (19, 9), and the inner line passes one
  // pixel further in.
  EXPECT_EQ(GetPixel(button.dc(), 19, 9), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(button.dc(), 18, 8), RGB(128, 128, 128));
}

TEST(Edges, ARadioButtonHasTwoSunkenRimsAroundItsDot) {
  Canvas canvas(13, 13);
  RECT box{0, 0, 13, 13};
  DrawFrameControl(canvas.dc(), &box, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
  // In a box of 13 pixels the middle one is 6, with six on either side. The outer samples lie
  // about 5.8 pixels from it and the inner ones exactly 5, so they fall on different rims.
  const int c = 6;  // the centre
  EXPECT_EQ(GetPixel(canvas.dc(), c - 5, c - 3), RGB(128, 128, 128));  // outer rim, upper left
  EXPECT_EQ(GetPixel(canvas.dc(), c + 5, c + 3), RGB(255, 255, 255));  // outer rim, lower right
  EXPECT_EQ(GetPixel(canvas.dc(), c - 4, c - 3), RGB(0, 0, 0));        // inner rim, upper left
  EXPECT_EQ(GetPixel(canvas.dc(), c + 4, c + 3), RGB(223, 223, 223));  // inner rim, lower right
  EXPECT_EQ(GetPixel(canvas.dc(), c - 2, c - 2), RGB(255, 255, 255));  // inside
  EXPECT_EQ(GetPixel(canvas.dc(), c, c), RGB(0, 0, 0));                // the dot
  EXPECT_EQ(GetPixel(canvas.dc(), c + 1, c + 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(255, 255, 255));          // outside the circle: untouched
}

// Drawing belongs to the thread that first drew: a call from any other
// thread ends the process with the call's name instead of racing on the
// handle tables.
TEST(DrawingThread, ACallFromAnotherThreadAbortsNamingTheCall) {
  // This style runs the test program afresh for each death check, which suits statements that
  // start threads of their own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Drawing here first makes this the drawing thread, so the threads started below count as
  // strangers.
  HDC dc = CreateCompatibleDC(nullptr);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  const struct {
    const char *call;
    std::function<void()> run;
  } cases[] = {
      {"Rectangle", [&] { Rectangle(dc, 0, 0, 4, 4); }},
      {"SelectObject", [&] { SelectObject(dc, pen); }},
      {"CreateSolidBrush", [] { CreateSolidBrush(RGB(1, 2, 3)); }},
      {"DeleteObject", [&] { DeleteObject(pen); }},
      {"GetTextMetrics", [&] {
         TEXTMETRICA metrics;
         GetTextMetrics(dc, &metrics);
       }},
  };
  // Each call runs on a new thread inside the death check, so only the child process ends. The
  // thread's number varies and is matched as digits, while the call's name must match exactly.
  for (const auto &c : cases)
    EXPECT_DEATH(std::thread(c.run).join(), std::string(c.call) + " called on thread [0-9]+; device contexts")
        << c.call;
  // The main thread goes on drawing.
  EXPECT_TRUE(Rectangle(dc, 0, 0, 4, 4));
  // Deleted on the drawing thread; the delete tried in the cases above happened in a child process
  // and left this pen alone.
  DeleteObject(pen);
  DeleteDC(dc);
}

}  // namespace
