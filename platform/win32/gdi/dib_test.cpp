// DIBs: byte-exact round trips through a device bitmap for every depth,
// orientation and an odd width; RLE images drawn "as such" and set as bits;
// malformed RLE data and lying headers; DIB sections whose bits callers
// touch directly; and the bitmap size cap.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/win32/gdi/dib.h"
#include "platform/win32/gdi/gdi_test_support.h"

namespace {

// A BITMAPINFO with room for bit-field masks or 256 colours.
struct Info {
  BITMAPINFOHEADER header{};
  RGBQUAD colors[256]{};
  BITMAPINFO *get() { return reinterpret_cast<BITMAPINFO *>(this); }
};

Info Header(int width, int height, int bitCount, DWORD compression = BI_RGB) {
  Info info;
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bitCount);
  info.header.biCompression = compression;
  return info;
}

// Random rows with every padding bit and unused bit zero, so the bytes a
// bitmap gives back can equal them.
std::vector<uint8_t> RandomRows(int width, int height, int bitCount, std::mt19937 &random) {
  size_t stride = DibStride(width, bitCount);
  std::vector<uint8_t> bits(stride * height, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t *row = bits.data() + y * stride;
    size_t usedBits = static_cast<size_t>(width) * bitCount;
    for (size_t b = 0; b < usedBits; ++b)
      if (random() & 1) row[b / 8] |= static_cast<uint8_t>(0x80 >> (b % 8));
    for (int x = 0; x < width; ++x) {
      if (bitCount == 16) row[2 * x + 1] &= 0x7F;  // 5-5-5 leaves the top bit unused
      if (bitCount == 32) row[4 * x + 3] = 0;      // so does xRGB its top byte
    }
  }
  return bits;
}

TEST(Dibs, SetThenGetIsByteIdenticalForEveryDepthOrientationAndOddWidth) {
  std::mt19937 random(38);
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  for (int bitCount : {1, 4, 8, 16, 24, 32})
    for (int direction : {1, -1})
      for (int width : {1, 3, 17}) {
        SCOPED_TRACE(testing::Message() << bitCount << " bpp, width " << width << (direction < 0 ? ", top-down" : ""));
        const int height = 5;
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        Info info = Header(width, direction * height, bitCount);
        ASSERT_TRUE(GetDIBits(screen, bitmap, 0, height, nullptr, info.get(), DIB_RGB_COLORS));
        std::vector<uint8_t> bits = RandomRows(width, height, bitCount, random);
        ASSERT_EQ(SetDIBits(screen, bitmap, 0, height, bits.data(), info.get(), DIB_RGB_COLORS), height);
        std::vector<uint8_t> back(bits.size(), 0xCD);
        ASSERT_EQ(GetDIBits(screen, bitmap, 0, height, back.data(), info.get(), DIB_RGB_COLORS), height);
        EXPECT_EQ(back, bits);
        DeleteObject(bitmap);
      }
  DeleteDC(screen);
}

// A 4 x 3 RLE8 image: a run, an absolute run with its pad byte, a delta that
// skips two pixels, and the end-of-bitmap code.
const uint8_t kRle8[] = {4, 1, 0, 0,           // bottom row: four of colour 1
                         0, 3, 2, 3, 2, 0,     // absolute: 2 3 2, padded
                         1, 1, 0, 0,           // one more 1, end of line
                         0, 2, 2, 0,           // delta: two pixels right
                         2, 3, 0, 1};          // two of colour 3, end of bitmap

Info Rle8Header(size_t size) {
  Info info = Header(4, 3, 8, BI_RLE8);
  info.header.biSizeImage = static_cast<DWORD>(size);
  info.header.biClrUsed = 4;
  info.colors[0] = RGBQUAD{0, 0, 0, 0};
  info.colors[1] = RGBQUAD{0, 0, 255, 0};    // red
  info.colors[2] = RGBQUAD{0, 255, 0, 0};    // green
  info.colors[3] = RGBQUAD{255, 0, 0, 0};    // blue
  return info;
}

