// Image source texts as properties are given them: keywords shortened to
// four letters or more in any case, glyph counts, file names in quotes, and
// bitmaps only from the program's own resource library.
#include "forms/image_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/foundation_test_support.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/foundation/upper_floor_doubles.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// A null text and one of blanks alone both come out as the empty string. The single blank inside
// "a b.bmp" is part of the argument and stays.
TEST(ImageSourceText, SpecsAreNormalised) {
  EXPECT_EQ(NormalizeSourceSpec("   filename    a b.bmp  "), "filename a b.bmp");
  EXPECT_EQ(NormalizeSourceSpec("resource"), "resource");
  EXPECT_EQ(NormalizeSourceSpec("    "), "");
  EXPECT_EQ(NormalizeSourceSpec(nullptr), "");
}

TEST(ImageSourceText, KeywordsAreShortenedToFourLettersOrMore) {
  struct Case {
    const char *word;
    bool resource;
  } const cases[] = {{"reso", true}, {"RESOURCE", true}, {"resour", true}, {"res", false}, {"resources", false},
                     {"Reso", true}, {"", false}};
  // The compared length is never below four, so "res" is held against "RESO" and fails, as does
  // the empty word. "resources" is compared over nine characters, one more than the keyword has,
  // and fails too.
  for (const Case &c : cases) EXPECT_EQ(IsKeywordAbbreviation(c.word, "resource"), c.resource) << c.word;
}

class ImageSourceTest : public ::testing::Test {
 protected:
  // Binary mode and the string's own size keep zero bytes and line ends exactly as given, which
  // the picture headers below depend on.
  std::string File(const char *name, const std::string &bytes) {
    const std::string path = directory_.path() + "/" + name;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }
  // A load that succeeds against expectation still frees its bitmap, so a failing case leaves no
  // GDI object behind.
  static int ErrorOf(const std::string &text) {
    return RaisedError([&] {
      int glyphs = 0;
      HBITMAP bitmap = LoadImageSource(text.c_str(), glyphs);
      if (bitmap) DeleteObject(bitmap);
    });
  }

  // Declared first and so destroyed last, after the library and the doubles.
  TempDir directory_;
  ScopedResourceLibrary library_;
  // File names are checked against the open tables and the output devices.
  FakeDatabaseLayer databaseLayer_;
  NoOutputDevices outputDevices_;
};

// The file never exists, so 7 shows that keyword and glyph count were accepted and the file check
// was reached. The 97 cases name the same missing file or none, so the keyword and count must be
// checked before it.
TEST_F(ImageSourceTest, KeywordsAndGlyphCountsAreChecked) {
  const std::string missing = directory_.path() + "/missing.bmp";
  struct Case {
    std::string text;
    int error;
  } const cases[] = {
      {"file " + missing, 7},       {"FILENAME " + missing, 7}, {"filename:2 " + missing, 7},
      {"fil " + missing, 97},       {"resources 1", 97},        {"filename:3 " + missing, 97},
      {"filename:0 " + missing, 97}, {"picture x", 97},
  };
  for (const Case &c : cases) EXPECT_EQ(ErrorOf(c.text), c.error) << c.text;
}

TEST_F(ImageSourceTest, FilesAreToldByTheirFirstBytes) {
  const std::string text = File("notes in it.bmp", "plain words, no picture");
  // The quotes hold a name with blanks together; the ".bmp" ending does not make plain words a
  // picture.
  EXPECT_EQ(ErrorOf("filename \"" + text + "\""), 187);
  // A picture file cut short is no picture either.
  const std::string gif = File("pic.gif", std::string("GIF89a\x01\x00\x01\x00", 10));
  EXPECT_EQ(ErrorOf("filename " + gif), 187);
  // A 2 by 1 pixel bitmap file of two colours.
  std::string bmp(54 + 8 + 4, '\0');
  // The 66 bytes are 54 of headers, 8 for two palette entries of four bytes, and 4 for the one
  // row, its two one-bit pixels padded to four bytes. The pixels therefore start at 62.
  bmp[0] = 'B', bmp[1] = 'M', bmp[10] = 54 + 8, bmp[14] = 40, bmp[18] = 2, bmp[22] = 1, bmp[26] = 1, bmp[28] = 1;
  bmp[46] = 2, bmp[54 + 4 + 2] = static_cast<char>(255), bmp[62 + 1] = 1;
  int glyphs = 0;
  HBITMAP bitmap = LoadImageSource(("file:2 " + File("two.bmp", bmp)).c_str(), glyphs);
  ASSERT_NE(bitmap, nullptr);
  BITMAP shape{};
  GetObject(bitmap, sizeof shape, &shape);
  EXPECT_EQ(shape.bmWidth, 2);
  EXPECT_EQ(shape.bmHeight, 1);
  EXPECT_EQ(glyphs, 2);
  DeleteObject(bitmap);
}

TEST_F(ImageSourceTest, BitmapsComeOnlyFromTheProgramsResourceLibrary) {
  int glyphs = 0;
  HBITMAP bitmap = LoadImageSource("RESO:2 610", glyphs);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(glyphs, 2);
  DeleteObject(bitmap);
  // Naming the program's own library is allowed in any case. Without ":n" the count is set back to
  // 1, overwriting the 2 of the load before.
  bitmap = LoadImageSource("resource 610 velm0009", glyphs);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(glyphs, 1);
  DeleteObject(bitmap);
  EXPECT_EQ(ErrorOf("resource 999999"), 265);
  EXPECT_EQ(ErrorOf("resource 1 other.dll"), 304);
  EXPECT_EQ(ErrorOf("resource 1 ../../lib/evil"), 304);
  // Parsing alone looks up no bitmap, so 42 need not exist; the number stays text and the accepted
  // library name is dropped.
  ImageSourceSpec parsed = ParseImageSource("reso:2 42 VELM0009");
  EXPECT_TRUE(parsed.resource);
  EXPECT_EQ(parsed.glyphs, 2);
  EXPECT_EQ(parsed.name, "42");
}

}  // namespace
