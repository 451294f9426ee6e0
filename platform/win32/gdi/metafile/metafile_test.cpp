// Metafiles as their users meet them: a drawing recorded as WMF and as EMF
// (text in fonts of their own character widths included) and played back
// equals the drawing made directly, pixel for pixel; the
// handle functions keep and hand out the bytes; and damaged metafiles
// (every single-byte change, every truncation, hostile counts and handle
// indexes) end playback without a fault.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/win32/gdi/gdi_test_support.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/record_codes.h"

// Draws the same picture directly, through a WMF and through an EMF, compares the canvases pixel
// by pixel, then feeds altered and handmade records to the players. The drawing functions share
// one signature, so a test can run one on a canvas or hand it to RecordWmf or RecordEmf. Pixels
// and Differences turn two canvases into a count of unequal pixels, and FramePixels supplies the
// rectangle that plays an EMF at its own size. The damage tests work on bytes, taken from BytesOf
// or built by hand, and pass them to the fuzz entry point or back through the functions that make
// a metafile from bytes. Metafile handles belong to the test that made them and are deleted before
// live objects are counted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// Every canvas that is compared as a whole has this size, and Pixels reads exactly this area. A
// shape drawn beyond it would not be checked, so the drawings keep their coordinates inside.
constexpr int kWidth = 120, kHeight = 90;

// A drawing that uses every kind of record the recorders write.
void DrawSample(HDC dc, bool withBitmaps) {
  // Until the mode changes to OPAQUE further down, the gaps of the hatch and the space behind the
  // text keep what was there before.
  SetBkMode(dc, TRANSPARENT);
  HPEN pen = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(0, 120, 0));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 200));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  Rectangle(dc, 4, 4, 40, 30);
  SelectObject(dc, hatch);
  Ellipse(dc, 44, 4, 80, 30);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  RoundRect(dc, 84, 4, 116, 30, 10, 10);
  POINT triangle[] = {{10, 40}, {30, 60}, {4, 60}};
  Polygon(dc, triangle, 3);
  POINT zigzag[] = {{40, 40}, {50, 60}, {60, 40}, {70, 60}};
  Polyline(dc, zigzag, 4);
  POINT frame[] = {{96, 34}, {118, 34}, {118, 56}, {96, 56}, {102, 40}, {112, 40}, {112, 50}, {102, 50}};
  const INT counts[] = {4, 4};
  PolyPolygon(dc, frame, counts, 2);  // the inner square is a hole under alternate filling
  MoveToEx(dc, 80, 40, nullptr);
  LineTo(dc, 116, 60);
  SetPixel(dc, 2, 2, RGB(1, 2, 3));
  RECT bar{4, 64, 30, 70};
  FillRect(dc, &bar, brush);
  // DSTINVERT depends on what is already on the surface and undoes itself when repeated, so a call
  // that playback drops or runs twice shows in the comparison.
  PatBlt(dc, 34, 64, 10, 6, DSTINVERT);
  // The clip, the text colour and the font set below last only until RestoreDC(dc, -1). The later
  // "abc" is therefore drawn unclipped and in the font that was selected before the save.
  SaveDC(dc);
  IntersectClipRect(dc, 50, 64, 70, 88);
  SetTextColor(dc, RGB(0, 0, 128));
  HFONT font = CreateFont(-14, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ oldFont = SelectObject(dc, font);
  TextOut(dc, 46, 66, "Clip", 4);
  RestoreDC(dc, -1);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  RECT opaque{74, 66, 116, 86};
  // One advance per character, so "abc" starts its glyphs at x 76, 85 and 94 whatever the widths
  // in the font. The array needs as many entries as the text has characters.
  INT dx[] = {9, 9, 9};
  ExtTextOut(dc, 76, 68, ETO_OPAQUE, &opaque, "abc", 3, dx);
  if (withBitmaps) {
    Canvas source(6, 5);
    // Covers columns 1 to 4 and rows 1 to 3 of the 6 by 5 source and leaves a border one pixel
    // wide, so a copy that is off by one pixel differs from the direct drawing.
    RECT red{1, 1, 5, 4};
    HBRUSH redBrush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(source.dc(), &red, redBrush);
    DeleteObject(redBrush);
    BitBlt(dc, 4, 74, 6, 5, source.dc(), 0, 0, SRCCOPY);
    StretchBlt(dc, 14, 74, 12, 10, source.dc(), 0, 0, 6, 5, SRCCOPY);
    uint8_t bits[4 * 2 * 4];
    // Pixels 0, 3 and 6 become blue and the others orange, since a 32-bit DIB stores blue, green,
    // red and an unused byte. The two rows differ (blue at 0 and 3, then at 2), so a picture
    // played back upside down is noticed. Four pixels take 16 bytes, so the rows need no padding.
    for (int i = 0; i < 8; ++i) std::memcpy(bits + 4 * i, i % 3 ? "\x20\x80\xF0\x00" : "\xFF\x00\x00\x00", 4);
    BITMAPINFO info{};
    // The height of 2 is positive, which makes the DIB bottom-up: the first row in bits is the
    // lower one on the canvas.
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, 30, 74, 8, 4, 0, 0, 4, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  }
  // The old objects go back into the DC before the deletions, because an object must not be
  // deleted while a DC has it selected. The recorders see the same order of selections and
  // deletions.
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(hatch);
}

