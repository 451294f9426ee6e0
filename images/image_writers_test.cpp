// The GIF, BMP and XBM writers: what they write reads back in ImageMagick,
// giflib, PIL and our own readers to the pixels written, the header bytes
// the system has always written stay, and a failed write leaves no file.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "images/bmp_export.h"
#include "images/gif_export.h"
#include "images/dib_under_test.h"
#include "images/image_oracle.h"
#include "images/xbm_export.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/last_error.h"

namespace {
using namespace image_oracle;

// The GIF's parts: everything up to the image data, the sub-block lengths,
// the data, and whether the 0 terminator is followed by exactly the trailer.
struct GifParts {
  std::vector<uint8_t> head;
  std::vector<int> blocks;
  bool endsCleanly = false;
};

// Walks the file by its own length bytes instead of decoding it. A file too short for its header,
// or whose table runs past the end, comes back with endsCleanly false, so the callers' checks fail
// without reading out of range.
GifParts SplitGif(const std::vector<uint8_t> &file) {
  GifParts parts;
  if (file.size() < 13) return parts;
  // The low three bits n of the packed byte stand for 2^(n+1) table entries of three bytes. With
  // 0xB3, n is 3 and the table takes 3 << 4 = 48 bytes, or 16 entries.
  const int tableBytes = (file[10] & 0x80) ? 3 << ((file[10] & 7) + 1) : 0;
  // Signature and screen descriptor take 13 bytes, the image descriptor 10 and the code size 1.
  // With a 48-byte table the first sub-block length is therefore at offset 72.
  size_t at = 13 + tableBytes + 10 + 1;
  if (at > file.size()) return parts;
  parts.head.assign(file.begin(), file.begin() + at);
  while (at < file.size() && file[at] != 0) {
    parts.blocks.push_back(file[at]);
    at += 1 + file[at];
  }
  // The size test comes first, so the two reads after it stay inside the file even when a damaged
  // length byte carried the offset past the end.
  parts.endsCleanly = at + 2 == file.size() && file[at] == 0 && file[at + 1] == ';';
  return parts;
}

// The expected pixels come from the DIB our reader made of the BMP, not from the tool that drew
// it, so a mismatch points at the GIF writing or at the decoder being compared.
TEST(GifWriter, PaletteDibsReadBackPixelExactInEveryDecoder) {
  REQUIRE_ORACLE("convert");
  REQUIRE_ORACLE("gif2rgb");
  struct Case {
    const char *name;
    std::string make;  // writes f.bmp
    int bits;
  } cases[] = {
      {"1 bit", "convert rose: -monochrome -type bilevel BMP3:f.bmp", 1},
      {"4 bits", "convert rose: -colors 16 -type palette -compress None BMP3:f.bmp", 4},
      {"8 bits", "convert rose: -colors 200 -type palette -compress None BMP3:f.bmp", 8},
      // A million random pixels fill the 4096 codes many times over, so the
      // data holds clear codes in mid-stream.
      {"8-bit noise 1000 x 1000",
       "convert -size 1000x1000 xc: +noise Random -colors 256 -type palette -compress None BMP3:f.bmp", 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && " + c.make), 0);
    Loaded source = LoadImageFile(scratch.Path("f.bmp"));
    ASSERT_EQ(source.loadResult, 0);
    ASSERT_EQ(source.viewer->Dib()->biBitCount, c.bits);
    const std::string gif = scratch.Path("w.gif");
    ASSERT_EQ(WriteDibAsGif(source.viewer->Dib(), gif.c_str()), 1);
    const std::vector<uint8_t> expected = DibRgb(*source.viewer);
    const int width = source.viewer->Width();
    EXPECT_SAME_PIXELS(MagickRgb(gif), expected, width);
    ASSERT_EQ(RunTool("gif2rgb -1 -o '" + scratch.Path("g.rgb") + "' '" + gif + "'"), 0);
    EXPECT_SAME_PIXELS(ReadBytes(scratch.Path("g.rgb")), expected, width);
    // PIL is optional: where the import fails this comparison is left out, while a missing convert
    // or gif2rgb is handled by the oracle checks at the top.
    if (RunTool("/usr/bin/python3 -c 'import PIL'") == 0) EXPECT_SAME_PIXELS(PilRgb(gif), expected, width);
    Loaded ours = LoadImageFile(gif);
    ASSERT_EQ(ours.loadResult, 0);
    EXPECT_SAME_PIXELS(DibRgb(*ours.viewer), expected, width);
    EXPECT_EQ(RunTool("giftext -z '" + gif + "'"), 0);
    const GifParts parts = SplitGif(ReadBytes(gif));
    EXPECT_TRUE(parts.endsCleanly);
    for (int length : parts.blocks) ASSERT_LE(length, 254);
  }
}

// Checks the bytes in front of the image data one field at a time, because decoders accept many
// headers that differ from the expected one and a pixel comparison would not notice.
TEST(GifWriter, HeaderTableAndCodeSizeAreTheSystemsBytes) {
  Scratch scratch;
  const std::string gif = scratch.Path("h.gif");
  struct Case {
    const char *name;
    int bits;
    uint32_t used;
    uint8_t packed;
    int codeSize;
    int tableEntries;
    uint32_t copied;  // entries taken from the DIB; the rest are black
  } cases[] = {
      {"1 bit: code size 2, two entries", 1, 0, 0x80, 2, 2, 2},
      {"4 bits with 5 colours used", 4, 5, 0x80 | 3 << 4 | 3, 4, 16, 5},
      {"8 bits", 8, 0, 0x80 | 7 << 4 | 7, 8, 256, 256},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A used count of 0 stands for the full table of the depth, so the 1-bit case copies 2 entries
    // and the 8-bit case 256.
    DibUnderTest dib(c.bits, 13, 3, c.used, 0x11);
    ASSERT_EQ(WriteDibAsGif(dib.Dib(), gif.c_str()), 1);
    const std::vector<uint8_t> file = ReadBytes(gif);
    const GifParts parts = SplitGif(file);
    ASSERT_EQ(parts.head.size(), 13u + 3 * c.tableEntries + 11);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF87a");
    // Width and height are little-endian words, followed by the packed byte, the background index
    // and the aspect byte. For 4 bits the packed byte is 0x80 | 0x30 | 3 = 0xB3.
    const uint8_t screen[7] = {13, 0, 3, 0, c.packed, 0, 0};
    EXPECT_EQ(0, std::memcmp(file.data() + 6, screen, 7));
    const auto *table = reinterpret_cast<const RGBQUAD *>(dib.Dib() + 1);
    for (int i = 0; i < c.tableEntries; ++i) {
      const uint8_t *rgb = file.data() + 13 + 3 * i;
      // The DIB with 5 colours has just 5 table entries, and its pixel rows follow them. Entries 5
      // to 15 must be black in the file, and reading table[i] for them would compare against pixel
      // data.
      const RGBQUAD want = static_cast<uint32_t>(i) < c.copied ? table[i] : RGBQUAD{0, 0, 0, 0};
      EXPECT_EQ(rgb[0], want.rgbRed) << "entry " << i;
      EXPECT_EQ(rgb[1], want.rgbGreen) << "entry " << i;
      EXPECT_EQ(rgb[2], want.rgbBlue) << "entry " << i;
    }
    const uint8_t *image = file.data() + 13 + 3 * c.tableEntries;
    // The last descriptor byte holds bits - 1, which is 0, 3 or 7 here. Its 0x80 bit stays clear,
    // so no local colour table follows and the code size comes next.
    const uint8_t descriptor[10] = {',', 0, 0, 0, 0, 13, 0, 3, 0, uint8_t(c.bits - 1)};
    EXPECT_EQ(0, std::memcmp(image, descriptor, 10));
    EXPECT_EQ(image[10], c.codeSize);
    EXPECT_TRUE(parts.endsCleanly);
  }
}

// Covers four reasons to refuse: 24-bit pixels, RLE compression, two planes and a null pointer.
// They share one file name, so a file left by an earlier case would also fail the later checks.
TEST(GifWriter, RefusedDibsWriteNothing) {
  Scratch scratch;
  const std::string gif = scratch.Path("r.gif");
  DibUnderTest deep(24, 4, 4, 0);
  DibUnderTest rle(8, 4, 4, 0);
  rle.MutableDib()->biCompression = BI_RLE8;
  DibUnderTest planes(8, 4, 4, 0);
  planes.MutableDib()->biPlanes = 2;
  // The casts give the list a single element type, without which the loop could not deduce it from
  // a mixture that includes nullptr.
  for (const BITMAPINFOHEADER *dib : {deep.Dib(), static_cast<const BITMAPINFOHEADER *>(rle.Dib()), planes.Dib(),
                                      static_cast<const BITMAPINFOHEADER *>(nullptr)}) {
    EXPECT_EQ(WriteDibAsGif(dib, gif.c_str()), 0);
    EXPECT_FALSE(std::ifstream(gif).good());
  }
}

// Every length of data up to several sub-blocks: a stream that fills its
// last sub-block exactly must still end with one terminator and the trailer.
TEST(GifWriter, EveryDataLengthEndsWithOneTerminatorAndTheTrailer) {
  Scratch scratch;
  const std::string gif = scratch.Path("n.gif");
  uint32_t seed = 12345;
  int exactFills = 0;
  // Random pixels seldom compress, so a row costs about nine or ten bits a pixel. 700 pixels come
  // to some 800 bytes, which spans several sub-blocks of up to 254 bytes, and growing by one pixel
  // moves the end of the data through many fill levels.
  for (int width = 1; width <= 700; ++width) {
    DibUnderTest dib(8, width, 1, 0);
    // A fixed generator keeps the run repeatable. The seed carries on from one width to the next,
    // so the rows differ, and the shift takes the better mixed upper bits.
    for (int x = 0; x < width; ++x) dib.MutableBits()[x] = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    ASSERT_EQ(WriteDibAsGif(dib.Dib(), gif.c_str()), 1);
    const GifParts parts = SplitGif(ReadBytes(gif));
    ASSERT_TRUE(parts.endsCleanly) << "width " << width;
    if (!parts.blocks.empty() && parts.blocks.back() == 254) ++exactFills;
    Loaded ours = LoadImageFile(gif);
    ASSERT_EQ(ours.loadResult, 0) << "width " << width;
    // With a single row there is no row order to undo, and comparing width bytes leaves the row
    // padding out.
    ASSERT_EQ(0, std::memcmp(ours.viewer->Bits(), dib.Bits(), width)) << "width " << width;
  }
  // Without this check the test could pass without having met the case it exists for.
  EXPECT_GT(exactFills, 0) << "no width filled its last sub-block exactly";
}

// Writes fail once the file holds this many bytes, as on a full disk.
size_t g_writeBudget = 0;
// Stands in for the kernel's write and refuses a request as a whole once it exceeds what is left.
// With a budget of 20, a write of 14 bytes passes and leaves 6, then a write of 40 fails.
BOOL WriteFileWithinBudget(HANDLE file, LPCVOID data, DWORD count, LPDWORD written, LPOVERLAPPED overlapped) {
  if (count > g_writeBudget) {
    SetLastError(ERROR_DISK_FULL);
    if (written) *written = 0;
    return FALSE;
  }
  g_writeBudget -= count;
  // Writes within the budget reach the real file, so there is something on disk for the writer to
  // remove when a later one fails.
  return KernelFileCalls().pfnWriteFile(file, data, count, written, overlapped);
}

TEST(ImageWriters, AWriteFailingPartWayRemovesTheFile) {
  Scratch scratch;
  // The pictures are large enough to outrun the budgets: the BMP rows alone take 300 x 300 =
  // 90,000 bytes against a largest budget of 1000.
  DibUnderTest paletted(8, 300, 300, 0, 0x42);
  DibUnderTest mono(1, 300, 300, 0, 0x5A);
  struct Case {
    const char *name;
    std::function<int(const char *)> write;
  } cases[] = {
      {"GIF", [&](const char *name) { return WriteDibAsGif(paletted.Dib(), name); }},
      {"BMP", [&](const char *name) { return WriteDibAsBmp(paletted.DibBlock(), name); }},
      {"XBM", [&](const char *name) { return WriteDibAsXbm(mono.Dib(), name); }},
  };
  // Starts from the kernel's table and swaps one entry, so creating, closing and deleting still
  // act on the real file.
  FileCallTable failing = KernelFileCalls();
  failing.pfnWriteFile = WriteFileWithinBudget;
  for (const Case &c : cases) {
    for (size_t budget : {size_t{0}, size_t{20}, size_t{1000}}) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(budget) + " bytes");
      const std::string name = scratch.Path("fail." + std::string(c.name));
      // The hook uses the budget up, so it has to be set again before each run.
      g_writeBudget = budget;
      InstallFileCallTable(failing);
      const int result = c.write(name.c_str());
      // The table is global state. It goes back straight after the one call, before the checks, so
      // that nothing later writes through the budget.
      InstallFileCallTable(KernelFileCalls());
      EXPECT_EQ(result, 0);
      EXPECT_FALSE(std::ifstream(name).good());
    }
  }
}