std::string ColorArt(HDC dc, int width, int height) {
  std::string art;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      art += c == RGB(255, 255, 255) ? '.' : c == RGB(0, 0, 0) ? '#' : c == RGB(255, 0, 0) ? 'r'
           : c == RGB(0, 255, 0)     ? 'g' : c == RGB(0, 0, 255) ? 'b' : '?';
    }
    art += '\n';
  }
  return art;
}

TEST(Rle, StretchDIBitsDrawsRle8AsSuchLeavingSkippedPixels) {
  Canvas canvas(4, 3);
  Info info = Rle8Header(sizeof kRle8);
  EXPECT_EQ(StretchDIBits(canvas.dc(), 0, 0, 4, 3, 0, 0, 4, 3, kRle8, info.get(), DIB_RGB_COLORS, SRCCOPY), 3);
  EXPECT_EQ(ColorArt(canvas.dc(), 4, 3), Rows({"..bb", "gbgr", "rrrr"}));
}

TEST(Rle, SetDIBitsGivesSkippedPixelsColourZero) {
  Canvas canvas(4, 3);
  Info info = Rle8Header(sizeof kRle8);
  EXPECT_EQ(SetDIBits(canvas.dc(), canvas.bitmap(), 0, 3, kRle8, info.get(), DIB_RGB_COLORS), 3);
  EXPECT_EQ(ColorArt(canvas.dc(), 4, 3), Rows({"##bb", "gbgr", "rrrr"}));
}

