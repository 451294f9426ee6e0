// Drawing the image holder: copies at other sizes take the right source
// pixels, transparent images let the background through exactly at their
// transparent index, and metafiles become bitmaps once.
#include <gtest/gtest.h>

#include "images/dib_under_test.h"
#include "images/gif_import.h"
#include "images/image_oracle.h"
#include "images/metafile_import.h"
#include "platform/win32/user/system_colors.h"

namespace {
using namespace image_oracle;

// A 24-bit image whose pixel (x, y) from the top is red x, green y, blue 7.
class CoordinateImage : public DibUnderTest {
 public:
  CoordinateImage(int width, int height) : DibUnderTest(24, width, height, 0) {
    const size_t stride = DibRowBytes(24, width);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // DIB rows are stored bottom up: with height 50, row 0 from the top lies at stored row 49.
        // The three bytes of a pixel run blue, green, red.
        uint8_t *p = MutableBits() + stride * (height - 1 - y) + 3 * x;
        p[0] = 7;
        // Coordinates fit a byte only up to 255, which bounds the useful size of this image.
        p[1] = static_cast<uint8_t>(y);
        p[2] = static_cast<uint8_t>(x);
      }
  }
};

// Pixel (x, y) from the top of a viewer's DIB as red, green, blue.
uint32_t PixelAt(const CImageViewer &viewer, int x, int y) {
  // Converts the whole image on each call, which is affordable only for the small images used
  // here.
  const std::vector<uint8_t> rgb = DibRgb(viewer);
  // The converted rows have no padding: in a 60-wide image, pixel (59, 2) starts at 3 x (2 x 60 +
  // 59) = 537.
  const size_t at = 3 * (static_cast<size_t>(y) * viewer.Width() + x);
  return rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2];
}

// The value PixelAt gives for an untouched pixel of CoordinateImage: (20, 10) is 0x140A07.
constexpr uint32_t Rgb(int x, int y) { return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y) << 8 | 7; }

// Each source pixel encodes its own position, so a wrong offset or a flipped row shows up as a
// wrong colour.
TEST(ImageViewerCopies, CentredClippedAndStretchedTakeTheirSourcePixels) {
  CoordinateImage image(100, 50);
  const COLORREF fill = RGB(1, 2, 3);  // 0x030201
  // COLORREF keeps red in the low byte while PixelAt puts it in the high one, so the same colour
  // is written in reverse.
  const uint32_t fillRgb = 0x010203;

  // Narrower and taller than the image, so one copy covers cutting on one axis and margins on the
  // other.
  std::unique_ptr<CImageViewer> centred = image.CopyCentred(60, 80, fill);
  ASSERT_TRUE(centred);
  ASSERT_EQ(centred->Width(), 60);
  ASSERT_EQ(centred->Height(), 80);
  // Columns 20-79 of the image, placed from row 15 to row 64.
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 60; x += 59) {
      // Only columns 0 and 59 are looked at; they must show source columns 20 and 79. Row 15 shows
      // source row 0 and row 64 shows source row 49.
      const uint32_t want = y >= 15 && y < 65 ? Rgb(x + 20, y - 15) : fillRgb;
      ASSERT_EQ(PixelAt(*centred, x, y), want) << "at " << x << ", " << y;
    }

  // Larger along the rows: the middle rows are taken.
  std::unique_ptr<CImageViewer> tall = image.CopyCentred(120, 20, fill);
  ASSERT_TRUE(tall);
  // Columns 5 and 115 lie outside the image, which covers 10 to 109.
  EXPECT_EQ(PixelAt(*tall, 5, 0), fillRgb);
  EXPECT_EQ(PixelAt(*tall, 115, 19), fillRgb);
  EXPECT_EQ(PixelAt(*tall, 10 + 5, 0), Rgb(5, 15));
  // The last row, 19, shows source row 15 + 19 = 34.
  EXPECT_EQ(PixelAt(*tall, 10 + 99, 19), Rgb(99, 34));

  // The width is cut to the image's 100, while the height of 30 keeps the top rows.
  std::unique_ptr<CImageViewer> clipped = image.CopyClipped(300, 30, fill);
  ASSERT_TRUE(clipped);
  EXPECT_EQ(clipped->Width(), 100);
  EXPECT_EQ(clipped->Height(), 30);
  EXPECT_EQ(PixelAt(*clipped, 99, 29), Rgb(99, 29));

  std::unique_ptr<CImageViewer> stretched = image.CopyStretched(200, 100, fill);
  ASSERT_TRUE(stretched);
  EXPECT_EQ(stretched->Width(), 200);
  // At exactly twice the size each source pixel covers a 2 x 2 block, so (40, 20) comes from (20,
  // 10).
  EXPECT_EQ(PixelAt(*stretched, 40, 20), Rgb(20, 10));

  // A viewer without a DIB gives null for each kind of copy.
  CImageViewer empty;
  EXPECT_FALSE(empty.CopyCentred(10, 10, fill));
  EXPECT_FALSE(empty.CopyClipped(10, 10, fill));
  EXPECT_FALSE(empty.CopyStretched(10, 10, fill));
}

