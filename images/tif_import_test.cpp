// TIFF files from ImageMagick and tiffcp, and files written here (compression
// 2, which no Debian tool writes, from the T.4 tables), read as libtiff
// reads them through ImageMagick.
#include "images/tif_import.h"

#include <gtest/gtest.h>

#include <cstring>

#include "images/ccitt_codes.h"
#include "images/image_oracle.h"

namespace {
using namespace image_oracle;

// Checks the TIFF reader in two ways: files made by outside tools are compared pixel by pixel with
// ImageMagick's own reading, and small files built in memory probe the header's refusals and the
// decoders' limits. MakeTiff lays out a directory and one strip, GreyEntries supplies a valid
// starting directory that tests alter, and LoadTiffBytes runs the header and load steps in the
// order the class needs. HuffmanRows encodes rows from the same code tables that the decoder uses,
// so the comparison with ImageMagick is what checks those tables independently.
struct TiffOracleCase {
  const char *name;
  std::string make;  // writes f.tif
  int bits;
};

TEST(TifImport, OracleFilesDecodeToTheOraclesPixels) {
  REQUIRE_ORACLE("convert");
  REQUIRE_ORACLE("tiffcp");
  // rose: is a picture built into ImageMagick, so these cases need no input file.
  const std::string grey = "convert rose: -colorspace Gray -depth 8 ";
  const TiffOracleCase cases[] = {
      {"8-bit grey, none", grey + "-compress None f.tif", 8},
      {"8-bit grey, LZW", grey + "-compress LZW f.tif", 8},
      {"8-bit grey, PackBits", grey + "-compress RLE f.tif", 8},
      {"8-bit grey, LZW in strips of 5 rows", grey + "-compress LZW -define tiff:rows-per-strip=5 f.tif", 8},
      {"8-bit grey, big-endian, LONG strip offsets", grey + "-endian MSB -define tiff:rows-per-strip=4 f.tif", 8},
      {"4-bit grey", "convert rose: -colorspace Gray -depth 4 -compress None f.tif", 4},
      {"4-bit white is zero", "convert rose: -colorspace Gray -depth 4 -define tiff:photometric=min-is-white f.tif", 4},
      {"bilevel, LZW", "convert rose: -monochrome -depth 1 -compress LZW f.tif", 1},
      {"8-bit grey, LZW without prediction", grey + "-compress LZW -define tiff:predictor=1 f.tif", 8},
      {"palette", "convert rose: -colors 40 -type Palette -compress None f.tif", 8},
      {"palette, tiffcp LZW of 3-row strips", "convert rose: -colors 40 -type Palette g.tif && tiffcp -c lzw -r 3 g.tif f.tif", 8},
      {"LZW past 4096 codes", "convert -size 300x200 -seed 4 plasma:fractal -colorspace Gray -depth 8 -compress LZW f.tif", 8},
      {"4-bit LZW past 4096 codes", "convert -size 300x200 -seed 4 plasma:fractal -colorspace Gray -depth 4 -compress LZW f.tif", 4},
  };
  for (const TiffOracleCase &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    // The command runs inside the scratch directory because the cases name their files without a
    // path.
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && " + c.make), 0);
    Loaded loaded = LoadImageFile(scratch.Path("f.tif"));
    ASSERT_EQ(loaded.code, kImageTiff);
    ASSERT_EQ(loaded.loadResult, 0);
    // The depth is checked apart from the pixels, which would also match if the image had been
    // widened to more bits.
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, c.bits);
    EXPECT_SAME_PIXELS(DibRgb(*loaded.viewer), MagickRgb(scratch.Path("f.tif")), loaded.viewer->Width());
  }
}

// A little-endian TIFF of one directory; entries with more than four bytes
// of values have them placed after the directory.
struct TiffEntry {
  uint16_t tag, type;
  std::vector<uint32_t> values;
};

// The file is laid out as the 8-byte header, the directory, the strip and then the values too long
// for their entries. The entries are taken by value because their strip offsets are changed here.
std::vector<uint8_t> MakeTiff(std::vector<TiffEntry> entries, const std::vector<uint8_t> &strip) {
  // The byte order mark, the number 42 and the directory's offset, 8, all little-endian.
  std::vector<uint8_t> file = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto put16 = [&](std::vector<uint8_t> &out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](std::vector<uint8_t> &out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
  };
  // Two bytes of count, 12 for each entry and four for the next directory's offset: seven entries
  // end at 8 + 2 + 84 + 4 = 98.
  const uint32_t directoryEnd = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
  std::vector<uint8_t> extra;
  // The strip goes first after the directory; StripOffsets with value 0 point at it.
  const uint32_t stripAt = directoryEnd;
  extra = strip;
  put16(file, static_cast<uint32_t>(entries.size()));
  for (TiffEntry &e : entries) {
    // Offsets are given relative to the strip, and become file offsets before they are written.
    if (e.tag == 273)
      for (uint32_t &v : e.values) v += stripAt;
    // Type 3 is written as 16-bit values and any other type as 32-bit ones.
    const uint32_t size = e.type == 3 ? 2 : 4;
    put16(file, e.tag);
    put16(file, e.type);
    put32(file, static_cast<uint32_t>(e.values.size()));
    std::vector<uint8_t> values;
    for (uint32_t v : e.values) size == 2 ? put16(values, v) : put32(values, v);
    if (values.size() <= 4) {
      // Short values stay at the front of the field and zeros fill the rest, as EntryValue
      // expects.
      values.resize(4, 0);
      file.insert(file.end(), values.begin(), values.end());
    } else {
      // The offset is taken before the values are appended, so it points at the first of them.
      put32(file, directoryEnd + static_cast<uint32_t>(extra.size()));
      extra.insert(extra.end(), values.begin(), values.end());
    }
  }
  // A next-directory offset of 0 ends the chain.
  put32(file, 0);
  file.insert(file.end(), extra.begin(), extra.end());
  return file;
}

