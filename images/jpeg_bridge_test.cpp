// JPEG files from ImageMagick, cjpeg and PIL load as djpeg's 256-colour
// decode of them; BMPs compress as cjpeg compresses them.
#include "images/jpeg_bridge.h"

#include <gtest/gtest.h>

#include "images/image_oracle.h"
#include "platform/win32/kernel/file_management.h"

namespace {
using namespace image_oracle;

// Checks the JPEG conversions in both directions against command line tools run in a scratch
// folder. Loading goes through LoadImageFile, and its pixels are compared with a BMP that djpeg
// writes from the same file. Compressing starts from a CImageReader opened on a BMP, and the
// result is compared with cjpeg's after djpeg has decoded both. A DIB compressed directly is
// instead compared byte for byte with the JPEG made from its BMP file. Each table case has a
// Scratch of its own, so fixed names such as f.jpg and s.bmp do not meet between cases.
struct JpegCase {
  const char *name;
  std::string make;  // writes f.jpg in the scratch folder
  // Null when the tools required at the start of the test are enough; otherwise one more tool,
  // without which the case is skipped and not failed.
  const char *oracle;
};

TEST(JpegBridge, JpegsLoadAsDjpegQuantisesThem) {
  REQUIRE_ORACLE("convert");
  REQUIRE_ORACLE("cjpeg");
  REQUIRE_ORACLE("djpeg");
  const JpegCase cases[] = {
      {"ImageMagick, quality 90", "convert rose: -quality 90 f.jpg", nullptr},
      {"cjpeg from a BMP", "convert rose: BMP3:r.bmp && cjpeg -outfile f.jpg r.bmp", nullptr},
      {"cjpeg, progressive", "convert rose: BMP3:r.bmp && cjpeg -progressive -outfile f.jpg r.bmp", nullptr},
      {"PIL, 4:4:4 sampling", "convert rose: r.png && /usr/bin/python3 -c \"from PIL import Image; "
                              "Image.open('r.png').save('f.jpg', quality=80, subsampling=0)\"",
       "/usr/bin/python3"},
  };
  for (const JpegCase &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.oracle && !Have(c.oracle)) continue;
    // An interpreter may be installed without PIL, so the import is tried as well before the case
    // is run.
    if (c.oracle && RunTool("/usr/bin/python3 -c 'import PIL'") != 0) continue;
    Scratch scratch;
    // The commands in `make` use bare file names, so the shell has to change into the scratch
    // folder first.
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && " + c.make), 0);
    const std::string file = scratch.Path("f.jpg");
    Loaded loaded = LoadImageFile(file);
    ASSERT_EQ(loaded.code, kImageJpeg);
    ASSERT_EQ(loaded.loadResult, 0);
    EXPECT_EQ(loaded.viewer->Dib()->biBitCount, 8);
    EXPECT_EQ(DibColorEntries(*loaded.viewer->Dib()), 256u);
    EXPECT_TRUE(loaded.viewer->Palette());
    // djpeg has to reduce to 256 colours too: its full-colour decode would differ from the loaded
    // 8-bit picture by the quantising alone.
    ASSERT_EQ(RunTool("djpeg -colors 256 -bmp -outfile '" + scratch.Path("d.bmp") + "' '" + file + "'"), 0);
    EXPECT_SAME_PIXELS(DibRgb(*loaded.viewer), MagickRgb(scratch.Path("d.bmp")), loaded.viewer->Width());
  }
}

TEST(JpegBridge, OtherDataIsRefusedAndATruncatedJpegKeepsWhatItHas) {
  REQUIRE_ORACLE("convert");
  Scratch scratch;
  const std::string text = scratch.Path("t.jpg");
  WriteText(text, "not a picture at all");
  CImageReader reader;
  reader.SetName(text.c_str());
  ASSERT_EQ(reader.Open(), 1);
  reader.ReadLength();
  // No picture has a width of -1, so finding it unchanged afterwards shows that a refusal leaves
  // the caller's width unwritten.
  int width = -1, height = -1;
  EXPECT_EQ(ReadJpegSize(reader, width, height), 0);
  EXPECT_EQ(width, -1);
  CJpgImport refused;
  EXPECT_EQ(refused.Load(reader, nullptr), CJpgImport::kLoadNotJpeg);
  reader.Close();

  const std::string whole = scratch.Path("w.jpg"), cut = scratch.Path("c.jpg");
  ASSERT_EQ(RunTool("convert rose: '" + whole + "'"), 0);
  std::vector<uint8_t> bytes = ReadBytes(whole);
  // Two thirds of the file keep the header and lose the end of the picture data: 3000 bytes would
  // become 2000. The load must still succeed, with the full width of 70 pixels that the built-in
  // rose picture has.
  bytes.resize(bytes.size() * 2 / 3);
  WriteBytes(cut, bytes);
  Loaded loaded = LoadImageFile(cut);
  ASSERT_EQ(loaded.code, kImageJpeg);
  EXPECT_EQ(loaded.loadResult, 0);
  EXPECT_EQ(loaded.viewer->Width(), 70);
}

