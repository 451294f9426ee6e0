// BMP and ICO files made by ImageMagick (and a few written here) decode to
// ImageMagick's pixels; the header checks refuse what no DIB of ours holds.
#include "images/bmp_import.h"

#include <gtest/gtest.h>

#include <cstring>

#include "images/image_oracle.h"

namespace {
using namespace image_oracle;

// Checks the BMP and ICO importers against two sorts of file. Those written by convert are loaded
// through LoadImageFile and compared pixel by pixel with the tool's own decoding, or drawn as
// icons. Those built in memory by Bmp() give exact control of header fields, table length and data
// length, and go through CBmpImport directly or by way of LoadBmpBytes. The tests that run the
// tool begin with REQUIRE_ORACLE, and their files live in a Scratch.
struct BmpOracleCase {
  const char *name;
  const char *convertArguments;  // between the built-in rose image and the output
  const char *output;
  int32_t code;
  int bits;
};

TEST(BmpImport, OracleFilesDecodeToTheOraclesPixels) {
  REQUIRE_ORACLE("convert");
  // The last field is the depth of the DIB in memory, not of the file: the case with 32 bits
  // expects 24, because PlanBmp gives depths above 8 a 24-bit DIB.
  const BmpOracleCase cases[] = {
      {"24 bits", "", "BMP3:f.bmp", kImageBmp, 24},
      {"8 bits, uncompressed", "-colors 200 -compress None", "BMP3:f.bmp", kImageBmp, 8},
      {"8 bits, RLE8", "-colors 200 -compress RLE", "BMP3:f.bmp", kImageBmp, 8},
      {"4 bits", "-colors 16 -compress None", "BMP3:f.bmp", kImageBmp, 4},
      {"1 bit", "-monochrome", "BMP3:f.bmp", kImageBmp, 1},
      {"OS/2 header, 8 bits", "-colors 200", "BMP2:f.bmp", kImageBmp, 8},
      {"OS/2 header, 24 bits", "", "BMP2:f.bmp", kImageBmp, 24},
      {"32 bits with alpha", "-alpha on -define bmp3:alpha=true", "BMP3:f.bmp", kImageBmp, 24},
      {"icon, 8 bits", "-resize 32x32! -colors 200", "ICO:f.ico", kImageIco, 8},
      {"icon, 4 bits", "-resize 32x32! -colors 16", "ICO:f.ico", kImageIco, 4},
  };
  for (const BmpOracleCase &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const std::string out = c.output;
    // The part up to the colon picks the output format and the rest is the file name: "BMP3:f.bmp"
    // gives "f.bmp" here and the prefix "BMP3:" in the command, where it stays outside the quotes
    // around the path.
    const std::string file = scratch.Path(out.substr(out.find(':') + 1));
    ASSERT_EQ(RunTool(std::string("convert rose: ") + c.convertArguments + " " + out.substr(0, out.find(':') + 1) + "'" +
                  file + "'"),
              0);
    Loaded loaded = LoadImageFile(file);
    // These two are ASSERTs because the lines below dereference the viewer, which is of use only
    // after a load that succeeded.
    ASSERT_EQ(loaded.code, c.code);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, c.bits);
    const std::vector<uint8_t> theirs = MagickRgb(file);
    const std::vector<uint8_t> ours = DibRgb(*loaded.viewer);
    EXPECT_SAME_PIXELS(ours, theirs, loaded.viewer->Width());
  }
}

// Lays out file header, info header, colour table and zeroed image data one after another. Bmp(40,
// 2, 2, 8, 0, 0, 0, 8) has 256 entries, so its data starts at 14 + 40 + 1024 = 1078 and the file
// is 1086 bytes long.
std::vector<uint8_t> Bmp(uint32_t headerSize, int width, int height, int bits, uint32_t compression,
                         uint32_t colorsUsed, uint32_t imageSize, size_t dataBytes) {
  // A count of 0 stands for the full table. A count that is too large is still laid out in full,
  // so the case of 17 colours at 4 bits is a complete file whose one flaw is the count.
  const uint32_t entries = bits <= 8 ? (colorsUsed ? colorsUsed : 1u << bits) : 0;
  const uint32_t offset = 14 + headerSize + 4 * entries;
  std::vector<uint8_t> file(offset + dataBytes, 0);
  BITMAPFILEHEADER fileHeader{0x4D42, static_cast<DWORD>(file.size()), 0, 0, offset};
  std::memcpy(file.data(), &fileHeader, 14);
  BITMAPINFOHEADER info{};
  info.biSize = headerSize;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = static_cast<WORD>(bits);
  info.biCompression = compression;
  info.biSizeImage = imageSize;
  info.biClrUsed = colorsUsed;
  // The smaller size bounds the copy: a 108-byte header takes 40 bytes from info and leaves the
  // other 68 at 0, without reading past the struct.
  std::memcpy(file.data() + 14, &info, std::min<size_t>(sizeof info, headerSize));
  // Entry i gets i as its blue byte, which lets a test tell from one entry whether the table was
  // read from the right place.
  for (uint32_t i = 0; i < entries; ++i) file[14 + headerSize + 4 * i] = static_cast<uint8_t>(i);
  return file;
}