// Arcs, pies and chords; a clip region of two bands, selected and removed;
// pattern brushes, a monochrome one (drawn in the DC's text and background
// colours) and a colour one.
void DrawCurvesClipsAndPatterns(HDC dc, bool) {
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 160));
  HBRUSH solid = CreateSolidBrush(RGB(220, 160, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, solid);
  // The last four numbers are two points that give directions from the centre of the box, (22,
  // 17), and need not lie on the curve. With the default direction the arc runs counterclockwise
  // from the ray through (40, 4), over the top and the left side, to the ray through (4, 30).
  Arc(dc, 4, 4, 40, 30, 40, 4, 4, 30);
  Pie(dc, 44, 4, 80, 30, 80, 17, 62, 4);
  Chord(dc, 84, 4, 116, 30, 84, 17, 116, 17);

  HRGN bands = CreateRectRgn(4, 34, 60, 40);
  HRGN second = CreateRectRgn(10, 46, 40, 52);
  // The two rectangles do not touch, so the union cannot be stored as one rectangle and the
  // recorded region needs separate bands. Rows 40 to 45 lie between them, and the ellipse must
  // leave those rows untouched.
  CombineRgn(bands, bands, second, RGN_OR);
  SelectClipRgn(dc, bands);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Ellipse(dc, 0, 30, 64, 60);
  // A null region removes the clip. The rectangle that follows starts at x 66, to the right of
  // both bands, so it appears in the playback only if this removal was recorded too.
  SelectClipRgn(dc, nullptr);
  Rectangle(dc, 66, 34, 76, 44);
  DeleteObject(bands);
  DeleteObject(second);

  // Rows of a CreateBitmap bitmap are padded to 16 bits, so each row of 8 pixels takes one WORD.
  // The low byte comes first in memory and holds the pixels; the high byte is padding.
  const WORD rows[8] = {0xF0, 0xE1, 0xC3, 0x87, 0x0F, 0x1E, 0x3C, 0x78};
  HBITMAP monoBits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH mono = CreatePatternBrush(monoBits);
  // The bitmap goes away before the brush is used, so the brush has to carry the pattern by itself
  // from here on.
  DeleteObject(monoBits);
  Canvas source(8, 8);
  RECT quarter{0, 0, 4, 4};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(source.dc(), &quarter, red);
  // Together with the red quarter at the top left, this single blue pixel makes the tile lopsided,
  // so a mirrored or shifted pattern shows up as differing pixels.
  SetPixel(source.dc(), 6, 6, RGB(0, 0, 255));
  HBRUSH colour = CreatePatternBrush(source.bitmap());
  // A monochrome pattern takes these colours when it is drawn, not when the brush is created: 0
  // bits get the text colour and 1 bits the background colour. Both must therefore be set, and
  // recorded, before the rectangle below.
  SetTextColor(dc, RGB(200, 0, 0));
  SetBkColor(dc, RGB(0, 200, 0));
  SelectObject(dc, mono);
  Rectangle(dc, 4, 60, 40, 86);
  SelectObject(dc, colour);
  Pie(dc, 44, 56, 90, 88, 44, 72, 90, 72);
  RECT filled{94, 56, 116, 86};
  FillRect(dc, &filled, colour);

  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(solid);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteObject(red);
}

// The same drawing in twips on a 96-dpi page: mapping records and scaling.
void DrawMapped(HDC dc, bool) {
  // The mode comes first because extents can be set only in a mode that allows scaling. 1440 units
  // over 96 pixels make 15 units a pixel, and the origin of -75 moves everything 5 pixels right
  // and down: x = 900 lands on (900 + 75) / 15 = 65.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  SetViewportExtEx(dc, 96, 96, nullptr);
  SetWindowOrgEx(dc, -75, -75, nullptr);
  HPEN pen = CreatePen(PS_SOLID, 30, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  Rectangle(dc, 0, 0, 900, 600);
  Ellipse(dc, 300, 150, 1200, 900);
  // A negative height asks for the character height without internal leading. 240 units at 15 a
  // pixel are 16 pixels, so the font has to be scaled by the mapping on playback as well.
  HFONT font = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
  HGDIOBJ oldFont = SelectObject(dc, font);
  TextOut(dc, 60, 660, "Twips", 5);
  HRGN clip = CreateRectRgn(5, 5, 60, 40);  // in device pixels, whatever the mapping
  SelectClipRgn(dc, clip);
  Pie(dc, 0, 0, 1200, 900, 1200, 450, 600, 0);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  // Its box spans device columns 65 to 105, beyond the right edge of the clip at 60, so the arc is
  // visible only when the clip has really been removed.
  Arc(dc, 900, 0, 1500, 600, 900, 300, 1500, 300);
  SelectObject(dc, oldFont);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteObject(pen);
}

// Text in fonts asked for their own character widths, narrower and wider
// than the face's, in pixels and then in twips: the recorded width plays
// back to the same glyphs.
void DrawCharacterWidths(HDC dc, bool) {
  // The 0 leaves the width to the font mapper and gives the natural proportions, between a
  // squeezed and a stretched version of the same face.
  const int widths[] = {5, 0, 13};
  for (int i = 0; i < 3; ++i) {
    HFONT font = CreateFont(-17, widths[i], 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
    HGDIOBJ old = SelectObject(dc, font);
    TextOut(dc, 2, 2 + 20 * i, "Pitch 0123", 10);
    SelectObject(dc, old);
    DeleteObject(font);
  }
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  SetViewportExtEx(dc, 96, 96, nullptr);
  // At 15 units a pixel this is a font 16 pixels high with characters 7 pixels wide on average.
  // The text starts at y 960 / 15 = 64, below the three lines drawn in pixels.
  HFONT twips = CreateFont(-240, 105, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, twips);
  TextOut(dc, 30, 960, "Seven px", 8);
  SelectObject(dc, old);
  DeleteObject(twips);
}

// The pixels of a canvas, whatever mapping its drawing left behind.
std::vector<COLORREF> Pixels(HDC dc) {
  // GetPixel takes logical coordinates, so the mapping is reset first. MM_TEXT alone keeps the
  // window origin, and the -75 left by DrawMapped would shift every reading, hence the second
  // call. The DC stays changed, so call this only once the drawing is finished. Pixel (x, y) ends
  // up at index y * kWidth + x.
  SetMapMode(dc, MM_TEXT);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels.push_back(GetPixel(dc, x, y));
  return pixels;
}

int Differences(const std::vector<COLORREF> &a, const std::vector<COLORREF> &b) {
  int count = 0;
  // Each comparison adds 0 or 1. The loop runs over the length of a, so b must be at least as
  // long; two results of Pixels always match, with 120 * 90 = 10800 entries each.
  for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
  return count;
}

// The null name keeps the metafile in memory. Closing ends the recording DC and returns a handle
// that the caller has to delete.
HMETAFILE RecordWmf(const std::function<void(HDC, bool)> &draw, bool withBitmaps) {
  HDC recording = CreateMetaFile(nullptr);
  draw(recording, withBitmaps);
  return CloseMetaFile(recording);
}

// No frame is passed, so it is worked out from what the drawing covers, which is what FramePixels
// relies on. The description is two strings closed by an empty one; the NUL that ends the literal
// is the last of the three. The caller deletes the returned handle.
HENHMETAFILE RecordEmf(const std::function<void(HDC, bool)> &draw, bool withBitmaps) {
  HDC recording = CreateEnhMetaFile(nullptr, nullptr, nullptr, "Velmora\0sample\0");
  draw(recording, withBitmaps);
  return CloseEnhMetaFile(recording);
}

// The frame of an EMF in the reference device's pixels, right and bottom
// exclusive: where the drawing sits when played one to one.
RECT FramePixels(HENHMETAFILE emf) {
  ENHMETAHEADER h;
  GetEnhMetaFileHeader(emf, sizeof h, &h);
  // The frame is kept in hundredths of a millimetre and the device size in whole millimetres,
  // hence the factor of 100. On a device of 960 pixels in 254 mm, a value of 2540 gives 2540 * 960
  // / 25400 = 96 pixels.
  auto pixels = [](LONG hundredths, LONG device, LONG millimetres) {
    return static_cast<LONG>(MulDivRound(hundredths, device, millimetres * 100));
  };
  // The frame's right and bottom edges are inclusive, so one is added to each: a frame that ends
  // on pixel 49 gives a right edge of 50. Without it playback would squeeze the picture by a
  // pixel.
  return RECT{pixels(h.rclFrame.left, h.szlDevice.cx, h.szlMillimeters.cx),
              pixels(h.rclFrame.top, h.szlDevice.cy, h.szlMillimeters.cy),
              pixels(h.rclFrame.right, h.szlDevice.cx, h.szlMillimeters.cx) + 1,
              pixels(h.rclFrame.bottom, h.szlDevice.cy, h.szlMillimeters.cy) + 1};
}

// The first call, without a buffer, only asks for the size; the second fills a vector of exactly
// that size.
std::vector<uint8_t> BytesOf(HMETAFILE wmf) {
  std::vector<uint8_t> bytes(GetMetaFileBitsEx(wmf, 0, nullptr));
  GetMetaFileBitsEx(wmf, static_cast<UINT>(bytes.size()), bytes.data());
  return bytes;
}

std::vector<uint8_t> BytesOf(HENHMETAFILE emf) {
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), bytes.data());
  return bytes;
}