TEST(JpegBridge, BmpToJpegCompressesAsCjpeg) {
  REQUIRE_ORACLE("convert");
  REQUIRE_ORACLE("cjpeg");
  REQUIRE_ORACLE("djpeg");
  struct Case {
    const char *name;
    const char *convertArguments;
    // What BmpToJpeg must return. The cases with 0 are BMPs it has to refuse, by their depth or
    // their compression.
    int result;
  } cases[] = {
      {"24 bits", "", 1},
      {"8 bits", "-colors 100 -compress None", 1},
      {"OS/2 header", "", 1},
      {"16 bits", "-define bmp:subtype=RGB555", 0},
      {"RLE8", "-colors 100 -compress RLE", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const std::string bmp = scratch.Path("s.bmp"), ours = scratch.Path("ours.jpg"), theirs = scratch.Path("theirs.jpg");
    // The OS/2 case differs in the output prefix and not in an argument, so it is picked by its
    // name: BMP2 writes the older OS/2 header, BMP3 the Windows one. Renaming the case would
    // silently turn it into a second 24-bit case.
    const std::string format = std::string(c.name) == "OS/2 header" ? "BMP2:" : "BMP3:";
    ASSERT_EQ(RunTool(std::string("convert rose: ") + c.convertArguments + " " + format + "'" + bmp + "'"), 0);
    CImageReader reader;
    reader.SetName(bmp.c_str());
    ASSERT_EQ(reader.Open(), 1);
    reader.ReadLength();
    EXPECT_EQ(BmpToJpeg(reader, ours.c_str()), c.result);
    reader.Close();
    if (c.result == 0) {
      // A refusal must leave no output behind, and there is then nothing to compare with cjpeg.
      EXPECT_TRUE(ReadBytes(ours).empty());
      continue;
    }
    ASSERT_EQ(RunTool("cjpeg -outfile '" + theirs + "' '" + bmp + "'"), 0);
    // Both files are decoded by the same program with the same options, so a difference in the
    // pixels can only come from the compressing.
    ASSERT_EQ(RunTool("djpeg -outfile '" + ours + ".ppm' '" + ours + "' && djpeg -outfile '" + theirs + ".ppm' '" +
                      theirs + "'"),
              0);
    const std::vector<uint8_t> ourPixels = ReadBytes(ours + ".ppm"), theirPixels = ReadBytes(theirs + ".ppm");
    // Two empty results would compare equal, so one side is first shown to hold data.
    EXPECT_FALSE(ourPixels.empty());
    EXPECT_TRUE(ourPixels == theirPixels);
  }
}

// A DIB compressed directly gives the bytes its BMP file gives.
TEST(JpegBridge, DibToJpegIsBmpToJpegOfTheDibsFile) {
  REQUIRE_ORACLE("convert");
  struct Case {
    const char *name;
    const char *make;  // writes s.bmp
    int result;
  } cases[] = {
      {"24 bits", "convert rose: -type truecolor BMP3:s.bmp", 1},
      {"8 bits, 100 colours", "convert rose: -colors 100 -type palette -compress None BMP3:s.bmp", 1},
      {"4 bits", "convert rose: -colors 16 -type palette -compress None BMP3:s.bmp", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    ASSERT_EQ(RunTool("cd '" + scratch.Path("") + "' && " + c.make), 0);
    Loaded image = LoadImageFile(scratch.Path("s.bmp"));
    // The 4-bit picture has to load as well; its refusal is expected from DibToJpeg and not from
    // the BMP decoder.
    ASSERT_EQ(image.loadResult, 0);
    const std::string direct = scratch.Path("direct.jpg"), viaFile = scratch.Path("file.jpg");
    EXPECT_EQ(DibToJpeg(image.viewer->Dib(), direct.c_str()), c.result);
    if (c.result == 0) continue;
    CImageReader reader;
    reader.SetName(scratch.Path("s.bmp").c_str());
    ASSERT_EQ(reader.Open(), 1);
    reader.ReadLength();
    ASSERT_EQ(BmpToJpeg(reader, viaFile.c_str()), 1);
    reader.Close();
    // Whole files can be compared here, since both come from the same library, whereas the
    // comparison with cjpeg is made on decoded pixels.
    EXPECT_EQ(ReadBytes(direct), ReadBytes(viaFile));
  }
}

}  // namespace