TEST(ImageViewerDraw, TransparentPixelsShowTheBackgroundExactly) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  // Blue marks made transparent on a red and green image of 8 bits.
  ASSERT_EQ(RunTool("cd '" + scratch.Path("") +
                    "' && convert -size 24x16 xc:red -fill lime -draw 'rectangle 12,0 23,15' -fill blue "
                    "-draw 'rectangle 4,4 7,11' -draw 'point 20,2' -transparent blue t.gif"),
            0);
  Loaded gif = LoadImageFile(scratch.Path("t.gif"));
  ASSERT_EQ(gif.loadResult, 0);
  ASSERT_TRUE(gif.viewer->Transparent());
  // Taken before drawing, because both passes write into the live table and the copy is compared
  // afterwards.
  const std::vector<uint8_t> table(reinterpret_cast<const uint8_t *>(gif.viewer->Dib() + 1),
                                   reinterpret_cast<const uint8_t *>(gif.viewer->Dib() + 1) + 4 * DibColorEntries(*gif.viewer->Dib()));

  // The background: every pixel its own colour.
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP background = CreateCompatibleBitmap(screen, 24, 16);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(memory, background);
  // The factors keep the largest values, 230 and 150, within a byte.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) SetPixel(memory, x, y, RGB(10 * x, 10 * y, 99));
  // Draw selects this bitmap into a context of its own, and a bitmap can be selected into only one
  // at a time.
  SelectObject(memory, old);
  DeleteDC(memory);

  PixelSurface target(40, 30);
  gif.viewer->SetOrigin(0, 0);
  // The destination is 24 x 16, the image's own size, so pixels compare one to one; the offset (5,
  // 6) shows that image and background are both placed by it.
  gif.viewer->SetDestRect(RECT{5, 6, 29, 22});
  EXPECT_EQ(gif.viewer->Draw(target.dc(), background), 0);  // a true-colour screen realises nothing
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      // The corners of a drawn rectangle are inclusive, hence columns 4 to 7 and rows 4 to 11. The
      // single point at (20, 2) lies in the green half.
      const bool hole = (x >= 4 && x <= 7 && y >= 4 && y <= 11) || (x == 20 && y == 2);
      // The hole is tested first because it lies over both colours; the rest is green from column
      // 12 and red before it.
      const uint32_t want = hole ? (10u * x) << 16 | (10u * y) << 8 | 99 : x >= 12 ? 0x00FF00 : 0xFF0000;
      ASSERT_EQ(target.At(5 + x, 6 + y), want) << "at " << x << ", " << y;
    }
  // The colour table is the image's own again after both passes.
  EXPECT_EQ(0, std::memcmp(table.data(), gif.viewer->Dib() + 1, table.size()));
  DeleteObject(background);
  DeleteDC(screen);
}

// The result counts palette entries and not success: the 24-bit image returns 0 and yet its pixels
// arrive, while the empty viewer returns 0 before drawing.
TEST(ImageViewerDraw, DeepAndEmptyImagesRealiseNothing) {
  CoordinateImage deep(4, 4);
  PixelSurface target(8, 8);
  deep.SetDestRect(RECT{0, 0, 4, 4});
  EXPECT_FALSE(deep.Palette());
  EXPECT_EQ(deep.Draw(target.dc(), nullptr), 0);
  EXPECT_EQ(target.At(3, 0), Rgb(3, 0));
  CImageViewer empty;
  EXPECT_EQ(empty.Draw(target.dc(), nullptr), 0);
}