struct HeaderCase {
  const char *name;
  std::vector<uint8_t> file;
  int accepted;
};

TEST(BmpImport, HeadersThatNoDibHoldsAreRefused) {
  std::vector<uint8_t> core = Bmp(40, 2, 2, 8, 0, 0, 0, 8);
  core.resize(53);  // a 12-byte header still needs 54 bytes of file
  const uint32_t coreSize = 12;
  // Offset 14 holds biSize, the field that tells the header kinds apart, so changing it from 40 to
  // 12 turns this into a file with the short header.
  std::memcpy(core.data() + 14, &coreSize, 4);
  // Apart from the first, these must be refused. The last asks for rows of 16384 * 3 = 49152
  // bytes, 768 MiB in total, yet carries 8 bytes of data, so the header's numbers have to be
  // enough for the refusal.
  const HeaderCase cases[] = {
      {"40-byte header", Bmp(40, 2, 2, 8, 0, 0, 0, 8), 1},
      {"under 54 bytes with the OS/2 header", core, 0},
      {"108-byte header", Bmp(108, 2, 2, 8, 0, 0, 0, 8), 0},
      {"124-byte header", Bmp(124, 2, 2, 8, 0, 0, 0, 8), 0},
      {"colour table above 2^bits", Bmp(40, 2, 2, 4, 0, 17, 0, 8), 0},
      {"RLE image size beyond the data", Bmp(40, 2, 2, 8, BI_RLE8, 0, 100, 8), 0},
      {"RLE with the wrong depth", Bmp(40, 2, 2, 4, BI_RLE8, 0, 4, 8), 0},
      {"bit fields", Bmp(40, 2, 2, 16, 3, 0, 0, 8), 0},
      {"width 0", Bmp(40, 0, 2, 8, 0, 0, 0, 8), 0},
      {"a side beyond the cap", Bmp(40, 1 << 20, 2, 8, 0, 0, 0, 8), 0},
      {"pixels beyond 256 MiB", Bmp(40, 16384, 16384, 24, 0, 0, 0, 8), 0},
  };
  for (const HeaderCase &c : cases) {
    SCOPED_TRACE(c.name);
    CImageReader reader;
    // CMemFile works on the buffer it is given and takes a non-const pointer, hence the cast. The
    // vector has to outlive the reading.
    reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(c.file.data()), static_cast<UINT>(c.file.size())));
    reader.ReadLength();
    CBmpImport bmp;
    EXPECT_EQ(bmp.ReadHeader(reader), c.accepted);
  }
}

// Reads the header in the constructor and the pixels in Load, and gives null when Load fails. The
// reader ends with this call while the tests go on using Dib() and Bits(), so the image must by
// then stand on its own.
std::unique_ptr<CBmpImport> LoadBmpBytes(const std::vector<uint8_t> &file) {
  CImageReader reader;
  reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(file.data()), static_cast<UINT>(file.size())));
  reader.ReadLength();
  auto bmp = std::make_unique<CBmpImport>(reader);
  if (bmp->Load(reader, nullptr) != 0) return nullptr;
  return bmp;
}

TEST(BmpImport, ColourTableLengthFollowsColoursUsed) {
  // A stored count of 20 stays 20, and 0 at 8 bits means 256.
  for (auto [used, expected] : {std::pair{20u, 20u}, std::pair{0u, 256u}}) {
    auto bmp = LoadBmpBytes(Bmp(40, 4, 2, 8, 0, used, 0, 8));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(DibColorEntries(*bmp->Dib()), expected);
    const auto *table = reinterpret_cast<const RGBQUAD *>(bmp->Dib() + 1);
    // The last entry is the telling one: its blue byte is 19 or 255, and a table cut short would
    // not hold it.
    EXPECT_EQ(table[expected - 1].rgbBlue, static_cast<uint8_t>(expected - 1));
  }
}

TEST(BmpImport, TruncatedFileKeepsItsMissingRowsEmpty) {
  std::vector<uint8_t> file = Bmp(40, 4, 3, 8, 0, 0, 0, 12);
  const size_t bits = file.size() - 12;
  std::memset(file.data() + bits, 7, 12);
  // Rows of 4 pixels at 8 bits take 4 bytes, so 6 bytes are row 0 and two pixels of row 1. The DIB
  // should hold six sevens and then six zeros.
  file.resize(bits + 6);  // the first row and half of the second
  auto bmp = LoadBmpBytes(file);
  ASSERT_TRUE(bmp);
  const uint8_t *rows = bmp->Bits();
  EXPECT_EQ(std::vector<uint8_t>(rows, rows + 6), std::vector<uint8_t>(6, 7));
  EXPECT_EQ(std::vector<uint8_t>(rows + 6, rows + 12), std::vector<uint8_t>(6, 0));
}