// One strip holds the whole image. Tests replace entries by position (2 is BitsPerSample, 5
// StripOffsets, 6 RowsPerStrip), so the order here must stay.
std::vector<TiffEntry> GreyEntries(uint32_t width, uint32_t height, uint32_t bits, uint32_t compression,
                                   uint32_t photometric) {
  return {{256, 3, {width}}, {257, 3, {height}}, {258, 3, {bits}}, {259, 3, {compression}},
          {262, 3, {photometric}}, {273, 4, {0}}, {278, 3, {height}}};
}

// Returns -1 when the header is refused, else Load's result. The reader ends with this call, so a
// caller may look at the decoded picture in `out` but not load again from it.
int LoadTiffBytes(const std::vector<uint8_t> &file, std::unique_ptr<CTifImport> *out = nullptr) {
  CImageReader reader;
  reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(file.data()), static_cast<UINT>(file.size())));
  reader.ReadLength();
  auto tif = std::make_unique<CTifImport>();
  const int header = tif->ReadHeader(reader);
  // Load reads the header itself unless this state is 1.
  tif->SetHeaderState(header);
  if (header != 1) return -1;
  const int load = tif->Load(reader, nullptr);
  if (out) *out = std::move(tif);
  return load;
}

TEST(TifImport, DirectoriesOfUnsupportedImagesAreRefused) {
  std::vector<TiffEntry> rgb = GreyEntries(2, 1, 8, 1, 2);
  rgb.push_back({277, 3, {3}});
  std::vector<TiffEntry> perSample = GreyEntries(2, 1, 8, 1, 1);
  // Three depths make the count 3, which HandleEntry refuses even though they are equal.
  perSample[2] = {258, 3, {8, 8, 8}};
  std::vector<TiffEntry> badMap = GreyEntries(2, 1, 4, 1, 3);
  // 45 values where 4 bits need 48: the map is skipped, and the palette image is then refused for
  // having none.
  badMap.push_back({320, 3, std::vector<uint32_t>(3 * 15, 0)});
  std::vector<TiffEntry> goodMap = GreyEntries(2, 1, 4, 1, 3);
  goodMap.push_back({320, 3, std::vector<uint32_t>(3 * 16, 0)});
  // One-row strips make 8193 offsets, one more than kMaxStrips.
  std::vector<TiffEntry> manyStrips = GreyEntries(2, 8193, 8, 1, 1);
  manyStrips[5] = {273, 4, std::vector<uint32_t>(8193, 0)};
  manyStrips[6] = {278, 3, {1}};
  std::vector<TiffEntry> fillOrder = GreyEntries(2, 1, 8, 1, 1);
  fillOrder.push_back({266, 3, {2}});
  std::vector<TiffEntry> huffman8 = GreyEntries(2, 1, 8, 2, 1);
  // The predictor is undone byte by byte, which would be wrong for two samples in a byte.
  std::vector<TiffEntry> predicted4 = GreyEntries(2, 1, 4, 1, 1);
  predicted4.push_back({317, 3, {2}});
  std::vector<TiffEntry> floating = GreyEntries(2, 1, 8, 1, 1);
  floating.push_back({317, 3, {3}});
  struct Case {
    const char *name;
    std::vector<TiffEntry> entries;
    int load;
  } cases[] = {
      {"8-bit grey", GreyEntries(2, 1, 8, 1, 1), 0},
      {"RGB", rgb, -1},
      {"BitsPerSample given per sample", perSample, -1},
      {"ColorMap of the wrong count", badMap, -1},
      {"ColorMap of 3 x 16", goodMap, 0},
      {"more than 8192 strips", manyStrips, -1},
      {"fill order 2", fillOrder, -1},
      {"modified Huffman at 8 bits", huffman8, -1},
      {"differences of 4-bit samples", predicted4, -1},
      {"floating-point prediction", floating, -1},
  };
  // Four strip bytes are enough for the accepted cases, whose single row takes 2 bytes at 8 bits
  // and 1 byte at 4 bits.
  for (const Case &c : cases) EXPECT_EQ(LoadTiffBytes(MakeTiff(c.entries, {1, 2, 3, 4})), c.load) << c.name;
}