// The name becomes the suffix of the test's name, so it must be unique in the list and use only
// characters that googletest accepts there. The function must fit the plain pointer type, so a
// lambda with captures cannot be used.
struct DrawingCase {
  const char *name;
  void (*draw)(HDC, bool);
};

class RecordedDrawing : public testing::TestWithParam<DrawingCase> {};

TEST_P(RecordedDrawing, PlaysBackAsTheDrawingMadeDirectly) {
  Canvas direct(kWidth, kHeight), fromWmf(kWidth, kHeight), fromEmf(kWidth, kHeight);
  GetParam().draw(direct.dc(), true);
  const std::vector<COLORREF> expected = Pixels(direct.dc());

  HMETAFILE wmf = RecordWmf(GetParam().draw, true);
  ASSERT_NE(wmf, nullptr);
  EXPECT_TRUE(PlayMetaFile(fromWmf.dc(), wmf));
  EXPECT_EQ(Differences(Pixels(fromWmf.dc()), expected), 0);

  HENHMETAFILE emf = RecordEmf(GetParam().draw, true);
  ASSERT_NE(emf, nullptr);
  // An EMF is stretched from its frame onto the rectangle it is given, so only its own frame in
  // pixels gives a one to one copy. The WMF above carries no frame and simply draws in the mapping
  // of the target DC.
  RECT frame = FramePixels(emf);
  EXPECT_TRUE(PlayEnhMetaFile(fromEmf.dc(), emf, &frame));
  EXPECT_EQ(Differences(Pixels(fromEmf.dc()), expected), 0);

  DeleteMetaFile(wmf);
  DeleteEnhMetaFile(emf);
  // The drawing functions delete whatever they create, so a pen, brush, font or region still alive
  // here was left behind by recording or playback. The metafile count can be zero only after the
  // two deletions above.
  EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_BRUSH), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_FONT), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_REGION), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_METAFILE), 0);
}

INSTANTIATE_TEST_SUITE_P(Drawings, RecordedDrawing,
                         testing::Values(DrawingCase{"Shapes", DrawSample}, DrawingCase{"Twips", DrawMapped},
                                         DrawingCase{"CurvesClipsAndPatterns", DrawCurvesClipsAndPatterns},
                                         DrawingCase{"CharacterWidths", DrawCharacterWidths}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EnhancedMetafile, PlayedIntoAHalfSizeRectangleScalesTheFrame) {
  HENHMETAFILE emf = RecordEmf(
      [](HDC dc, bool) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 10, 10, 50, 30);
      },
      false);
  RECT frame = FramePixels(emf);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 10);
  Canvas half(kWidth, kHeight);
  // The frame is 40 by 20 pixels, so the target is 20 by 10 at the origin. The drawing's corner at
  // (10, 10) moves to (0, 0), which puts (18, 8) inside the black rectangle and (22, 12) outside
  // it.
  RECT target{0, 0, (frame.right - frame.left) / 2, (frame.bottom - frame.top) / 2};
  ASSERT_TRUE(PlayEnhMetaFile(half.dc(), emf, &target));
  EXPECT_EQ(GetPixel(half.dc(), 1, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(half.dc(), 18, 8), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(half.dc(), 22, 12), RGB(255, 255, 255));
  DeleteEnhMetaFile(emf);
}