TEST(BmpWriter, DibsOfEveryDepthOpenInImageMagickUnchanged) {
  REQUIRE_ORACLE("convert");
  REQUIRE_ORACLE("compare");
  struct Case {
    const char *name;
    const char *make;
    int bits;
  } cases[] = {
      {"1 bit", "convert rose: -monochrome -type bilevel BMP3:f.bmp", 1},
      {"4 bits", "convert rose: -colors 16 -type palette -compress None BMP3:f.bmp", 4},
      {"8 bits", "convert rose: -colors 100 -type palette -compress None BMP3:f.bmp", 8},
      {"24 bits", "convert rose: -type truecolor BMP3:f.bmp", 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    ASSERT_EQ(RunTool(std::string("cd '") + scratch.Path("") + "' && " + c.make), 0);
    Loaded source = LoadImageFile(scratch.Path("f.bmp"));
    ASSERT_EQ(source.loadResult, 0);
    ASSERT_EQ(source.viewer->Dib()->biBitCount, c.bits);
    const std::string out = scratch.Path("w.bmp");
    ASSERT_EQ(WriteDibAsBmp(source.viewer->DibBlock(), out.c_str()), 1);
    // compare exits 0 only when no pixel differs.
    EXPECT_EQ(RunTool("compare -metric AE '" + scratch.Path("f.bmp") + "' '" + out + "' null:"), 0);
    // The compare run above sets file against file. This one also ties the output to the DIB in
    // memory, so a reader fault that the writer happened to undo would show.
    EXPECT_SAME_PIXELS(MagickRgb(out), DibRgb(*source.viewer), source.viewer->Width());
  }
}

// With biSizeImage 0 the writer has to work the row bytes out from width, height and depth. Here
// the file is 14 + 40 + 12 + 40 = 106 bytes and the pixels start at 66.
TEST(BmpWriter, ZeroImageSizeStillGivesTheFileSizeAndBitsOffset) {
  Scratch scratch;
  const std::string out = scratch.Path("z.bmp");
  DibUnderTest dib(4, 13, 5, 3, 0x12, 0);
  ASSERT_EQ(WriteDibAsBmp(dib.DibBlock(), out.c_str()), 1);
  const std::vector<uint8_t> file = ReadBytes(out);
  // Reads a little-endian field. The top byte is widened to unsigned before the shift, since
  // shifting a byte of 0x80 or more by 24 would overflow an int.
  auto u32 = [&](size_t at) { return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24; };
  const uint32_t rows = 8 * 5;  // 13 pixels of 4 bits take 7 bytes, padded to 8
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(u32(2), 54 + 4 * 3 + rows);
  EXPECT_EQ(u32(6), 0u);
  EXPECT_EQ(u32(10), 54u + 4 * 3);
  EXPECT_EQ(u32(14 + 20), 0u) << "biSizeImage is written unchanged";
  EXPECT_EQ(file.size(), 54 + 4 * 3 + rows);
  Loaded back = LoadImageFile(out);
  ASSERT_EQ(back.loadResult, 0);
  EXPECT_EQ(back.viewer->Width(), 13);
}

// The BMP writer takes a memory block, not a header pointer, so it can hold the header's claims
// against the block. A 12-byte header, an image size of 1 MB on a 4 x 4 picture and a null block
// must each give 0 and no file.
TEST(BmpWriter, BlocksWithoutAnInformationHeaderAreRefused) {
  Scratch scratch;
  const std::string out = scratch.Path("x.bmp");
  DibUnderTest core(8, 4, 4, 0);
  core.MutableDib()->biSize = 12;
  DibUnderTest claimsMore(8, 4, 4, 0);
  claimsMore.MutableDib()->biSizeImage = 1 << 20;  // more rows than the block holds
  for (HGLOBAL block : {core.DibBlock(), claimsMore.DibBlock(), static_cast<HGLOBAL>(nullptr)}) {
    EXPECT_EQ(WriteDibAsBmp(block, out.c_str()), 0);
    EXPECT_FALSE(std::ifstream(out).good());
  }
}

TEST(XbmWriter, ThirteenByTwoIsTheGoldenText) {
  Scratch scratch;
  // The name carries a space and an inner dot because the C identifiers are built from it: the
  // extension goes and both characters become underscores, giving my_logo_old.
  const std::string out = scratch.Path("my logo.old.xbm");
  DibUnderTest dib(1, 13, 2, 0);
  // Entry 0 darker than entry 1, as in the system's monochrome copies.
  auto *table = reinterpret_cast<RGBQUAD *>(dib.MutableDib() + 1);
  table[0] = RGBQUAD{0, 0, 0, 0};
  table[1] = RGBQUAD{255, 255, 255, 0};
  // Bottom row: the first pixel white, the rest black; top row: all white.
  uint8_t *bits = dib.MutableBits();
  bits[0] = 0x80;
  bits[1] = 0x00;
  // Rows are padded to 4 bytes, so the 13-pixel top row starts at byte 4 although it needs only 2.
  bits[4] = 0xFF;
  bits[5] = 0xF8;
  ASSERT_EQ(WriteDibAsXbm(dib.Dib(), out.c_str()), 1);
  const std::vector<uint8_t> file = ReadBytes(out);
  // XBM stores the top row first, the leftmost pixel in the lowest bit, and dark as 1. White 0xFF
  // 0xF8 becomes 0x00 0xe0, where the three high bits are the dark padding. The bottom row 0x80
  // 0x00 becomes 0xfe 0xff, with just the first pixel clear.
  EXPECT_EQ(std::string(file.begin(), file.end()),
            "#define my_logo_old_width 13\n"
            "#define my_logo_old_height 2\n"
            "static char my_logo_old_bits[] = {\n"
            "   0x00, 0xe0, 0xfe, 0xff};\n"
            "\n");
}

// The two sources hold opposite palettes, so a writer that copied or inverted the index bits
// without looking at the colours would turn one of them into a negative.
TEST(XbmWriter, DarkPixelsBecomeSetBitsWhicheverEntryIsDark) {
  REQUIRE_ORACLE("convert");
  struct Case {
    const char *name;
    const char *make;  // writes f.xbm or f.bmp
    const char *file;
  } cases[] = {
      {"an XBM read back (entry 0 white)", "convert rose: -monochrome f.xbm", "f.xbm"},
      {"a monochrome BMP (entry 0 black)", "convert rose: -monochrome -type bilevel BMP3:f.bmp", "f.bmp"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    ASSERT_EQ(RunTool(std::string("cd '") + scratch.Path("") + "' && " + c.make), 0);
    Loaded source = LoadImageFile(scratch.Path(c.file));
    ASSERT_EQ(source.loadResult, 0);
    const std::string out = scratch.Path("w.xbm");
    ASSERT_EQ(WriteDibAsXbm(source.viewer->Dib(), out.c_str()), 1);
    EXPECT_SAME_PIXELS(MagickRgb(out), DibRgb(*source.viewer), source.viewer->Width());
    Loaded back = LoadImageFile(out);
    ASSERT_EQ(back.loadResult, 0);
    EXPECT_SAME_PIXELS(DibRgb(*back.viewer), DibRgb(*source.viewer), source.viewer->Width());
  }
}

// An 8-bit DIB is refused, not reduced to two colours, and leaves no file.
TEST(XbmWriter, OnlyOneBitDibsAreWritten) {
  Scratch scratch;
  const std::string out = scratch.Path("d.xbm");
  DibUnderTest deep(8, 4, 4, 0);
  EXPECT_EQ(WriteDibAsXbm(deep.Dib(), out.c_str()), 0);
  EXPECT_FALSE(std::ifstream(out).good());
}

}  // namespace