TEST(TifImport, WhiteIsZeroShowsZeroWhiteAndFifteenBlack) {
  std::unique_ptr<CTifImport> tif;
  // 0x0F holds two pixels, 0 and then 15. The palette is turned round and the stored bits stay as
  // they are, which the checks below tell apart.
  ASSERT_EQ(LoadTiffBytes(MakeTiff(GreyEntries(2, 1, 4, 1, 0), {0x0F, 0, 0, 0}), &tif), 0);
  const auto *table = reinterpret_cast<const RGBQUAD *>(tif->Dib() + 1);
  EXPECT_EQ(table[0].rgbRed, 255);
  EXPECT_EQ(table[15].rgbRed, 0);
  EXPECT_EQ(tif->Bits()[0], 0x0F);
}

// Rows of pixels (1 black) coded as modified Huffman runs, each row from a
// new byte.
std::vector<uint8_t> HuffmanRows(const std::vector<std::string> &rows) {
  std::vector<uint8_t> out;
  for (const std::string &row : rows) {
    std::vector<int> bits;
    // Finds the code by its run length and appends its bits from the highest down. FAIL leaves
    // just this lambda, so the test has to ask HasFailure afterwards.
    auto code = [&](const CcittCode *codes, int count, uint32_t run) {
      for (int i = 0; i < count; ++i)
        if (codes[i].run == run) {
          for (int b = codes[i].length - 1; b >= 0; --b) bits.push_back((codes[i].bits >> b) & 1);
          return;
        }
      FAIL() << "no code for " << run;
    };
    auto runCode = [&](bool black, uint32_t run) {
      const CcittCode *codes = black ? kCcittBlackCodes : kCcittWhiteCodes;
      const int count = black ? kCcittBlackCount : kCcittWhiteCount;
      // One make-up code and one terminating code reach 2560 + 63 = 2623 pixels, so longer runs
      // first give off pieces of 2560.
      while (run >= 2560 + 64) {
        code(codes, count, 2560);
        run -= 2560;
      }
      if (run >= 64) code(codes, count, run / 64 * 64);
      // The terminating code is written even for 0, since the decoder goes on adding until it
      // meets a code below 64: a run of 64 is coded as 64 and 0.
      code(codes, count, run % 64);
    };
    bool black = false;
    for (size_t x = 0; x < row.size();) {
      size_t end = x;
      while (end < row.size() && (row[end] == '1') == black) ++end;
      // A row that starts black gives an empty white run here, which the format needs.
      runCode(black, static_cast<uint32_t>(end - x));
      x = end;
      black = !black;
    }
    while (bits.size() % 8) bits.push_back(0);
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t byte = 0;
      for (int b = 0; b < 8; ++b) byte = static_cast<uint8_t>(byte << 1 | bits[i + b]);
      out.push_back(byte);
    }
  }
  return out;
}

TEST(TifImport, ModifiedHuffmanDecodesAsLibtiffDoes) {
  REQUIRE_ORACLE("convert");
  // Runs of every terminating length and of make-up lengths, in both colours.
  std::vector<std::string> rows;
  const int width = 2700;
  for (int r = 0; r < 40; ++r) {
    std::string row;
    // The first 20 rows keep their runs below 64, so terminating codes suffice; later rows reach
    // up to 1999 and need make-up codes. Odd rows start black and so begin with an empty white
    // run.
    for (int run = r, black = r % 2; static_cast<int>(row.size()) < width; run = (run * 7 + 13) % (r < 20 ? 64 : 2000), black ^= 1)
      row += std::string(std::min<int>(run + (black ? 0 : 1), width - static_cast<int>(row.size())), black ? '1' : '0');
    rows.push_back(row);
  }
  const std::vector<uint8_t> strip = HuffmanRows(rows);
  ASSERT_FALSE(HasFailure());
  Scratch scratch;
  const std::string file = scratch.Path("mh.tif");
  WriteBytes(file, MakeTiff(GreyEntries(width, static_cast<uint32_t>(rows.size()), 1, 2, 0), strip));
  Loaded loaded = LoadImageFile(file);
  ASSERT_EQ(loaded.code, kImageTiff);
  ASSERT_EQ(loaded.loadResult, 0);
  EXPECT_SAME_PIXELS(DibRgb(*loaded.viewer), MagickRgb(file), width);

  // The last row cut in the middle of a code.
  std::vector<uint8_t> cut = HuffmanRows({std::string(20, '0') + std::string(30, '1')});
  const std::vector<uint8_t> whole = HuffmanRows({std::string(50, '0')});
  // The white 20 takes 7 bits and the black 30 takes 12, filling three bytes; without the third
  // the black code is incomplete. The strip is the last thing in the file, so the decoder meets
  // the end there.
  cut.pop_back();
  // 1 and not -1: the header is accepted and the decoding fails.
  EXPECT_EQ(LoadTiffBytes(MakeTiff(GreyEntries(50, 1, 1, 2, 0), cut)), 1);
  EXPECT_EQ(LoadTiffBytes(MakeTiff(GreyEntries(50, 1, 1, 2, 0), whole)), 0);
  // Runs that pass the row's end.
  EXPECT_EQ(LoadTiffBytes(MakeTiff(GreyEntries(40, 1, 1, 2, 0), whole)), 1);
}

}  // namespace