TEST(EnhancedMetafile, HeaderCarriesSignatureFrameAndDescription) {
  RECT frame{0, 0, 2540, 1270};  // an inch by half an inch
  HDC recording = CreateEnhMetaFile(nullptr, nullptr, &frame, "xx\0\0");
  Rectangle(recording, 0, 0, 10, 10);
  HENHMETAFILE emf = CloseEnhMetaFile(recording);
  ASSERT_NE(emf, nullptr);
  // Without a buffer the call reports the size of the header, here the 88 bytes of its basic form.
  // The description is stored separately and is not part of this number.
  EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), 88u);
  ENHMETAHEADER h;
  ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof h, &h), 88u);
  // Read as bytes in memory order, the signature is a space followed by the letters EMF.
  EXPECT_EQ(h.dSignature, 0x464D4520u);
  EXPECT_EQ(h.rclFrame.right, 2540);
  EXPECT_EQ(h.rclFrame.bottom, 1270);
  EXPECT_EQ(h.rclBounds.right, 9);  // inclusive
  EXPECT_EQ(h.nDescription, 4u);  // "xx" and two NULs
  EXPECT_EQ(h.nBytes, GetEnhMetaFileBits(emf, 0, nullptr));
  EXPECT_EQ(h.nRecords, 3u);  // header, rectangle, end
  DeleteEnhMetaFile(emf);
}

// The last parameter carries a pointer to the caller's vector. Returning 0 would stop the
// enumeration, so this returns 1 after every record. The DC is not used, which lets the test pass
// a null one.
int CALLBACK CollectFunction(HDC, HANDLETABLE *, METARECORD *record, int, LPARAM functions) {
  reinterpret_cast<std::vector<WORD> *>(functions)->push_back(record->rdFunction);
  return 1;
}

TEST(WindowsMetafile, EnumerationSeesEveryRecordAndCanPlayThem) {
  HMETAFILE wmf = RecordWmf(
      [](HDC dc, bool) {
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 100, 100, nullptr);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, 50, 50);
      },
      false);
  std::vector<WORD> functions;
  ASSERT_TRUE(EnumMetaFile(nullptr, wmf, CollectFunction, reinterpret_cast<LPARAM>(&functions)));
  // These are SetMapMode, SetWindowExt, MoveTo and LineTo in the order they were called. The
  // record that ends the metafile is not handed to the callback.
  EXPECT_EQ(functions, (std::vector<WORD>{0x0103, 0x020C, 0x0214, 0x0213}));

  // Played record by record through the callback, as a reader that checks
  // each record does.
  Canvas canvas(kWidth, kHeight);
  SetMapMode(canvas.dc(), MM_ANISOTROPIC);
  // The host chooses the viewport and the metafile brings a window extent of 100, so (50, 50)
  // lands on pixel (20, 20): (10, 10) is on the line and (30, 30) is past its end. This works only
  // because the recorded SetMapMode leaves the viewport extent alone when the mode is already set.
  SetViewportExtEx(canvas.dc(), 40, 40, nullptr);
  // The result of playing one record is also the answer to the enumeration, so a record that fails
  // stops it and makes EnumMetaFile return false. The table and its size are passed on unchanged,
  // since records refer to objects by their slot in it.
  auto play = [](HDC dc, HANDLETABLE *table, METARECORD *record, int objects, LPARAM) -> int {
    return PlayMetaFileRecord(dc, table, record, static_cast<UINT>(objects));
  };
  ASSERT_TRUE(EnumMetaFile(canvas.dc(), wmf, play, 0));
  SetMapMode(canvas.dc(), MM_TEXT);
  EXPECT_EQ(GetPixel(canvas.dc(), 10, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 30, 30), RGB(255, 255, 255));
  DeleteMetaFile(wmf);
}

TEST(WindowsMetafile, BitsCopiesAndFilesKeepTheSameBytes) {
  HMETAFILE wmf = RecordWmf(DrawSample, false);
  const std::vector<uint8_t> bytes = BytesOf(wmf);
  // A WMF header takes 18 bytes, so anything longer holds at least part of a record.
  ASSERT_GT(bytes.size(), 18u);
  HMETAFILE copy = CopyMetaFile(wmf, nullptr);
  EXPECT_EQ(BytesOf(copy), bytes);
  HMETAFILE again = SetMetaFileBitsEx(static_cast<UINT>(bytes.size()), bytes.data());
  EXPECT_EQ(BytesOf(again), bytes);
  EXPECT_EQ(GetMetaFileBitsEx(wmf, 10, std::vector<uint8_t>(10).data()), 0u);  // too small a buffer

  // The process id keeps test runs that happen at the same time out of each other's folders.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velmora-mf-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "copy.wmf").string();
  HMETAFILE disk = CopyMetaFile(wmf, file.c_str());
  ASSERT_NE(disk, nullptr);
  HMETAFILE read = GetMetaFile(file.c_str());
  ASSERT_NE(read, nullptr);
  std::vector<uint8_t> reread = BytesOf(read);
  EXPECT_EQ(reread, bytes);  // read back as a memory metafile
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(in.get(), 2);  // on disk: mtType 2
  EXPECT_EQ(GetMetaFile((dir / "missing.wmf").string().c_str()), nullptr);
  // Each call that produced a handle gave one of its own, so all five are deleted separately, and
  // a second deletion of the first has to be turned down.
  for (HMETAFILE m : {wmf, copy, again, disk, read}) EXPECT_TRUE(DeleteMetaFile(m));
  EXPECT_FALSE(DeleteMetaFile(wmf));  // a stale handle
  std::filesystem::remove_all(dir);
}

TEST(EnhancedMetafile, RecordedToAFileReadsBackByName) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("velmora-emf-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "pic.emf").string();
  HDC recording = CreateEnhMetaFile(nullptr, file.c_str(), nullptr, nullptr);
  Ellipse(recording, 0, 0, 20, 20);
  HENHMETAFILE emf = CloseEnhMetaFile(recording);
  ASSERT_NE(emf, nullptr);
  HENHMETAFILE read = GetEnhMetaFile(file.c_str());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(BytesOf(read), BytesOf(emf));
  // Once the recording is closed, only the finished file may remain in the folder.
  EXPECT_FALSE(std::filesystem::exists(file + ".~tmp"));
  DeleteEnhMetaFile(emf);
  DeleteEnhMetaFile(read);
  std::filesystem::remove_all(dir);
}