// The palette follows the table's length: 5 entries stay 5 although 4 bits could address 16, and a
// count of 0 means the full 256.
TEST(ImageViewerDraw, AShortColourTableMakesAPaletteOfItsOwnEntries) {
  DibUnderTest five(4, 2, 2, 5);
  ASSERT_TRUE(five.Palette());
  PALETTEENTRY entries[16]{};
  EXPECT_EQ(GetPaletteEntries(five.Palette(), 0, 16, entries), 5u);
  DibUnderTest full(8, 2, 2, 0);
  // With a null buffer the call returns the number of entries in the palette.
  EXPECT_EQ(GetPaletteEntries(full.Palette(), 0, 256, nullptr), 256u);
  // Palettes are made for 4 and 8 bits only, so a 1-bit image has none despite its table.
  DibUnderTest mono(1, 2, 2, 0);
  EXPECT_FALSE(mono.Palette());
}

// The first GetDdb call renders the metafile into a DIB, and the second must reuse that DIB.
TEST(ImageViewerDraw, AMetafileBecomesABitmapOnce) {
  const std::string wmf = std::string(std::getenv("VELMORA_TEST_SOURCE_DIR")) + "/fuzz/corpus/wmf/small.wmf";
  Loaded loaded = LoadImageFile(wmf);
  ASSERT_EQ(loaded.code, kImageWmf);
  ASSERT_EQ(loaded.loadResult, 0);
  CImageViewer &image = *loaded.viewer;
  ASSERT_FALSE(image.Dib());
  // The null context makes GetDdb open the display itself.
  HBITMAP first = image.GetDdb(nullptr, RGB(0, 0, 255));
  ASSERT_TRUE(first);
  ASSERT_TRUE(image.Dib());
  const BITMAPINFOHEADER *dib = image.Dib();
  EXPECT_EQ(image.Width(), dib->biWidth);
  // A corner the picture leaves alone has the background colour.
  const std::vector<uint8_t> rgb = DibRgb(image);
  size_t background = 0;
  // Counts pure blue pixels, the background of the first call.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) background += rgb[i] == 0 && rgb[i + 1] == 0 && rgb[i + 2] == 255;
  EXPECT_GT(background, 0u);
  // A different background on purpose: had the picture been rendered again, the pixels would now
  // show red. This call also deletes the bitmap behind `first`.
  HBITMAP second = image.GetDdb(nullptr, RGB(255, 0, 0));
  ASSERT_TRUE(second);
  EXPECT_EQ(image.Dib(), dib) << "rendered again";
  EXPECT_EQ(DibRgb(image), rgb);
}

// Covers the low steps of the cube, its last entry before the fixed colours, and four of the five
// fixed ones.
TEST(ImageViewerDraw, TheColourCubeHasItsFixedEntries) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  ASSERT_TRUE(CreateColorCubeDibSection(screen, SIZE{30, 20}, RGB(1, 2, 3), bitmap, palette));
  PALETTEENTRY entries[256]{};
  ASSERT_EQ(GetPaletteEntries(palette, 0, 256, entries), 256u);
  // Entry 250 is the last from the formula: 250 mod 8 = 2 gives red 64, 31 mod 8 = 7 gives green
  // 224, and 250 / 64 = 3 gives blue 192.
  struct Case {
    int index;
    COLORREF colour;
  } cases[] = {{0, RGB(0, 0, 0)},       {1, RGB(32, 0, 0)},     {8, RGB(0, 32, 0)},
               {100, RGB(128, 128, 64)}, {250, RGB(64, 224, 192)}, {251, GetSysColor(COLOR_BTNHIGHLIGHT)},
               {252, GetSysColor(COLOR_BTNFACE)}, {254, GetSysColor(COLOR_BTNTEXT)}, {255, RGB(1, 2, 3)}};
  for (const Case &c : cases)
    EXPECT_EQ(RGB(entries[c.index].peRed, entries[c.index].peGreen, entries[c.index].peBlue), c.colour) << c.index;
  BITMAP info{};
  GetObject(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 30);
  EXPECT_EQ(info.bmBitsPixel, 8);
  // Both objects passed to the caller on success, so the test deletes them.
  DeleteObject(bitmap);
  DeleteObject(palette);
  DeleteDC(screen);
}