TEST(BmpImport, TopDownAndSixteenBitFilesDecodeToTheOraclesPixels) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  const std::string source = scratch.Path("rose.bmp");
  ASSERT_EQ(RunTool("convert rose: BMP3:'" + source + "'"), 0);
  const std::vector<uint8_t> rose = ReadBytes(source);
  BITMAPINFOHEADER info;
  std::memcpy(&info, rose.data() + 14, 40);
  const size_t stride24 = DibRowBytes(24, info.biWidth);
  // Pixels start at 54 because a 24-bit file has no colour table after its 14 + 40 bytes of
  // headers.
  const uint8_t *rows = rose.data() + 54;

  // The same picture stored top row first.
  std::vector<uint8_t> topDown = rose;
  const int32_t negative = -info.biHeight;
  // Offset 22 is biHeight, 8 bytes into the info header; a negative height marks the top row as
  // stored first.
  std::memcpy(topDown.data() + 22, &negative, 4);
  for (int y = 0; y < info.biHeight; ++y)
    std::memcpy(topDown.data() + 54 + y * stride24, rows + (info.biHeight - 1 - y) * stride24, stride24);

  // And in 5-5-5 pixels without bit fields.
  const size_t stride16 = DibRowBytes(16, info.biWidth);
  std::vector<uint8_t> sixteen = Bmp(40, info.biWidth, info.biHeight, 16, 0, 0, 0, stride16 * info.biHeight);
  for (int y = 0; y < info.biHeight; ++y)
    for (int x = 0; x < info.biWidth; ++x) {
      const uint8_t *p = rows + y * stride24 + 3 * x;
      // Bytes lie in the order blue, green, red, and red goes to the highest five bits: pure red
      // 255 becomes 31 << 10 = 0x7C00.
      const uint16_t v = static_cast<uint16_t>((p[2] >> 3) << 10 | (p[1] >> 3) << 5 | p[0] >> 3);
      std::memcpy(sixteen.data() + 54 + y * stride16 + 2 * x, &v, 2);
    }
  for (auto [name, bytes] : {std::pair{"top-down.bmp", &topDown}, std::pair{"sixteen.bmp", &sixteen}}) {
    SCOPED_TRACE(name);
    const std::string file = scratch.Path(name);
    WriteBytes(file, *bytes);
    Loaded loaded = LoadImageFile(file);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, 24);
    // A positive height shows that the top-down file was really turned over, not passed on with
    // its sign.
    EXPECT_GT(loaded.viewer->Dib()->biHeight, 0);
    const std::vector<uint8_t> theirs = MagickRgb(file), ours = DibRgb(*loaded.viewer);
    EXPECT_SAME_PIXELS(ours, theirs, loaded.viewer->Width());
  }
}

TEST(BmpImport, IconsOfAnySizeKeepTheirWholeMask) {
  REQUIRE_ORACLE("convert");
  // Mask rows are padded to 4 bytes, and none of these widths fills them: 40 pixels need 5 bytes
  // but take 8. A reader that ignored the padding would shear the mask.
  for (int side : {16, 40, 48}) {
    SCOPED_TRACE(side);
    Scratch scratch;
    const std::string file = scratch.Path("f.ico");
    // A disc on a transparent ground: the mask marks the corners.
    ASSERT_EQ(RunTool("convert -size " + std::to_string(side) + "x" + std::to_string(side) +
                      " xc:none -fill red -draw 'circle " + std::to_string(side / 2) + "," + std::to_string(side / 2) +
                      " " + std::to_string(side / 2) + ",1' -colors 16 ICO:'" + file + "'"),
              0);
    HICON icon = LoadIconFromFile(nullptr, file.c_str());
    ASSERT_TRUE(icon);
    // Drawn on green, the corners stay green and the middle is red.
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, side, side);
    HGDIOBJ previous = SelectObject(memory, target);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    RECT all{0, 0, side, side};
    FillRect(memory, &all, green);
    EXPECT_TRUE(DrawIcon(memory, 0, 0, icon));
    EXPECT_EQ(GetPixel(memory, 0, 0), RGB(0, 255, 0));
    // The far corner lies in the mask's last row and column, so it catches a mask that was cut
    // short.
    EXPECT_EQ(GetPixel(memory, side - 1, side - 1), RGB(0, 255, 0));
    // The low byte of a COLORREF is red.
    EXPECT_EQ(GetPixel(memory, side / 2, side / 2) & 0xFF, 0xFFu);
    // The bitmap must leave the DC before it is deleted, since GDI does not delete a bitmap that
    // is still selected.
    SelectObject(memory, previous);
    DeleteObject(green);
    DeleteObject(target);
    DeleteDC(memory);
    DeleteDC(screen);
    DestroyIcon(icon);
  }
  EXPECT_FALSE(LoadIconFromFile(nullptr, "/nonexistent/velmora.ico"));
}

}  // namespace