TEST(PlaceableHeader, ChecksumIsTheXorOfTheTenWordsBeforeIt) {
  // The key counts as two words, low half first. The two 1440s, the bottom edge and the units per
  // inch, cancel each other out, and zero words change nothing, so only the key and 2880 (0x0B40)
  // decide the result. The last field is the checksum itself and is not included.
  PLACEABLEMETAHEADER header{kPlaceableKey, 0, 0, 0, 2880, 1440, 1440, 0, 0};
  // 0xCDD7 ^ 0x9AC6 ^ 2880 ^ 1440 ^ 1440 = 0x5711 ^ 0x0B40
  EXPECT_EQ(PlaceableChecksum(header), 0x5C51);
}

// ---- damaged metafiles ----

// Every single-byte change of a valid metafile plays or is refused; none
// faults (the sanitizers watch) or hangs.
// A small drawing with one record of each family, so every byte of it can
// be changed in a few seconds.
void DrawSmall(HDC dc, bool) {
  // Two units make one pixel here, so damage to either extent changes the scale of everything that
  // follows.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 200, 200, nullptr);
  SetViewportExtEx(dc, 100, 100, nullptr);
  HPEN pen = CreatePen(PS_DOT, 1, RGB(9, 9, 9));
  HBRUSH brush = CreateHatchBrush(HS_CROSS, RGB(0, 0, 200));
  HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Courier New");
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush), oldFont = SelectObject(dc, font);
  Ellipse(dc, 4, 4, 40, 30);
  POINT corner[] = {{2, 2}, {60, 2}, {60, 40}};
  Polygon(dc, corner, 3);
  TextOut(dc, 10, 40, "ab", 2);
  uint8_t bits[8] = {0, 0, 255, 0, 255, 0, 0, 0};
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  StretchDIBits(dc, 70, 4, 8, 8, 0, 0, 2, 1, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  HRGN clip = CreateRectRgn(0, 0, 30, 10);
  HRGN more = CreateRectRgn(5, 12, 20, 30);
  // Two separate rectangles again, so the recorded region has more than one band whose counts and
  // edges can be damaged.
  CombineRgn(clip, clip, more, RGN_OR);
  SelectClipRgn(dc, clip);
  const WORD rows[8] = {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81};
  HBITMAP monoBits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH pattern = CreatePatternBrush(monoBits);
  // This replaces the hatch brush, but oldBrush still holds the brush the DC started with, so
  // putting that one back frees both the hatch and the pattern for deletion.
  SelectObject(dc, pattern);
  Pie(dc, 0, 0, 50, 50, 50, 25, 25, 0);
  SelectClipRgn(dc, nullptr);
  Chord(dc, 50, 20, 90, 50, 50, 35, 90, 35);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(font);
  DeleteObject(pattern);
  DeleteObject(monoBits);
  DeleteObject(clip);
  DeleteObject(more);
}

TEST(DamagedMetafile, EverySingleByteChangeEndsCleanly) {
  HMETAFILE wmf = RecordWmf(DrawSmall, false);
  HENHMETAFILE emf = RecordEmf(DrawSmall, false);
  for (const std::vector<uint8_t> &valid : {BytesOf(wmf), BytesOf(emf)}) {
    for (size_t at = 0; at < valid.size(); ++at) {
      // Zero and 0xFF push counts, sizes and indexes to their extremes; flipping one bit gives a
      // nearby value that always differs from the original. A byte that is already 0x00 or 0xFF is
      // played unchanged in that one round.
      for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(valid[at] ^ 0x40)}) {
        std::vector<uint8_t> mutated = valid;
        mutated[at] = value;
        // A vector may own more memory than it uses. A heap block of exactly the input's size lets
        // the address sanitizer catch a read of even one byte past the end.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[mutated.size()]);
        std::copy(mutated.begin(), mutated.end(), exact.get());
        LLVMFuzzerTestOneInput(exact.get(), mutated.size());
      }
    }
  }
  DeleteMetaFile(wmf);
  DeleteEnhMetaFile(emf);
  // No canvas is alive in this test, so bitmaps can be counted as well. Playback that breaks off
  // halfway must still release the objects it had created.
  EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_FONT), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_REGION), 0);
  EXPECT_EQ(GdiLiveObjectCount(OBJ_BITMAP), 0);
}

TEST(DamagedMetafile, TruncatedMetafilesEndPlaybackWithFalse) {
  HMETAFILE wmf = RecordWmf(DrawSample, true);
  HENHMETAFILE emf = RecordEmf(DrawSample, true);
  const std::vector<uint8_t> wmfBytes = BytesOf(wmf), emfBytes = BytesOf(emf);
  Canvas canvas(kWidth, kHeight);
  // Steps of 2 keep the cuts on the 16-bit words that a WMF is made of. Some cuts are refused when
  // the handle is made and skipped; the others lack a complete end record, so playback has to
  // report false even though earlier records may have drawn.
  for (size_t size = 0; size < wmfBytes.size(); size += 2) {
    std::vector<uint8_t> cut(wmfBytes.begin(), wmfBytes.begin() + size);
    HMETAFILE m = SetMetaFileBitsEx(static_cast<UINT>(cut.size()), cut.data());
    if (!m) continue;
    EXPECT_FALSE(PlayMetaFile(canvas.dc(), m)) << "cut at " << size;
    DeleteMetaFile(m);
  }
  RECT rect{0, 0, kWidth, kHeight};
  // Steps of 4 follow the alignment of EMF records. The loop stops more than 20 bytes short of the
  // end, and an end record without a palette is 20 bytes long, so no cut contains any of it.
  for (size_t size = 0; size + 20 < emfBytes.size(); size += 4) {
    std::vector<uint8_t> cut(emfBytes.begin(), emfBytes.begin() + size);
    HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(cut.size()), cut.data());
    if (!m) continue;
    EXPECT_FALSE(PlayEnhMetaFile(canvas.dc(), m, &rect)) << "cut at " << size;
    DeleteEnhMetaFile(m);
  }
  DeleteMetaFile(wmf);
  DeleteEnhMetaFile(emf);
}