TEST(Rle, Rle4SplitsRunsIntoAlternatingNibbles) {
  const uint8_t rle4[] = {5, 0x12, 0, 0,      // 1 2 1 2 1
                          0, 3, 0x33, 0x10,   // absolute 3 3 1 (two bytes, already even)
                          0, 1};
  Info info = Header(5, 2, 4, BI_RLE4);
  info.header.biSizeImage = sizeof rle4;
  info.colors[1] = RGBQUAD{0, 0, 255, 0};
  info.colors[2] = RGBQUAD{0, 255, 0, 0};
  info.colors[3] = RGBQUAD{255, 0, 0, 0};
  Canvas canvas(5, 2);
  StretchDIBits(canvas.dc(), 0, 0, 5, 2, 0, 0, 5, 2, rle4, info.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(ColorArt(canvas.dc(), 5, 2), Rows({"bbr..", "rgrgr"}));
}

// Each case lies in one way; decoding stays inside the row and the buffer
// (the suite runs under AddressSanitizer) and keeps what was valid.
TEST(Rle, MalformedDataIsCutAtTheRowAndTheBufferEnd) {
  const struct {
    const char *why;
    std::vector<uint8_t> data;
    const char *art;
  } cases[] = {
      {"a run past the row's end", {200, 1, 0, 1}, "....\n....\nrrrr\n"},
      {"an absolute run longer than the data", {1, 2, 0, 250, 1, 2}, "....\n....\ng...\n"},
      {"a delta out of the image", {1, 1, 0, 2, 255, 255, 2, 2}, "....\n....\nr...\n"},
      {"a delta cut short", {1, 1, 0, 2, 3}, "....\n....\nr...\n"},
      {"an odd trailing byte", {2, 3, 0, 0, 1}, "....\n....\nbb..\n"},
  };
  for (const auto &c : cases) {
    Canvas canvas(4, 3);
    std::vector<uint8_t> exact(c.data);  // exactly as long as the data, for ASan
    Info info = Rle8Header(exact.size());
    StretchDIBits(canvas.dc(), 0, 0, 4, 3, 0, 0, 4, 3, exact.data(), info.get(), DIB_RGB_COLORS, SRCCOPY);
    EXPECT_EQ(ColorArt(canvas.dc(), 4, 3), c.art) << c.why;
  }
}

TEST(Dibs, HeadersThatLieAreRefused) {
  std::vector<Info> bad;
  bad.push_back(Header(0, 4, 8));                      // no width
  bad.push_back(Header(4, 0, 8));                      // no height
  bad.push_back(Header(4, 4, 7));                      // no such depth
  bad.push_back(Header(4, -4, 8, BI_RLE8));            // RLE is bottom-up only
  bad.push_back(Header(4, 4, 24, BI_RLE8));            // RLE8 needs 8 bits
  bad.push_back(Header(4, 4, 24, BI_BITFIELDS));       // bit fields need 16 or 32
  bad.push_back(Header(0x7FFFFFFF, 0x7FFFFFFF, 32));   // beyond the cap, and overflowing
  bad.push_back(Header(4, INT32_MIN, 32));
  Info small = Header(4, 4, 8);
  small.header.biSize = 12;
  bad.push_back(small);
  for (Info &info : bad) {
    void *bits = reinterpret_cast<void *>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

TEST(Dibs, BitFieldsReadTheirMasks) {
  Info info = Header(2, 1, 16, BI_BITFIELDS);
  const uint32_t masks[3] = {0xF800, 0x07E0, 0x001F};  // 5-6-5
  std::memcpy(info.colors, masks, sizeof masks);
  const uint16_t pixels[2] = {0xF800, 0x07E0};
  Canvas canvas(2, 1);
  StretchDIBits(canvas.dc(), 0, 0, 2, 1, 0, 0, 2, 1, pixels, info.get(), DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetPixel(canvas.dc(), 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(canvas.dc(), 1, 0), RGB(0, 255, 0));
}

// Drawing lands in the bits (to the nearest table colour) and bits written
// directly are what the next drawing call sees.
TEST(DibSections, DrawingAndDirectWritesMeetInTheBits) {
  Info info = Header(4, -2, 8);
  info.header.biClrUsed = 3;
  info.colors[0] = RGBQUAD{255, 255, 255, 0};
  info.colors[1] = RGBQUAD{0, 0, 0, 0};
  info.colors[2] = RGBQUAD{0, 0, 200, 0};
  void *raw = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &raw, nullptr, 0);
  ASSERT_NE(section, nullptr);
  uint8_t *bits = static_cast<uint8_t *>(raw);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  HBRUSH reddish = CreateSolidBrush(RGB(220, 10, 10));
  RECT left{0, 0, 2, 2};
  FillRect(dc, &left, reddish);
  EXPECT_EQ(bits[0], 2);  // nearest to (200, 0, 0)
  EXPECT_EQ(bits[4], 2);
  EXPECT_EQ(bits[2], 0);
  bits[7] = 1;
  EXPECT_EQ(GetPixel(dc, 3, 1), RGB(0, 0, 0));
  EXPECT_EQ(GetNearestColor(dc, RGB(250, 250, 240)), RGB(255, 255, 255));
  DIBSECTION described{};
  ASSERT_EQ(GetObject(section, sizeof described, &described), static_cast<int>(sizeof described));
  EXPECT_EQ(described.dsBm.bmBits, raw);
  EXPECT_EQ(described.dsBm.bmWidthBytes, 4);
  SelectObject(dc, old);
  DeleteObject(reddish);
  DeleteDC(dc);
  DeleteObject(section);
}

TEST(Bitmaps, SizesBeyondTheCapAreRefusedTheSameEverywhere) {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(screen, 16385, 1), nullptr);
  EXPECT_EQ(CreateCompatibleBitmap(screen, 16384, 16384), nullptr);  // 1 GiB
  EXPECT_EQ(CreateCompatibleBitmap(screen, 0, 10), nullptr);
  EXPECT_EQ(CreateBitmap(-1, 10, 1, 1, nullptr), nullptr);
  HBITMAP fits = CreateCompatibleBitmap(screen, 16384, 1);
  EXPECT_NE(fits, nullptr);
  DeleteObject(fits);
  DeleteDC(screen);
}

TEST(Bitmaps, MonochromeBitsAreWordAlignedRowsWithOneForWhite) {
  const uint8_t rows[] = {0xA0, 0x00, 0x40, 0x00};  // 3 x 2: white black white over black white black
  HBITMAP bitmap = CreateBitmap(3, 2, 1, 1, rows);
  BITMAP described{};
  GetObject(bitmap, sizeof described, &described);
  EXPECT_EQ(described.bmWidthBytes, 2);
  EXPECT_EQ(described.bmBitsPixel, 1);
  uint8_t back[4] = {};
  EXPECT_EQ(GetBitmapBits(bitmap, sizeof back, back), 4);
  EXPECT_EQ(std::memcmp(back, rows, 4), 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
