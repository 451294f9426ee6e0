// XBM files from ImageMagick and written here read as ImageMagick reads
// them; declarations that are not the bitmap's are refused.
#include "images/xbm_import.h"

#include <gtest/gtest.h>

#include "images/image_oracle.h"

namespace {
using namespace image_oracle;

// Checks the XBM reader in two ways: files made by shell commands are compared pixel by pixel with
// ImageMagick's reading, and short texts go through this helper from memory to check both result
// codes. Calling ReadHeader before Load takes nothing away from Load, which starts again at
// position 0. The reader ends with this function, so callers may look only at the finished image.
std::unique_ptr<CXbmImport> DecodeText(const std::string &text, int &headerResult, int &loadResult) {
  CImageReader reader;
  reader.SetMemoryFile(new CMemFile(reinterpret_cast<BYTE *>(const_cast<char *>(text.data())), static_cast<UINT>(text.size())));
  reader.ReadLength();
  auto xbm = std::make_unique<CXbmImport>();
  headerResult = xbm->ReadHeader(reader);
  loadResult = xbm->Load(reader, nullptr);
  return xbm;
}

TEST(XbmImport, FilesDecodeToTheOraclesPixels) {
  REQUIRE_ORACLE("convert");
  // The widths test the row padding. 13 pixels fill one word, whose two bytes are both kept; 20
  // pixels take two words but only 3 bytes, so the first row keeps 0x34, 0x12 and 0x01 and drops
  // 0x0f.
  struct Case {
    const char *name;
    std::string make;  // writes f.xbm
  } cases[] = {
      {"ImageMagick", "convert rose: -monochrome f.xbm"},
      {"unsigned char, CR LF lines",
       "printf '#define logo_width 10\\r\\n#define logo_height 3\\r\\nstatic unsigned char logo_bits[] = {\\r\\n"
       "0x01, 0x02, 0x80, 0x03,\\r\\n 0xff, 0x00};\\r\\n' > f.xbm"},
      {"16-bit words, 13 wide",
       "printf '#define logo_width 13\\n#define logo_height 2\\nstatic short logo_bits[] = {\\n"
       " 0x1234, 0x0f01};\\n' > f.xbm"},
      {"16-bit words, 20 wide",
       "printf '#define w_width 20\\n#define w_height 2\\nstatic short w_bits[] = {\\n"
       " 0x1234, 0x0f01, 0xa5a5, 0x5a5a};\\n' > f.xbm"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && " + c.make), 0);
    Loaded loaded = LoadImageFile(scratch.Path("f.xbm"));
    ASSERT_EQ(loaded.code, kImageXbm);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, 1);
    EXPECT_SAME_PIXELS(DibRgb(*loaded.viewer), MagickRgb(scratch.Path("f.xbm")), loaded.viewer->Width());
  }
}

TEST(XbmImport, OnlyTheBitsArrayAfterItsDefinesIsTaken) {
  const std::string defines = "#define logo_width 8\n#define logo_height 1\n";
  struct Case {
    const char *name;
    std::string text;
    // A header result of 0 goes with a load result of 1, since Load repeats the header pass.
    // "numbers missing" gives 1 and 2: the text is long enough for the size test, but no "x"
    // follows the declaration. In the "unsigned short" case 8 pixels need one byte, so 0xff01
    // leaves 0x01.
    int header, load;
  } cases[] = {
      {"logo_bits[]", defines + "static unsigned char logo_bits[] = {\n0x01 };\n", 1, 0},
      {"logo_bits without brackets", defines + "static unsigned char logo_bits = {\n0x01 };\n", 0, 1},
      {"an empty line before the array", defines + "\nstatic unsigned char logo_bits[] = {\n0x01 };\n", 0, 1},
      {"no width", "#define logo_height 1\nstatic char logo_bits[] = {\n0x01 };\n", 0, 1},
      {"numbers missing", defines + "static char logo_bits[] = {\n};\n", 1, 2},
      {"unsigned short", "#define logo_width 8\n#define logo_height 1\nstatic unsigned short logo_bits[] = {\n0xff01 };\n", 1, 0},
      {"comment lines skipped", "/* made by hand */\n" + defines + "static char logo_bits[] = {\n0x01 };\n", 1, 0},
  };
  for (const Case &c : cases) {
    int header = 0, load = 0;
    auto xbm = DecodeText(c.text, header, load);
    EXPECT_EQ(header, c.header) << c.name;
    EXPECT_EQ(load, c.load) << c.name;
    // Byte 0x01, the first pixel black, is DIB byte 0x80.
    if (load == 0) EXPECT_EQ(xbm->Bits()[0], 0x80) << c.name;
  }
}

}  // namespace