// `records` (whole records) put into an EMF before the `nth` record of a type.
HENHMETAFILE WithRecordsBefore(HENHMETAFILE emf, uint32_t type, int nth, const std::vector<uint8_t> &records) {
  std::vector<uint8_t> bytes = BytesOf(emf);
  ENHMETAHEADER header;
  std::memcpy(&header, bytes.data(), sizeof header);
  // The header is the first record, so the search starts right after it. Each record begins with
  // its type and then its full size in bytes, which leads to the next one. The break leaves at on
  // the nth match; with fewer matches it reaches the end and the new records are appended there.
  size_t at = header.nSize;
  for (int seen = 0; at < bytes.size(); at += metabytes::Get<uint32_t>(bytes.data() + at + 4))
    if (metabytes::Get<uint32_t>(bytes.data() + at) == type && ++seen == nth) break;
  bytes.insert(bytes.begin() + static_cast<long>(at), records.begin(), records.end());
  // The inserted records are walked by their own sizes, so these must add up exactly to the length
  // of the vector. The count and byte size in the header are brought up to date, but the handle
  // count is not, so the inserted records should not need new object slots.
  for (size_t r = 0; r < records.size(); r += metabytes::Get<uint32_t>(records.data() + r + 4)) ++header.nRecords;
  header.nBytes = static_cast<DWORD>(bytes.size());
  std::memcpy(bytes.data(), &header, sizeof header);
  // This makes a second metafile and leaves the one passed in untouched; the caller deletes both.
  // The result is null if the new bytes are refused.
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}

// EMR_SETWORLDTRANSFORM, or EMR_MODIFYWORLDTRANSFORM with a mode.
std::vector<uint8_t> WorldTransformRecord(std::initializer_list<float> xform, uint32_t modifyMode = 0) {
  std::vector<uint8_t> record;
  // A mode of 0 selects the plain set record: 8 bytes of type and size plus six floats make 32. A
  // modify record adds the mode and takes 36. The floats are the four matrix entries followed by
  // the x and y offsets.
  metabytes::Put<uint32_t>(record, modifyMode ? 36 : 35);
  metabytes::Put<uint32_t>(record, modifyMode ? 36 : 32);
  for (float f : xform) metabytes::Put<float>(record, f);
  if (modifyMode) metabytes::Put<uint32_t>(record, modifyMode);
  return record;
}

// World transforms that scale and move apply before the metafile's
// mapping; SaveDC and RestoreDC carry them; one that turns is left out.
TEST(EnhancedMetafile, WorldTransformsScaleAndMoveTheDrawing) {
  HENHMETAFILE plain = RecordEmf(
      [](HDC dc, bool) {
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        Rectangle(dc, 2, 3, 20, 15);
        SaveDC(dc);
        Rectangle(dc, 40, 30, 45, 40);
        RestoreDC(dc, -1);
        Rectangle(dc, 50, 3, 54, 10);
      },
      false);
  constexpr uint32_t kRectangle = 43, kRestoreDC = 34, kRightMultiply = 3;
  HENHMETAFILE once = WithRecordsBefore(plain, kRectangle, 1, WorldTransformRecord({2, 0, 0, 2, 10, 5}));
  // This goes in after SaveDC, before the second rectangle. Multiplying on the right applies the
  // new move after the present transform, so x = 40 becomes 40 * 2 + 10 - 20 = 70; multiplied on
  // the left, the move would be doubled to 40 pixels.
  HENHMETAFILE twice = WithRecordsBefore(once, kRectangle, 2, WorldTransformRecord({1, 0, 0, 1, -20, 0}, kRightMultiply));
  // The quarter turn stands just before RestoreDC, so no rectangle is drawn under it. The third
  // one has to use the saved scale and offset: x = 50 gives 50 * 2 + 10 = 110.
  HENHMETAFILE emf = WithRecordsBefore(twice, kRestoreDC, 1, WorldTransformRecord({0, 1, -1, 0, 0, 0}));
  ASSERT_NE(emf, nullptr);

  Canvas direct(kWidth, kHeight), played(kWidth, kHeight);
  SelectObject(direct.dc(), GetStockObject(BLACK_BRUSH));
  Rectangle(direct.dc(), 14, 11, 50, 35);   // x * 2 + 10, y * 2 + 5
  Rectangle(direct.dc(), 70, 65, 80, 85);   // then moved 20 to the left
  Rectangle(direct.dc(), 110, 11, 118, 25); // the saved transform again
  // The inserted records do not alter the frame in the header, so the plain metafile's frame still
  // gives a scale of one. The transformed rectangles reach beyond it and must be drawn all the
  // same.
  RECT frame = FramePixels(plain);
  EXPECT_TRUE(PlayEnhMetaFile(played.dc(), emf, &frame));
  EXPECT_EQ(Differences(Pixels(played.dc()), Pixels(direct.dc())), 0);
  for (HENHMETAFILE m : {plain, once, twice, emf}) DeleteEnhMetaFile(m);
}

// The fuzz corpus, faults the fuzzers found among it, plays through both
// players inside its bytes (each file copied to a buffer of exactly its size).
TEST(DamagedMetafile, TheFuzzCorpusPlaysWithoutAFault) {
  // The environment variable has to name the source folder before this test runs.
  const std::filesystem::path corpus = std::filesystem::path(std::getenv("VELMORA_TEST_SOURCE_DIR")) / "fuzz/corpus";
  int files = 0;
  for (const char *kind : {"wmf", "emf"})
    for (const auto &entry : std::filesystem::directory_iterator(corpus / kind)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
      std::copy(bytes.begin(), bytes.end(), exact.get());
      LLVMFuzzerTestOneInput(exact.get(), bytes.size());
      ++files;
    }
  // Keeps the test from passing on an empty or nearly empty corpus.
  EXPECT_GE(files, 7);
}