TEST(ImageViewerDraw, AnimatedGifsDrawFrameByFrame) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && convert -delay 10 -size 8x6 xc:red xc:lime xc:blue a.gif"), 0);
  Loaded loaded = LoadImageFile(scratch.Path("a.gif"));
  ASSERT_EQ(loaded.loadResult, 0);
  auto &gif = static_cast<CGifImport &>(*loaded.viewer);
  ASSERT_TRUE(gif.Animated());
  PixelSurface target(40, 30);
  // `inside` is the last pixel of the destination and `outside` the one diagonally beyond it, as
  // right and bottom are exclusive. Two cases draw the 8 x 6 frames at their own size in different
  // places; the third doubles them to 16 x 12.
  struct Case {
    RECT dest;
    POINT inside, outside;
  } cases[] = {{{2, 3, 10, 9}, {9, 8}, {10, 9}}, {{12, 13, 20, 19}, {19, 18}, {20, 19}}, {{4, 4, 20, 16}, {19, 15}, {20, 16}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dest.right);
    // The frame position lives in the decoder, so each case starts again from the first frame.
    gif.SetFrameIndex(0);
    gif.SetDestRect(c.dest);
    for (uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
      gif.DrawNextFrame(target.dc(), nullptr);
      EXPECT_EQ(target.At(c.dest.left, c.dest.top), colour);
      EXPECT_EQ(target.At(c.inside.x, c.inside.y), colour);
      // Expects black, which holds for later cases because the loop ends by filling the target
      // black again.
      EXPECT_EQ(target.At(c.outside.x, c.outside.y), 0u) << "drawn beyond the destination";
    }
    // Past the last frame nothing is drawn; Draw repeats the frame last drawn.
    RECT all{0, 0, 40, 30};
    // White is none of the frame colours, so a pixel that stays white proves that nothing was
    // drawn.
    FillRect(target.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    gif.DrawNextFrame(target.dc(), nullptr);
    EXPECT_EQ(target.At(c.dest.left, c.dest.top), 0xFFFFFFu);
    gif.Draw(target.dc(), nullptr);
    // Blue is the third and last frame.
    EXPECT_EQ(target.At(c.inside.x, c.inside.y), 0x0000FFu);
    FillRect(target.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

// The target must show through in the left half of each frame, also when frames are stretched.
TEST(ImageViewerDraw, TransparentAnimatedFramesLetTheTargetThrough) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  // Two frames, each with its left half transparent.
  ASSERT_EQ(RunTool("cd '" + scratch.Path("") +
                    "' && convert -delay 10 -dispose none -size 8x6 xc:red xc:lime -fill blue "
                    "-draw 'rectangle 0,0 3,5' -transparent blue t.gif"),
            0);
  Loaded loaded = LoadImageFile(scratch.Path("t.gif"));
  ASSERT_EQ(loaded.loadResult, 0);
  auto &gif = static_cast<CGifImport &>(*loaded.viewer);
  ASSERT_TRUE(gif.Animated());
  ASSERT_TRUE(gif.Transparent());
  PixelSurface target(40, 30);
  gif.SetDestRect(RECT{4, 4, 20, 16});  // twice the size
  gif.SetFrameIndex(0);
  for (uint32_t colour : {0xFF0000u, 0x00FF00u}) {
    RECT all{0, 0, 40, 30};
    // Refilled before each frame, so a white left half comes from the target and not from the
    // frame drawn before.
    FillRect(target.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    gif.DrawNextFrame(target.dc(), nullptr);
    // Source columns 0 to 3 double to target columns 4 to 11, so (4, 4) and (11, 15) are opposite
    // corners of the transparent half.
    EXPECT_EQ(target.At(4, 4), 0xFFFFFFu);
    EXPECT_EQ(target.At(11, 15), 0xFFFFFFu);
    // Columns 12 to 19 hold the opaque half; testing its first and last pixel catches a mask
    // shifted by one.
    EXPECT_EQ(target.At(12, 4), colour);
    EXPECT_EQ(target.At(19, 15), colour);
    EXPECT_EQ(target.At(20, 16), 0xFFFFFFu);
  }
}

}  // namespace