// A WMF of one record after the header, with its size in words.
std::vector<uint8_t> OneRecordWmf(WORD objects, std::vector<uint16_t> record) {
  // The first nine words are the header: memory type, header length in words, version, total size
  // in two words, number of object slots, largest record in two words, and an unused word. The
  // largest record stays 0, so loading must not depend on it.
  std::vector<uint16_t> words = {1, 9, 0x300, 0, 0, objects, 0, 0, 0};
  words.insert(words.end(), record.begin(), record.end());
  // The end record: a size of 3 words, low half first, and function 0.
  for (uint16_t w : {3, 0, 0}) words.push_back(w);
  // Only the low half of the total size is filled in, so the whole metafile has to stay below
  // 65536 words.
  words[3] = static_cast<uint16_t>(words.size());
  std::vector<uint8_t> bytes(words.size() * 2);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

TEST(DamagedMetafile, HostileCountsSizesAndIndexesAreRefused) {
  struct Hostile {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  // Each record starts with its size in words, low half first, then the function number, then its
  // arguments. The headers are valid, so every case must load and fail only when played. The
  // polyline, for one, claims 30000 points but has a single word left for them.
  const Hostile cases[] = {
      {"a polyline claiming 30000 points", OneRecordWmf(0, {5, 0, 0x0325, 30000, 1})},
      {"a record size past the end", OneRecordWmf(0, {0xFFFF, 0xFFFF, 0x0213, 1, 1})},
      {"a record size of zero", OneRecordWmf(0, {0, 0, 0x0213})},
      {"a selection of slot 65535", OneRecordWmf(1, {4, 0, 0x012D, 0xFFFF})},
      {"a deletion of an empty slot", OneRecordWmf(2, {4, 0, 0x01F0, 1})},
      {"a text longer than its record", OneRecordWmf(0, {6, 0, 0x0521, 500, 0x4141, 0})},
      {"a bitmap header larger than its record", OneRecordWmf(0, {16, 0, 0x0F43, 0x20, 0xCC, 0, 8, 8, 0, 0, 8, 8, 0, 0, 40, 0})},
      {"an object into a table of none", OneRecordWmf(0, {7, 0, 0x02FA, 0, 1, 1, 0, 0})},
      {"a region claiming 60000 scans", OneRecordWmf(1, {14, 0, 0x06FF, 0, 6, 0, 0, 22, 60000, 2, 0, 0, 9, 9})},
      {"a region scan with an odd edge count",
       OneRecordWmf(1, {20, 0, 0x06FF, 0, 6, 0, 0, 30, 1, 3, 0, 0, 9, 9, 3, 0, 9, 1, 5, 3})},
      {"a clip selection of a slot holding no region", OneRecordWmf(1, {4, 0, 0x012C, 0})},
  };
  Canvas canvas(16, 16);
  for (const Hostile &c : cases) {
    HMETAFILE m = SetMetaFileBitsEx(static_cast<UINT>(c.bytes.size()), c.bytes.data());
    ASSERT_NE(m, nullptr) << c.what;
    EXPECT_FALSE(PlayMetaFile(canvas.dc(), m)) << c.what;
    DeleteMetaFile(m);
  }
  // One case creates a pen although the metafile has no slot to hold it, so the player has to
  // delete that pen itself.
  EXPECT_EQ(GdiLiveObjectCount(OBJ_PEN), 0);
  // Two inputs that must fail on loading already: four bytes are too few for a WMF header, and 88
  // zero bytes have the length of an EMF header but neither its record type nor its signature.
  EXPECT_EQ(SetMetaFileBitsEx(4, reinterpret_cast<const BYTE *>("\1\0\x09\0")), nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(88, std::vector<uint8_t>(88, 0).data()), nullptr);
}

// SetDIBitsToDevice records, as other producers write them (our own DCs
// write StretchDIB): the DIB is copied at its own size, as StretchDIBits
// one to one would.
TEST(RecordsOfOtherProducers, SetDibitsToDeviceCopiesTheDibAtItsSize) {
  uint8_t bits[4 * 2 * 4];
  for (int i = 0; i < 8; ++i) std::memcpy(bits + 4 * i, i % 3 ? "\x20\x80\xF0\x00" : "\xFF\x00\x00\x00", 4);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  // A packed DIB is the header directly followed by the pixels, 40 + 32 = 72 bytes. At 32 bits a
  // pixel no colour table stands between them.
  std::vector<uint8_t> dib(reinterpret_cast<const uint8_t *>(&info.bmiHeader),
                           reinterpret_cast<const uint8_t *>(&info.bmiHeader) + sizeof(BITMAPINFOHEADER));
  dib.insert(dib.end(), bits, bits + sizeof bits);
  auto draw = [](HDC dc) { Rectangle(dc, 0, 0, 60, 40); };

  Canvas direct(kWidth, kHeight), fromWmf(kWidth, kHeight), fromEmf(kWidth, kHeight);
  draw(direct.dc());
  StretchDIBits(direct.dc(), 20, 10, 4, 2, 0, 0, 4, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY);
  const std::vector<COLORREF> expected = Pixels(direct.dc());
  Canvas without(kWidth, kHeight);
  draw(without.dc());
  // Proves that the DIB is visible at all: its 4 by 2 pixels all differ from the rectangle
  // beneath. Without this check, a player that ignored the record could still pass the comparisons
  // below.
  ASSERT_EQ(Differences(Pixels(without.dc()), expected), 8);  // the DIB's pixels

  // WMF: usage, scans, first scan, the DIB's corner and size, the target's corner, the DIB.
  std::vector<uint16_t> record = {static_cast<uint16_t>(3 + 9 + dib.size() / 2), 0, 0x0D33, DIB_RGB_COLORS, 2, 0, 0, 0,
                                  2, 4, 10, 20};
  // The 72 bytes are added as 36 words, low byte first. With three words for size and function and
  // nine arguments this makes the 48 words that the record's first field states.
  for (size_t i = 0; i < dib.size(); i += 2) record.push_back(static_cast<uint16_t>(dib[i] | dib[i + 1] << 8));
  std::vector<uint8_t> wmfBytes = OneRecordWmf(0, record);
  HDC recording = CreateMetaFile(nullptr);
  draw(recording);
  HMETAFILE rectangle = CloseMetaFile(recording);
  // Only the records between the 18-byte header and the 6-byte end record are taken from these
  // bytes. They go in front of the handmade one, so that the rectangle does not paint over the
  // DIB.
  std::vector<uint8_t> drawn = BytesOf(rectangle);
  DeleteMetaFile(rectangle);
  // The recorded rectangle's records, then the one made here.
  wmfBytes.insert(wmfBytes.begin() + 18, drawn.begin() + 18, drawn.end() - 6);
  // The size was set before the rectangle's records were inserted, so it is worked out again here,
  // in words.
  reinterpret_cast<METAHEADER *>(wmfBytes.data())->mtSize = static_cast<DWORD>(wmfBytes.size() / 2);
  HMETAFILE wmf = SetMetaFileBitsEx(static_cast<UINT>(wmfBytes.size()), wmfBytes.data());
  ASSERT_NE(wmf, nullptr);
  EXPECT_TRUE(PlayMetaFile(fromWmf.dc(), wmf));
  EXPECT_EQ(Differences(Pixels(fromWmf.dc()), expected), 0);

  // EMF: bounds, the target's corner, the DIB's corner and size, the
  // offsets and sizes of header and bits, usage, first scan, scans.
  std::vector<uint8_t> emfRecord;
  // Nineteen 32-bit values make 76 bytes, so the DIB header starts at offset 76 and the pixels at
  // 76 + 40 = 116; the whole record is 148 bytes. The bounds are inclusive: four columns from 20
  // end at 23, and two rows from 10 end at 11.
  for (uint32_t v : {80u, static_cast<uint32_t>(76 + dib.size()), 20u, 10u, 23u, 11u, 20u, 10u, 0u, 0u, 4u, 2u, 76u,
                     40u, 116u, 32u, 0u, 0u, 2u})
    metabytes::Put<uint32_t>(emfRecord, v);
  emfRecord.insert(emfRecord.end(), dib.begin(), dib.end());
  HENHMETAFILE plain = RecordEmf([&](HDC dc, bool) { draw(dc); }, false);
  // Type 14 is the end record, so the DIB comes after the rectangle and is drawn on top of it.
  HENHMETAFILE emf = WithRecordsBefore(plain, 14, 1, emfRecord);
  ASSERT_NE(emf, nullptr);
  RECT frame = FramePixels(plain);
  EXPECT_TRUE(PlayEnhMetaFile(fromEmf.dc(), emf, &frame));
  EXPECT_EQ(Differences(Pixels(fromEmf.dc()), expected), 0);
  DeleteMetaFile(wmf);
  DeleteEnhMetaFile(plain);
  DeleteEnhMetaFile(emf);
}

// EMR_EXTSELECTCLIPRGN of one rectangle with a combining mode.
std::vector<uint8_t> ClipRegionRecord(uint32_t mode, RECT r) {
  std::vector<uint8_t> record;
  // Type, record size, size of the region data, mode, and then the region's own header: its length
  // of 32, kind, number of rectangles and their 16 bytes. The region data is 32 + 16 = 48 bytes,
  // and 16 bytes of fields before it bring the record to 64.
  for (uint32_t v : {75u, 64u, 48u, mode, 32u, 1u, 1u, 16u}) metabytes::Put<uint32_t>(record, v);
  // The same four numbers are written twice, first as the bounds of the region and then as its
  // only rectangle.
  for (int i = 0; i < 2; ++i)
    for (LONG v : {r.left, r.top, r.right, r.bottom}) metabytes::Put<int32_t>(record, v);
  return record;
}

// Clip regions that combine with the present clip (written by other
// producers): AND with no clip yet is the region itself, DIFF cuts a hole.
// Played directly and through a Windows metafile recording of the playback.
TEST(RecordsOfOtherProducers, ClipRegionsCombineWithThePresentClip) {
  auto draw = [](HDC dc) {
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, 60, 40);
  };
  Canvas direct(kWidth, kHeight), played(kWidth, kHeight), replayed(kWidth, kHeight);
  IntersectClipRect(direct.dc(), 10, 5, 50, 35);
  ExcludeClipRect(direct.dc(), 20, 10, 30, 20);
  draw(direct.dc());
  SelectClipRgn(direct.dc(), nullptr);  // GetPixel reads only inside the clip
  const std::vector<COLORREF> expected = Pixels(direct.dc());

  HENHMETAFILE plain = RecordEmf([&](HDC dc, bool) { draw(dc); }, false);
  std::vector<uint8_t> clips = ClipRegionRecord(RGN_AND, RECT{10, 5, 50, 35});
  const std::vector<uint8_t> hole = ClipRegionRecord(RGN_DIFF, RECT{20, 10, 30, 20});
  clips.insert(clips.end(), hole.begin(), hole.end());
  // Both clip records go in before the rectangle (type 43), in the order the direct drawing sets
  // its clip: first the area, then the hole.
  HENHMETAFILE emf = WithRecordsBefore(plain, 43, 1, clips);
  ASSERT_NE(emf, nullptr);
  RECT frame = FramePixels(plain);
  EXPECT_TRUE(PlayEnhMetaFile(played.dc(), emf, &frame));
  // Unlike on the direct canvas, no clip is removed here before reading. The pixels can match only
  // if playback hands the DC back without the clip it used.
  EXPECT_EQ(Differences(Pixels(played.dc()), expected), 0);

  HDC recording = CreateMetaFile(nullptr);
  // Playing into a recording DC turns the EMF's calls into WMF records. WMF has no record for
  // combining regions with a mode, so the result of both steps has to reach the second metafile in
  // another form.
  EXPECT_TRUE(PlayEnhMetaFile(recording, emf, &frame));
  HMETAFILE wmf = CloseMetaFile(recording);
  EXPECT_TRUE(PlayMetaFile(replayed.dc(), wmf));
  EXPECT_EQ(Differences(Pixels(replayed.dc()), expected), 0);
  DeleteMetaFile(wmf);
  DeleteEnhMetaFile(plain);
  DeleteEnhMetaFile(emf);
}

}  // namespace
